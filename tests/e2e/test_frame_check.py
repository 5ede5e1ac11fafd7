"""frame_check, which tells the tests which frame a screenshot shows, gives the same
verdict with its file of the picture's steps (--cache) as without one: a file it has
yet to write, one it wrote, a damaged one and one written for another picture."""
import os
import shutil
import tempfile
import unittest
from unittest import mock

from limits import CHECK_LIMIT
from paths import BUILD, ROOT
from saver import FRAME_CHECK, SCREEN, frame_check_cache, ppm, run

WHITE = (255, 255, 255)
COLOURS = ["c83214", "0a141e", "ffff00", "3c64c8"]  # RRGGBB


def frames():
    """Each frame's colours, 0 to 71 steps, as frame_check's own arithmetic turns them."""
    steps = []
    for colour in COLOURS:
        out = run([FRAME_CHECK, "--turns", "5", "71", colour], CHECK_LIMIT, text=True, check=True).stdout
        steps.append([bytes.fromhex(line) for line in out.split()])
    return [[colour[frame] for colour in steps] for frame in range(72)]


def picture(colours, width=8, height=6):
    return ppm(width, height, lambda x, y: colours[(x + 3 * y) % len(colours)])


def screen(frames, width=8, height=6, spoilt=None):
    """The picture at the top left of a white screen, each pixel in its colour of the frame
    of its column in `frames` (taken in turn); at `spoilt` a white pixel."""
    shot = bytearray(b"\xff" * (SCREEN[0] * SCREEN[1] * 3))
    for y in range(height):
        for x in range(width):
            if (x, y) != spoilt:
                start = (y * SCREEN[0] + x) * 3
                shot[start:start + 3] = frames[x % len(frames)][(x + 3 * y) % len(COLOURS)]
    return b"P6\n%d %d\n255\n" % SCREEN + bytes(shot)


class FrameCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velorin-frame-check-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def verdict(self, picture_path, screen_path, cache=None):
        options = ["--cache", cache] if cache else []
        return run([FRAME_CHECK, *options, picture_path, screen_path], CHECK_LIMIT, text=True).stdout.split()[:2]

    def test_the_cache_changes_no_verdict(self):
        frame = frames()
        shown = self.write("picture.ppm", picture(frame[0]))
        # Files cut short, marked as of other rules (with every step after the first black, which
        # would fit no frame), and written for another picture: copied for each screen.
        shot = self.write("screen.ppm", screen([frame[0]]))
        kept = {kind: os.path.join(self.folder, kind + ".kept") for kind in ("cut-short", "other-rules", "of-another")}
        self.verdict(shown, shot, kept["cut-short"])
        with open(kept["cut-short"], "rb") as f:
            whole = f.read()
        self.write("cut-short.kept", whole[:-4])
        header, steps = whole[:16], whole[16:]
        trajectory = 72 * 4
        self.write("other-rules.kept", header[:4] + (70).to_bytes(4, "little") + header[8:] + b"".join(
            steps[start:start + 4] + bytes(trajectory - 4) for start in range(0, len(steps), trajectory)))
        self.verdict(self.write("other.ppm", picture(frame[40][:2], 5, 3)), shot, kept["of-another"])
        screens = [
            # (what the screen shows, frame_check's verdict)
            ("the picture", screen([frame[0]]), ["steps", "0"]),
            ("its 12th frame", screen([frame[12]]), ["steps", "12"]),
            ("its last frame", screen([frame[71]]), ["steps", "71"]),
            ("two frames at once", screen([frame[12], frame[13]]), ["none"]),
            ("a white pixel in a frame", screen([frame[12]], spoilt=(3, 2)), ["none"]),
        ]
        for name, data, verdict in screens:
            shot = self.write("screen.ppm", data)
            self.assertEqual(self.verdict(shown, shot)[:len(verdict)], verdict, name + ", without a cache")
            fresh = os.path.join(self.folder, "fresh")
            for kind, cache in [("yet to write", fresh), ("written before", fresh)] + [
                    (kind, kept[kind]) for kind in sorted(kept)]:
                if cache != fresh:
                    cache = shutil.copy(cache, cache.replace(".kept", ""))
                with self.subTest(name, cache=kind):
                    self.assertEqual(self.verdict(shown, shot, cache)[:len(verdict)], verdict)
                    left = [file for file in os.listdir(self.folder)
                            if not file.endswith((".ppm", ".kept")) and file not in ("fresh", *kept)]
                    self.assertEqual(left, [], "a part of a cache file was left")
                if cache != fresh:
                    os.remove(cache)
            os.remove(fresh)

    def test_the_tests_name_a_cache_by_the_picture_and_only_in_the_build_folder(self):
        first, second = picture([b"\x01\x02\x03"]), picture([b"\x01\x02\x04"])
        with mock.patch.object(tempfile, "tempdir", os.path.dirname(ROOT)):  # named, not written to
            outside = frame_check_cache(first)
        self.assertEqual(outside, [], "a cache where nothing would remove it")
        build_tmp = tempfile.mkdtemp(prefix="velorin-frame-check-", dir=BUILD)
        self.addCleanup(shutil.rmtree, build_tmp, True)
        with mock.patch.object(tempfile, "tempdir", build_tmp):
            names = [frame_check_cache(first), frame_check_cache(first), frame_check_cache(second)]
        self.assertEqual(names[0], names[1])
        self.assertNotEqual(names[0], names[2])
        self.assertEqual([name[0] for name in names], ["--cache"] * 3)
        self.assertEqual({os.path.dirname(name[1]) for name in names}, {build_tmp})


if __name__ == "__main__":
    unittest.main()
