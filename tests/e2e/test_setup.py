"""The setup program, Velorin-<version>-setup.exe, under Wine in a 32-bit and a 64-bit
prefix, mostly silent (/S): the files, the Apps & features entry and the screen-saver
setting it makes, the saver started from there, a user's picture kept, a photo made the
picture (filled or fitted) or refused, an upgrade, a relative picture name, a failed step put back, the user's files and choice of saver
left alone, and an uninstall that waits, removes only what setup placed or, failing,
changes nothing; failures at every step (a full drive, a kill, an unusable folder) that
leave the state before or, run again, the finished install. Cases click through the pages."""
import contextlib
import hashlib
import os
import select
import shutil
import signal
import struct
import subprocess
import time
import unittest

import zipfile

from installed import DESKTOP, InPrefixes
from limits import CHECK_LIMIT, SETUP_LIMIT, SHOWN_LIMIT, WINE_COMMAND_LIMIT, WINE_TOOL_LIMIT
from release_package import (OTHER_VERSION, other_version_package, package, read_bytes, setup_beside, signing,
                             verify_signature, version)
from saver import bmp24, keep_screen, probe_texts, run, session_processes, wait_for, windows_path, xdotool
from test_make_picture import big_png

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velorin"
# Setup's record of an install in progress, there only while one is.
RECORD_KEY = r"HKLM\Software\Velorin setup in progress"
ENVIRONMENT = r"HKCU\Environment"
# A file being written lies beside its place under its name and this, until it is whole.
WRITING_SUFFIX = ".velorin-setup-new"
KILL_TRIES = 5
# Rows: (word size of the prefix, the folder of 32-bit savers, the 32-bit Program Files).

def console_text(output):
    """What a console program of Wine's printed into a pipe: in the console's code page
    (437 here), not UTF-8, for a name with a letter beyond ASCII."""
    try:
        return output.decode("utf-8")
    except UnicodeDecodeError:
        return output.decode("cp437")

ROWS = [(32, "system32", "Program Files"), (64, "syswow64", "Program Files (x86)")]
OWN_PICTURE = bmp24(40, 30, lambda x, y: (7 * x % 256, 200, 9 * y % 256))
# Image1's size in the suite's prefixes (96 dpi): a bitmap of it is placed as it is.
SAVER_SIZE = (1920, 1080)
SAVER_SIZED = bmp24(*SAVER_SIZE, lambda x, y: (x % 256, 90, y % 256))
OTHER_SAVER = r"C:\windows\system32\Other Saver.scr"
EXIT_CANCELLED, EXIT_DAMAGED, EXIT_UNCHANGED, EXIT_DOWNGRADE, EXIT_OLD_WINDOWS = 1, 2, 3, 4, 5
EXIT_PICTURE_UNREADABLE, EXIT_PICTURE_TOO_LARGE, EXIT_PICTURE, EXIT_UNUSABLE_FOLDER = 6, 7, 8, 9


def magick(*args):
    run(["convert", *map(str, args)], CHECK_LIMIT, check=True)


def bitmap_pixels(data):
    """(width, height, bits a pixel, pixel(x, y) as (r, g, b), y from the top) of a bottom-up 24-bit bitmap."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    stride = (width * 3 + 3) & ~3

    def pixel(x, y):
        at = offset + (height - 1 - y) * stride + 3 * x
        return data[at + 2], data[at + 1], data[at]
    return width, height, bits, pixel


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def windows_path_in_prefix(programs):
    """The default program folder as setup names it."""
    return "C:\\" + programs + "\\Velorin"


def digest(path):
    """A file's SHA-256, short: states compared by digests say what differs at a glance."""
    return hashlib.sha256(read_bytes(path)).hexdigest()[:16]


def decoded_log(path):
    return read_bytes(path).decode("utf-16")


def stopped(pid):
    """Whether every thread of the process has stopped (a signal arrives when it arrives)."""
    tasks = os.path.join("/proc", str(pid), "task")
    states = []
    for task in os.listdir(tasks):
        with open(os.path.join(tasks, task, "stat")) as f:
            states.append(f.read().rsplit(")", 1)[1].split()[0])
    return all(state in "tT" for state in states)


class Appearing:
    """inotifywait reporting each file or folder that appears in a folder, by its full name."""

    def __init__(self, folder):
        self.watcher = subprocess.Popen(["inotifywait", "-m", "-e", "create,moved_to", "--format", "%w%f", folder],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        self.pending = b""
        while b"Watches established" not in self.watcher.stderr.readline():
            if self.watcher.poll() is not None:
                raise AssertionError("inotifywait cannot watch " + folder)

    def wait_for(self, path, limit):
        """Returns once `path` appears; False when it has not within `limit` seconds. Reads the
        pipe itself: a buffered reader would hold lines that select() no longer sees."""
        deadline = time.monotonic() + limit
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                if os.path.normpath(os.fsdecode(line)) == os.path.normpath(path):
                    return True
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.watcher.stdout], [], [], left)[0]:
                return False
            self.pending += os.read(self.watcher.stdout.fileno(), 4096)

    def close(self):
        self.watcher.kill()
        self.watcher.wait(WINE_TOOL_LIMIT)
        self.watcher.stdout.close()
        self.watcher.stderr.close()


