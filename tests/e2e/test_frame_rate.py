"""The real saver's frame rate, read off the screen: never above the ceiling,
at the ceiling wherever a frame leaves time to wait, and no frames while the
display is off; after it the next frame in sequence."""
import bisect
import itertools
import os
import re
import subprocess
import time
import unittest
from unittest import mock

from frame_rules import MOST_FRAMES_PER_SECOND, RELOAD_PERIOD
from limits import PREFIX_LIMIT, WINE_COMMAND_LIMIT
from paths import ROOT, WIN32, own
from saver import Saver, read_line, wait_animating, windows_path
from screen_sampler import blocks_picture, sample, turns

FRAME_RATE = os.path.join(WIN32, "frame_rate.exe")
# The count starts when frame 1 is first seen, which may be a little late; over
# several seconds that cannot add a tenth.
TOLERANCE = 1.1

CEILING = 142       # frames a second, as written: two hue turns of 71 frames
# At least this many a second where frames are cheap: the saver keeps a little
# below the ceiling, so that the screen, where a frame shows once it is painted,
# keeps to it too.
LEAST_WHEN_CHEAP = 138
CYCLE, STEP = 71, 5
SMALL_SCREEN = "640x480"
PREFIX_SMALL_SCREEN = own("wine-prefix-small-screen")
SECONDS = 6
MEASUREMENTS = 4


