"""How a full-screen run ends: keys, the pointer's square, the watchdog."""
import os
import subprocess
import time
import unittest

from limits import GONE_LIMIT, WINE_TOOL_LIMIT
from paths import WIN32
from saver import Saver, bmp24, probe, random_colours, read_line, saver_window, wait_animating, wait_for, xdotool

POINTER_NEWS = os.path.join(WIN32, "pointer_news.exe")

START = (960, 540)  # where the pointer stands when the saver starts


def picture():
    return bmp24(64, 48, random_colours(3, 64, 48))


class SaverChecks:
    def assert_ends(self, saver, within=1.0):
        # What the user sees is the saver's window going; the process then ends in its own
        # time, which on a busy machine may take a second more.
        started = time.monotonic()
        gone = wait_for(lambda: saver_window() is None, GONE_LIMIT, interval=0.02)
        took = time.monotonic() - started
        self.assertEqual(saver.wait_exit(GONE_LIMIT), 0, "the saver did not end with exit code 0")
        self.assertTrue(gone, "the saver's window stayed")
        self.assertLess(took, within, "the saver's window took %.2f s to go" % took)

    def assert_keeps_running(self, saver, seconds=1.5):
        time.sleep(seconds)  # time to end, which it must not take
        self.assertTrue(saver.running(), saver.state())
        self.assertIsNotNone(saver_window(), saver.state())


class Dismissal(SaverChecks, unittest.TestCase):
    def start(self, *args):
        xdotool("mousemove", *START)
        saver = Saver(picture()).start(*args)
        self.addCleanup(saver.stop)
        saver.wait_shown()
        self.assertTrue(wait_animating(saver=saver), "the saver makes no frames: %s" % saver.state())
        # Else a saver that ended by itself would pass for one ended by the test.
        self.assertTrue(saver.running(), saver.state())
        return saver

    def test_keys_end_the_saver(self):
        keys = ["a", "z", "5", "Escape", "Return", "space", "Left", "Down", "F1", "F10", "F12",
                "Shift_L", "Control_L", "Alt_L"]
        for key in keys:
            with self.subTest(key=key):
                saver = self.start()
                xdotool("key", key)
                self.assert_ends(saver)

    def test_tab_alone_does_not_end_it(self):
        saver = self.start()
        xdotool("key", "Tab")
        self.assert_keeps_running(saver)
        xdotool("key", "x")
        self.assert_ends(saver)

    def test_pointer_inside_the_square_does_not_end_it(self):
        saver = self.start()
        for dx, dy in [(14, 0), (-14, 0), (0, 14), (0, -14), (14, 14), (-14, -14), (3, -7), (0, 0)]:
            xdotool("mousemove", START[0] + dx, START[1] + dy)
            time.sleep(0.2)  # each position its own move: nothing shows that the saver saw it
        self.assert_keeps_running(saver)

    def test_pointer_leaving_the_square_ends_it(self):
        for dx, dy in [(15, 0), (-16, 0), (0, 15), (0, -16), (200, 300)]:
            with self.subTest(move=(dx, dy)):
                saver = self.start()
                xdotool("mousemove", START[0] + 5, START[1] + 5)
                time.sleep(0.2)  # a move of its own, inside the square, before the one out
                xdotool("mousemove", START[0] + dx, START[1] + dy)
                self.assert_ends(saver)

    def test_click_inside_the_square_does_not_end_it(self):
        saver = self.start()
        xdotool("mousemove", START[0] + 4, START[1] - 4)
        xdotool("click", "1")
        self.assert_keeps_running(saver)

    def test_dragging_out_of_the_square_ends_it_only_after_release(self):
        presses = {
            "a single press": ["mousedown", "1"],
            # One command: the second press follows within the double-click time.
            "the second press of a double-click": ["click", "1", "mousedown", "1"],
        }
        for name, press in presses.items():
            with self.subTest(press=name):
                saver = self.start()
                xdotool("mousemove", START[0] + 2, START[1] + 2)
                xdotool(*press)
                time.sleep(0.2)  # the press comes before the move, as a hand makes them
                xdotool("mousemove", START[0] + 100, START[1] + 80)
                self.assert_keeps_running(saver, 1.0)
                xdotool("mouseup", "1")
                time.sleep(0.2)  # the release comes before the move
                xdotool("mousemove", START[0] + 120, START[1] + 90)
                self.assert_ends(saver)
                saver.stop()

    def test_hidden_window_ends_it_through_the_watchdog(self):
        # A hidden window under a still pointer is a leave of the square too; a button
        # held inside the square keeps the pointer there, so that only the watchdog is left.
        saver = self.start()
        xdotool("mousedown", "1")
        self.addCleanup(xdotool, "mouseup", "1")
        probe("hide")
        self.assert_ends(saver, within=3.0)  # the watchdog ticks once a second

    def test_capital_p_runs_full_screen(self):
        saver = self.start("/P", "12345")
        self.assertEqual(probe("saver")["visible"], "1")
        xdotool("key", "q")
        self.assert_ends(saver)


class StartRightAfterAMove(SaverChecks, unittest.TestCase):
    """The saver started right after the pointer moved where the system did not
    see it: over no window of Wine's, while the system still holds where it last
    saw the pointer as fresh (as it does for a tenth of a second after a window
    of its own saw it move: a saver that ended by the pointer, and the next one
    started at once). Its square lies around where the pointer is, and it runs
    until the pointer leaves it."""

    STARTS = [(960, 540), (700, 400), (1200, 700), (420, 820), (1500, 260), (960, 540), (760, 610), (1110, 450)]

    def start_right_after_a_move(self, start):
        news = subprocess.Popen(["wine", POINTER_NEWS], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(news.wait, WINE_TOOL_LIMIT)
        self.addCleanup(lambda: news.poll() is None and news.kill())  # this helper alone, by its process id
        self.assertEqual(read_line(news, WINE_TOOL_LIMIT).strip(), b"started=1")
        xdotool("mousemove", *start)  # no saver shows: the system does not see this move
        saver = Saver(picture()).start()
        self.addCleanup(saver.stop)
        self.assertEqual(news.communicate(timeout=WINE_TOOL_LIMIT)[0].strip(), b"saver=1")
        saver.wait_shown()
        self.assertTrue(wait_animating(saver=saver), "the saver makes no frames: %s" % saver.state())
        return saver

    def test_it_keeps_running_and_the_pointer_leaving_its_square_ends_it(self):
        # Each round ends with the pointer out of the square, where the system
        # last sees it; the next start lies more than the square's half away.
        for round, (x, y) in enumerate(self.STARTS):
            with self.subTest(round=round, start=(x, y)):
                saver = self.start_right_after_a_move((x, y))
                self.assert_keeps_running(saver)
                xdotool("mousemove", x + 5, y - 5)
                time.sleep(0.2)  # a move of its own, inside the square, before the one out
                self.assertTrue(saver.running(), "a move inside the square ended it: %s" % saver.state())
                xdotool("mousemove", x + 40, y + 30)
                self.assert_ends(saver)


if __name__ == "__main__":
    unittest.main()