class SetupRuns(InPrefixes):
    """Setup and its uninstaller run in the suite's prefixes, and what they leave."""

    def saver_folder(self, bits, name):
        return os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", "windows", name)

    def program_folder(self, bits, name):
        return os.path.join(self.envs[bits]["WINEPREFIX"], "drive_c", name, "Velorin")

    def clean(self, bits):
        super().clean(bits)
        self.reg(bits, "delete", UNINSTALL_KEY, "/f", "/reg:32")
        self.reg(bits, "delete", RECORD_KEY, "/f", "/reg:32")
        for _, _, programs in ROWS:
            folder = self.program_folder(bits, programs)
            if os.path.isdir(folder):
                for name in os.listdir(folder):
                    os.remove(os.path.join(folder, name))
                os.rmdir(folder)

    def setup(self, bits, setup_path, *args, cwd=None):
        """Runs setup silently with `args`, each passed as one (Wine quotes one with spaces whole)."""
        process = subprocess.Popen(["wine", setup_path, "/S", *args], env=self.envs[bits], stdin=subprocess.DEVNULL,
                                   cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            process.communicate(timeout=SETUP_LIMIT)
        except subprocess.TimeoutExpired:
            # What setup and the session were doing, before the kill ends it.
            state = "%s; %s" % (session_processes(self.envs[bits].get("WINEPREFIX", "")),
                                keep_screen("%s[%d]" % (self.id(), bits)))
            process.kill()
            process.communicate()
            self.fail("setup did not end within %g s; %s" % (SETUP_LIMIT, state))
        return process.returncode

    def install(self, bits, setup_path=None, *args, cwd=None):
        self.assertEqual(self.setup(bits, setup_path or setup_beside(package()), *args, cwd=cwd), 0)

    def entry(self, bits, key=UNINSTALL_KEY):
        """The values of the Apps & features entry (in the registry a 32-bit program sees), or {}."""
        out = console_text(self.reg(bits, "query", key, "/reg:32").stdout)
        values = {}
        for line in out.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2].strip()
        return values

    def run_command_line(self, bits, command_line):
        """Runs a command line as Windows does, "PROGRAM" ARGUMENTS, and returns its exit code."""
        program, args = command_line[1:].split('" ', 1)
        return subprocess.run(["wine", program, *args.split(" ")], env=self.envs[bits], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=SETUP_LIMIT).returncode

    def uninstall_quietly(self, bits):
        """Runs the entry's QuietUninstallString as deployment tools do: its exit code is 0, and
        by the time it returns the entry and the saver are gone. (The uninstaller cannot remove
        itself while it runs: its folder goes once it has ended.)"""
        entry = self.entry(bits)
        saver_folder, program_folder = (self.unix_path(bits, entry[name]) for name in ("SaverFolder", "InstallLocation"))
        self.assertEqual(self.run_command_line(bits, entry["QuietUninstallString"]), 0)
        self.assertEqual(self.entry(bits), {}, "the uninstall command returned before the entry was removed")
        self.assertNotIn("Velorin.scr", self.velorin_files(saver_folder), "the uninstall command returned early")
        self.assertTrue(wait_for(lambda: not os.path.exists(program_folder), SETUP_LIMIT), "the program folder stays")

    def assert_nothing_of_velorin(self, bits, folder, programs, kept=()):
        super().assert_nothing_of_velorin(bits, folder, kept)
        self.assertEqual(self.entry(bits), {})
        self.assertEqual(self.entry(bits, RECORD_KEY), {}, "setup's record of an install in progress stays")
        self.assertEqual([n for n in os.listdir(folder) if n.endswith(WRITING_SUFFIX)], [])
        self.assertFalse(os.path.exists(self.program_folder(bits, programs)))

    def state(self, bits, folder, programs, program_folder=None):
        """What a setup that changes nothing leaves as it was: the saver folder's Velorin files
        (by digest) and any part of one, the program folder, the entry value by value, setup's
        record and the setting."""
        program_folder = program_folder or self.program_folder(bits, programs)
        files = {name: digest(os.path.join(folder, name)) for name in self.velorin_files(folder)}
        files.update({name: "a part written" for name in os.listdir(folder) if name.endswith(WRITING_SUFFIX)})
        if os.path.isdir(program_folder):
            files.update({"program/" + name: digest(os.path.join(program_folder, name))
                          for name in os.listdir(program_folder)})
        return (files, self.entry(bits), self.entry(bits, RECORD_KEY), self.setting(bits, "SCRNSAVE.EXE"),
                self.setting(bits, "ScreenSaveActive"))


