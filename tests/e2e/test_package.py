"""The release package: the zip's contents, the version and names the program
carries, the reproducibility and signing of the zip and the setup program, and
the zip's install.cmd and uninstall.cmd under Wine in a 32-bit and a 64-bit
prefix. (The setup program under Wine: test_setup.)"""
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

import pe_resources
import wine_prefix
from saver import ROOT, file_as_ppm, frame_steps, saver_window, screenshot, wait_for, windows_path

PACKAGE_TIMEOUT = 900  # a fresh build on a slow machine
WINE_TIMEOUT = 120
DESKTOP = r"HKCU\Control Panel\Desktop"
FILES = ["LICENSE", "README.txt", "SHA256SUMS", "Screensaver.bmp", "Velorin.scr", "install.cmd", "uninstall.cmd"]
# Spaces, parentheses, & and ! (which delayed expansion would eat) and letters beyond ASCII.
AWKWARD_NAME = "Meine Bildschirmschoner (Grüße) & Co!"


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        for line in f:
            if line.startswith("project(Velorin VERSION "):
                return line.split()[2]
    raise AssertionError("no project VERSION in CMakeLists.txt")


def run_package(name, extra_env=None, source=ROOT):
    """Runs scripts/package of `source` into build/<name> and build/<name>-dist there."""
    env = dict(os.environ, VELORIN_PACKAGE_BUILD=os.path.join("build", name),
               VELORIN_PACKAGE_DIST=os.path.join("build", name + "-dist"), **(extra_env or {}))
    return subprocess.run(["scripts/package"], cwd=source, env=env, capture_output=True, text=True,
                          timeout=PACKAGE_TIMEOUT)


def build_package(name, extra_env=None, source=ROOT, package_version=None):
    """Runs scripts/package; returns (zip path, output). The setup program lies beside the zip."""
    result = run_package(name, extra_env, source)
    if result.returncode != 0:
        raise AssertionError("scripts/package failed:\n" + result.stdout + result.stderr)
    zip_path = os.path.join(source, "build", name + "-dist", "Velorin-%s-win32.zip" % (package_version or version()))
    return zip_path, result.stdout + result.stderr


def setup_beside(zip_path):
    return zip_path.replace("-win32.zip", "-setup.exe")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


_package = None


def package():
    """The zip, built once for all tests here and in test_setup."""
    global _package
    if _package is None:
        _package, _ = build_package("package-test")
    return _package


OTHER_VERSION = "1.2.3"
_other_package = None


def other_version_package():
    """The zip of a copy of these sources with the project VERSION set to 1.2.3, built once."""
    global _other_package
    if _other_package is None:
        source = os.path.join(ROOT, "build", "package-version-source")
        shutil.rmtree(source, ignore_errors=True)
        shutil.copytree(ROOT, source, ignore=lambda folder, names: [n for n in names if n in (".git", "build")]
                        if folder == ROOT else [])
        cmake_lists = os.path.join(source, "CMakeLists.txt")
        with open(cmake_lists) as f:
            text = f.read()
        text, count = re.subn(r"project\(Velorin VERSION [0-9.]+", "project(Velorin VERSION " + OTHER_VERSION, text)
        assert count == 1, "no project VERSION to change"
        with open(cmake_lists, "w") as f:
            f.write(text)
        epoch = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=ROOT, capture_output=True, text=True,
                               check=True).stdout.strip()
        _other_package, _ = build_package("package", extra_env=dict(SOURCE_DATE_EPOCH=epoch), source=source,
                                          package_version=OTHER_VERSION)
    return _other_package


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

    def test_saver_is_a_pe32_program_without_time_stamp_or_build_folder(self):
        with zipfile.ZipFile(package()) as z:
            scr = z.read("Velorin.scr")
        pe = int.from_bytes(scr[0x3C:0x40], "little")
        self.assertEqual(scr[pe:pe + 6], b"PE\0\0\x4c\x01")  # i386
        self.assertEqual(scr[pe + 8:pe + 12], bytes(4), "the link time stamp is set")
        self.assertNotIn(ROOT.encode(), scr)
        self.assertNotIn(b"build/", scr)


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

    def test_license_is_mit_and_the_saver_names_its_holder(self):
        with zipfile.ZipFile(package()) as z:
            licence, scr = z.read("LICENSE").decode(), z.read("Velorin.scr")
        self.assertEqual(licence.replace("\r\n", "\n"), read_bytes(os.path.join(ROOT, "LICENSE")).decode())
        self.assertTrue(licence.startswith("MIT License"))
        copyright_line = next(line for line in licence.splitlines() if line.startswith("Copyright"))
        self.assertEqual(pe_resources.version_info(scr)[2]["LegalCopyright"], copyright_line)


