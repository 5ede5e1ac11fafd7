"""The Windows Installer package, Velorin-<version>.msi, under Wine's msiexec in a 32-bit
and a 64-bit prefix, silent (/qn) with a verbose log (/l*v): the files, the Apps & features
entry, a repair, the uninstall, the picture (bundled, a user's kept, one made by
MakePicture.exe, one it cannot make rolled back), an upgrade keeping the picture, a
downgrade refused or allowed, and the setup program and the package each refusing to
install over the other's Velorin.

Where Wine's msiexec differs from Windows', the case says so and checks what Wine does (an
install a custom action fails ends with 1603 on Windows, with 1627 under Wine; Wine leaves
/f undone; its rollback and its downgrade differ). Wine hands on the low 8 bits of an exit
code."""
import os
import re
import subprocess
import unittest
import zipfile

import wine_prefix
from limits import SETUP_LIMIT
from release_package import (OTHER_VERSION, msi_beside, msi_property, msi_table, other_version_package, package,
                             read_bytes, setup_beside, version)
from saver import bmp24, windows_path
from test_setup import OWN_PICTURE, ROWS, SAVER_SIZE, SetupRuns, bitmap_pixels, magick, write

UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
VELORIN_KEY = r"HKLM\Software\Velorin"
# Windows Installer's code for a failed install, and what Wine's msiexec returns instead when a
# custom action failed.
WINDOWS_FAILED, WINE_FAILED = 1603, 1627
EXIT_PACKAGE_INSTALLED = 10  # setup's code for a Velorin the package installed
# The actions every install names in its log, in their order.
ACTIONS = ["FindRelatedProducts", "AppSearch", "LaunchConditions", "CostInitialize", "FileCost", "CostFinalize",
           "InstallValidate", "InstallInitialize", "ProcessComponents", "RemoveFiles", "InstallFiles",
           "WriteRegistryValues", "PublishFeatures", "InstallExecute", "RemoveExistingProducts", "RegisterProduct",
           "PublishProduct", "InstallFinalize"]


class PackageRuns(SetupRuns):
    """msiexec in the suite's prefixes, and what it leaves."""

    def packages(self):
        return {path: msi_property(path, "ProductCode")
                for path in (msi_beside(package()), msi_beside(other_version_package()))}

    def clean(self, bits):
        """No Velorin of the setup program nor of either package."""
        for path, code in self.packages().items():
            if self.msi_entry(bits, code):
                self.msiexec(bits, "/x", path)
        # Marks a broken-off run left would tell the package of a picture it placed.
        self.reg(bits, "delete", VELORIN_KEY, "/f", "/reg:32")
        super().clean(bits)

    def msiexec(self, bits, *args, log=None):
        """Runs msiexec silently and returns the Windows exit code's low 8 bits, all that Wine hands
        on as the exit status (1603 comes as 67), and the text of its verbose log."""
        log = log or os.path.join(self.root, "msiexec.log")
        if os.path.exists(log):
            os.remove(log)
        command = [wine_prefix.native_loader(bits), "msiexec"] + \
            [windows_path(a) if os.path.exists(a) else a for a in args] + ["/qn", "/l*v", windows_path(log)]
        result = subprocess.run(command, env=self.envs[bits], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=SETUP_LIMIT)
        text = ""
        if os.path.exists(log):
            data = read_bytes(log)
            text = data.decode("utf-16" if data[:2] == b"\xff\xfe" else "utf-8", "replace")
        return result.returncode, text

    def repair(self, bits, msi):
        """What "msiexec /fa PACKAGE" does on Windows, in the properties it sets: Wine's msiexec
        takes those, not /f."""
        return self.msiexec(bits, "/i", msi, "REINSTALL=ALL", "REINSTALLMODE=a")

    def assert_exit(self, code, windows_code):
        self.assertEqual(code, windows_code & 0xFF, "not Windows' %d" % windows_code)

    def install_msi(self, bits, path=None, *properties):
        code, log = self.msiexec(bits, "/i", path or msi_beside(package()), *properties)
        self.assertEqual(code, 0, log[-3000:])
        return log

    def msi_entry(self, bits, product_code):
        """The values of a package's Apps & features entry, or {}."""
        values = {}
        for view in ("/reg:32", "/reg:64") if bits == 64 else ("/reg:32",):
            out = self.reg(bits, "query", UNINSTALL + "\\" + product_code, view).stdout.decode("utf-8", "replace")
            for line in out.splitlines():
                parts = line.split(None, 2)
                if len(parts) >= 2 and parts[1].startswith("REG_"):
                    values[parts[0]] = parts[2].strip() if len(parts) == 3 else ""
        return values

    def marks(self, bits):
        """The values under HKLM\\Software\\Velorin (the marks of the package's picture), or {}."""
        out = self.reg(bits, "query", VELORIN_KEY, "/reg:32").stdout.decode("utf-8", "replace")
        return {parts[0]: parts[2] for parts in (line.split(None, 2) for line in out.splitlines())
                if len(parts) == 3 and parts[1].startswith("REG_")}

    def msi_state(self, bits, folder, programs):
        """Everything of Velorin: the saver folder's files, the program folder, both kinds of
        entry, the marks and the setting."""
        return (self.state(bits, folder, programs),
                {code: self.msi_entry(bits, code) for code in self.packages().values()}, self.marks(bits))

    def assert_nothing_of_velorin(self, bits, folder, programs, kept=()):
        super().assert_nothing_of_velorin(bits, folder, programs, kept)
        for code in self.packages().values():
            self.assertEqual(self.msi_entry(bits, code), {})
        self.assertEqual(self.marks(bits), {})

    def assert_actions(self, log, actions):
        """The log names each action's start, in this order."""
        found = [re.search(r"^Action start [^\n]*: %s\.\r?$" % action, log, re.MULTILINE) for action in actions]
        self.assertEqual([a for a, f in zip(actions, found) if not f], [], "actions the log does not name")
        at = [f.start() for f in found]
        self.assertEqual(at, sorted(at), "the actions' order")

    def assert_action_failed(self, code):
        """An install a custom action failed: 1603 on Windows (ERROR_INSTALL_FAILURE); Wine's
        msiexec returns 1627 (ERROR_FUNCTION_FAILED) instead."""
        self.assert_exit(code, WINE_FAILED)


