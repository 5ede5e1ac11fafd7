"""Velorin installed in the suite's 32-bit and 64-bit prefixes from the package, by
install.cmd (test_install_scripts) or by the setup program (test_setup): the
unpacked package, and what the tests look at there."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

import wine_prefix
from limits import FRAME_LIMIT, GONE_LIMIT, SHOWN_LIMIT, WINE_COMMAND_LIMIT
from release_package import package, read_bytes
from saver import file_as_ppm, frame_steps, keep_screen, lit_area, process_state, saver_window, screenshot, \
    wait_for, wine_placement

DESKTOP = r"HKCU\Control Panel\Desktop"
# Spaces, parentheses, & and ! (which delayed expansion would eat) and letters beyond ASCII.
AWKWARD_NAME = "Meine Bildschirmschoner (Grüße) & Co!"


def prefixes():
    """The prefixes this run installs in: 32 and 64, or the one VELORIN_TEST_PREFIXES names
    (the parallel runner runs each test once a prefix, in workers side by side)."""
    named = os.environ.get("VELORIN_TEST_PREFIXES", "32 64").split()
    return tuple(bits for bits in (32, 64) if str(bits) in named)


class InPrefixes(unittest.TestCase):
    """The unpacked package beside the suite's 32-bit and 64-bit prefixes."""

    @classmethod
    def setUpClass(cls):
        cls.prefixes = prefixes()
        cls.envs = {bits: wine_prefix.prepare(bits) for bits in cls.prefixes}

    @classmethod
    def tearDownClass(cls):
        if 64 in cls.prefixes:
            wine_prefix.stop(64)

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="velorin-package-")
        # The package lies in an awkward folder too; install.cmd finds its files beside itself.
        self.unpacked = os.path.join(self.root, "Download " + AWKWARD_NAME)
        with zipfile.ZipFile(package()) as z:
            z.extractall(self.unpacked)
        self.elsewhere = os.path.join(self.root, "elsewhere")
        os.makedirs(self.elsewhere)
        self.saver = None

    def tearDown(self):
        if self.saver and self.saver.poll() is None:
            self.saver.kill()
            self.saver.wait(GONE_LIMIT)
        shutil.rmtree(self.root, ignore_errors=True)

    # helpers

    def rows(self, rows):
        """The rows of a table of cases, each led by its prefix's bits, for the prefixes of this run."""
        chosen = [row for row in rows if row[0] in self.prefixes]
        if not chosen:
            self.skipTest("no case in the prefixes of this run (%s)" % " ".join(map(str, self.prefixes)))
        return chosen

    def system_folders(self, bits):
        windows = os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", "windows")
        return [os.path.join(windows, name) for name in ("system32", "syswow64") if os.path.isdir(os.path.join(windows, name))]

    def clean(self, bits):
        """No Velorin in the prefix: nothing in its system folders, no screen-saver setting."""
        for folder in self.system_folders(bits):
            for name in ("Velorin.scr", "Screensaver.bmp", "Velorin-installed.txt"):
                if os.path.exists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
        self.reg(bits, "delete", DESKTOP, "/v", "SCRNSAVE.EXE", "/f")
        self.reg(bits, "add", DESKTOP, "/v", "ScreenSaveActive", "/d", "0", "/f")

    def reg(self, bits, *args):
        return subprocess.run(["wine", "reg", *args], env=self.envs[bits], capture_output=True, timeout=WINE_COMMAND_LIMIT)

    def setting(self, bits, name):
        """A value under Control Panel\\Desktop, or None."""
        out = self.reg(bits, "query", DESKTOP, "/v", name).stdout.decode("utf-8", "replace")
        for line in out.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0].lower() == name.lower():
                return parts[2].strip()
        return None

    def run_script(self, bits, cmd_bits, script, *args):
        """Runs a script of the package through cmd /c, in the package's folder."""
        loader = wine_prefix.native_loader(cmd_bits)
        result = subprocess.run([loader, "cmd", "/c", script, *args], cwd=self.unpacked, env=self.envs[bits],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=WINE_COMMAND_LIMIT)
        return result.returncode, (result.stdout + result.stderr).decode("utf-8", "replace")

    def install(self, bits, cmd_bits, *args):
        code, output = self.run_script(bits, cmd_bits, "install.cmd", *args)
        self.assertEqual(code, 0, output)

    def uninstall(self, bits, cmd_bits, *args):
        code, output = self.run_script(bits, cmd_bits, "uninstall.cmd", *args)
        self.assertEqual(code, 0, output)

    def packaged(self, name):
        return read_bytes(os.path.join(self.unpacked, name))

    def velorin_files(self, folder):
        return sorted(n for n in os.listdir(folder) if n.lower() in ("velorin.scr", "screensaver.bmp", "velorin-installed.txt"))

    def unix_path(self, bits, windows_name):
        """The file a path names for the system (a 64-bit program on 64-bit Windows, which
        starts the saver): a 32-bit program's System32 would be SysWOW64."""
        # Under load Wine now and then fails to start the tool ("ShellExecuteEx failed"): again.
        for _ in range(3):
            done = subprocess.run([wine_prefix.native_loader(bits), "winepath", "-u", windows_name],
                                  env=self.envs[bits], capture_output=True, timeout=WINE_COMMAND_LIMIT)
            out = done.stdout.decode("utf-8", "replace").strip()
            if done.returncode == 0 and out.startswith("/"):
                return os.path.realpath(out)
        self.fail("winepath gives no path for %s: %s %s" % (windows_name, out, done.stderr.decode("utf-8", "replace")))

    def assert_registered(self, bits, folder):
        """The setting names Velorin.scr in that folder (of this machine) and the saver is on."""
        registered = self.setting(bits, "SCRNSAVE.EXE")
        self.assertIsNotNone(registered, "SCRNSAVE.EXE is not set")
        self.assertEqual(self.unix_path(bits, registered), os.path.realpath(os.path.join(folder, "Velorin.scr")))
        self.assertEqual(self.setting(bits, "ScreenSaveActive"), "1")
        return registered

    def start_saver(self, bits, registered):
        """Starts the saver as the system would from the setting, from a folder without a picture."""
        self.saver = subprocess.Popen(["wine", registered, "/s"], cwd=self.elsewhere, env=self.envs[bits],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.saver_started = time.monotonic()
        self.assertIsNotNone(wait_for(saver_window, SHOWN_LIMIT), "no saver window appeared: %s" % self.saver_state())

    def saver_state(self):
        return process_state(self.saver, self.saver_started)

    def stop_saver(self):
        self.saver.kill()
        self.saver.wait(GONE_LIMIT)
        wait_for(lambda: saver_window() is None, GONE_LIMIT)

    def assert_shows_the_picture(self, bits, registered, picture=None):
        """The saver, started as the system would from the setting, shows the picture (by default
        the package's) frame-exact: it finds the one beside itself."""
        picture_ppm = file_as_ppm(picture or os.path.join(self.unpacked, "Screensaver.bmp"))
        self.start_saver(bits, registered)
        seen, shots = [], []

        def frame_shown():
            shots[:] = [screenshot()]
            seen.append(frame_steps(picture_ppm, shots[0]))
            return isinstance(seen[-1], int)
        if not wait_for(frame_shown, FRAME_LIMIT):
            self.fail("the screen shows no frame of the picture: %s; %s; %s; %s; %s"
                      % (seen[-1], lit_area(shots[0]), self.saver_state(), wine_placement(self.envs[bits]),
                         keep_screen("%s[%d]" % (self.id(), bits))))
        self.stop_saver()

    def assert_nothing_of_velorin(self, bits, folder, kept=()):
        self.assertEqual(self.velorin_files(folder), sorted(kept))
        self.assertIsNone(self.setting(bits, "SCRNSAVE.EXE"))
        self.assertEqual(self.setting(bits, "ScreenSaveActive"), "0")
