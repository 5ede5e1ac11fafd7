"""The zip's install.cmd and uninstall.cmd under Wine, in a 32-bit and a 64-bit prefix,
run by a 32-bit and a 64-bit cmd.exe. (The setup program under Wine: test_setup.)"""
import os
import unittest
import zipfile

from installed import AWKWARD_NAME, DESKTOP, InPrefixes
from release_package import package, read_bytes
from saver import windows_path


class Installed(InPrefixes):
    """Rows: (word size of the prefix, cmd.exe's word size, folder the saver belongs in)."""

    ROWS = [(32, 32, "system32"), (64, 32, "syswow64"), (64, 64, "syswow64")]

    def install_into_a_new_folder(self, bits, name):
        """A prefix without Velorin, and then Velorin in a new folder of the user's with an
        awkward name; returns the folder."""
        self.clean(bits)
        folder = os.path.join(self.root, "%s %d %s" % (name, bits, AWKWARD_NAME))
        os.makedirs(folder)
        self.install(bits, 32, windows_path(folder))
        return folder

    def test_install_into_the_system_folder_and_uninstall(self):
        for bits, cmd_bits, folder_name in self.rows(self.ROWS):
            with self.subTest(prefix=bits, cmd=cmd_bits):
                self.clean(bits)
                folder = os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", "windows", folder_name)
                self.install(bits, cmd_bits)
                for other in self.system_folders(bits):
                    if other != folder:
                        self.assertEqual(self.velorin_files(other), [], "files landed in " + other)
                for name in ("Velorin.scr", "Screensaver.bmp"):
                    self.assertEqual(read_bytes(os.path.join(folder, name)), self.packaged(name), name)
                registered = self.assert_registered(bits, folder)
                self.assert_shows_the_picture(bits, registered)
                self.install(bits, cmd_bits)  # twice is harmless
                self.assertEqual(self.assert_registered(bits, folder), registered)
                self.uninstall(bits, cmd_bits)
                self.assert_nothing_of_velorin(bits, folder)
                self.uninstall(bits, cmd_bits)
                self.assert_nothing_of_velorin(bits, folder)

    def test_install_into_a_folder_of_the_user(self):
        for bits in self.prefixes:
            with self.subTest(prefix=bits):
                folder = self.install_into_a_new_folder(bits, "own")
                self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), self.packaged("Velorin.scr"))
                self.assert_shows_the_picture(bits, self.assert_registered(bits, folder))
                for system_folder in self.system_folders(bits):
                    self.assertEqual(self.velorin_files(system_folder), [])
                self.uninstall(bits, 32, windows_path(folder))
                self.assert_nothing_of_velorin(bits, folder)

    def test_system32_named_by_hand(self):
        """A 32-bit cmd on 64-bit Windows sees SysWOW64 under the name System32: the setting names
        the folder the files really went to. Rows: (prefix, cmd.exe, folder the files go to)."""
        for bits, cmd_bits, folder_name in self.rows([(32, 32, "system32"), (64, 32, "syswow64"), (64, 64, "system32")]):
            with self.subTest(prefix=bits, cmd=cmd_bits):
                self.clean(bits)
                folder = os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", "windows", folder_name)
                code, output = self.run_script(bits, cmd_bits, "install.cmd", r"C:\Windows\System32")
                self.assertEqual(code, 0, output)
                self.assertEqual(self.velorin_files(folder), ["Screensaver.bmp", "Velorin-installed.txt", "Velorin.scr"])
                if folder_name == "syswow64":
                    self.assertIn("SysWOW64", output, "the message does not say where the files went")
                self.assert_shows_the_picture(bits, self.assert_registered(bits, folder))
                self.uninstall(bits, cmd_bits, r"C:\Windows\System32")
                self.assert_nothing_of_velorin(bits, folder)

    def test_a_failed_uninstall_changes_nothing(self):
        """A running saver holds its file, as missing rights would: uninstall.cmd fails and
        leaves the files and the setting as they were."""
        for bits in self.prefixes:
            with self.subTest(prefix=bits):
                folder = self.install_into_a_new_folder(bits, "held")
                registered = self.assert_registered(bits, folder)
                installed = {name: read_bytes(os.path.join(folder, name)) for name in self.velorin_files(folder)}
                self.start_saver(bits, registered)
                code, output = self.run_script(bits, 32, "uninstall.cmd", windows_path(folder))
                self.assertEqual(code, 3, output)
                self.assertIn("could not remove", output)
                self.assertEqual({name: read_bytes(os.path.join(folder, name)) for name in self.velorin_files(folder)},
                                 installed)
                self.assertEqual(self.assert_registered(bits, folder), registered)
                self.stop_saver()
                self.uninstall(bits, 32, windows_path(folder))
                self.assert_nothing_of_velorin(bits, folder)

    def test_the_users_own_picture_survives(self):
        own = b"BM my own picture"
        for bits, cmd_bits, folder_name in self.rows(self.ROWS):
            with self.subTest(prefix=bits, cmd=cmd_bits):
                self.clean(bits)
                folder = os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", "windows", folder_name)
                picture = os.path.join(folder, "Screensaver.bmp")
                with open(picture, "wb") as f:
                    f.write(own)
                self.install(bits, cmd_bits)
                self.assertEqual(read_bytes(picture), own, "install overwrote the picture")
                self.uninstall(bits, cmd_bits)
                self.assertEqual(read_bytes(picture), own, "uninstall touched the picture")
                self.assert_nothing_of_velorin(bits, folder, kept=["Screensaver.bmp"])
                # A picture put in place of the packaged one after install is the user's too.
                os.remove(picture)
                self.install(bits, cmd_bits)
                with open(picture, "wb") as f:
                    f.write(own)
                self.uninstall(bits, cmd_bits)
                self.assertEqual(read_bytes(picture), own, "uninstall removed a picture put there after install")
                self.assert_nothing_of_velorin(bits, folder, kept=["Screensaver.bmp"])

    def test_another_screen_saver_stays_chosen(self):
        for bits in self.prefixes:
            with self.subTest(prefix=bits):
                self.clean(bits)
                self.install(bits, 32)
                other = r"C:\windows\system32\Other Saver.scr"
                self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", other, "/f")
                self.uninstall(bits, 32)
                self.assertEqual(self.setting(bits, "SCRNSAVE.EXE"), other)
                self.assertEqual(self.setting(bits, "ScreenSaveActive"), "1")
                for folder in self.system_folders(bits):
                    self.assertEqual(self.velorin_files(folder), [])

    def test_a_folder_that_is_missing_or_a_file_is_refused(self):
        # No rights cannot be had under Wine, where every folder is writable; these two can.
        missing = os.path.join(self.root, "no such " + AWKWARD_NAME)
        a_file = os.path.join(self.unpacked, "README.txt")
        with zipfile.ZipFile(package()) as z:
            readme = z.read("README.txt")
        cases = [(missing, "there is no folder"), (a_file, "is a file, not a folder")]
        for bits in self.prefixes:
            self.clean(bits)
            for folder, message in cases:
                for script in ("install.cmd", "uninstall.cmd"):
                    with self.subTest(prefix=bits, script=script, folder=os.path.basename(folder)):
                        code, output = self.run_script(bits, 32, script, windows_path(folder))
                        self.assertNotEqual(code, 0, output)
                        self.assertIn(message, output)
                        self.assertFalse(os.path.exists(missing), "the missing folder was made")
                        self.assertEqual(self.packaged("README.txt"), readme, "the file was written to")
                        self.assertIsNone(self.setting(bits, "SCRNSAVE.EXE"))

    def test_a_planted_program_does_not_run(self):
        """A reg.bat (or reg.cmd) in the unpacked folder, where README.txt has users run the
        scripts from, would run in place of reg.exe by a bare name: the scripts name reg.exe
        by its full path, and the setting is made and cleared."""
        marker = os.path.join(self.root, "planted program ran.txt")
        for name in ("reg.bat", "reg.cmd"):
            with open(os.path.join(self.unpacked, name), "w", newline="\r\n") as f:
                f.write('@echo %%~nx0 %%*>> "%s"\n' % windows_path(marker))
        for bits, cmd_bits, folder_name in self.rows(self.ROWS):
            with self.subTest(prefix=bits, cmd=cmd_bits):
                self.clean(bits)
                folder = os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", "windows", folder_name)
                self.install(bits, cmd_bits)
                self.assert_registered(bits, folder)
                self.uninstall(bits, cmd_bits)
                self.assert_nothing_of_velorin(bits, folder)
                self.assertFalse(os.path.exists(marker), "a planted reg ran")


if __name__ == "__main__":
    unittest.main()
