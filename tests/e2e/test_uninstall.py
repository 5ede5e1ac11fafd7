"""Setup's uninstaller under Wine, as Apps & features and deployment tools run it: both
commands of the entry wait and tell the truth, the clean-up after an uninstall in place
starts no program and reads no folder name as a command, and an uninstall.exe that
another program held does not block the next install."""
import os
import shutil
import subprocess
import unittest

from installed import InPrefixes
from limits import SETUP_LIMIT, SHOWN_LIMIT, WINE_COMMAND_LIMIT, WINE_TOOL_LIMIT
from release_package import package, read_bytes, setup_beside
from saver import PROBE, read_line, wait_for, windows_path, xdotool
from test_setup import EXIT_UNCHANGED, ROWS, SetupRuns, write


class Uninstall(SetupRuns):
    def tearDown(self):
        for bits in self.prefixes:
            self.wait_for_the_cleanup(bits)
        super().tearDown()

    def temp_folder(self, bits):
        """The folder %TEMP% names for programs of the prefix, as a path of this machine."""
        out = subprocess.run(["wine", "cmd", "/c", "echo %TEMP%"], env=self.envs[bits], capture_output=True,
                             timeout=WINE_COMMAND_LIMIT).stdout.decode("utf-8", "replace").strip()
        return self.unix_path(bits, out)

    def files_under(self, folder):
        """{relative path: bytes} of every file below `folder`."""
        found = {}
        for at, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(at, name)
                found[os.path.relpath(path, folder)] = read_bytes(path)
        return found

    def cleanups(self, bits):
        """The process ids of the uninstaller's clean-ups running in the prefix."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    command = f.read()
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environment = f.read().split(b"\0")
            except OSError:
                continue
            prefix = ("WINEPREFIX=" + self.envs[bits]["WINEPREFIX"]).encode()
            if b"\\Velorin-cleanup-" in command and prefix in environment:
                found.append(int(pid))
        return found

    def wait_for_the_cleanup(self, bits):
        """Waits until no clean-up runs, then removes the folders they leave for the next start."""
        self.assertTrue(wait_for(lambda: not self.cleanups(bits), SETUP_LIMIT), "the clean-up does not end")
        temp = self.temp_folder(bits)
        for name in os.listdir(temp):
            if name.startswith("Velorin-cleanup-"):
                shutil.rmtree(os.path.join(temp, name))

    def test_a_folder_name_is_never_read_as_a_command(self):
        """Installed into a folder whose name holds what cmd would expand (%OS% becomes
        Windows_NT; a loop's %i its count), the uninstall removes that folder and its files,
        and nothing in the folder the name would expand to. Rows: (name, the expanded name)."""
        cases = [("%OS%", "Windows_NT"), ("%i", "1")]
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            for name, expanded in cases:
                with self.subTest(prefix=bits, folder=name):
                    self.clean(bits)
                    apps = os.path.join(self.root, "Apps %d" % bits)
                    decoy = os.path.join(apps, expanded)
                    os.makedirs(decoy, exist_ok=True)
                    for file in ("uninstall.exe", "README.txt", "LICENSE"):
                        write(os.path.join(decoy, file), b"the user's own " + file.encode())
                    before = self.files_under(apps)
                    program_folder = os.path.join(apps, name)
                    self.install(bits, None, "/D=" + windows_path(program_folder))
                    self.assertEqual(sorted(os.listdir(program_folder)), ["LICENSE", "README.txt", "uninstall.exe"])
                    entry = self.entry(bits)
                    self.assertEqual(self.run_command_line(bits, entry["QuietUninstallString"]), 0)
                    self.assertTrue(wait_for(lambda: not os.path.exists(program_folder), SETUP_LIMIT),
                                    "the program folder stays")
                    self.wait_for_the_cleanup(bits)
                    self.assertEqual(self.files_under(apps), before)
                    self.assert_nothing_of_velorin(bits, folder, programs)

    def test_only_a_folder_setup_made_goes(self):
        """Rows: a program folder that was there, empty, before setup (an empty Documents, say)
        stays after the uninstall; one that setup made goes."""
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            for there_before in (True, False):
                with self.subTest(prefix=bits, there_before=there_before):
                    self.clean(bits)
                    program_folder = os.path.join(self.root, "Documents %d" % bits)
                    shutil.rmtree(program_folder, ignore_errors=True)
                    if there_before:
                        os.makedirs(program_folder)
                    self.install(bits, None, "/D=" + windows_path(program_folder))
                    entry = self.entry(bits)
                    self.assertEqual(entry.get("MadeProgramFolder"), "0x0" if there_before else "0x1")
                    self.assertEqual(self.run_command_line(bits, entry["QuietUninstallString"]), 0)
                    self.assertTrue(wait_for(lambda: not os.path.exists(os.path.join(program_folder, "uninstall.exe")),
                                             SETUP_LIMIT), "uninstall.exe stays")
                    self.wait_for_the_cleanup(bits)
                    self.assertEqual(os.path.isdir(program_folder), there_before)
                    if there_before:
                        self.assertEqual(os.listdir(program_folder), [])
                    self.assert_nothing_of_velorin(bits, folder, programs)

    def test_no_planted_program_runs(self):
        """A ping.bat or reg.bat (a standard user may write into C:\\Windows\\Temp, the temporary
        folder of SYSTEM, which deployment tools run the uninstall as) in the uninstaller's
        temporary folder and in the folder it is started from: none runs."""
        for bits, saver_folder, programs in self.rows(ROWS):
            for command in ("UninstallString", "QuietUninstallString"):
                with self.subTest(prefix=bits, command=command):
                    self.clean(bits)
                    marker = os.path.join(self.root, "planted program ran %d.txt" % bits)
                    planted = []
                    for where in (self.temp_folder(bits), self.elsewhere):
                        for name in ("ping.bat", "ping.cmd", "reg.bat", "cmd.bat"):
                            planted.append(os.path.join(where, name))
                            write(planted[-1], b'@echo %s>> "%s"\r\n' % (name.encode(), windows_path(marker).encode()))
                    try:
                        self.install(bits)
                        line = self.entry(bits)[command] + (" /S" if command == "UninstallString" else "")
                        program, args = line[1:].split('" ', 1)
                        code = subprocess.run(["wine", program, *args.split(" ")], env=self.envs[bits],
                                              cwd=self.elsewhere, stdin=subprocess.DEVNULL, capture_output=True,
                                              timeout=SETUP_LIMIT).returncode
                        self.assertEqual(code, 0)
                        self.wait_for_the_cleanup(bits)
                        self.assert_nothing_of_velorin(bits, self.saver_folder(bits, saver_folder), programs)
                        self.assertFalse(os.path.exists(marker), read_bytes(marker) if os.path.exists(marker) else "")
                    finally:
                        for path in planted:
                            os.remove(path)

    def test_the_uninstall_string_run_silently_waits_and_tells_the_truth(self):
        """Deployment tools that do not read QuietUninstallString add /S to UninstallString: it
        returns once Velorin is removed, with 0, or with 3 and nothing changed while the saver
        runs. Without /S, a silent run (/S before _?=) does the same."""
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            with self.subTest(prefix=bits, saver="running"):
                self.clean(bits)
                self.install(bits)
                registered = self.assert_registered(bits, folder)
                state = self.state(bits, folder, programs)
                self.start_saver(bits, registered)
                self.assertEqual(self.run_command_line(bits, self.entry(bits)["UninstallString"] + " /S"),
                                 EXIT_UNCHANGED)
                self.assertEqual(self.state(bits, folder, programs), state)
                self.stop_saver()
            with self.subTest(prefix=bits, saver="not running"):
                self.assertEqual(self.run_command_line(bits, self.entry(bits)["UninstallString"] + " /S"), 0)
                self.assertEqual(self.entry(bits), {}, "the uninstall returned before its work was done")
                self.assertNotIn("Velorin.scr", self.velorin_files(folder), "the uninstall returned early")
                # Its own file goes once it has ended.
                self.wait_for_the_cleanup(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_apps_and_features_runs_the_uninstall_string_with_its_pages(self):
        """UninstallString as Apps & features runs it: the pages, then all of Velorin gone."""
        bits, saver_folder, programs = self.rows(ROWS)[0]
        folder = self.saver_folder(bits, saver_folder)
        self.clean(bits)
        self.install(bits)
        program, args = self.entry(bits)["UninstallString"][1:].split('" ', 1)
        uninstaller = subprocess.Popen(["wine", program, *args.split(" ")], env=self.envs[bits], cwd=self.elsewhere,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = wait_for(lambda: xdotool("search", "--name", "^Velorin Uninstall").split(), SHOWN_LIMIT)
            self.assertTrue(window, "the uninstaller showed no window")
            xdotool("windowactivate", "--sync", window[0])
            self.wait_for_text("Uninstall Velorin")
            xdotool("key", "Return")  # Uninstall
            self.wait_for_text("Uninstallation Complete")
            xdotool("key", "Return")  # Close
            self.assertEqual(uninstaller.wait(SETUP_LIMIT), 0)
        finally:
            if uninstaller.poll() is None:
                uninstaller.kill()
                uninstaller.wait(SETUP_LIMIT)
        self.wait_for_the_cleanup(bits)
        self.assert_nothing_of_velorin(bits, folder, programs)

    def wait_for_text(self, text):
        def shown():
            out = subprocess.run(["wine", PROBE, "texts", "Velorin Uninstall"], env=self.envs[self.rows(ROWS)[0][0]],
                                 capture_output=True, timeout=WINE_TOOL_LIMIT).stdout.decode("utf-8", "replace")
            return [line for line in out.splitlines() if text in line]
        self.assertTrue(wait_for(shown, SHOWN_LIMIT, interval=0.5), "no %r on the screen" % text)

    def hold(self, bits, path):
        """Holds `path` open as a virus scanner does (window_probe.exe hold, in the prefix, whose
        server keeps the sharing) until the returned function ends the holder."""
        holder = subprocess.Popen(["wine", PROBE, "hold", windows_path(path), str(SETUP_LIMIT * 4)],
                                  env=self.envs[bits], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def release():
            if holder.poll() is None:
                holder.kill()
            holder.wait(WINE_TOOL_LIMIT)
            holder.stdout.close()
        self.addCleanup(release)
        self.assertEqual(read_line(holder, WINE_TOOL_LIMIT).strip(), b"locked=1")
        return release

    def test_a_held_uninstaller_does_not_block_the_next_install(self):
        """Another program holds uninstall.exe while the uninstall runs: Velorin is removed but
        for that file, and setup of the same version installs into that folder again. Another
        uninstall.exe there is someone else's: refused, nothing changed."""
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            program_folder = self.program_folder(bits, programs)
            uninstaller = os.path.join(program_folder, "uninstall.exe")
            with self.subTest(prefix=bits, uninstall_exe="setup's, left behind"):
                self.clean(bits)
                self.install(bits)
                placed = read_bytes(uninstaller)
                release = self.hold(bits, uninstaller)
                self.assertEqual(self.run_command_line(bits, self.entry(bits)["QuietUninstallString"]), 0)
                self.wait_for_the_cleanup(bits)
                release()
                self.assertEqual(os.listdir(program_folder), ["uninstall.exe"])
                self.assertEqual(self.entry(bits), {})
                self.install(bits)
                self.assertEqual(sorted(os.listdir(program_folder)), ["LICENSE", "README.txt", "uninstall.exe"])
                self.assertEqual(read_bytes(uninstaller), placed)
                self.assert_registered(bits, folder)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)
            with self.subTest(prefix=bits, uninstall_exe="someone else's"):
                self.clean(bits)
                os.makedirs(program_folder)
                write(uninstaller, placed[:-1] + bytes([placed[-1] ^ 1]))
                state = self.state(bits, folder, programs)
                self.assertEqual(self.setup(bits, setup_beside(package())), EXIT_UNCHANGED)
                self.assertEqual(self.state(bits, folder, programs), state)
                os.remove(uninstaller)
                os.rmdir(program_folder)


if __name__ == "__main__":
    unittest.main()