class Version(unittest.TestCase):
    """The project VERSION in CMakeLists.txt is the one source of the version: the zip's
    and the setup program's names, README.txt, and the version resources of
    Velorin.scr and the setup program. Rows: the sources as they are, and a copy set to 1.2.3."""

    def rows(self):
        return [(version(), package()), (OTHER_VERSION, other_version_package())]

    def test_every_file_names_the_project_version(self):
        for number, zip_path in self.rows():
            with self.subTest(version=number):
                numbers = tuple(int(n) for n in number.split(".")) + (0,)
                self.assertEqual(os.path.basename(zip_path), "Velorin-%s-win32.zip" % number)
                with zipfile.ZipFile(zip_path) as z:
                    self.assertIn("Velorin %s" % number, z.read("README.txt").decode("utf-8-sig"))
                    file_version, product_version, strings = pe_resources.version_info(z.read("Velorin.scr"))
                self.assertEqual((file_version, product_version), (numbers, numbers))
                self.assertEqual(strings["FileVersion"], "%s.0" % number)
                self.assertEqual(strings["ProductVersion"], number)
                setup = setup_beside(zip_path)
                self.assertEqual(os.path.basename(setup), "Velorin-%s-setup.exe" % number)
                file_version, product_version, strings = pe_resources.version_info(read_bytes(setup))
                self.assertEqual((file_version, product_version), (numbers, numbers))
                self.assertEqual(strings["ProductVersion"], number)

    def test_the_saver_names_itself(self):
        with zipfile.ZipFile(package()) as z:
            scr = z.read("Velorin.scr")
        strings = pe_resources.version_info(scr)[2]
        for name, text in [("FileDescription", "Velorin screen saver"), ("ProductName", "Velorin"),
                           ("OriginalFilename", "Velorin.scr"), ("CompanyName", "The Velorin developers"),
                           ("LegalCopyright", "Copyright (c) 2026 The Velorin developers")]:
            self.assertEqual(strings.get(name), text, name)
        # The name Windows' list of screen savers shows.
        self.assertEqual(pe_resources.string(scr, 1), "Velorin")


