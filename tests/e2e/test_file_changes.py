"""The picture file changing under a running saver: each reload (every
RELOAD_PERIOD-th frame) reads it again."""
import os
import subprocess
import time
import unittest

from limits import FRAME_LIMIT, GONE_LIMIT, RELOAD_LIMIT, WINE_TOOL_LIMIT
from saver import (PROBE, Saver, assert_frames_advance, bmp24, frame_steps, pixel_of, ppm, probe, random_colours,
                   read_line, read_report, rle8_long_moves, screenshot, wait_animating, wait_for, xdotool)

W, H = 64, 48


def assert_stands_still(test, picture_ppm):
    """Once the report has gone, the screen shows a frame of the last picture, and
    that frame stays."""
    test.assertTrue(wait_for(lambda: read_report() is None, FRAME_LIMIT), "the report did not close")
    shown = []

    def shows_the_picture():
        shown.append(screenshot())
        return isinstance(frame_steps(picture_ppm, shown[-1]), int)
    test.assertTrue(wait_for(shows_the_picture, FRAME_LIMIT), "the last picture is no longer on screen")
    time.sleep(1)  # time for another frame, which must not come
    test.assertEqual(screenshot(), shown[-1], "the animation goes on after the failed reload")


class FileChanges(unittest.TestCase):
    def setUp(self):
        # Away from the screen's middle, where the report appears: a report
        # under the pointer takes the pointer off the sensing square.
        xdotool("mousemove", 300, 300)
        self.colours = random_colours(5, W, H)
        self.saver = Saver(bmp24(W, H, self.colours)).start()
        self.addCleanup(self.saver.stop)
        self.saver.wait_shown()
        self.assertTrue(wait_animating(saver=self.saver), "the saver makes no frames: %s" % self.saver.state())

    def expect_report(self, text):
        report = wait_for(read_report, RELOAD_LIMIT, interval=0.5)
        self.assertIsNotNone(report, "no report after the file changed")
        self.assertEqual(report["caption"], "Velorin")
        self.assertEqual(report["text"], text)
        return report

    def expect_stopped_then_key_ends(self):
        read_report(close=True)
        assert_stands_still(self, ppm(W, H, self.colours))
        xdotool("key", "Escape")
        self.assertEqual(self.saver.wait_exit(GONE_LIMIT), 0)

    def test_vanished_file_is_reported_and_the_last_picture_stays(self):
        os.remove(self.saver.picture_path)
        self.expect_report("Datei %s kann nicht geöffnet werden. File not found." %
                           self.saver.windows_picture_path())
        self.expect_stopped_then_key_ends()

    def test_garbage_is_reported(self):
        self.saver.write_picture(b"not a picture at all" * 10)
        self.expect_report("Bitmap ist ungültig.")
        self.expect_stopped_then_key_ends()

    def test_file_held_open_without_sharing_is_reported_with_the_system_text(self):
        lock = subprocess.Popen(["wine", PROBE, "lock", self.saver.windows_picture_path(), str(RELOAD_LIMIT + 10)],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (lock.kill(), lock.wait(WINE_TOOL_LIMIT), lock.stdout.close()))
        self.assertEqual(read_line(lock, WINE_TOOL_LIMIT).strip(), b"locked=1")
        system_text = probe("errortext", "32")["text"]  # ERROR_SHARING_VIOLATION
        self.assertTrue(system_text)
        self.expect_report("Datei %s kann nicht geöffnet werden. %s." % (self.saver.windows_picture_path(),
                                                                         system_text))
        self.expect_stopped_then_key_ends()

    def test_emptied_file_turns_white_without_a_report(self):
        self.saver.write_picture(b"")
        white = lambda: all(pixel_of(screenshot(), x, y) == (255, 255, 255) for x, y in [(0, 0), (30, 20), (63, 47)])
        self.assertTrue(wait_for(white, RELOAD_LIMIT, interval=0.5), "the picture did not turn white")
        self.assertIsNone(read_report())
        self.assertTrue(self.saver.running())

    def test_replaced_picture_shows_at_the_next_reload(self):
        other = random_colours(6, 80, 60)
        self.saver.write_picture(bmp24(80, 60, other))
        shows_other = lambda: isinstance(frame_steps(ppm(80, 60, other), screenshot()), int)
        self.assertTrue(wait_for(shows_other, RELOAD_LIMIT, interval=0.5), "the new picture never showed")
        self.assertIsNone(read_report())

    def test_rle_moves_round_to_minus_64_show_at_every_reload(self):
        # 67 MB of moves, 2^32 - 64 pixels to the right four rows up: counted in
        # an int, the position would come round to -64 and the run after it
        # overwrite the first row, at every reload.
        picture, pixel = rle8_long_moves(4, 2**32 - 64)
        expected = ppm(16, 8, pixel)
        self.saver.replace_picture(picture)
        assert_frames_advance(self, expected, count=3, pause=1.5, first_limit=RELOAD_LIMIT)  # a few reloads apart
        self.assertIsNone(read_report())
        xdotool("key", "Escape")
        self.assertEqual(self.saver.wait_exit(GONE_LIMIT), 0)


