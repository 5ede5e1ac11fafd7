"""Full-screen mode of the real Velorin.scr: what the screen shows."""
import time
import unittest

from limits import FRAME_LIMIT, GONE_LIMIT
from saver import (SCREEN, Saver, assert_frames_advance, blocks, bmp24, bmp8, pixel_of, pixel_passes, ppm,
                   random_colours, read_report, rle8_long_moves, screenshot, wait_for, window_geometry,
                   xdotool)

WHITE = (255, 255, 255)


class AnimatedPicture(unittest.TestCase):
    def steps_seen(self, saver, picture_ppm, count=3, pause=0.7):
        return assert_frames_advance(self, picture_ppm, count, pause)

    def test_small_picture_covers_screen_and_frames_advance(self):
        w, h = 160, 120
        colours = random_colours(1, w, h)
        with Saver(bmp24(w, h, colours)).start() as saver:
            window = saver.wait_shown()
            self.assertIsNotNone(window, "no saver window appeared")
            self.assertEqual(window_geometry(window), (0, 0) + SCREEN)
            seen = self.steps_seen(saver, ppm(w, h, colours))
            self.assertGreater(len(set(seen)), 1, "the frames do not advance: %s" % seen)
            self.assertTrue(saver.running())

    def test_larger_picture_is_cut_to_the_screen(self):
        w, h = 2000, 1200
        colours = blocks(2, 50)
        with Saver(bmp24(w, h, colours)).start() as saver:
            self.assertIsNotNone(saver.wait_shown())
            # The checker compares the top-left 1920 x 1080 part only.
            self.steps_seen(saver, ppm(SCREEN[0], SCREEN[1], colours), count=2)

    def test_palette_picture_animates(self):
        palette = [(255, 0, 0), (0, 200, 40), (30, 60, 250), (250, 250, 0), (128, 128, 128)]
        index = lambda x, y: (x // 16 + y // 16) % len(palette)
        with Saver(bmp8(96, 64, palette, index)).start() as saver:
            self.assertIsNotNone(saver.wait_shown())
            self.steps_seen(saver, ppm(96, 64, lambda x, y: palette[index(x, y)]), count=2)

    def test_rle_moves_past_int_max_show_the_picture(self):
        # 33 MB of moves, 2^31 + 127 pixels to the right: counted in an int, the
        # position would wrap and the run after it write before the buffer.
        picture, pixel = rle8_long_moves(0, 2**31 + 127)
        with Saver(picture).start() as saver:
            self.assertIsNotNone(saver.wait_shown())
            seen = self.steps_seen(saver, ppm(16, 8, pixel), count=3)
            self.assertGreater(len(set(seen)), 1, "the frames do not advance: %s" % seen)
            self.assertIsNone(read_report())
            xdotool("key", "Escape")
            self.assertEqual(saver.wait_exit(GONE_LIMIT), 0)

    def test_empty_file_shows_white(self):
        with Saver(b"").start() as saver:
            self.assertIsNotNone(saver.wait_shown())
            points = [(0, 0), (959, 539), (1919, 1079), (1500, 100)]

            def white():
                shot = screenshot()
                return all(pixel_of(shot, *point) == WHITE for point in points)
            self.assertTrue(wait_for(white, FRAME_LIMIT), "the screen is not white")
            time.sleep(1.5)  # time for a report, which must not come
            self.assertIsNone(read_report(), "an empty file must not be reported")
            shot = screenshot()
            for point in points:
                self.assertEqual(pixel_of(shot, *point), WHITE, point)
            self.assertTrue(saver.running())


class EveryPixelPass(unittest.TestCase):
    """The saver on each of its pixel passes, chosen by VELORIN_PASS: every one this
    processor runs shows exact frames that advance; any other name is refused with a
    report that names it, and the run ends after OK."""

    def test_each_pass_shows_exact_frames(self):
        w, h = 160, 120
        grain = random_colours(4, w, h)
        # Smooth colours with a little grain, as in a photograph, and noise below.
        def pixel(x, y):
            if y >= 80:
                return grain(x, y)
            r, g, b = grain(x, y)
            return (40 + x + r % 5, 200 - y + g % 5, 90 + (x + y) // 2 + b % 5)
        passes = pixel_passes()
        self.assertIn("plain", passes)
        self.assertIn("SSE2", passes)
        for name in [name for name, available in passes.items() if available]:
            with self.subTest(pixel_pass=name), Saver(bmp24(w, h, pixel), pixel_pass=name).start() as saver:
                self.assertIsNotNone(saver.wait_shown(), "no saver window appeared")
                assert_frames_advance(self, ppm(w, h, pixel), count=4)
                self.assertIsNone(read_report())
                self.assertTrue(saver.running())

    def test_a_pass_that_cannot_run_is_refused_by_name(self):
        names = ["AVX9", "sse2"] + [name for name, available in pixel_passes().items() if not available]
        for name in names:
            with self.subTest(pixel_pass=name), Saver(bmp24(8, 8, lambda x, y: (200, 10, 10)),
                                                        pixel_pass=name).start() as saver:
                report = wait_for(read_report, FRAME_LIMIT)
                self.assertIsNotNone(report, "no report appeared")
                self.assertEqual(report["text"], "Der Pixel-Pass \u201e%s\u201c (VELORIN_PASS) ist unbekannt oder "
                                                 "auf diesem Prozessor nicht verfügbar." % name)
                read_report(close=True)
                self.assertEqual(saver.wait_exit(GONE_LIMIT), 0)


class FailedLoad(unittest.TestCase):
    """A picture that cannot be loaded: the standard report with the exact text."""

    def check_report(self, picture, expected_text):
        with Saver(picture).start() as saver:
            report = wait_for(read_report, FRAME_LIMIT)
            self.assertIsNotNone(report, "no report appeared")
            expected = expected_text(saver) if callable(expected_text) else expected_text
            self.assertEqual(report["caption"], "Velorin")
            self.assertEqual(report["text"], expected)
            self.assertEqual(report["buttons"], "OK")
            self.assertEqual(report["saver_enabled"], "0", "the saver window stays enabled under the report")
            # The watchdog has ticked meanwhile: closing the report ends the run.
            time.sleep(1.2)
            read_report(close=True)
            self.assertEqual(saver.wait_exit(GONE_LIMIT), 0)

    def test_missing_file(self):
        self.check_report(None, lambda s: "Datei %s kann nicht geöffnet werden. File not found." %
                          s.windows_picture_path())

    def test_truncated_file(self):
        self.check_report(bmp24(8, 8, lambda x, y: (1, 2, 3))[:100], "Stream-Lesefehler.")

    def test_file_of_a_few_bytes(self):
        self.check_report(b"BM\0\0\0", "Stream-Lesefehler.")

    def test_not_a_bitmap(self):
        self.check_report(b"GIF89a" + bytes(100), "Bitmap ist ungültig.")

    def test_rejected_header(self):
        bad = bytearray(bmp24(8, 8, lambda x, y: (1, 2, 3)))
        bad[28] = 7  # 7 bits a pixel
        self.check_report(bytes(bad), "Bitmap ist ungültig.")


if __name__ == "__main__":
    unittest.main()
