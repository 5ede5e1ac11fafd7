"""Whose screen-saver setting setup writes and its uninstaller clears: its own (HKCU), or that of
the user signed in to its session when it runs as another user, elevated over the shoulder. Wine has
one user and no such elevation, so the decision is run on its parts (tests/e2e/nsis/setting_user.nsi):
reading the users, the decision from given users, and writing, keeping, putting back and clearing a
given user's setting."""
import os
import subprocess
import unittest

from installed import DESKTOP, InPrefixes
from limits import SETUP_LIMIT, WINE_COMMAND_LIMIT
from paths import ROOT, own
from saver import windows_path

STANDARD_USER = "S-1-5-21-1004336348-1177238915-682003330-1001"
ADMINISTRATOR = "S-1-5-21-1004336348-1177238915-682003330-500"
SYSTEM = "S-1-5-18"
OTHER_SAVER = r"C:\windows\system32\Other Saver.scr"
SAVER_FOLDER = r"C:\windows\system32"


class SettingUser(InPrefixes):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.harness = own("setting_user.exe")
        subprocess.run(["makensis", "-V2", "-DRELEASE=" + os.path.join(ROOT, "release"),
                        "-DOUTFILE=" + cls.harness, os.path.join(ROOT, "tests", "e2e", "nsis", "setting_user.nsi")],
                       check=True, capture_output=True, timeout=WINE_COMMAND_LIMIT)

    def run_harness(self, bits, command, *options):
        result_file = os.path.join(self.root, "result.txt")
        subprocess.run(["wine", self.harness, command, "/OUT=" + windows_path(result_file), *options], env=self.envs[bits],
                       stdin=subprocess.DEVNULL, capture_output=True, check=True, timeout=SETUP_LIMIT)
        with open(result_file, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        return dict(line.split("=", 1) for line in lines if "=" in line)

    def values(self, bits, key):
        """The values under a registry key, by name."""
        out = self.reg(bits, "query", key).stdout.decode("utf-8", "replace")
        return {p[0]: p[2] for p in (line.split(None, 2) for line in out.splitlines()) if len(p) == 3}

    def test_one_user_changes_their_own_setting(self):
        """Under Wine the session's user is this process's: HKCU is theirs."""
        for bits in self.prefixes:
            with self.subTest(prefix=bits):
                found = self.run_harness(bits, "sids")
                self.assertTrue(found["own"].startswith("S-1-5-"), found)
                self.assertEqual(found["session"], found["own"])
                self.assertEqual(found["user"], "")

    def test_the_decision(self):
        """Rows: (this process's user, the session's, whose setting: "" HKCU, a SID, "?" none)."""
        cases = [(STANDARD_USER, STANDARD_USER, ""), (ADMINISTRATOR, STANDARD_USER, STANDARD_USER),
                 (SYSTEM, "", "?"), ("", STANDARD_USER, "?")]
        bits = self.prefixes[0]
        for own_user, session_user, expected in cases:
            with self.subTest(own=own_user, session=session_user):
                self.assertEqual(self.run_harness(bits, "decide", "/OWN=" + own_user, "/SESSION=" + session_user)["user"],
                                 expected)

    def test_another_users_setting_is_cleared_only_while_it_names_velorin(self):
        """A user's setting under HKU\\SID: cleared while it names the Velorin.scr of the saver
        folder (long or short name), kept when it names another saver; HKCU is left alone."""
        saver_folder = r"C:\windows\system32"
        key = "HKU\\%s\\Control Panel\\Desktop" % STANDARD_USER
        cases = [(saver_folder + r"\Velorin.scr", "1"), (r"C:\WINDOWS\SYSTEM32\VELORIN.SCR", "1"),
                 (r"C:\windows\system32\Other Saver.scr", "0")]
        for bits in self.prefixes:
            for named, cleared in cases:
                with self.subTest(prefix=bits, named=named):
                    self.reg(bits, "add", key, "/v", "SCRNSAVE.EXE", "/d", named, "/f")
                    self.reg(bits, "add", key, "/v", "ScreenSaveActive", "/d", "1", "/f")
                    self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", saver_folder + r"\Velorin.scr", "/f")
                    try:
                        result = self.run_harness(bits, "clear", "/SID=" + STANDARD_USER, "/SAVERDIR=" + saver_folder)
                        self.assertEqual(result["cleared"], cleared)
                        out = self.reg(bits, "query", key).stdout.decode("utf-8", "replace")
                        values = {p[0]: p[2] for p in (line.split(None, 2) for line in out.splitlines()) if len(p) == 3}
                        if cleared == "1":
                            self.assertNotIn("SCRNSAVE.EXE", values)
                            self.assertEqual(values["ScreenSaveActive"], "0")
                        else:
                            self.assertEqual((values["SCRNSAVE.EXE"], values["ScreenSaveActive"]), (named, "1"))
                        self.assertEqual(self.setting(bits, "SCRNSAVE.EXE"), saver_folder + r"\Velorin.scr")
                    finally:
                        self.reg(bits, "delete", "HKU\\" + STANDARD_USER, "/f")
                        self.reg(bits, "delete", DESKTOP, "/v", "SCRNSAVE.EXE", "/f")

    def test_setup_writes_the_setting_of_the_user_it_is_given(self):
        """Another user's setting is written under HKU\\SID, HKCU left as it was; "" writes HKCU."""
        saver_folder = r"C:\windows\system32"
        key = "HKU\\%s\\Control Panel\\Desktop" % STANDARD_USER
        for bits in self.prefixes:
            with self.subTest(prefix=bits):
                self.reg(bits, "add", key, "/v", "Wallpaper", "/d", "", "/f")  # the user's hive, signed in
                self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", OTHER_SAVER, "/f")
                try:
                    result = self.run_harness(bits, "write", "/SID=" + STANDARD_USER, "/SAVERDIR=" + saver_folder)
                    self.assertEqual(result["written"], "1")
                    out = self.reg(bits, "query", key).stdout.decode("utf-8", "replace")
                    values = {p[0]: p[2] for p in (line.split(None, 2) for line in out.splitlines()) if len(p) == 3}
                    self.assertEqual(values["SCRNSAVE.EXE"].lower(), saver_folder.lower() + r"\velorin.scr")
                    self.assertEqual(values["ScreenSaveActive"], "1")
                    self.assertEqual(self.setting(bits, "SCRNSAVE.EXE"), OTHER_SAVER)
                    self.assertEqual(self.run_harness(bits, "write", "/SID=", "/SAVERDIR=" + saver_folder)["written"],
                                     "1")
                    self.assertEqual(self.setting(bits, "SCRNSAVE.EXE").lower(), saver_folder.lower() + r"\velorin.scr")
                finally:
                    self.reg(bits, "delete", "HKU\\" + STANDARD_USER, "/f")
                    self.reg(bits, "delete", DESKTOP, "/v", "SCRNSAVE.EXE", "/f")

    def test_setup_puts_back_the_setting_it_kept_where_it_wrote_it(self):
        """Setup's steps on a setting: keep both values, write Velorin, then (a later step failed) put
        back what was kept, each in the place the user's setting is, the other user's left alone.
        Rows: (whose setting, SID or "" for HKCU; the saver named before, None: not set)."""
        sid_key = "HKU\\%s\\Control Panel\\Desktop" % STANDARD_USER
        held_saver = SAVER_FOLDER + r"\Other.scr"  # no space: a /HELD= value of the harness
        cases = [(STANDARD_USER, held_saver), (STANDARD_USER, None), ("", held_saver), ("", None)]
        for bits in self.prefixes:
            active = self.setting(bits, "ScreenSaveActive")
            for sid, before in cases:
                with self.subTest(prefix=bits, sid=sid, before=before):
                    key, other_key = (sid_key, DESKTOP) if sid else (DESKTOP, sid_key)
                    self.reg(bits, "add", sid_key, "/v", "Wallpaper", "/d", "", "/f")  # the user's hive, signed in
                    for k in (key, other_key):
                        self.reg(bits, "delete", k, "/v", "SCRNSAVE.EXE", "/f")
                        self.reg(bits, "delete", k, "/v", "ScreenSaveActive", "/f")
                    self.reg(bits, "add", other_key, "/v", "SCRNSAVE.EXE", "/d", OTHER_SAVER, "/f")
                    if before:
                        self.reg(bits, "add", key, "/v", "SCRNSAVE.EXE", "/d", before, "/f")
                        self.reg(bits, "add", key, "/v", "ScreenSaveActive", "/d", "0", "/f")
                    try:
                        kept = {name: self.run_harness(bits, "read", "/SID=" + sid, "/NAME=" + name)["held"]
                                for name in ("SCRNSAVE.EXE", "ScreenSaveActive")}
                        self.assertEqual(kept, {"SCRNSAVE.EXE": before or "", "ScreenSaveActive": "0" if before else ""})
                        self.assertEqual(self.run_harness(bits, "write", "/SID=" + sid, "/SAVERDIR=" + SAVER_FOLDER)["written"],
                                         "1")
                        self.assertEqual(self.values(bits, key)["SCRNSAVE.EXE"].lower(),
                                         SAVER_FOLDER.lower() + r"\velorin.scr")
                        for name, held in kept.items():
                            self.run_harness(bits, "putback", "/SID=" + sid, "/NAME=" + name, "/HELD=" + held)
                        values = self.values(bits, key)
                        if before:
                            self.assertEqual((values.get("SCRNSAVE.EXE"), values.get("ScreenSaveActive")), (before, "0"))
                        else:
                            self.assertNotIn("SCRNSAVE.EXE", values)
                            self.assertNotIn("ScreenSaveActive", values)
                        self.assertEqual(self.values(bits, other_key).get("SCRNSAVE.EXE"), OTHER_SAVER)
                        self.assertNotIn("ScreenSaveActive", self.values(bits, other_key))
                    finally:
                        self.reg(bits, "delete", "HKU\\" + STANDARD_USER, "/f")
                        self.reg(bits, "delete", DESKTOP, "/v", "SCRNSAVE.EXE", "/f")
                        if active is None:
                            self.reg(bits, "delete", DESKTOP, "/v", "ScreenSaveActive", "/f")
                        else:
                            self.reg(bits, "add", DESKTOP, "/v", "ScreenSaveActive", "/d", active, "/f")


if __name__ == "__main__":
    unittest.main()