class FrameRate(unittest.TestCase):
    def test_never_above_two_hue_turns_a_second(self):
        with Saver() as saver:
            scr = windows_path(os.path.join(saver.folder, "Velorin.scr"))
            out = subprocess.run(["wine", FRAME_RATE, scr, "6"], capture_output=True, timeout=WINE_COMMAND_LIMIT,
                                 cwd=saver.root).stdout.decode("utf-8", "replace")
        found = re.search(r"([\d.]+) frames/s .* \((\d+) frames in", out)
        self.assertIsNotNone(found, "no frame rate measured:\n" + out)
        rate, frames = float(found.group(1)), int(found.group(2))
        self.assertGreater(frames, RELOAD_PERIOD, "too few frames to judge the rate:\n" + out)
        self.assertLessEqual(rate, MOST_FRAMES_PER_SECOND * TOLERANCE, out)

    def test_display_off_makes_no_frames_and_the_next_one_follows_in_sequence(self):
        with Saver() as saver:
            scr = windows_path(os.path.join(saver.folder, "Velorin.scr"))
            out = subprocess.run(["wine", FRAME_RATE, scr, "3", "5"], capture_output=True, timeout=WINE_COMMAND_LIMIT,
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


def busy_seconds(pid):
    """The time the process's threads ran or waited to run, in seconds (not the time they slept)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
            ran, waited = f.read().split()[:2]
        total += int(ran) + int(waited)
    return total / 1e9


class SmallScreen(unittest.TestCase):
    """A virtual display of SMALL_SCREEN of its own, with a Wine prefix of the
    suite's own whose server starts on it: there painting a frame costs little."""

    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, WINEPREFIX=PREFIX_SMALL_SCREEN, WINEARCH="win32", VELORIN_OWN_PREFIX="1",
                   VELORIN_SCREEN_SIZE=SMALL_SCREEN)
        # The display and the prefix's server end with this shell, once its input closes.
        cls.shell = subprocess.Popen(["bash", "-c", '. scripts/wine-env && . scripts/virtual-display && '
                                      'echo "$DISPLAY" && read _'], cwd=ROOT, env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        env["DISPLAY"] = read_line(cls.shell, PREFIX_LIMIT).decode().strip()
        if not env["DISPLAY"]:
            cls.shell.stdin.close()
            raise RuntimeError("the small virtual display did not start")
        cls.environment = mock.patch.dict(os.environ, env)
        cls.environment.start()

    @classmethod
    def tearDownClass(cls):
        cls.environment.stop()
        cls.shell.stdin.close()
        cls.shell.wait(PREFIX_LIMIT)
        cls.shell.stdout.close()

    def frames_seen(self, changes, frame_of):
        """The frames the changes show, each (milliseconds, frames since the one before; 0 for the first)."""
        seen, previous = [], None
        for ms, (colour,) in changes:
            k = frame_of.get(colour)
            if k is None:
                continue
            seen.append((ms, 0 if previous is None else (k - previous) % CYCLE))  # frame 71 is followed by 1
            previous = k
        return seen

    def measure(self, saver, points, frame_of):
        """The saver's frames a second over SECONDS, those it could show if it
        never waited, and both as figures for a report."""
        busy, wall = busy_seconds(saver.process.pid), time.monotonic()
        changes, reads = sample(SECONDS, points, pause=True)
        busy, wall = busy_seconds(saver.process.pid) - busy, time.monotonic() - wall
        seen = self.frames_seen(changes, frame_of)
        frames = sum(steps for _, steps in seen)
        self.assertGreater(frames, CYCLE, "too few frames seen (%d screen reads)" % reads)
        rate = frames / ((seen[-1][0] - seen[0][0]) / 1000)
        # It ran, or waited for a processor, `busy` seconds of `wall`.
        affordable = rate / min(1, busy / wall)
        return rate, affordable, "%.1f frames/s; busy %.2f s of %.2f, so %.1f frames/s without waiting" % (
            rate, busy, wall, affordable)

    def test_at_the_ceiling_whenever_a_frame_leaves_time_to_wait(self):
        red = turns("ff0000", STEP, CYCLE)
        frame_of = {colour: k for k, colour in enumerate(red) if k >= 1}
        picture, points = blocks_picture(["ff0000"], 16)
        with Saver(picture).start() as saver:
            self.assertIsNotNone(saver.wait_shown(), "no saver window appeared")
            self.assertTrue(wait_animating(), "the saver makes no frames")
            measured = []
            # A busy machine may hold the saver back for a while (its X server
            # answering late, say): the rate is measured again, a few times at most.
            while len(measured) < MEASUREMENTS:
                rate, affordable, figures = self.measure(saver, points, frame_of)
                measured.append(figures)
                self.assertLessEqual(rate, 1.03 * CEILING, figures)
                # Judged only where the frames left time to wait: a machine too busy
                # to give the saver its processor says nothing of the pace.
                if affordable >= 1.2 * CEILING and rate >= LEAST_WHEN_CHEAP:
                    return
        self.fail("the saver waits more than the ceiling asks: " + "; ".join(measured))

    def test_never_more_than_142_frames_in_any_second_nor_72_in_any_half(self):
        # The rule as the eye sees it: frames in any stretch of time. The screen is
        # read as fast as the sampler can; the frames between two reads came after
        # the first and by the second, so a stretch from one read to a later one
        # holds exactly the frames counted for it.
        red = turns("ff0000", STEP, CYCLE)
        frame_of = {colour: k for k, colour in enumerate(red) if k >= 1}
        picture, points = blocks_picture(["ff0000"], 16)
        with Saver(picture).start() as saver:
            self.assertIsNotNone(saver.wait_shown(), "no saver window appeared")
            self.assertTrue(wait_animating(), "the saver makes no frames")
            seen = self.frames_seen(sample(SECONDS, points)[0], frame_of)
        self.assertGreater(sum(steps for _, steps in seen), 2 * CYCLE, "too few frames seen")
        for window, most in ((1.0, CEILING), (0.5, CEILING // 2 + 1)):
            counted = most_frames_within(seen, 1000 * window)
            self.assertLessEqual(counted, most, "%d frames within %.1f s" % (counted, window))


def most_frames_within(seen, span_ms):
    """The most frames of `seen` (each (milliseconds, frames since the read before)) that
    came after a read and by a later one at most `span_ms` after it."""
    times = [ms for ms, _ in seen]
    total = list(itertools.accumulate(steps for _, steps in seen))  # frames since the first read
    return max(total[bisect.bisect_right(times, times[a] + span_ms) - 1] - total[a] for a in range(len(seen)))

if __name__ == "__main__":
    unittest.main()
