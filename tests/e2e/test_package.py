"""The release zip: its contents, its reproducibility and signing, and its
install.cmd and uninstall.cmd under Wine in a 32-bit and a 64-bit prefix."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

import wine_prefix
from saver import ROOT, file_as_ppm, frame_steps, saver_window, screenshot, wait_for

PACKAGE_TIMEOUT = 900  # a fresh build on a slow machine
WINE_TIMEOUT = 120
DESKTOP = r"HKCU\Control Panel\Desktop"
FILES = ["README.txt", "SHA256SUMS", "Screensaver.bmp", "Velorin.scr", "install.cmd", "uninstall.cmd"]
# Spaces, parentheses, & and ! (which delayed expansion would eat) and letters beyond ASCII.
AWKWARD_NAME = "Meine Bildschirmschoner (Grüße) & Co!"


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        for line in f:
            if line.startswith("project(Velorin VERSION "):
                return line.split()[2]
    raise AssertionError("no project VERSION in CMakeLists.txt")


def build_package(name, env=None, extra_env=None):
    """Runs scripts/package into build/<name> and build/<name>-dist; returns (zip path, output)."""
    env = dict(env or os.environ)
    env.update(VELORIN_PACKAGE_BUILD=os.path.join("build", name),
               VELORIN_PACKAGE_DIST=os.path.join("build", name + "-dist"), **(extra_env or {}))
    result = subprocess.run(["scripts/package"], cwd=ROOT, env=env, capture_output=True, text=True,
                            timeout=PACKAGE_TIMEOUT)
    if result.returncode != 0:
        raise AssertionError("scripts/package failed:\n" + result.stdout + result.stderr)
    zip_path = os.path.join(ROOT, "build", name + "-dist", "Velorin-%s-win32.zip" % version())
    return zip_path, result.stdout + result.stderr


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


_package = None


def package():
    """The zip, built once for all tests here."""
    global _package
    if _package is None:
        _package, _ = build_package("package-test")
    return _package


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
            for name in ["README.txt", "install.cmd", "uninstall.cmd"]:
                data = z.read(name)
                self.assertGreater(data.count(b"\r\n"), 10, name)
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "%s has bare line feeds" % name)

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


class Reproducible(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        """A second build elsewhere, in another time zone, with another umask and a later clock
        (faketime, where installed, moves it days ahead) gives the same zip and Velorin.scr."""
        first, _ = build_package("package-repro-a")
        env = dict(os.environ, TZ="Pacific/Kiritimati")
        command = ["bash", "-c", "umask 077 && exec scripts/package"]
        if shutil.which("faketime"):
            command = ["faketime", "+3d"] + command
        env.update(VELORIN_PACKAGE_BUILD="build/package-repro-b", VELORIN_PACKAGE_DIST="build/package-repro-b-dist")
        time.sleep(1.1)  # a link time stamp would differ at least in its seconds
        subprocess.run(command, cwd=ROOT, env=env, check=True, capture_output=True, timeout=PACKAGE_TIMEOUT)
        second = first.replace("package-repro-a", "package-repro-b")
        self.assertEqual(read_bytes(first), read_bytes(second), "the zips differ")
        self.assertEqual(read_bytes(os.path.join(ROOT, "build/package-repro-a/Velorin.scr")),
                         read_bytes(os.path.join(ROOT, "build/package-repro-b/Velorin.scr")))


class Signed(unittest.TestCase):
    PASSWORD = "throwaway-Pa55word"

    def setUp(self):
        self.keys = tempfile.mkdtemp(prefix="velorin-sign-")
        self.cert, self.key = os.path.join(self.keys, "cert.pem"), os.path.join(self.keys, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-days", "2", "-subj", "/CN=Velorin test",
                        "-keyout", self.key, "-out", self.cert, "-passout", "pass:" + self.PASSWORD],
                       check=True, capture_output=True, timeout=120)
        self.env = dict(VELORIN_SIGN_CERT=self.cert, VELORIN_SIGN_KEY=self.key, VELORIN_SIGN_PASSWORD=self.PASSWORD)

    def tearDown(self):
        shutil.rmtree(self.keys, ignore_errors=True)

    def verify(self, scr):
        with tempfile.NamedTemporaryFile(suffix=".scr") as f:
            f.write(scr)
            f.flush()
            return subprocess.run(["osslsigncode", "verify", "-in", f.name, "-CAfile", self.cert],
                                  capture_output=True, text=True, timeout=120)

    def test_signed_saver_verifies_and_the_password_is_never_shown(self):
        zip_path, output = build_package("package-signed", extra_env=self.env)
        self.assertNotIn(self.PASSWORD, output)
        with zipfile.ZipFile(zip_path) as z:
            scr, sums = z.read("Velorin.scr"), z.read("SHA256SUMS").decode()
        result = self.verify(scr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(hashlib.sha256(scr).hexdigest() + "  Velorin.scr", sums)
        with zipfile.ZipFile(package()) as z:
            self.assertNotEqual(self.verify(z.read("Velorin.scr")).returncode, 0, "an unsigned file verifies")

    def test_same_key_gives_the_same_signed_zip(self):
        first, _ = build_package("package-signed-a", extra_env=self.env)
        second, _ = build_package("package-signed-b", extra_env=self.env)
        self.assertEqual(read_bytes(first), read_bytes(second))


# --- install.cmd and uninstall.cmd under Wine ---------------------------------------------------

def unix_to_windows(path):
    return "Z:" + path.replace("/", "\\")


class Installed(unittest.TestCase):
    """Rows: (word size of the prefix, cmd.exe's word size, folder the saver belongs in)."""

    ROWS = [(32, 32, "system32"), (64, 32, "syswow64"), (64, 64, "syswow64")]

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

    def unix_path(self, bits, windows_path):
        out = subprocess.run(["wine", "winepath", "-u", windows_path], env=self.envs[bits], capture_output=True,
                             timeout=WINE_TIMEOUT).stdout.decode("utf-8", "replace").strip()
        return os.path.realpath(out)

    def assert_registered(self, bits, folder):
        """The setting names Velorin.scr in that folder (of this machine) and the saver is on."""
        registered = self.setting(bits, "SCRNSAVE.EXE")
        self.assertIsNotNone(registered, "SCRNSAVE.EXE is not set")
        self.assertEqual(self.unix_path(bits, registered), os.path.realpath(os.path.join(folder, "Velorin.scr")))
        self.assertEqual(self.setting(bits, "ScreenSaveActive"), "1")
        return registered

    def assert_shows_the_picture(self, bits, registered):
        """The saver, started as the system would from the setting, shows the package's picture frame-exact."""
        picture_ppm = file_as_ppm(os.path.join(self.unpacked, "Screensaver.bmp"))
        # Started from a folder without a picture: it must find the one beside itself.
        self.saver = subprocess.Popen(["wine", registered, "/s"], cwd=self.elsewhere, env=self.envs[bits],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertIsNotNone(wait_for(saver_window, 60), "no saver window appeared")
        seen = []

        def frame_shown():
            seen.append(frame_steps(picture_ppm, screenshot()))
            return isinstance(seen[-1], int)
        wait_for(frame_shown, 30)
        self.assertIsInstance(seen[-1], int, "the screen shows no frame of the package's picture: %s" % seen[-1])
        self.saver.kill()
        self.saver.wait(30)
        wait_for(lambda: saver_window() is None, 30)

    def assert_nothing_of_velorin(self, bits, folder, kept=()):
        self.assertEqual(self.velorin_files(folder), sorted(kept))
        self.assertIsNone(self.setting(bits, "SCRNSAVE.EXE"))
        self.assertEqual(self.setting(bits, "ScreenSaveActive"), "0")

    # the cases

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
                self.install(bits, 32, unix_to_windows(folder))
                self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), self.packaged("Velorin.scr"))
                self.assert_shows_the_picture(bits, self.assert_registered(bits, folder))
                for system_folder in self.system_folders(bits):
                    self.assertEqual(self.velorin_files(system_folder), [])
                self.uninstall(bits, 32, unix_to_windows(folder))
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
                        code, output = self.run_script(bits, 32, script, unix_to_windows(folder))
                        self.assertNotEqual(code, 0, output)
                        self.assertIn(message, output)
                        self.assertFalse(os.path.exists(missing), "the missing folder was made")
                        self.assertEqual(self.packaged("README.txt"), readme, "the file was written to")
                        self.assertIsNone(self.setting(bits, "SCRNSAVE.EXE"))


if __name__ == "__main__":
    unittest.main()