class ReportUnderThePointer(unittest.TestCase):
    """The report of a failed reload opens over the pointer, which stands in the
    sensing square: the report alone must not end the saver."""

    START = (960, 540)  # the screen's middle, where the report opens

    def run_case(self, moves, end_by_key=True):
        xdotool("mousemove", *self.START)
        colours = random_colours(7, W, H)
        saver = Saver(bmp24(W, H, colours)).start()
        self.addCleanup(saver.stop)
        saver.wait_shown()
        self.assertTrue(wait_animating(saver=saver), "the saver makes no frames: %s" % saver.state())
        saver.write_picture(b"not a picture at all" * 10)
        report = wait_for(read_report, RELOAD_LIMIT, interval=0.5)
        self.assertIsNotNone(report, "no report after the file turned to garbage")
        box = [int(report[k]) for k in ("left", "top", "right", "bottom")]
        self.assertTrue(box[0] <= self.START[0] < box[2] and box[1] <= self.START[1] < box[3],
                        "the report %s does not lie under the pointer" % box)
        for dx, dy in moves:  # over the report, inside the square
            xdotool("mousemove", self.START[0] + dx, self.START[1] + dy)
            time.sleep(0.3)  # each position its own move: nothing shows that the saver saw it
        time.sleep(1)  # time for a leave to be reported, which must not come
        self.assertTrue(saver.running(), "the saver ended while its report was shown: %s" % saver.state())
        xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: read_report() is None, FRAME_LIMIT), "Return did not close the report")
        time.sleep(1)  # time to end, which closing the report must not make it
        self.assertTrue(saver.running(), "closing the report ended the saver: %s" % saver.state())
        assert_stands_still(self, ppm(W, H, colours))
        self.assertTrue(saver.running())
        if end_by_key:
            xdotool("key", "a")
        else:
            xdotool("mousemove", self.START[0] + 100, self.START[1] + 80)
        self.assertEqual(saver.wait_exit(GONE_LIMIT), 0, "the %s did not end the saver" %
                         ("key" if end_by_key else "pointer leaving the square"))

    def test_report_under_a_still_pointer(self):
        # A leave came in about one run of five: a few runs.
        for run, end_by_key in enumerate([True, False, True]):
            with self.subTest(run=run, end_by_key=end_by_key):
                self.run_case([], end_by_key)

    def test_small_moves_over_the_report(self):
        moves = [(4, 3), (-6, 5), (9, -8), (-12, -12), (13, 13), (0, 0)]
        for end_by_key in [True, False]:
            with self.subTest(end_by_key=end_by_key):
                self.run_case(moves, end_by_key)


if __name__ == "__main__":
    unittest.main()
