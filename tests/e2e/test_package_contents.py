"""What the release zip holds: its files and their check sums, Windows line ends,
the README for Windows users, the licence, the saver without time stamp or build
folder, and install.cmd and uninstall.cmd each whole."""
import hashlib
import os
import re
import unittest
import zipfile

import pe_resources
from release_package import FILES, package, read_bytes, version
from paths import ROOT


class Contents(unittest.TestCase):
    def test_files_and_their_check_sums(self):
        with zipfile.ZipFile(package()) as z:
            self.assertEqual(z.namelist(), FILES)
            members = {name: z.read(name) for name in FILES}
        lines = members["SHA256SUMS"].decode().splitlines()
        sums = dict(reversed(line.split("  ", 1)) for line in lines)
        self.assertEqual(sorted(sums), sorted(set(FILES) - {"SHA256SUMS"}))
        for name, digest in sums.items():
            self.assertEqual(hashlib.sha256(members[name]).hexdigest(), digest, name)

    def test_text_files_have_windows_line_ends(self):
        with zipfile.ZipFile(package()) as z:
            for name in ["LICENSE", "README.txt", "install.cmd", "uninstall.cmd"]:
                data = z.read(name)
                self.assertGreater(data.count(b"\r\n"), 10, name)
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "%s has bare line feeds" % name)

    def test_each_script_has_every_subroutine_it_calls_once(self):
        """install.cmd and uninstall.cmd get the subroutines they share appended from one
        source: without them a script would call labels that are not there."""
        with zipfile.ZipFile(package()) as z:
            scripts = {name: z.read(name).decode("ascii") for name in ("install.cmd", "uninstall.cmd")}
        for name, text in scripts.items():
            with self.subTest(name):
                labels = re.findall(r"^:(\w+)\r$", text, re.MULTILINE)
                called = set(re.findall(r"\b(?:call|goto) :(\w+)", text, re.IGNORECASE))
                self.assertTrue({"full_path", "saver_folder", "folder_kind", "pause_if_double_clicked"} <= called)
                self.assertEqual(sorted(called - set(labels)), [], "called, but not there")
                self.assertEqual(len(labels), len(set(labels)), "a label stands twice: %s" % labels)

    def test_readme_names_the_version_and_the_error_reports(self):
        with zipfile.ZipFile(package()) as z:
            text = z.read("README.txt").decode("utf-8-sig")
        self.assertIn("Velorin %s" % version(), text)
        for report in ["kann nicht geöffnet werden", "Stream-Lesefehler", "Bitmap ist ungültig",
                       "Zu wenig Arbeitsspeicher"]:
            self.assertIn(report, text)

    def test_programs_are_pe32_without_time_stamp_or_build_folder(self):
        for name in ["Velorin.scr", "MakePicture.exe"]:
            with self.subTest(name), zipfile.ZipFile(package()) as z:
                program = z.read(name)
                pe = int.from_bytes(program[0x3C:0x40], "little")
                self.assertEqual(program[pe:pe + 6], b"PE\0\0\x4c\x01")  # i386
                self.assertEqual(program[pe + 8:pe + 12], bytes(4), "the link time stamp is set")
                self.assertNotIn(ROOT.encode(), program)
                self.assertNotIn(b"build/", program)

    def test_readme_lists_every_file_of_the_package(self):
        with zipfile.ZipFile(package()) as z:
            text = z.read("README.txt").decode("utf-8-sig")
        section = text.split("In this package", 1)[1].split("\n\n\n", 1)[0]
        listed = sorted(re.findall(r"^  (\S+)  ", section, re.MULTILINE))
        self.assertEqual(listed, FILES)
        self.assertIn("Velorin-installed.txt", text, "the note install.cmd leaves is not explained")

    def test_readme_gives_the_own_folder_steps_for_powershell_and_the_command_prompt(self):
        """Windows 11's terminal opens PowerShell, where %VARIABLE% is no variable and a script
        in the current folder needs .\\ before its name."""
        with zipfile.ZipFile(package()) as z:
            text = z.read("README.txt").decode("utf-8-sig")
        commands = [line.strip() for line in text.splitlines() if line.startswith("    ")]
        for shell, folder, script in [("PowerShell", '"$env:LOCALAPPDATA\\Velorin"', ".\\%s.cmd"),
                                      ("Command Prompt", '"%LOCALAPPDATA%\\Velorin"', "%s.cmd")]:
            with self.subTest(shell):
                self.assertIn(shell, text)
                for name in ("install", "uninstall"):
                    self.assertIn((script % name) + " " + folder, commands)
        for line in commands:
            if "$env:" in line:
                self.assertNotIn("%", line)
                self.assertFalse(line.startswith(("install", "uninstall")), "PowerShell does not find " + line)

    def test_readme_gives_the_picture_steps_for_powershell_and_the_command_prompt(self):
        with zipfile.ZipFile(package()) as z:
            text = z.read("README.txt").decode("utf-8-sig")
        commands = [line.strip() for line in text.splitlines() if line.startswith("    ")]
        self.assertIn('.\\MakePicture.exe "$env:USERPROFILE\\Pictures\\Holiday.jpg"', commands)
        self.assertIn('MakePicture.exe "%USERPROFILE%\\Pictures\\Holiday.jpg"', commands)
        for code in range(1, 8):  # each exit code, as test_make_picture checks them
            self.assertRegex(text, r"(?m)^    %d  \S" % code)

    def test_license_is_mit_and_the_saver_names_its_holder(self):
        with zipfile.ZipFile(package()) as z:
            licence, scr = z.read("LICENSE").decode(), z.read("Velorin.scr")
        self.assertEqual(licence.replace("\r\n", "\n"), read_bytes(os.path.join(ROOT, "LICENSE")).decode())
        self.assertTrue(licence.startswith("MIT License"))
        copyright_line = next(line for line in licence.splitlines() if line.startswith("Copyright"))
        self.assertEqual(pe_resources.version_info(scr)[2]["LegalCopyright"], copyright_line)


if __name__ == "__main__":
    unittest.main()
