"""The real saver's frame rate, read off the screen: never above the ceiling,
and no frames while the display is off; after it the next frame in sequence."""
import os
import re
import subprocess
import unittest

from frame_rules import MOST_FRAMES_PER_SECOND, RELOAD_PERIOD
from saver import ROOT, Saver

FRAME_RATE = os.path.join(ROOT, "build", "win32", "frame_rate.exe")
# The count starts when frame 1 is first seen, which may be a little late; over
# several seconds that cannot add a tenth.
TOLERANCE = 1.1


class FrameRate(unittest.TestCase):
    def test_never_above_two_hue_turns_a_second(self):
        with Saver() as saver:
            scr = "Z:" + os.path.join(saver.folder, "Velorin.scr").replace("/", "\\")
            out = subprocess.run(["wine", FRAME_RATE, scr, "6"], capture_output=True, timeout=120,
                                 cwd=saver.root).stdout.decode("utf-8", "replace")
        found = re.search(r"([\d.]+) frames/s .* \((\d+) frames in", out)
        self.assertIsNotNone(found, "no frame rate measured:\n" + out)
        rate, frames = float(found.group(1)), int(found.group(2))
        self.assertGreater(frames, RELOAD_PERIOD, "too few frames to judge the rate:\n" + out)
        self.assertLessEqual(rate, MOST_FRAMES_PER_SECOND * TOLERANCE, out)

    def test_display_off_makes_no_frames_and_the_next_one_follows_in_sequence(self):
        with Saver() as saver:
            scr = "Z:" + os.path.join(saver.folder, "Velorin.scr").replace("/", "\\")
            out = subprocess.run(["wine", FRAME_RATE, scr, "3", "5"], capture_output=True, timeout=120,
                                 cwd=saver.root).stdout.decode("utf-8", "replace")
        seen = re.search(r"\((\d+) frames seen while off\)", out)
        cpu = re.search(r"share of a core +([\d.]+) % +([\d.]+) %", out)
        after = re.search(r"frame (\d+) of the cycle .* after frame (\d+) \(the next: (\d+)\)", out)
        self.assertTrue(seen and cpu and after, "no display-off figures:\n" + out)
        self.assertEqual(int(seen.group(1)), 0, out)
        on, off = float(cpu.group(1)), float(cpu.group(2))
        self.assertLessEqual(off, 5.0, out)  # a few per cent of a core
        self.assertGreater(on, 5.0, out)  # the measure sees the frames
        self.assertEqual(int(after.group(1)), int(after.group(3)), out)


if __name__ == "__main__":
    unittest.main()
