"""The README's first command on a machine without a display: scripts/run-saver
runs the saver on a virtual display of its own, in a prefix as a user's, and
writes screenshots that are frames of the picture."""
import os
import signal
import subprocess
import unittest

from saver import ROOT, file_as_ppm, frame_steps

PREFIX = os.path.join(ROOT, "build", "wine-prefix-run-saver")
SHOTS = os.path.join(ROOT, "build", "screenshots")
PICTURE = os.path.join(ROOT, "build", "win32", "Screensaver.bmp")  # the user's, or the default it draws
LIMIT = 600  # a first run makes the prefix


class RunSaverWithoutDisplay(unittest.TestCase):
    def test_screenshots_are_frames_of_the_picture(self):
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "VELORIN_OWN_PREFIX", "WINEARCH")}
        env["WINEPREFIX"] = PREFIX
        for n in (1, 2, 3):
            shot = os.path.join(SHOTS, "frame-%d.png" % n)
            if os.path.exists(shot):
                os.remove(shot)
        # A group of its own: past the limit the script and all it started are ended.
        script = subprocess.Popen(["scripts/run-saver"], cwd=ROOT, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, start_new_session=True)
        try:
            out = script.communicate(timeout=LIMIT)[0].decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            os.killpg(script.pid, signal.SIGKILL)
            script.wait()
            self.fail("scripts/run-saver did not end within %d s" % LIMIT)
        self.assertEqual(script.returncode, 0, out)
        picture = file_as_ppm(PICTURE)
        steps = [frame_steps(picture, file_as_ppm(os.path.join(SHOTS, "frame-%d.png" % n))) for n in (1, 2, 3)]
        for n, step in enumerate(steps, 1):
            self.assertIsInstance(step, int, "frame-%d.png is no frame of the picture: %s\n%s" % (n, step, out))
        self.assertGreater(len(set(steps)), 1, "the screenshots do not advance: %s" % steps)


if __name__ == "__main__":
    unittest.main()
