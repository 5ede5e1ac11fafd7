"""Preview mode: "/p HWND" embeds the saver in a host window of another process."""
import os
import subprocess
import time
import unittest

from limits import GONE_LIMIT, PREVIEW_HOST_LIMIT, WINE_TOOL_LIMIT
from paths import WIN32
from saver import Saver, bmp24, blocks, saver_window, windows_path, xdotool

HOST = os.path.join(WIN32, "preview_host.exe")
HOST_AT = (100, 100)


def run_host(saver, *options, during=None):
    """Runs the preview host around the saver; `during` runs while the preview shows."""
    scr = windows_path(os.path.join(saver.folder, "Velorin.scr"))
    host = subprocess.Popen(["wine", HOST, *options, scr], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            cwd=saver.root)
    try:
        if during:
            # The host's own schedule, from its start: halfway to --hide-at the preview shows.
            time.sleep(3)
            during()
        out, _ = host.communicate(timeout=PREVIEW_HOST_LIMIT)
    finally:
        # The host's saver runs in a job that ends with the host.
        if host.poll() is None:
            host.kill()
            host.communicate(timeout=WINE_TOOL_LIMIT)
    return dict(line.split("=", 1) for line in out.decode().splitlines() if "=" in line)


class Preview(unittest.TestCase):
    def setUp(self):
        self.saver = Saver(bmp24(192, 108, blocks(4, 6)))
        self.addCleanup(self.saver.stop)

    def assert_embedded(self, report, width, height):
        self.assertEqual(report.get("found"), "1", report)
        self.assertEqual(report["parent_ok"], "1", "the saver window is not the host's child")
        self.assertEqual((report["x"], report["y"]), ("0", "0"))
        self.assertEqual((report["width"], report["height"]), (str(width), str(height)))
        self.assertEqual(report["visible"], "1")

    def test_embeds_at_the_origin_with_the_hosts_size_and_ends_when_hidden(self):
        report = run_host(self.saver, "--hide-at", "4", "--run", "10")
        self.assert_embedded(report, 152, 112)
        self.assertEqual(report["running_before"], "1")
        self.assertEqual(report["exit_code"], "0")
        self.assertLess(int(report["ended_ms"]), 1600, "the watchdog took too long")

    def test_ends_when_the_host_window_is_destroyed(self):
        report = run_host(self.saver, "--size", "400", "300", "--destroy-at", "4", "--run", "10")
        self.assert_embedded(report, 400, 300)
        self.assertEqual(report["exit_code"], "0")
        self.assertLess(int(report["ended_ms"]), 1600)

    def test_keys_and_pointer_end_nothing(self):
        def use_it():
            self.assertIsNone(saver_window(), "the preview must not show full-screen")
            xdotool("mousemove", HOST_AT[0] + 70, HOST_AT[1] + 50)
            xdotool("click", "1")
            for key in ["a", "Escape", "Return", "space"]:
                xdotool("key", key)
            for dx in (-60, 0, 60, 200):
                xdotool("mousemove", HOST_AT[0] + 70 + dx, HOST_AT[1] + 50 + dx // 2)
                time.sleep(0.1)  # each position its own move
        report = run_host(self.saver, "--hide-at", "6", "--run", "12", during=use_it)
        self.assertEqual(report["running_before"], "1", "keys or the pointer ended the preview")
        self.assertEqual(report["exit_code"], "0")

    def test_no_host_window_ends_at_once_without_showing_anything(self):
        for args in [("/p",), ("/p", "0"), ("/p", "12345678"), ("/p", "bogus")]:
            with self.subTest(args=args):
                self.saver.start(*args)
                self.assertEqual(self.saver.wait_exit(GONE_LIMIT), 0)
                self.assertIsNone(saver_window())


if __name__ == "__main__":
    unittest.main()