class Setup(SetupRuns):
    def test_silent_install_and_uninstall(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                today = {time.strftime("%Y%m%d")}
                log = os.path.join(self.root, "setup %d.log" % bits)
                self.install(bits, None, "/LOG=" + windows_path(log))
                today.add(time.strftime("%Y%m%d"))
                for name in ("Velorin.scr", "Screensaver.bmp"):
                    self.assertEqual(read_bytes(os.path.join(folder, name)), self.packaged(name), name)
                for other in self.system_folders(bits):
                    if other != folder:
                        self.assertEqual(self.velorin_files(other), [], "files landed in " + other)
                program_folder = self.program_folder(bits, programs)
                self.assertEqual(sorted(os.listdir(program_folder)), ["LICENSE", "README.txt", "uninstall.exe"])
                self.assertEqual(read_bytes(os.path.join(program_folder, "LICENSE")), self.packaged("LICENSE"))
                readme = read_bytes(os.path.join(program_folder, "README.txt")).decode("utf-8-sig")
                self.assertIn("FLASHING COLOURS", readme)
                self.assertIn("uninstall.exe", readme)
                self.assertNotIn("uninstall.cmd", readme, "setup's users get the zip's steps")
                self.assertIn(windows_path_in_prefix(programs), readme, "README.txt names another folder")

                registered = self.assert_registered(bits, folder)
                entry = self.entry(bits)
                install_location = entry["InstallLocation"]
                self.assertEqual(self.unix_path(bits, install_location), os.path.realpath(program_folder))
                uninstaller = install_location + "\\uninstall.exe"
                major, minor = version().split(".")[:2]
                expected = {"DisplayName": "Velorin", "DisplayVersion": version(), "Publisher": "The Velorin developers",
                            "UninstallString": '"%s" _?=%s' % (uninstaller, install_location),
                            "QuietUninstallString": '"%s" /S _?=%s' % (uninstaller, install_location),
                            "NoModify": "0x1", "NoRepair": "0x1",
                            "VersionMajor": hex(int(major)), "VersionMinor": hex(int(minor))}
                self.assertEqual({name: entry.get(name) for name in expected}, expected)
                self.assertIn(entry.get("InstallDate"), today)
                self.assertEqual(self.unix_path(bits, entry["DisplayIcon"].rsplit(",", 1)[0]),
                                 os.path.realpath(os.path.join(folder, "Velorin.scr")))
                placed = [os.path.join(folder, "Velorin.scr"), os.path.join(folder, "Screensaver.bmp")] + \
                    [os.path.join(program_folder, name) for name in os.listdir(program_folder)]
                self.assertEqual(int(entry["EstimatedSize"], 16), sum(-(-os.path.getsize(f) // 1024) for f in placed))
                self.assertEqual(entry["MadeProgramFolder"], "0x1")
                # The log names each step, each file written, and the outcome.
                steps = decoded_log(log).lower().splitlines()
                for name in ("Velorin.scr", "Screensaver.bmp"):
                    self.assertIn(("Writing C:\\windows\\%s\\%s" % (saver_folder, name)).lower(), steps)
                for name in ("README.txt", "LICENSE", "uninstall.exe"):
                    self.assertIn(("Writing %s\\%s" % (install_location, name)).lower(), steps)
                self.assertIn("the screen-saver setting is that of the user setup runs as.", steps)
                self.assertEqual(steps[-1], ("Velorin %s is installed." % version()).lower())
                self.assert_shows_the_picture(bits, registered)

                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_a_picture_of_the_users_own_is_kept_or_taken(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            picture = os.path.join(folder, "Screensaver.bmp")
            with self.subTest(prefix=bits, case="already there"):
                self.clean(bits)
                write(picture, OWN_PICTURE)
                self.install(bits)
                self.assertEqual(read_bytes(picture), OWN_PICTURE, "setup overwrote the picture")
                size_kb = int(self.entry(bits)["EstimatedSize"], 16)
                self.assertLess(size_kb * 1024, len(self.packaged("Screensaver.bmp")),
                                "the size counts the picture that setup did not place")
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs, kept=["Screensaver.bmp"])
                self.assertEqual(read_bytes(picture), OWN_PICTURE, "the uninstaller touched the picture")
                os.remove(picture)
            with self.subTest(prefix=bits, case="put in place of the bundled one"):
                self.clean(bits)
                self.install(bits)
                write(picture, OWN_PICTURE)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs, kept=["Screensaver.bmp"])
                os.remove(picture)
            with self.subTest(prefix=bits, case="picked in setup"):
                self.clean(bits)
                own = os.path.join(self.root, "Mein Bild %d.bmp" % bits)
                write(own, SAVER_SIZED)
                self.install(bits, None, "/PICTURE=" + windows_path(own))
                self.assertEqual(read_bytes(picture), SAVER_SIZED, "a bitmap of the saver's size is placed as it is")
                self.assert_shows_the_picture(bits, self.assert_registered(bits, folder), own)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)
                self.assertEqual(read_bytes(own), SAVER_SIZED, "the picked file was touched")

    def test_a_relative_picture_name_is_taken_from_the_folder_setup_starts_in(self):
        pictures = os.path.join(self.root, "Meine Bilder")
        os.makedirs(os.path.join(pictures, "sub"))
        write(os.path.join(pictures, "photo.bmp"), SAVER_SIZED)
        write(os.path.join(pictures, "sub", "other.bmp"), SAVER_SIZED)
        cases = [("photo.bmp", 0), (r"sub\other.bmp", 0), (r"..\Meine Bilder\photo.bmp", 0),
                 ("photo.bmp\\", EXIT_PICTURE), ("sub\\", EXIT_PICTURE), ("missing.bmp", EXIT_PICTURE)]
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            for name, code in cases:
                with self.subTest(prefix=bits, picture=name):
                    self.clean(bits)
                    self.assertEqual(self.setup(bits, setup_beside(package()), "/PICTURE=" + name, cwd=pictures), code)
                    if code == 0:
                        self.assertEqual(read_bytes(os.path.join(folder, "Screensaver.bmp")), SAVER_SIZED)
                        self.assert_registered(bits, folder)
                        self.uninstall_quietly(bits)
                    self.assert_nothing_of_velorin(bits, folder, programs)

    def test_a_photo_fills_the_screen_or_fits_on_black(self):
        """A 4:3 JPEG becomes a 24-bit Screensaver.bmp of Image1's size: filled, it covers the
        bitmap and the saver shows it frame-exact; with /FIT it lies whole between black bands.
        The uninstaller removes it: the picture setup placed is the one it wrote."""
        photo = os.path.join(self.root, "Mein Foto.jpg")
        magick("-size", "800x600", "gradient:#d04010-#2060c0", "-quality", "92", photo)
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            picture = os.path.join(folder, "Screensaver.bmp")
            self.clean(bits)
            with self.subTest(prefix=bits, placement="fill"):
                self.install(bits, None, "/PICTURE=" + windows_path(photo))
                width, height, depth, pixel = bitmap_pixels(read_bytes(picture))
                self.assertEqual((width, height, depth), SAVER_SIZE + (24,))
                for x in (0, 100, 960, 1819, 1919):
                    self.assertGreater(sum(pixel(x, 540)), 100, "filled, (%d, 540) is black" % x)
                self.assert_shows_the_picture(bits, self.assert_registered(bits, folder), picture)
            with self.subTest(prefix=bits, placement="fit"):
                self.install(bits, None, "/PICTURE=" + windows_path(photo), "/FIT")
                width, height, depth, pixel = bitmap_pixels(read_bytes(picture))
                self.assertEqual((width, height, depth), SAVER_SIZE + (24,))
                # 800 x 600 fitted: 1440 x 1080, from x = 240 to 1679.
                for x in (0, 238, 1681, 1919):
                    self.assertEqual(pixel(x, 540), (0, 0, 0), "fitted, (%d, 540) is no black band" % x)
                for x in (242, 960, 1677):
                    self.assertGreater(sum(pixel(x, 540)), 100, "fitted, (%d, 540) is black" % x)
            self.uninstall_quietly(bits)
            self.assert_nothing_of_velorin(bits, folder, programs)

    def test_a_picture_setup_cannot_make_is_refused_and_the_old_one_kept(self):
        """Over an installed Velorin with a picture of the user's: each is refused with its exit
        code, and nothing changes."""
        text = os.path.join(self.root, "photo.jpg")
        write(text, b"not a picture, whatever its name says\r\n")
        damaged = os.path.join(self.root, "photo.bmp")
        write(damaged, b"\x89PNG\r\n\x1a\n no more of a PNG")
        too_large = os.path.join(self.root, "panorama.png")
        write(too_large, big_png(12000, 11185))  # one row more than the most pixels taken
        own = os.path.join(self.root, "own.bmp")
        write(own, SAVER_SIZED)
        cases = [(too_large, "too large", EXIT_PICTURE_TOO_LARGE),
                 (text, "a text file named .jpg", EXIT_PICTURE_UNREADABLE),
                 (damaged, "a damaged PNG named .bmp", EXIT_PICTURE_UNREADABLE),
                 (os.path.join(self.root, "missing.jpg"), "missing", EXIT_PICTURE)]
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            self.clean(bits)
            self.install(bits, None, "/PICTURE=" + windows_path(own))
            state = self.state(bits, folder, programs)
            for path, name, code in cases:
                for fit in ([], ["/FIT"]):
                    with self.subTest(prefix=bits, case=name, switches=fit):
                        self.assertEqual(self.setup(bits, setup_beside(package()), "/PICTURE=" + windows_path(path),
                                                    *fit), code)
                        self.assertEqual(self.state(bits, folder, programs), state)
            self.assertEqual(read_bytes(os.path.join(folder, "Screensaver.bmp")), SAVER_SIZED)
            self.uninstall_quietly(bits)
            self.assert_nothing_of_velorin(bits, folder, programs)

    def test_a_step_that_fails_puts_back_what_was_there(self):
        """The program folder cannot be made, after the saver and the picture were written (and
        the folder above it was made): its name, 200 letters of two bytes each in UTF-8, is
        more than this machine's file system takes, though Windows would. What was there goes back: nothing; an older saver, the
        user's picture and another saver chosen; or an installed Velorin whose program folder
        (its name with a space) the user removed, its entry compared value by value, quotes
        and all."""
        unmakeable = os.path.join(self.root, "Programme", "\u00fc" * 200)
        own = os.path.join(self.root, "own.bmp")
        write(own, OWN_PICTURE[:-1] + b"\x01")
        removed = os.path.join(self.root, "data", "Velorin apps")
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            for before in ("nothing", "an older saver and the user's picture", "an installed Velorin"):
                with self.subTest(prefix=bits, before=before):
                    self.clean(bits)
                    if before == "an older saver and the user's picture":
                        write(os.path.join(folder, "Velorin.scr"), b"MZ an older Velorin.scr")
                        write(os.path.join(folder, "Screensaver.bmp"), OWN_PICTURE)
                        self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", OTHER_SAVER, "/f")
                    elif before == "an installed Velorin":
                        self.install(bits, None, "/D=" + windows_path(removed))
                        shutil.rmtree(removed)
                        self.assertEqual(self.entry(bits)["UninstallString"],
                                         '"%s\\uninstall.exe" _?=%s' % (windows_path(removed), windows_path(removed)))
                    state = self.state(bits, folder, programs)
                    code = self.setup(bits, setup_beside(package()), "/PICTURE=" + windows_path(own),
                                      "/D=" + windows_path(unmakeable))
                    self.assertEqual(code, EXIT_UNCHANGED)
                    self.assertIn("It has put back what was there", decoded_log(self.temporary_log(bits)),
                                  "no step failed")
                    self.assertEqual(self.state(bits, folder, programs), state)
                    self.assertFalse(os.path.exists(os.path.dirname(unmakeable)), "the folder setup made above stays")
            self.clean(bits)  # the entry put back names a folder that is gone: no test after this one wants it

    @contextlib.contextmanager
    def small_drive(self, bits, size):
        """A drive V: of `size` (a tmpfs, as mount takes it: "64k") in the prefix; yields its
        folder on this machine, whose size remount() changes."""
        mount = os.path.join(self.root, "drive-v")
        os.makedirs(mount)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", mount], capture_output=True)
        if result.returncode != 0:
            self.skipTest("no small drive: mounting a tmpfs needs root (%s)" % result.stderr.decode().strip())
        letter = os.path.join(self.envs[bits]["WINEPREFIX"], "dosdevices", "v:")
        os.symlink(mount, letter)
        try:
            yield mount
        finally:
            os.remove(letter)
            subprocess.run(["umount", mount], check=True)
            os.rmdir(mount)

    def remount(self, mount, size):
        subprocess.run(["mount", "-o", "remount,size=" + size, mount], check=True)

    @contextlib.contextmanager
    def temporary_folder(self, bits, windows_name):
        """The temporary folder of programs started in the prefix, TEMP and TMP, elsewhere for a while."""
        before = {name: self.setting_of(bits, ENVIRONMENT, name) for name in ("TEMP", "TMP")}
        for name in before:
            self.reg(bits, "add", ENVIRONMENT, "/v", name, "/d", windows_name, "/f")
        try:
            yield
        finally:
            for name, value in before.items():
                self.reg(bits, "add", ENVIRONMENT, "/v", name, "/d", value, "/f")

    def setting_of(self, bits, key, name):
        out = self.reg(bits, "query", key, "/v", name).stdout.decode("utf-8", "replace")
        return next(line.split(None, 2)[2].strip() for line in out.splitlines() if line.split()[:1] == [name])

    def temporary_log(self, bits):
        """The log setup leaves in the temporary folder when it fails, Velorin-setup.log."""
        temp = self.unix_path(bits, self.setting_of(bits, ENVIRONMENT, "TEMP"))
        return os.path.join(temp, "Velorin-setup.log")

    def test_a_full_drive_changes_nothing_and_after_freeing_space_setup_installs(self):
        """A first install onto a drive that fills up in the middle of a file: the first file
        of the program folder (README.txt, 7 KiB, on 4 KiB), the uninstaller (after README.txt and
        LICENSE), or the picture unpacked into a temporary folder on the drive. Everything
        written goes again, with exit code 3 and a log in the temporary folder naming the file;
        freed, the same command installs, and its uninstall leaves nothing."""
        cases = [("4k", "program", "README.txt"), ("64k", "program", "uninstall.exe"),
                 ("1m", "temporary", "Screensaver.bmp")]
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            for size, drive_holds, failing in cases:
                with self.subTest(prefix=bits, full_at=failing), self.small_drive(bits, size) as drive:
                    self.clean(bits)
                    program_folder = os.path.join(drive, "Velorin") if drive_holds == "program" else None
                    args = ["/D=V:\\Velorin"] if program_folder else []
                    temp = contextlib.nullcontext() if program_folder else self.temporary_folder(bits, "V:\\")
                    state = self.state(bits, folder, programs, program_folder)
                    with temp:
                        log = self.temporary_log(bits)
                        if os.path.exists(log):
                            os.remove(log)
                        self.assertEqual(self.setup(bits, setup_beside(package()), *args), EXIT_UNCHANGED)
                        self.assertEqual(self.state(bits, folder, programs, program_folder), state)
                        if program_folder:
                            self.assertFalse(os.path.exists(program_folder), "the folder setup made stays")
                            self.assertIn("V:\\Velorin\\" + failing + "\r\nIt has put back", decoded_log(log))
                        self.remount(drive, "16m")
                        self.install(bits, None, *args)
                        self.assert_registered(bits, folder)
                        self.uninstall_quietly(bits)
                        self.assert_nothing_of_velorin(bits, folder, programs)

    def test_a_setup_cut_off_at_any_step_is_finished_by_running_it_again(self):
        """Setup killed as a file of its starts to appear (each of them, and the program folder
        itself), or as it writes the entry and the setting after the last file: it leaves no
        file but whole ones, and its record. Run again, the same command
        finishes the install (the bundled picture taken for setup's, Velorin made the saver);
        its uninstall then leaves nothing, and the temporary folder the kill left is gone."""
        steps = [("saver", "Velorin.scr" + WRITING_SUFFIX), ("saver", "Screensaver.bmp" + WRITING_SUFFIX),
                 ("programs", "Velorin"), ("program", "README.txt" + WRITING_SUFFIX),
                 ("program", "LICENSE" + WRITING_SUFFIX), ("program", "uninstall.exe" + WRITING_SUFFIX),
                 ("program", "uninstall.exe")]  # the last file placed: the entry and the setting follow
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            program_folder = self.program_folder(bits, programs)
            for where, name in steps:
                with self.subTest(prefix=bits, killed_at=name):
                    path = os.path.join({"saver": folder, "programs": os.path.dirname(program_folder),
                                         "program": program_folder}[where], name)
                    temp = os.path.dirname(self.temporary_log(bits))
                    in_temp = set(os.listdir(temp))
                    # On a busy machine setup may get past the step before the kill lands: again.
                    for _ in range(KILL_TRIES):
                        self.clean(bits)
                        if self.kill_setup_at(bits, path):
                            break
                        self.remove_what_a_late_kill_left(bits, folder, program_folder)
                    else:
                        self.fail("no kill landed at %s in %d tries" % (name, KILL_TRIES))
                    record = self.entry(bits, RECORD_KEY)
                    self.assertEqual(record.get("InstallLocation", "").lower(), windows_path_in_prefix(programs).lower(),
                                     "no record of the install cut off: %s" % record)
                    for name_there in os.listdir(folder):
                        if name_there.lower() in ("velorin.scr", "screensaver.bmp"):
                            self.assertEqual(digest(os.path.join(folder, name_there)),
                                             digest(os.path.join(self.unpacked, name_there)), "a part of " + name_there)
                    self.install(bits)
                    self.assertEqual(sorted(set(os.listdir(temp)) - in_temp - {"Velorin-setup.log"}), [],
                                     "the temporary folder of the setup cut off stays")
                    self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), self.packaged("Velorin.scr"))
                    self.assertEqual(sorted(os.listdir(program_folder)), ["LICENSE", "README.txt", "uninstall.exe"])
                    self.assert_registered(bits, folder)
                    self.uninstall_quietly(bits)
                    self.assert_nothing_of_velorin(bits, folder, programs)

    def remove_what_a_late_kill_left(self, bits, folder, program_folder):
        for name in os.listdir(folder):
            if name.endswith(WRITING_SUFFIX):
                os.remove(os.path.join(folder, name))
        shutil.rmtree(program_folder, ignore_errors=True)

    def kill_setup_at(self, bits, path):
        """Runs setup silently and kills it as `path` appears; whether the kill came while
        setup was at work. When the folder of `path` is yet to be made, setup is stopped as
        it appears, until a watch on it is set (a setup that got to `path` already is killed
        at once: too late)."""
        folder = os.path.dirname(path)
        made_by_setup = not os.path.isdir(folder)
        temp = os.path.dirname(self.temporary_log(bits))
        in_temp = set(os.listdir(temp))
        watches = [Appearing(os.path.dirname(folder) if made_by_setup else folder)]
        process = subprocess.Popen(["wine", setup_beside(package()), "/S"], env=self.envs[bits],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        landed = False
        try:
            in_time = True
            if made_by_setup and path != folder:
                self.assertTrue(watches[0].wait_for(folder, SETUP_LIMIT), folder + " did not appear")
                process.send_signal(signal.SIGSTOP)
                self.assertTrue(wait_for(lambda: stopped(process.pid), SETUP_LIMIT, interval=0.01), "setup runs on")
                placed = path[:-len(WRITING_SUFFIX)] if path.endswith(WRITING_SUFFIX) else path
                # Setup writes the first file into a folder it made a moment after making it:
                # stopped while that file is still being written, it is at the step already.
                writing = path != placed and os.path.exists(path) and not os.path.exists(placed)
                in_time = writing or not (os.path.exists(path) or os.path.exists(placed))
                if in_time and not writing:
                    watches.append(Appearing(folder))
                    process.send_signal(signal.SIGCONT)
                    self.assertTrue(watches[-1].wait_for(path, SETUP_LIMIT), path + " did not appear")
            else:
                self.assertTrue(watches[-1].wait_for(path, SETUP_LIMIT), path + " did not appear")
            process.send_signal(signal.SIGKILL)
            landed = in_time and process.wait(SETUP_LIMIT) == -signal.SIGKILL and self.entry(bits, RECORD_KEY) != {}
            return landed
        finally:
            if process.poll() is None:
                process.kill()
            process.wait(SETUP_LIMIT)
            for watch in watches:
                watch.close()
            # A kill that came too late leaves the installer tool's temporary folder
            # (nsNNNN.tmp), which the next try's record will not name: it goes here.
            if not landed:
                for name in set(os.listdir(temp)) - in_temp:
                    if name.startswith("ns") and name.endswith(".tmp"):
                        shutil.rmtree(os.path.join(temp, name))

    def test_an_unusable_folder_is_refused(self):
        """/D= a drive, relative, the Windows folder or one in it, an existing file: refused with
        exit code 9 before anything changes (the installer tool would have taken the default
        folder), with a log in the temporary folder."""
        a_file = os.path.join(self.root, "a file")
        write(a_file, b"the user's")
        cases = ["C:\\", "V:", "Velorin", "..\\Programs\\Velorin", "C:\\windows", "C:\\Windows\\System32\\Velorin",
                 windows_path(a_file)]
        for bits, saver_folder, programs in self.rows(ROWS[:1]):
            folder = self.saver_folder(bits, saver_folder)
            self.clean(bits)
            state = self.state(bits, folder, programs)
            for name in cases:
                with self.subTest(folder=name):
                    log = self.temporary_log(bits)
                    if os.path.exists(log):
                        os.remove(log)
                    self.assertEqual(self.setup(bits, setup_beside(package()), "/D=" + name, cwd=self.root),
                                     EXIT_UNUSABLE_FOLDER)
                    self.assertEqual(self.state(bits, folder, programs), state)
                    self.assertEqual(read_bytes(a_file), b"the user's")
                    self.assertIn("exit code %d" % EXIT_UNUSABLE_FOLDER, decoded_log(log))

    def test_a_damaged_setup_program_is_refused_with_its_own_code(self):
        damaged = os.path.join(self.root, "Velorin-setup.exe")
        data = bytearray(read_bytes(setup_beside(package())))
        data[len(data) // 2] ^= 0xFF
        write(damaged, bytes(data))
        for bits, saver_folder, programs in self.rows(ROWS[:1]):
            folder = self.saver_folder(bits, saver_folder)
            self.clean(bits)
            state = self.state(bits, folder, programs)
            self.assertEqual(self.setup(bits, damaged), EXIT_DAMAGED)
            self.assertEqual(self.state(bits, folder, programs), state)

    def test_setup_writes_no_file_it_did_not_place(self):
        """A program folder that holds a README.txt or LICENSE of the user's is refused, with either
        form of /D=; an empty or a new one is taken, quoted whole or not, and the entry says
        whether setup made it (only such a folder goes with Velorin)."""
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            for quoted in (True, False):
                documents = os.path.join(self.root, "My Documents %d %s" % (bits, quoted))
                os.makedirs(documents)
                write(os.path.join(documents, "README.txt"), b"my own notes")
                fresh = os.path.join(self.root, "New Folder %d %s" % (bits, quoted), "Velorin")

                def d_switch(path):
                    # One argument Wine quotes whole, or words it joins with spaces.
                    return ["/D=" + windows_path(path)] if quoted else ("/D=" + windows_path(path)).split(" ")
                with self.subTest(prefix=bits, quoted=quoted, folder="the user's"):
                    self.clean(bits)
                    self.assertEqual(self.setup(bits, setup_beside(package()), *d_switch(documents)), EXIT_UNCHANGED)
                    self.assertEqual(os.listdir(documents), ["README.txt"])
                    self.assertEqual(read_bytes(os.path.join(documents, "README.txt")), b"my own notes")
                    self.assert_nothing_of_velorin(bits, folder, programs)
                with self.subTest(prefix=bits, quoted=quoted, folder="a new one"):
                    self.clean(bits)
                    self.install(bits, None, *d_switch(fresh))
                    self.assertEqual(sorted(os.listdir(fresh)), ["LICENSE", "README.txt", "uninstall.exe"])
                    self.assertEqual(self.unix_path(bits, self.entry(bits)["InstallLocation"]), os.path.realpath(fresh))
                    self.assertEqual(self.entry(bits)["MadeProgramFolder"], "0x1")
                    self.assertFalse(os.path.exists(self.program_folder(bits, programs)))
                    self.uninstall_quietly(bits)
                    self.assert_nothing_of_velorin(bits, folder, programs)
                with self.subTest(prefix=bits, quoted=quoted, folder="an empty one of the user's"):
                    self.clean(bits)
                    empty = os.path.join(self.root, "Empty Documents %d %s" % (bits, quoted))
                    os.makedirs(empty)
                    self.install(bits, None, *d_switch(empty))
                    self.assertEqual(sorted(os.listdir(empty)), ["LICENSE", "README.txt", "uninstall.exe"])
                    self.assertEqual(self.entry(bits)["MadeProgramFolder"], "0x0", "the folder is taken for setup's")
                    self.clean(bits)

    def test_an_uninstaller_elsewhere_removes_nothing(self):
        """A copy of uninstall.exe in Downloads, beside the user's own README.txt and LICENSE."""
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                self.install(bits)
                downloads = os.path.join(self.root, "Downloads %d" % bits)
                os.makedirs(downloads)
                for name in ("README.txt", "LICENSE"):
                    write(os.path.join(downloads, name), b"the user's " + name.encode())
                write(os.path.join(downloads, "uninstall.exe"),
                      read_bytes(os.path.join(self.program_folder(bits, programs), "uninstall.exe")))
                state = self.state(bits, folder, programs)
                copy = windows_path(os.path.join(downloads, "uninstall.exe"))
                code = self.run_command_line(bits, '"%s" /S _?=%s' % (copy, windows_path(downloads)))
                self.assertEqual(code, EXIT_UNCHANGED)
                self.assertEqual(sorted(os.listdir(downloads)), ["LICENSE", "README.txt", "uninstall.exe"])
                self.assertEqual(read_bytes(os.path.join(downloads, "README.txt")), b"the user's README.txt")
                self.assertEqual(self.state(bits, folder, programs), state)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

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
                        write(picture, OWN_PICTURE)
                    self.install(bits, newer)
                    self.assertEqual(self.entry(bits)["DisplayVersion"], OTHER_VERSION)
                    self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), newer_scr)
                    self.assertEqual(read_bytes(picture), OWN_PICTURE if own else self.packaged("Screensaver.bmp"))
                    self.assert_registered(bits, folder)
                    self.uninstall_quietly(bits)
                    # The bundled picture, still as setup placed it, goes; the user's stays.
                    self.assert_nothing_of_velorin(bits, folder, programs, kept=["Screensaver.bmp"] if own else [])
                    if own:
                        os.remove(picture)

    def test_installing_again_keeps_the_users_choice_of_saver(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            folder = self.saver_folder(bits, saver_folder)
            for chosen in ("Velorin", "Velorin, turned off", "another saver", "(None)"):
                with self.subTest(prefix=bits, chosen=chosen):
                    self.clean(bits)
                    self.install(bits)
                    velorin = self.assert_registered(bits, folder)
                    if chosen == "Velorin, turned off":
                        self.reg(bits, "add", DESKTOP, "/v", "ScreenSaveActive", "/d", "0", "/f")
                    elif chosen == "another saver":
                        self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", OTHER_SAVER, "/f")
                    elif chosen == "(None)":
                        self.reg(bits, "delete", DESKTOP, "/v", "SCRNSAVE.EXE", "/f")
                    setting = self.setting(bits, "SCRNSAVE.EXE"), self.setting(bits, "ScreenSaveActive")
                    self.install(bits)
                    self.assertEqual((self.setting(bits, "SCRNSAVE.EXE"), self.setting(bits, "ScreenSaveActive")),
                                     setting)
                    if chosen == "Velorin":
                        self.assertEqual(self.assert_registered(bits, folder), velorin)
                    self.uninstall_quietly(bits)

    def test_a_downgrade_is_refused_unless_allowed(self):
        newer = setup_beside(other_version_package())
        older = setup_beside(package())
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                self.install(bits, newer)
                state = self.state(bits, folder, programs)
                self.assertEqual(self.setup(bits, older), EXIT_DOWNGRADE)
                self.assertEqual(self.state(bits, folder, programs), state)
                self.install(bits, older, "/DOWNGRADE")
                self.assertEqual(self.entry(bits)["DisplayVersion"], version())
                self.assertEqual(read_bytes(os.path.join(folder, "Velorin.scr")), self.packaged("Velorin.scr"))
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_setup_refuses_windows_older_than_vista(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                self.set_windows_version(bits, "winxp" if bits == 32 else "winxp64")
                try:
                    self.assertEqual(self.setup(bits, setup_beside(package())), EXIT_OLD_WINDOWS)
                finally:
                    self.set_windows_version(bits, "win10")
                self.assert_nothing_of_velorin(bits, self.saver_folder(bits, saver_folder), programs)

    def set_windows_version(self, bits, name):
        subprocess.run(["wine", "winecfg", "-v", name], env=self.envs[bits], capture_output=True, check=True,
                       timeout=WINE_COMMAND_LIMIT)

    def test_setup_after_a_zip_install_takes_the_zips_picture_for_its_own(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                code, output = self.run_script(bits, bits, "install.cmd")
                self.assertEqual(code, 0, output)
                self.assertEqual(self.velorin_files(folder), ["Screensaver.bmp", "Velorin-installed.txt", "Velorin.scr"])
                self.install(bits)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def assert_changes_nothing_while_the_saver_runs(self, act):
        """A running saver holds its file, as missing rights would: `act(bits)`, which
        fails with an exit code not 0, leaves the files, the entry and the setting as they were."""
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                folder = self.saver_folder(bits, saver_folder)
                self.install(bits)
                registered = self.assert_registered(bits, folder)
                state = self.state(bits, folder, programs)
                self.start_saver(bits, registered)
                self.assertNotEqual(act(bits), 0)
                self.assertEqual(self.velorin_files(folder), ["Screensaver.bmp", "Velorin.scr"])
                self.assertEqual(self.state(bits, folder, programs), state)
                self.stop_saver()
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_an_upgrade_over_a_running_saver_changes_nothing(self):
        newer = setup_beside(other_version_package())
        self.assert_changes_nothing_while_the_saver_runs(lambda bits: self.setup(bits, newer))

    def test_a_failed_uninstall_changes_nothing_and_says_so_in_its_exit_code(self):
        self.assert_changes_nothing_while_the_saver_runs(
            lambda bits: self.run_command_line(bits, self.entry(bits)["QuietUninstallString"]))

    def test_a_signed_setup_installs_a_signed_uninstaller(self):
        cert, _, signed, _ = signing()
        bits, saver_folder, programs = self.rows(ROWS)[0]
        self.clean(bits)
        self.install(bits, setup_beside(signed))
        uninstaller = read_bytes(os.path.join(self.program_folder(bits, programs), "uninstall.exe"))
        result = verify_signature(uninstaller, cert)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.uninstall_quietly(bits)
        self.assert_nothing_of_velorin(bits, self.saver_folder(bits, saver_folder), programs)

    def test_another_screen_saver_stays_chosen(self):
        for bits, saver_folder, programs in self.rows(ROWS):
            with self.subTest(prefix=bits):
                self.clean(bits)
                self.install(bits)
                self.reg(bits, "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", OTHER_SAVER, "/f")
                self.uninstall_quietly(bits)
                self.assertEqual(self.setting(bits, "SCRNSAVE.EXE"), OTHER_SAVER)
                self.assertEqual(self.setting(bits, "ScreenSaveActive"), "1")
                self.assertEqual(self.velorin_files(self.saver_folder(bits, saver_folder)), [])


class SetupPages(SetupRuns):
    """Setup with its pages, as a user clicks through them, in the 32-bit prefix: the pages
    are the same in both."""

    def texts(self, caption="Velorin Setup"):
        """The texts of the topmost window whose caption starts so (a page or a message box), or []."""
        return probe_texts(caption)

    def wait_for_text(self, text):
        shown = wait_for(lambda: [t for t in self.texts() if text in t], SHOWN_LIMIT, interval=0.5)
        self.assertTrue(shown, "no %r on the screen: %s" % (text, self.texts()))
        return shown

    def press(self, *keys):
        """Keys to the window that has the focus: the page, or a message box over it."""
        xdotool("key", "--delay", "50", *keys)

    def start_setup(self, bits, cwd):
        self.setup_process = subprocess.Popen(["wine", setup_beside(package())], cwd=cwd, env=self.envs[bits],
                                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        window = wait_for(lambda: xdotool("search", "--name", "^Velorin Setup$").split(), SHOWN_LIMIT)
        self.assertTrue(window, "setup showed no window")
        xdotool("windowactivate", "--sync", window[0])

    def end_setup(self):
        if self.setup_process.poll() is None:
            self.setup_process.kill()
        return self.setup_process.wait(SETUP_LIMIT)

    def test_cancel_changes_nothing_and_says_so_in_its_exit_code(self):
        bits, saver_folder, programs = self.rows(ROWS[:1])[0]
        self.clean(bits)
        folder = self.saver_folder(bits, saver_folder)
        state = self.state(bits, folder, programs)
        self.start_setup(bits, self.root)
        try:
            self.wait_for_text("FLASHING COLOURS")
            self.press("Escape")
            self.wait_for_text("Are you sure")
            self.press("Return")
            self.assertTrue(wait_for(lambda: self.setup_process.poll() is not None, SETUP_LIMIT), "setup stays")
        finally:
            code = self.end_setup()
        self.assertEqual(code, EXIT_CANCELLED)
        self.assertEqual(self.state(bits, folder, programs), state)

    def test_the_pages(self):
        bits, saver_folder, programs = self.rows(ROWS[:1])[0]
        self.clean(bits)
        folder = self.saver_folder(bits, saver_folder)
        pictures = os.path.join(self.root, "Meine Bilder")
        os.makedirs(pictures)
        magick("-size", "800x600", "gradient:#d04010-#2060c0", os.path.join(pictures, "photo.jpg"))
        self.start_setup(bits, pictures)
        try:
            # The welcome page warns of the flashing colours.
            welcome = " ".join(self.wait_for_text("FLASHING COLOURS"))
            self.assertIn("photosensitive epilepsy", welcome)
            self.assertNotIn("close all other applications", welcome)
            self.press("Return")
            self.wait_for_text("License Agreement")
            self.press("Return")
            self.wait_for_text("Choose the picture Velorin shows.")
            page = " ".join(self.texts())
            self.assertIn("scaled to fill the screen", page)
            self.assertIn("is kept as it is", page)
            self.assertIn("Fit the whole picture on black", page)
            # A name the page refuses: its message gives the full path on a line of its own.
            xdotool("type", "--delay", "50", "missing.bmp")
            self.press("Return")
            message = self.wait_for_text("cannot be opened")[0].splitlines()
            self.assertIn(windows_path(os.path.join(pictures, "missing.bmp")).lower(), [m.lower() for m in message])
            self.press("Return")
            self.wait_for_text("Choose the picture Velorin shows.")
            # A photo named relative to the folder setup started in, fitted: the box after Browse.
            self.press("End", *["BackSpace"] * len("missing.bmp"))
            xdotool("type", "--delay", "50", "photo.jpg")
            self.press("Tab", "Tab", "space", "Return")
            # The details page stays once the work is done.
            self.wait_for_text("Installation Complete")
            time.sleep(1)  # a page that moves on by itself would have gone by now
            self.assertIn("Installation Complete", self.texts())
            self.assertIn("&Next >", self.texts())
        finally:
            self.end_setup()
        width, height, _, pixel = bitmap_pixels(read_bytes(os.path.join(folder, "Screensaver.bmp")))
        self.assertEqual((width, height), SAVER_SIZE)
        self.assertEqual(pixel(0, 540), (0, 0, 0), "the box to fit was ticked")
        self.assertGreater(sum(pixel(960, 540)), 100)
        self.assert_registered(bits, folder)
        self.uninstall_quietly(bits)
        self.assert_nothing_of_velorin(bits, folder, programs)


if __name__ == "__main__":
    unittest.main()
