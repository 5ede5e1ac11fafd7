"""The package signed with a key of its own: Velorin.scr, the setup program and the Windows
Installer package verify,
the password is never shown, the same key gives the same bytes, and a failed signing
leaves no package behind."""
import hashlib
import os
import shlex
import shutil
import subprocess
import unittest
import zipfile

from release_package import (SIGNING_PASSWORD, build_package, msi_beside, package, read_bytes, run_package,
                             setup_beside, signing, verify_signature)
from limits import WINE_COMMAND_LIMIT
from saver import ROOT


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
            tool = z.read("MakePicture.exe")
        for name, program in [("Velorin.scr", scr), ("MakePicture.exe", tool),
                              ("setup", read_bytes(setup_beside(self.signed))),
                              ("package", read_bytes(msi_beside(self.signed)))]:
            result = self.verify(program)
            self.assertEqual(result.returncode, 0, name + ": " + result.stdout + result.stderr)
        self.assertIn(hashlib.sha256(scr).hexdigest() + "  Velorin.scr", sums)
        with zipfile.ZipFile(package()) as z:
            self.assertNotEqual(self.verify(z.read("Velorin.scr")).returncode, 0, "an unsigned file verifies")
        self.assertNotEqual(self.verify(read_bytes(setup_beside(package()))).returncode, 0,
                            "an unsigned setup verifies")
        self.assertNotEqual(self.verify(read_bytes(msi_beside(package()))).returncode, 0,
                            "an unsigned package verifies")

    def test_same_key_gives_the_same_signed_zip_setup_and_package(self):
        second, _ = build_package("package-signed-b", extra_env=self.env)
        self.assertEqual(read_bytes(self.signed), read_bytes(second))
        self.assertEqual(read_bytes(setup_beside(self.signed)), read_bytes(setup_beside(second)))
        self.assertEqual(read_bytes(msi_beside(self.signed)), read_bytes(msi_beside(second)))

    def test_a_failed_signing_leaves_no_package_behind(self):
        """An older unsigned zip, setup and package under the same names could be published as signed ones."""
        dist = os.path.join(ROOT, "build", "package-signed-wrong-dist")
        shutil.rmtree(dist, ignore_errors=True)
        os.makedirs(dist)
        for path in (package(), setup_beside(package()), msi_beside(package())):
            shutil.copy(path, dist)
        wrong = "not-the-Pa55word"
        result = run_package("package-signed-wrong", extra_env=dict(self.env, VELORIN_SIGN_PASSWORD=wrong))
        self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn(wrong, result.stdout + result.stderr)
        self.assertEqual(os.listdir(dist), [], "a failed run left files in its output folder")

    def test_a_wrong_password_on_a_terminal_fails_at_once(self):
        """The key's reader asks at the terminal for another password: release/sign, run from a
        terminal (here a pseudo-terminal of `script`), is to fail instead of waiting there."""
        folder = os.path.join(ROOT, "build", "package-sign-on-a-terminal")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        program = os.path.join(folder, "Velorin.scr")
        with zipfile.ZipFile(package()) as z, open(program, "wb") as f:
            f.write(z.read("Velorin.scr"))
        wrong = "not-the-Pa55word"
        env = dict(os.environ, **dict(self.env, VELORIN_SIGN_PASSWORD=wrong), SOURCE_DATE_EPOCH="1700000000")
        command = shlex.quote(os.path.join(ROOT, "release", "sign")) + " " + shlex.quote(program)
        try:
            result = subprocess.run(["script", "-qec", command, "/dev/null"], env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=WINE_COMMAND_LIMIT)
        except subprocess.TimeoutExpired:
            self.fail("release/sign waits at a prompt")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("could not sign", result.stdout + result.stderr)
        self.assertNotIn(wrong, result.stdout + result.stderr)
        self.assertEqual(os.listdir(folder), ["Velorin.scr"])
        shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
