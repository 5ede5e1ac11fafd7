"""The setup program, Velorin-<version>-setup.exe, run silently (/S) under Wine in a
32-bit and a 64-bit prefix: the files, the Apps & features entry and the screen-saver
setting it makes, the saver started from there, a user's picture kept, an upgrade,
and an uninstall that removes only what setup placed or, failing, changes nothing."""
import os
import subprocess
import unittest

import zipfile

from installed import DESKTOP, InPrefixes
from limits import SETUP_LIMIT, WINE_COMMAND_LIMIT
from release_package import (OTHER_VERSION, other_version_package, package, read_bytes, setup_beside, signing,
                             verify_signature, version)
from saver import bmp24, wait_for, windows_path

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velorin"
# Rows: (word size of the prefix, the folder of 32-bit savers, the 32-bit Program Files).
ROWS = [(32, "system32", "Program Files"), (64, "syswow64", "Program Files (x86)")]
OWN_PICTURE = bmp24(40, 30, lambda x, y: (7 * x % 256, 200, 9 * y % 256))


class Setup(InPrefixes):
    def saver_folder(self, bits, name):
        return os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", "windows", name)

    def program_folder(self, bits, name):
        return os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", name, "Velorin")

    def clean(self, bits):
        super().clean(bits)
        self.reg(bits, "delete", UNINSTALL_KEY, "/f", "/reg:32")
        for _, _, programs in ROWS:
            folder = self.program_folder(bits, programs)
            if os.path.isdir(folder):
                for name in os.listdir(folder):
                    os.remove(os.path.join(folder, name))
                os.rmdir(folder)

    def setup(self, bits, setup_path, *args):
        result = subprocess.run(["wine", setup_path, "/S", *args], env=self.envs[bits], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=SETUP_LIMIT)
        return result.returncode

    def install(self, bits, setup_path=None, *args):
        self.assertEqual(self.setup(bits, setup_path or setup_beside(package()), *args), 0)

    def entry(self, bits):
        """The values of the Apps & features entry (in the registry a 32-bit program sees), or {}."""
        out = self.reg(bits, "query", UNINSTALL_KEY, "/reg:32").stdout.decode("utf-8", "replace")
        values = {}
        for line in out.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2].strip()
        return values

    def uninstall_quietly(self, bits, programs):
        """Runs the entry's QuietUninstallString as Windows does. The uninstaller goes on from a
        copy of itself, so the wait is for its work to be done."""
        quiet = self.entry(bits)["QuietUninstallString"]
        program, args = quiet[1:].split('" ', 1)
        subprocess.run(["wine", program, *args.split()], env=self.envs[bits], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=SETUP_LIMIT)
        self.assertTrue(wait_for(lambda: not self.entry(bits) and not os.path.exists(self.program_folder(bits, programs)),
                                 SETUP_LIMIT), "the uninstaller did not finish")

    def uninstall_in_place(self, bits):
        """Runs the uninstaller in its folder (_?=) and returns its exit code."""
        folder = self.entry(bits)["InstallLocation"]
        short = subprocess.run(["wine", "winepath", "-s", folder], env=self.envs[bits], capture_output=True,
                               timeout=WINE_COMMAND_LIMIT).stdout.decode().strip()
        self.assertNotIn(" ", short, "_?= takes a folder without spaces")
        return subprocess.run(["wine", folder + "\\uninstall.exe", "/S", "_?=" + short], env=self.envs[bits],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=SETUP_LIMIT).returncode

    def assert_nothing_of_velorin(self, bits, folder, programs, kept=()):
        super().assert_nothing_of_velorin(bits, folder, kept)
        self.assertEqual(self.entry(bits), {})
        self.assertFalse(os.path.exists(self.program_folder(bits, programs)))

    # the cases

    def test_silent_install_and_uninstall(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                self.install(bits)
                for name in ("Velorin.scr", "Screensaver.bmp"):
                    self.assertEqual(read_bytes(os.path.join(folder, name)), self.packaged(name), name)
                for other in self.system_folders(bits):
                    if other != folder:
                        self.assertEqual(self.velorin_files(other), [], "files landed in " + other)
                program_folder = self.program_folder(bits, programs)
                self.assertEqual(sorted(os.listdir(program_folder)), ["LICENSE", "README.txt", "uninstall.exe"])
                for name in ("LICENSE", "README.txt"):
                    self.assertEqual(read_bytes(os.path.join(program_folder, name)), self.packaged(name), name)

                registered = self.assert_registered(bits, folder)
                entry = self.entry(bits)
                install_location = entry["InstallLocation"]
                self.assertEqual(self.unix_path(bits, install_location), os.path.realpath(program_folder))
                uninstaller = install_location + "\\uninstall.exe"
                expected = {"DisplayName": "Velorin", "DisplayVersion": version(), "Publisher": "The Velorin developers",
                            "UninstallString": '"%s"' % uninstaller, "QuietUninstallString": '"%s" /S' % uninstaller,
                            "NoModify": "0x1", "NoRepair": "0x1"}
                self.assertEqual({name: entry.get(name) for name in expected}, expected)
                self.assertEqual(self.unix_path(bits, entry["DisplayIcon"].rsplit(",", 1)[0]),
                                 os.path.realpath(os.path.join(folder, "Velorin.scr")))
                size_kb = int(entry["EstimatedSize"], 16)
                self.assertGreater(size_kb * 1024, len(self.packaged("Velorin.scr")) + len(self.packaged("README.txt")))
                self.assertLess(size_kb, 2048)
                self.assert_shows_the_picture(bits, registered)

                self.uninstall_quietly(bits, programs)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_a_picture_of_the_users_own_is_kept_or_taken(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            picture = os.path.join(folder, "Screensaver.bmp")
            with self.subTest(prefix=bits, case="already there"):
                self.clean(bits)
                with open(picture, "wb") as f:
                    f.write(OWN_PICTURE)
                self.install(bits)
                self.assertEqual(read_bytes(picture), OWN_PICTURE, "setup overwrote the picture")
                self.uninstall_quietly(bits, programs)
                self.assert_nothing_of_velorin(bits, folder, programs, kept=["Screensaver.bmp"])
                self.assertEqual(read_bytes(picture), OWN_PICTURE, "the uninstaller touched the picture")
                os.remove(picture)
            with self.subTest(prefix=bits, case="put in place of the bundled one"):
                self.clean(bits)
                self.install(bits)
                with open(picture, "wb") as f:
                    f.write(OWN_PICTURE)
                self.uninstall_quietly(bits, programs)
                self.assert_nothing_of_velorin(bits, folder, programs, kept=["Screensaver.bmp"])
                os.remove(picture)
            with self.subTest(prefix=bits, case="picked in setup"):
                self.clean(bits)
                own = os.path.join(self.root, "Mein Bild %d.bmp" % bits)
                with open(own, "wb") as f:
                    f.write(OWN_PICTURE)
                self.install(bits, None, "/PICTURE=" + windows_path(own))
                self.assertEqual(read_bytes(picture), OWN_PICTURE)
                self.assert_shows_the_picture(bits, self.assert_registered(bits, folder), own)
                self.uninstall_quietly(bits, programs)
                self.assert_nothing_of_velorin(bits, folder, programs)
                self.assertEqual(read_bytes(own), OWN_PICTURE, "the picked file was touched")

    def test_a_picked_file_that_is_no_bitmap_is_refused(self):
        not_a_bitmap = os.path.join(self.root, "photo.bmp")
        with open(not_a_bitmap, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n not a bitmap")
        cases = [(not_a_bitmap, "no bitmap"), (os.path.join(self.root, "missing.bmp"), "missing")]
        for bits, saver_folder, programs in self.rows(ROWS):
            for path, name in cases:
                with self.subTest(prefix=bits, case=name):
                    self.clean(bits)
                    code = self.setup(bits, setup_beside(package()), "/PICTURE=" + windows_path(path))
                    self.assertEqual(code, 2)
                    self.assert_nothing_of_velorin(bits, self.saver_folder(bits, saver_folder), programs)

    def test_an_upgrade_keeps_the_users_picture(self):
        newer = setup_beside(other_version_package())
        with zipfile.ZipFile(other_version_package()) as z:
            newer_scr = z.read("Velorin.scr")
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            picture = os.path.join(folder, "Screensaver.bmp")
            for own in (True, False):
                with self.subTest(prefix=bits, own_picture=own):
                    self.clean(bits)
                    self.install(bits)
                    if own:
                        with open(picture, "wb") as f:
                            f.write(OWN_PICTURE)
                    self.install(bits, newer)
                    self.assertEqual(self.entry(bits)["DisplayVersion"], OTHER_VERSION)
                    self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), newer_scr)
                    self.assertEqual(read_bytes(picture), OWN_PICTURE if own else self.packaged("Screensaver.bmp"))
                    self.assert_registered(bits, folder)
                    self.uninstall_quietly(bits, programs)
                    # The bundled picture, still as setup placed it, goes; the user's stays.
                    self.assert_nothing_of_velorin(bits, folder, programs, kept=["Screensaver.bmp"] if own else [])
                    if own:
                        os.remove(picture)

    def assert_changes_nothing_while_the_saver_runs(self, act):
        """A running saver holds its file, as missing rights would: `act(bits)`, which
        fails with an exit code not 0, leaves the files, the entry and the setting as they were."""
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                self.install(bits)
                registered = self.assert_registered(bits, folder)
                entry = self.entry(bits)
                program_files = sorted(os.listdir(self.program_folder(bits, programs)))
                self.start_saver(bits, registered)
                self.assertNotEqual(act(bits), 0)
                self.assertEqual(self.velorin_files(folder), ["Screensaver.bmp", "Velorin.scr"])
                for name in ("Velorin.scr", "Screensaver.bmp"):
                    self.assertEqual(read_bytes(os.path.join(folder, name)), self.packaged(name), name)
                self.assertEqual(sorted(os.listdir(self.program_folder(bits, programs))), program_files)
                self.assertEqual(self.entry(bits), entry)
                self.assertEqual(self.assert_registered(bits, folder), registered)
                self.stop_saver()
                self.uninstall_quietly(bits, programs)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_an_upgrade_over_a_running_saver_changes_nothing(self):
        newer = setup_beside(other_version_package())
        self.assert_changes_nothing_while_the_saver_runs(lambda bits: self.setup(bits, newer))

    def test_a_failed_uninstall_changes_nothing(self):
        self.assert_changes_nothing_while_the_saver_runs(self.uninstall_in_place)

    def test_a_signed_setup_installs_a_signed_uninstaller(self):
        cert, _, signed, _ = signing()
        bits, saver_folder, programs = self.rows(ROWS)[0]
        self.clean(bits)
        self.install(bits, setup_beside(signed))
        uninstaller = read_bytes(os.path.join(self.program_folder(bits, programs), "uninstall.exe"))
        result = verify_signature(uninstaller, cert)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.uninstall_quietly(bits, programs)
        self.assert_nothing_of_velorin(bits, self.saver_folder(bits, saver_folder), programs)

    def test_another_screen_saver_stays_chosen(self):
        other = r"C:\windows\system32\Other Saver.scr"
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                self.install(bits)
                self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", other, "/f")
                self.uninstall_quietly(bits, programs)
                self.assertEqual(self.setting(bits, "SCRNSAVE.EXE"), other)
                self.assertEqual(self.setting(bits, "ScreenSaveActive"), "1")
                self.assertEqual(self.velorin_files(self.saver_folder(bits, saver_folder)), [])


if __name__ == "__main__":
    unittest.main()
