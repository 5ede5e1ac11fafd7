"""DLLs planted beside the programs, in a user's folder such as an unpacked
download, under the name of a system DLL that is not a KnownDLL: none is loaded.
Each run gives the planted names Windows' order of search (a DLL beside the
program first; Wine's own last: WINEDLLOVERRIDES=name=n,b). The marker DLL
writes NAME.loaded beside itself when it is loaded.

winmm.dll is the one the saver needs (its timer resolution, on older systems);
uxtheme.dll is loaded by name once a program runs, by the system's window code,
in both programs. version.dll, another usual one, cannot be shown so under
Wine: Wine's own user32.dll imports it (Windows' does not), so every program
that uses windows loads a version.dll planted beside it before its first
instruction runs."""
import os
import shutil
import tempfile
import unittest

from limits import CHECK_LIMIT, GONE_LIMIT, WINE_TOOL_LIMIT
from paths import WIN32
from saver import SCR, Saver, bmp24, random_colours, run, wait_animating, windows_path, xdotool

MARKER = os.path.join(WIN32, "marker_dll.dll")
LOAD_BY_NAME = os.path.join(WIN32, "load_by_name.exe")
MAKE_PICTURE = os.path.join(WIN32, "MakePicture.exe")
PLANTED = ["uxtheme.dll", "winmm.dll"]
# The KnownDLLs of every Windows from Vista on: the system maps them from its own
# folder whatever lies beside a program.
KNOWN_DLLS = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll",
              "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "setupapi.dll",
              "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll"}
OBJDUMP = "i686-w64-mingw32-objdump"  # the toolchain's, as the build has it
OVERRIDES = ";".join(name[:-len(".dll")] + "=n,b" for name in PLANTED)


def plant(folder):
    for name in PLANTED:
        shutil.copy(MARKER, os.path.join(folder, name))


def loaded(folder):
    """The planted DLLs loaded, by the marker's files: each named as the DLL was
    asked for (an import may ask for WINMM.DLL)."""
    return sorted(name.lower()[:-len(".loaded")] for name in os.listdir(folder) if name.lower().endswith(".loaded"))


class PlantedDlls(unittest.TestCase):
    def folder_with(self, program):
        folder = tempfile.mkdtemp(prefix="velorin-downloads-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(program, folder)
        plant(folder)
        return folder

    def run_beside(self, program, *args):
        folder = self.folder_with(program)
        env = dict(os.environ, WINEDLLOVERRIDES=OVERRIDES)
        result = run(["wine", os.path.join(folder, os.path.basename(program)), *args], WINE_TOOL_LIMIT,
                     cwd=folder, env=env)
        return folder, result

    def test_the_programs_import_only_known_dlls(self):
        for program in (SCR, MAKE_PICTURE):
            with self.subTest(program=os.path.basename(program)):
                out = run([OBJDUMP, "-p", program], CHECK_LIMIT, text=True, check=True).stdout
                imports = {line.split(":", 1)[1].strip().lower() for line in out.splitlines()
                           if line.strip().startswith("DLL Name:")}
                self.assertIn("kernel32.dll", imports)  # the table was read
                self.assertEqual(imports - KNOWN_DLLS, set())

    def test_a_program_that_loads_them_by_name_takes_them(self):
        # What the saver and MakePicture must not do; it shows that the planted
        # DLLs would be taken.
        folder, result = self.run_beside(LOAD_BY_NAME, *PLANTED)
        self.assertEqual(result.stdout.decode().split(), ["loaded=1"] * len(PLANTED))
        self.assertEqual(loaded(folder), PLANTED)

    def test_the_saver_loads_none(self):
        xdotool("mousemove", 960, 540)
        saver = Saver(bmp24(64, 48, random_colours(3, 64, 48)), dll_overrides=OVERRIDES)
        self.addCleanup(saver.stop)
        plant(saver.folder)
        saver.start()
        self.assertIsNotNone(saver.wait_shown(), "no saver window appeared")
        self.assertTrue(wait_animating(saver=saver), "the saver makes no frames: %s" % saver.state())
        xdotool("key", "a")
        self.assertEqual(saver.wait_exit(GONE_LIMIT), 0)
        self.assertEqual(loaded(saver.folder), [])

    def test_make_picture_loads_none(self):
        folder = self.folder_with(MAKE_PICTURE)
        picture = os.path.join(folder, "photo.bmp")
        with open(picture, "wb") as f:
            f.write(bmp24(40, 30, random_colours(5, 40, 30)))
        output = os.path.join(folder, "Screensaver.bmp")
        env = dict(os.environ, WINEDLLOVERRIDES=OVERRIDES)
        result = run(["wine", os.path.join(folder, "MakePicture.exe"), windows_path(picture), windows_path(output)],
                     WINE_TOOL_LIMIT, cwd=folder, env=env)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.assertTrue(os.path.exists(output))
        self.assertEqual(loaded(folder), [])


if __name__ == "__main__":
    unittest.main()