class Reproducible(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        """A second build elsewhere, in another time zone, with another umask and a clock three
        days later gives the same zip, Velorin.scr and setup program."""
        self.assertIsNotNone(shutil.which("faketime"), "faketime is missing: scripts/setup-debian installs it")
        # Debian's faketime takes "+3d" only as an offset (-f); its stat() would move the files'
        # own dates too, which a later clock does not.
        later = ["faketime", "-f", "+3d"]
        clock = subprocess.run(later + ["date", "+%s"], capture_output=True, text=True, timeout=60)
        self.assertEqual(clock.returncode, 0, clock.stderr)
        self.assertGreater(int(clock.stdout), time.time() + 2.9 * 86400, "faketime did not move the clock")
        first = package()
        env = dict(os.environ, TZ="Pacific/Kiritimati", NO_FAKE_STAT="1",
                   VELORIN_PACKAGE_BUILD="build/package-repro", VELORIN_PACKAGE_DIST="build/package-repro-dist")
        time.sleep(1.1)  # a link time stamp would differ at least in its seconds
        result = subprocess.run(later + ["bash", "-c", "umask 077 && exec scripts/package"], cwd=ROOT, env=env,
                                capture_output=True, text=True, timeout=PACKAGE_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        second = first.replace("package-test", "package-repro")
        self.assertEqual(read_bytes(first), read_bytes(second), "the zips differ")
        self.assertEqual(read_bytes(setup_beside(first)), read_bytes(setup_beside(second)), "the setup programs differ")
        self.assertEqual(read_bytes(os.path.join(ROOT, "build/package-test/Velorin.scr")),
                         read_bytes(os.path.join(ROOT, "build/package-repro/Velorin.scr")))


SIGNING_PASSWORD = "throwaway-Pa55word"
_signing = None


def signing():
    """(certificate, VELORIN_SIGN_* variables, signed zip, scripts/package's output): a throwaway
    key in build/package-signing-key, and the package signed with it, made once."""
    global _signing
    if _signing is None:
        keys = os.path.join(ROOT, "build", "package-signing-key")
        shutil.rmtree(keys, ignore_errors=True)
        os.makedirs(keys)
        cert, key = os.path.join(keys, "cert.pem"), os.path.join(keys, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-days", "2", "-subj", "/CN=Velorin test",
                        "-keyout", key, "-out", cert, "-passout", "pass:" + SIGNING_PASSWORD],
                       check=True, capture_output=True, timeout=120)
        env = dict(VELORIN_SIGN_CERT=cert, VELORIN_SIGN_KEY=key, VELORIN_SIGN_PASSWORD=SIGNING_PASSWORD)
        signed, output = build_package("package-signed", extra_env=env)
        _signing = cert, env, signed, output
    return _signing


def verify_signature(program, cert):
    """osslsigncode's verdict on a program's signature against the certificate."""
    with tempfile.NamedTemporaryFile(suffix=".exe") as f:
        f.write(program)
        f.flush()
        return subprocess.run(["osslsigncode", "verify", "-in", f.name, "-CAfile", cert],
                              capture_output=True, text=True, timeout=120)


class Signed(unittest.TestCase):
    PASSWORD = SIGNING_PASSWORD

    @classmethod
    def setUpClass(cls):
        cls.cert, cls.env, cls.signed, cls.output = signing()

    def verify(self, program):
        return verify_signature(program, self.cert)

    def test_signed_saver_and_setup_verify_and_the_password_is_never_shown(self):
        self.assertNotIn(self.PASSWORD, self.output)
        with zipfile.ZipFile(self.signed) as z:
            scr, sums = z.read("Velorin.scr"), z.read("SHA256SUMS").decode()
        for name, program in [("Velorin.scr", scr), ("setup", read_bytes(setup_beside(self.signed)))]:
            result = self.verify(program)
            self.assertEqual(result.returncode, 0, name + ": " + result.stdout + result.stderr)
        self.assertIn(hashlib.sha256(scr).hexdigest() + "  Velorin.scr", sums)
        with zipfile.ZipFile(package()) as z:
            self.assertNotEqual(self.verify(z.read("Velorin.scr")).returncode, 0, "an unsigned file verifies")
        self.assertNotEqual(self.verify(read_bytes(setup_beside(package()))).returncode, 0,
                            "an unsigned setup verifies")

    def test_same_key_gives_the_same_signed_zip_and_setup(self):
        second, _ = build_package("package-signed-b", extra_env=self.env)
        self.assertEqual(read_bytes(self.signed), read_bytes(second))
        self.assertEqual(read_bytes(setup_beside(self.signed)), read_bytes(setup_beside(second)))

    def test_a_failed_signing_leaves_no_package_behind(self):
        """An older unsigned zip and setup under the same names could be published as signed ones."""
        dist = os.path.join(ROOT, "build", "package-signed-wrong-dist")
        shutil.rmtree(dist, ignore_errors=True)
        os.makedirs(dist)
        for path in (package(), setup_beside(package())):
            shutil.copy(path, dist)
        wrong = "not-the-Pa55word"
        result = run_package("package-signed-wrong", extra_env=dict(self.env, VELORIN_SIGN_PASSWORD=wrong))
        self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn(wrong, result.stdout + result.stderr)
        self.assertEqual(os.listdir(dist), [], "a failed run left files in its output folder")


# --- install.cmd and uninstall.cmd under Wine ---------------------------------------------------

class InPrefixes(unittest.TestCase):
    """The unpacked package beside the suite's 32-bit and 64-bit prefixes, and what tests of
    Velorin installed there look at; test_setup uses it too."""

    @classmethod
    def setUpClass(cls):
        cls.envs = {bits: wine_prefix.prepare(bits) for bits in (32, 64)}

    @classmethod
    def tearDownClass(cls):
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
            self.saver.wait(30)
        shutil.rmtree(self.root, ignore_errors=True)

    # helpers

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
        return subprocess.run(["wine", "reg", *args], env=self.envs[bits], capture_output=True, timeout=WINE_TIMEOUT)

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
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=WINE_TIMEOUT)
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
        out = subprocess.run([wine_prefix.native_loader(bits), "winepath", "-u", windows_name], env=self.envs[bits],
                             capture_output=True, timeout=WINE_TIMEOUT).stdout.decode("utf-8", "replace").strip()
        return os.path.realpath(out)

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
        self.assertIsNotNone(wait_for(saver_window, 60), "no saver window appeared")

    def stop_saver(self):
        self.saver.kill()
        self.saver.wait(30)
        wait_for(lambda: saver_window() is None, 30)

    def assert_shows_the_picture(self, bits, registered, picture=None):
        """The saver, started as the system would from the setting, shows the picture (by default
        the package's) frame-exact: it finds the one beside itself."""
        picture_ppm = file_as_ppm(picture or os.path.join(self.unpacked, "Screensaver.bmp"))
        self.start_saver(bits, registered)
        seen = []

        def frame_shown():
            seen.append(frame_steps(picture_ppm, screenshot()))
            return isinstance(seen[-1], int)
        wait_for(frame_shown, 30)
        self.assertIsInstance(seen[-1], int, "the screen shows no frame of the picture: %s" % seen[-1])
        self.stop_saver()

    def assert_nothing_of_velorin(self, bits, folder, kept=()):
        self.assertEqual(self.velorin_files(folder), sorted(kept))
        self.assertIsNone(self.setting(bits, "SCRNSAVE.EXE"))
        self.assertEqual(self.setting(bits, "ScreenSaveActive"), "0")



