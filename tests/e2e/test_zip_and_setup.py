"""The zip's install.cmd and uninstall.cmd beside the setup program, under Wine, in either
order: neither removes or replaces what the other placed."""
import os
import unittest

from installed import DESKTOP
from release_package import read_bytes
from saver import windows_path
from test_setup import ROWS, SetupRuns

EXIT_SETUPS = 6  # the scripts' code for a folder the setup program installed into


class ZipAndSetup(SetupRuns):
    """Rows: the prefix, and the word size of the cmd.exe that runs the scripts."""

    CMDS = [(32, 32), (64, 32), (64, 64)]

    def assert_refused(self, bits, cmd_bits, script, folder, programs):
        state = self.state(bits, folder, programs)
        code, output = self.run_script(bits, cmd_bits, script)
        self.assertEqual(code, EXIT_SETUPS, output)
        self.assertIn("the setup program installed Velorin", output)
        self.assertEqual(self.state(bits, folder, programs), state)

    def test_setup_then_the_scripts(self):
        """The scripts leave setup's install alone; its uninstaller then removes all of it."""
        for bits, cmd_bits in self.rows(self.CMDS):
            _, saver_folder, programs = [row for row in ROWS if row[0] == bits][0]
            folder = self.saver_folder(bits, saver_folder)
            with self.subTest(prefix=bits, cmd=cmd_bits):
                self.clean(bits)
                self.install(bits)
                self.assert_refused(bits, cmd_bits, "install.cmd", folder, programs)
                self.assert_refused(bits, cmd_bits, "uninstall.cmd", folder, programs)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_the_scripts_then_setup(self):
        """Setup takes over what install.cmd placed (test_setup shows its uninstall removes it);
        uninstall.cmd then leaves it to setup's uninstaller."""
        for bits, cmd_bits in self.rows(self.CMDS):
            _, saver_folder, programs = [row for row in ROWS if row[0] == bits][0]
            folder = self.saver_folder(bits, saver_folder)
            with self.subTest(prefix=bits, cmd=cmd_bits):
                self.clean(bits)
                code, output = self.run_script(bits, cmd_bits, "install.cmd")
                self.assertEqual(code, 0, output)
                self.install(bits)
                self.assertEqual(self.velorin_files(folder), ["Screensaver.bmp", "Velorin.scr"])
                self.assert_refused(bits, cmd_bits, "uninstall.cmd", folder, programs)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_a_folder_of_the_users_is_the_scripts_own(self):
        """With setup's Velorin installed, install.cmd "FOLDER" and uninstall.cmd "FOLDER" work
        in a folder of the user's and touch nothing of setup's."""
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            with self.subTest(prefix=bits):
                self.clean(bits)
                self.install(bits)
                own = os.path.join(self.root, "own %d" % bits)
                os.makedirs(own)
                state = self.state(bits, folder, programs)
                code, output = self.run_script(bits, 32, "install.cmd", windows_path(own))
                self.assertEqual(code, 0, output)
                self.assertEqual(read_bytes(os.path.join(own, "Velorin.scr")), self.packaged("Velorin.scr"))
                code, output = self.run_script(bits, 32, "uninstall.cmd", windows_path(own))
                self.assertEqual(code, 0, output)
                self.assertEqual(self.velorin_files(own), [])
                # Setup's files and entry are as they were; the setting named the user's folder
                # in between, and is cleared with it.
                files, entry, record, _, _ = self.state(bits, folder, programs)
                self.assertEqual((files, entry, record), state[:3])
                self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", state[3], "/f")
                self.reg(bits, "add", DESKTOP, "/v", "ScreenSaveActive", "/d", "1", "/f")
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)


if __name__ == "__main__":
    unittest.main()
