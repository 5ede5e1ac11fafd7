"""The README's first command on a machine without a display: scripts/run-saver
runs the saver on a virtual display of its own, in a prefix as a user's (32-bit,
or a 64-bit one the user already has), and writes screenshots that are frames of
the picture; when the saver cannot start, it says so and fails."""
import os
import signal
import subprocess
import tempfile
import unittest

import wine_prefix
from limits import PREFIX_LIMIT
from paths import ROOT, WIN32, own
from saver import file_as_ppm, frame_steps

PREFIX = own("wine-prefix-run-saver")
SHOTS = own("screenshots")
PICTURE = os.path.join(WIN32, "Screensaver.bmp")  # the user's, or the default it draws


def run_saver(prefix):
    """Runs scripts/run-saver with WINEPREFIX=prefix and no display; returns (exit code, output)."""
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "VELORIN_OWN_PREFIX", "WINEARCH")}
    env.update(WINEPREFIX=prefix, VELORIN_SCREENSHOTS=SHOTS)
    for n in (1, 2, 3):
        shot = os.path.join(SHOTS, "frame-%d.png" % n)
        if os.path.exists(shot):
            os.remove(shot)
    # A group of its own: past the limit the script and all it started are ended.
    script = subprocess.Popen(["scripts/run-saver"], cwd=ROOT, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out = script.communicate(timeout=PREFIX_LIMIT)[0].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(script.pid, signal.SIGKILL)
        script.wait()
        raise AssertionError("scripts/run-saver did not end within %d s" % PREFIX_LIMIT)
    return script.returncode, out


class RunSaverWithoutDisplay(unittest.TestCase):
    def assert_a_good_run(self, code, out):
        """Success, screenshots that are advancing frames of the picture, and a quiet end:
        no Wine process outlived the virtual display to say that it lost it."""
        self.assertEqual(code, 0, out)
        self.assertNotIn("X connection", out)
        picture = file_as_ppm(PICTURE)
        steps = [frame_steps(picture, file_as_ppm(os.path.join(SHOTS, "frame-%d.png" % n))) for n in (1, 2, 3)]
        for n, step in enumerate(steps, 1):
            self.assertIsInstance(step, int, "frame-%d.png is no frame of the picture: %s\n%s" % (n, step, out))
        self.assertGreater(len(set(steps)), 1, "the screenshots do not advance: %s" % steps)

    def test_screenshots_are_frames_of_the_picture(self):
        code, out = run_saver(PREFIX)
        self.assert_a_good_run(code, out)

    def test_a_64_bit_prefix_of_the_user_is_used_as_it_is(self):
        wine_prefix.prepare(64, serve=False)  # as a user's, whose server is not running
        try:
            code, out = run_saver(wine_prefix.PREFIX_64)
        finally:
            wine_prefix.stop(64)  # its server saw the script's display, which is gone
        self.assert_a_good_run(code, out)

    def test_a_saver_that_cannot_start_is_reported(self):
        with tempfile.NamedTemporaryFile(prefix="velorin-no-prefix-") as not_a_folder:
            code, out = run_saver(not_a_folder.name)
        self.assertNotEqual(code, 0, out)
        self.assertIn("the saver did not start", out)
        self.assertNotIn("screenshots are in", out)


if __name__ == "__main__":
    unittest.main()