class Package(PackageRuns):
    def test_silent_install_repair_and_uninstall(self):
        msi = msi_beside(package())
        product_code = msi_property(msi, "ProductCode")
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                desktop = self.setting(bits, "SCRNSAVE.EXE"), self.setting(bits, "ScreenSaveActive")
                log = self.install_msi(bits)
                for name in ("Velorin.scr", "Screensaver.bmp"):
                    self.assertEqual(read_bytes(os.path.join(folder, name)), self.packaged(name), name)
                for other in self.system_folders(bits):
                    if other != folder:
                        self.assertEqual(self.velorin_files(other), [], "files landed in " + other)
                program_folder = self.program_folder(bits, programs)
                self.assertEqual(sorted(os.listdir(program_folder)), ["LICENSE", "MakePicture.exe", "README.txt"])
                for name in ("MakePicture.exe", "LICENSE"):
                    self.assertEqual(read_bytes(os.path.join(program_folder, name)), self.packaged(name), name)
                readme = read_bytes(os.path.join(program_folder, "README.txt")).decode("utf-8-sig")
                self.assertIn("msiexec /i Velorin-%s.msi /qn" % version(), readme)
                self.assertNotIn("uninstall.cmd", readme)

                # The log names each action in its order; MakePicture has no picture to make.
                self.assert_actions(log, ACTIONS)
                self.assertNotRegex(log, r"(?m)^Action start [^\n]*: MakePicture\.")

                entry = self.msi_entry(bits, product_code)
                major, minor = version().split(".")[:2]
                expected = {"DisplayName": "Velorin", "DisplayVersion": version(),
                            "Publisher": "The Velorin developers",
                            "UninstallString": "MsiExec.exe /X" + product_code, "NoModify": "0x1",
                            "VersionMajor": hex(int(major)), "VersionMinor": hex(int(minor)), "WindowsInstaller": "0x1"}
                self.assertEqual({name: entry.get(name) for name in expected}, expected)
                self.assertEqual(self.unix_path(bits, entry["InstallLocation"]), os.path.realpath(program_folder))
                # Windows writes the size its costing found; Wine's msiexec writes 0.
                self.assertEqual(entry["EstimatedSize"], "0x0")
                # Nothing per user: the setting as it was, and no value of the package under HKCU.
                self.assertEqual((self.setting(bits, "SCRNSAVE.EXE"), self.setting(bits, "ScreenSaveActive")), desktop)
                self.assertEqual({row[1] for row in msi_table(msi, "Registry")}, {"2"}, "a registry value not in HKLM")
                self.assertEqual(self.marks(bits), {"BundledPicture": "1"})

                # A repair puts back a deleted saver and leaves the rest as it is.
                os.remove(os.path.join(folder, "Velorin.scr"))
                # On Windows "/fa PACKAGE" does it. Wine's msiexec leaves /f undone: by a product code it
                # returns 1, by a package's name 1605 (unknown product), and puts nothing back. Its
                # properties are what /fa sets, and Wine takes them.
                self.assert_exit(self.msiexec(bits, "/fa", product_code)[0], 1)
                self.assert_exit(self.msiexec(bits, "/fa", msi)[0], 1605)
                self.assertNotIn("Velorin.scr", self.velorin_files(folder))
                code, log = self.repair(bits, msi)
                self.assertEqual(code, 0, log[-3000:])
                self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), self.packaged("Velorin.scr"))
                self.assertEqual(self.msi_entry(bits, product_code)["DisplayVersion"], version())

                code, log = self.msiexec(bits, "/x", msi)
                self.assertEqual(code, 0, log[-3000:])
                self.assertIn(": RemoveFiles.", log)
                self.assert_nothing_of_velorin(bits, folder, programs)
                self.assertEqual((self.setting(bits, "SCRNSAVE.EXE"), self.setting(bits, "ScreenSaveActive")), desktop)

    def test_the_picture_bundled_kept_made_or_refused(self):
        """The bundled picture, or a user's already there (kept by the uninstall too), or a photo
        made into the picture by MakePicture.exe (FIT=1: whole on black; the uninstall removes
        it). One it cannot make fails the install, which leaves no Velorin, the log naming the
        action that failed."""
        photo = os.path.join(self.root, "Mein Foto.jpg")
        magick("-size", "800x600", "gradient:#d04010-#2060c0", "-quality", "92", photo)
        text = os.path.join(self.root, "photo.jpg")
        write(text, b"not a picture, whatever its name says\r\n")
        missing = os.path.join(self.root, "missing.jpg")
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            picture = os.path.join(folder, "Screensaver.bmp")
            with self.subTest(prefix=bits, case="the user's"):
                self.clean(bits)
                write(picture, OWN_PICTURE)
                self.install_msi(bits)
                self.assertEqual(read_bytes(picture), OWN_PICTURE, "the package overwrote the picture")
                self.assertEqual(self.marks(bits), {})
                # A repair leaves it too: it is no file of the package.
                self.assertEqual(self.repair(bits, msi_beside(package()))[0], 0)
                self.assertEqual(read_bytes(picture), OWN_PICTURE)
                self.assertEqual(self.msiexec(bits, "/x", msi_beside(package()))[0], 0)
                self.assert_nothing_of_velorin(bits, folder, programs, kept=["Screensaver.bmp"])
                self.assertEqual(read_bytes(picture), OWN_PICTURE)
            with self.subTest(prefix=bits, case="made, fitted"):
                self.clean(bits)
                log = self.install_msi(bits, None, "PICTURE=" + windows_path(photo), "FIT=1")
                self.assert_actions(log, ["InstallFiles", "RemoveExistingProducts", "MakePicture", "InstallFinalize"])
                width, height, depth, pixel = bitmap_pixels(read_bytes(picture))
                self.assertEqual((width, height, depth), SAVER_SIZE + (24,))
                # 800 x 600 fitted: 1440 x 1080, from x = 240 to 1679.
                for x in (0, 238, 1681, 1919):
                    self.assertEqual(pixel(x, 540), (0, 0, 0), "fitted, (%d, 540) is no black band" % x)
                self.assertGreater(sum(pixel(960, 540)), 100)
                self.assertEqual(self.marks(bits), {"MadePicture": "1"})
                self.assertEqual(self.msiexec(bits, "/x", msi_beside(package()))[0], 0)
                self.assert_nothing_of_velorin(bits, folder, programs)
            for name, path, before in (("missing", missing, None), ("no picture", text, OWN_PICTURE)):
                with self.subTest(prefix=bits, case="cannot be made: " + name):
                    self.clean(bits)
                    if before:
                        write(picture, before)
                    code, log = self.msiexec(bits, "/i", msi_beside(package()), "PICTURE=" + windows_path(path))
                    self.assert_action_failed(code)
                    self.assert_actions(log, ["InstallFiles", "MakePicture"])
                    # Windows' log gives MakePicture's exit code; Wine's gives the action's end, failed.
                    self.assertRegex(log, r"(?m)^Action ended [^\n]*: MakePicture\. Return value 0\.")
                    # A picture that was there stays on Windows: MakePicture writes nothing when it fails,
                    # and the rollback undoes only what the install did. Wine's msiexec rolls back as an
                    # uninstall would, which removes the picture the package made: the one there goes.
                    self.assert_nothing_of_velorin(bits, folder, programs)

    def test_an_upgrade_keeps_the_picture_and_a_downgrade_needs_allowing(self):
        """1.0.0 with a picture made of a photo, upgraded to the newer version in place (one
        entry, the newer saver, the picture kept and still the package's), a downgrade refused
        with nothing changed and the reason in the log, and allowed by ALLOWDOWNGRADE=1."""
        older, newer = msi_beside(package()), msi_beside(other_version_package())
        codes = self.packages()
        with zipfile.ZipFile(other_version_package()) as z:
            newer_scr = z.read("Velorin.scr")
        photo = os.path.join(self.root, "photo.bmp")
        write(photo, bmp24(64, 48, lambda x, y: (4 * x, 120, 5 * y)))
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                picture = os.path.join(folder, "Screensaver.bmp")
                self.install_msi(bits, older, "PICTURE=" + windows_path(photo))
                made = read_bytes(picture)
                self.assertEqual(bitmap_pixels(made)[:2], SAVER_SIZE)

                log = self.install_msi(bits, newer)
                self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), newer_scr)
                self.assertEqual(read_bytes(picture), made, "the upgrade lost the picture")
                self.assertEqual(self.msi_entry(bits, codes[older]), {}, "the older entry stays")
                self.assertEqual(self.msi_entry(bits, codes[newer])["DisplayVersion"], OTHER_VERSION)
                self.assertEqual(self.marks(bits), {"MadePicture": "1"})
                self.assertRegex(log, r"(?m)^Action start [^\n]*: RemoveExistingProducts\.")

                state = self.msi_state(bits, folder, programs)
                # Refused by an error action: 1603 under Wine too. Windows' log gives its message,
                # "A newer Velorin is installed ({code})..."; Wine's the action failed and the property.
                code, log = self.msiexec(bits, "/i", older)
                self.assert_exit(code, WINDOWS_FAILED)
                self.assertRegex(log, r"(?m)^Action ended [^\n]*: PreventDowngrade\. Return value 0\.")
                self.assertIn("WIX_DOWNGRADE_DETECTED = %s" % codes[newer], log)
                self.assertNotRegex(log, r"(?m)^Action start [^\n]*: InstallInitialize\.")
                self.assertEqual(self.msi_state(bits, folder, programs), state)

                self.install_msi(bits, older, "ALLOWDOWNGRADE=1")
                self.assertEqual(self.msi_entry(bits, codes[newer]), {})
                self.assertEqual(self.msi_entry(bits, codes[older])["DisplayVersion"], version())
                self.assertEqual(read_bytes(picture), made)
                self.assertEqual(self.msiexec(bits, "/x", older)[0], 0)
                # On Windows REINSTALLMODE=amus puts the older programs over the newer, and the
                # uninstall removes them. Wine's msiexec keeps a file of a higher version whatever the
                # mode, and leaves the programs it kept behind when it uninstalls.
                program_folder = self.program_folder(bits, programs)
                self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), newer_scr)
                self.assertEqual(os.listdir(program_folder), ["MakePicture.exe"])
                os.remove(os.path.join(folder, "Velorin.scr"))
                os.remove(os.path.join(program_folder, "MakePicture.exe"))
                os.rmdir(program_folder)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_setup_and_the_package_each_refuse_the_others_velorin(self):
        """Either installer refuses to install over a Velorin the other installed, with its code
        and a message naming the other; nothing changes."""
        setup, msi = setup_beside(package()), msi_beside(package())
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            with self.subTest(prefix=bits, first="setup"):
                self.clean(bits)
                self.install(bits, setup)
                state = self.msi_state(bits, folder, programs)
                # Refused by a launch condition: 1603 under Wine too. Windows' log gives its message,
                # "Velorin is installed by its setup program..."; Wine's the action failed and the
                # property that found setup's entry.
                code, log = self.msiexec(bits, "/i", msi)
                self.assert_exit(code, WINDOWS_FAILED)
                self.assertRegex(log, r"(?m)^Action ended [^\n]*: LaunchConditions\. Return value 0\.")
                self.assertRegex(log, r"SETUPVELORIN = \"?C:\\Program Files[^\n]*\\Velorin\\uninstall\.exe")
                self.assertEqual(self.msi_state(bits, folder, programs), state)
                self.uninstall_quietly(bits)
            with self.subTest(prefix=bits, first="package"):
                self.clean(bits)
                self.install_msi(bits, msi)
                state = self.msi_state(bits, folder, programs)
                self.assertEqual(self.setup(bits, setup), EXIT_PACKAGE_INSTALLED)
                self.assertEqual(self.msi_state(bits, folder, programs), state)
                self.assertEqual(self.msiexec(bits, "/x", msi)[0], 0)
                self.assert_nothing_of_velorin(bits, folder, programs)


if __name__ == "__main__":
    unittest.main()
