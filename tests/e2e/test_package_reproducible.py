"""The same commit gives the same package: the zip, Velorin.scr, the setup program and the
Windows Installer package."""
import os
import shutil
import subprocess
import time
import unittest

from limits import PACKAGE_LIMIT, WINE_COMMAND_LIMIT
from release_package import msi_beside, package, read_bytes, setup_beside
from paths import ROOT


class Reproducible(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        """A second build elsewhere, in another time zone, with another umask and a clock three
        days later gives the same zip, Velorin.scr, setup program and Windows Installer package."""
        self.assertIsNotNone(shutil.which("faketime"), "faketime is missing: scripts/setup-debian installs it")
        # Debian's faketime takes "+3d" only as an offset (-f); its stat() would move the files'
        # own dates too, which a later clock does not.
        later = ["faketime", "-f", "+3d"]
        clock = subprocess.run(later + ["date", "+%s"], capture_output=True, text=True, timeout=WINE_COMMAND_LIMIT)
        self.assertEqual(clock.returncode, 0, clock.stderr)
        self.assertGreater(int(clock.stdout), time.time() + 2.9 * 86400, "faketime did not move the clock")
        first = package()
        env = dict(os.environ, TZ="Pacific/Kiritimati", NO_FAKE_STAT="1",
                   VELORIN_PACKAGE_BUILD="build/package-repro", VELORIN_PACKAGE_DIST="build/package-repro-dist")
        time.sleep(1.1)  # a link time stamp would differ at least in its seconds
        result = subprocess.run(later + ["bash", "-c", "umask 077 && exec scripts/package"], cwd=ROOT, env=env,
                                capture_output=True, text=True, timeout=PACKAGE_LIMIT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        second = first.replace("package-test", "package-repro")
        self.assertEqual(read_bytes(first), read_bytes(second), "the zips differ")
        self.assertEqual(read_bytes(setup_beside(first)), read_bytes(setup_beside(second)), "the setup programs differ")
        self.assertEqual(read_bytes(msi_beside(first)), read_bytes(msi_beside(second)), "the packages differ")
        self.assertEqual(read_bytes(os.path.join(ROOT, "build/package-test/Velorin.scr")),
                         read_bytes(os.path.join(ROOT, "build/package-repro/Velorin.scr")))


if __name__ == "__main__":
    unittest.main()