class Installed(InPrefixes):
    """Rows: (word size of the prefix, cmd.exe's word size, folder the saver belongs in)."""

    ROWS = [(32, 32, "system32"), (64, 32, "syswow64"), (64, 64, "syswow64")]

    def test_install_into_the_system_folder_and_uninstall(self):
        for bits, cmd_bits, folder_name in self.ROWS:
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
        for bits in (32, 64):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = os.path.join(self.root, "%d %s" % (bits, AWKWARD_NAME))
                os.makedirs(folder)
                self.install(bits, 32, windows_path(folder))
                self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), self.packaged("Velorin.scr"))
                self.assert_shows_the_picture(bits, self.assert_registered(bits, folder))
                for system_folder in self.system_folders(bits):
                    self.assertEqual(self.velorin_files(system_folder), [])
                self.uninstall(bits, 32, windows_path(folder))
                self.assert_nothing_of_velorin(bits, folder)

    def test_system32_named_by_hand(self):
        """A 32-bit cmd on 64-bit Windows sees SysWOW64 under the name System32: the setting names
        the folder the files really went to. Rows: (prefix, cmd.exe, folder the files go to)."""
        for bits, cmd_bits, folder_name in [(32, 32, "system32"), (64, 32, "syswow64"), (64, 64, "system32")]:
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
        for bits in (32, 64):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = os.path.join(self.root, "held %d %s" % (bits, AWKWARD_NAME))
                os.makedirs(folder)
                self.install(bits, 32, windows_path(folder))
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
        for bits, cmd_bits, folder_name in self.ROWS:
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
        for bits in (32, 64):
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
        for bits in (32, 64):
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


if __name__ == "__main__":
    unittest.main()
