"""While the display is off the saver makes no frames and next to no CPU time;
keys, the pointer and the watchdog end it as ever; the frames come back with
the display. The display's state reaches the saver as the system sends it: a
POWERBROADCAST_SETTING in the saver's memory and WM_POWERBROADCAST with its
address (window_probe.exe display)."""
import os
import time
import unittest

from limits import FRAME_LIMIT, GONE_LIMIT
from saver import Saver, bmp24, probe, random_colours, screenshot, wait_animating, wait_for, xdotool

START = (960, 540)  # where the pointer stands when the saver starts
OFF = 0
STILL_SECONDS = 4     # how long a still screen is watched
MOST_CPU_SHARE = 0.05  # of one core while the display is off: a few per cent


def picture():
    return bmp24(64, 48, random_colours(5, 64, 48))


def cpu_seconds(pid):
    """User and kernel time of a Linux process. The saver's Wine process is the
    one started, and Wine's GetProcessTimes does not answer for other processes."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class DisplayPower(unittest.TestCase):
    def start(self):
        xdotool("mousemove", *START)
        saver = Saver(picture()).start()
        self.addCleanup(saver.stop)
        self.assertIsNotNone(saver.wait_shown(), "no saver window appeared")
        self.assert_animates("after the start")
        return saver

    def tell(self, value, setting="console"):
        answer = probe("display", str(value), setting)
        self.assertEqual((answer or {}).get("sent"), "1", "the saver did not take the message")

    def assert_animates(self, when):
        self.assertTrue(wait_animating(), "no new frames %s" % when)

    def cpu_share(self, saver, seconds):
        cpu_from, started = cpu_seconds(saver.process.pid), time.monotonic()
        time.sleep(seconds)  # the span measured
        return (cpu_seconds(saver.process.pid) - cpu_from) / (time.monotonic() - started)

    def assert_still(self, saver, when):
        """The frame under way may still end; after it, the screen stays as it is
        and the saver takes next to no CPU time."""
        shots = [screenshot()]
        settled = wait_for(lambda: shots.append(screenshot()) or shots[-1] == shots[-2], FRAME_LIMIT)
        self.assertTrue(settled, "the frames went on %s" % when)
        still, cpu_from, started = shots[-1], cpu_seconds(saver.process.pid), time.monotonic()
        while time.monotonic() - started < STILL_SECONDS:
            self.assertEqual(screenshot(), still, "a new frame %s" % when)
            time.sleep(0.3)  # the screen is watched for a while: it must not change
        share = (cpu_seconds(saver.process.pid) - cpu_from) / (time.monotonic() - started)
        self.assertLessEqual(share, MOST_CPU_SHARE, "%.1f %% of a core %s" % (100 * share, when))
        self.assertTrue(saver.running(), "the saver ended %s" % when)

    def test_no_frames_while_the_display_is_off_and_they_come_back_with_it(self):
        saver = self.start()
        # The measure of CPU time sees the saver's frames.
        self.assertGreater(self.cpu_share(saver, 2), MOST_CPU_SHARE, "with the display on")
        for setting, back in [("console", 1), ("console", 2), ("monitor", 1)]:
            with self.subTest(setting=setting, back=back):
                self.tell(OFF, setting)
                self.assert_still(saver, "with the display off (%s)" % setting)
                self.tell(back, setting)
                self.assert_animates("with the display back (%s %d)" % (setting, back))

    def test_other_messages_while_the_display_is_off_make_no_frames(self):
        saver = self.start()
        self.tell(OFF)
        self.assert_still(saver, "with the display off")
        self.tell(1, "other")  # the power source, not the display
        xdotool("key", "Tab")  # a key that does not end the saver
        xdotool("mousemove", START[0] + 10, START[1] - 10)  # inside the pointer's square
        self.assert_still(saver, "after messages that leave the display off")
        self.tell(1)
        self.assert_animates("with the display back")

    def test_another_power_setting_does_not_stop_the_frames(self):
        self.start()
        self.tell(OFF, "other")
        self.assert_animates("after another setting's 0")

    def test_the_saver_ends_as_ever_while_the_display_is_off(self):
        def key():
            xdotool("key", "a")

        def pointer():
            xdotool("mousemove", START[0] + 100, START[1] + 80)

        def watchdog():
            probe("hide")  # the watchdog ticks once a second

        for name, act, within in [("a key", key, 1.0), ("the pointer", pointer, 1.0), ("the watchdog", watchdog, 3.0)]:
            with self.subTest(by=name):
                saver = self.start()
                self.tell(OFF)
                self.assert_still(saver, "with the display off")
                act()
                started = time.monotonic()
                code = saver.wait_exit(GONE_LIMIT)
                took = time.monotonic() - started
                self.assertEqual(code, 0, "the saver did not end with exit code 0")
                self.assertLess(took, within, "the saver took %.2f s to end" % took)
                saver.stop()


if __name__ == "__main__":
    unittest.main()
