"""Setup's /PICTURE= on its command line under Wine: any valid Windows path is taken as it
stands (forward slashes, a leading dash, "=", spaces), and an empty value or a switch is
refused with the picture's exit code, nothing changed."""
import os
import unittest

from release_package import package, read_bytes, setup_beside
from saver import windows_path
from test_setup import EXIT_PICTURE, ROWS, SAVER_SIZED, SetupRuns, write


class PictureOption(SetupRuns):
    def test_any_windows_path_is_taken(self):
        """Rows: (what the case shows, setup's arguments as Wine gets them, the picture's file)."""
        # Without spaces, Wine passes an argument unquoted, as a user would type it.
        pictures = os.path.join(self.root, "Bilder")
        spaced = os.path.join(self.root, "Meine Bilder")
        os.makedirs(os.path.join(pictures, "fit"))
        os.makedirs(spaced)
        names = {"plain": "photo.bmp", "dash": "-photo.bmp", "equals": "a=b.bmp", "in fit": os.path.join("fit", "x.bmp"),
                 "spaced": os.path.join("..", "Meine Bilder", "photo.bmp")}
        for name in names.values():
            write(os.path.join(pictures, name), SAVER_SIZED)
        full = {key: windows_path(os.path.normpath(os.path.join(pictures, name))) for key, name in names.items()}
        cases = [
            ("forward slashes", ["/PICTURE=" + full["plain"].replace("\\", "/")], names["plain"]),
            ("forward slashes through a folder named fit",
             ["/PICTURE=" + full["in fit"].replace("\\", "/")], names["in fit"]),
            ("a leading dash, relative", ["/PICTURE=-photo.bmp"], names["dash"]),
            ("an equals sign", ["/PICTURE=" + full["equals"]], names["equals"]),
            ("spaces, quoted whole", ["/PICTURE=" + full["spaced"]], names["spaced"]),
            ("spaces, unquoted words", ("/PICTURE=" + full["spaced"]).split(" "), names["spaced"]),
            ("spaces, then /FIT", ("/PICTURE=" + full["spaced"]).split(" ") + ["/FIT"], names["spaced"]),
        ]
        bits, saver_folder, programs = self.rows(ROWS)[0]
        # A folder with a space comes quoted whole: the picture's name ends before it.
        cases.append(("spaces, then /D= quoted whole",
                      ["/PICTURE=" + full["spaced"], "/D=C:\\%s\\Velorin" % programs], names["spaced"]))
        folder = self.saver_folder(bits, saver_folder)
        for case, args, name in cases:
            with self.subTest(prefix=bits, case=case):
                self.clean(bits)
                # A bitmap the saver's size is placed as it is; another one in its place tells them apart.
                marked = SAVER_SIZED[:-1] + bytes([len(case)])
                write(os.path.join(pictures, name), marked)
                self.assertEqual(self.setup(bits, setup_beside(package()), *args, cwd=pictures), 0)
                self.assertEqual(read_bytes(os.path.join(folder, "Screensaver.bmp")), marked)
                self.uninstall_quietly(bits)
                self.assert_nothing_of_velorin(bits, folder, programs)

    def test_an_empty_value_or_a_switch_is_refused(self):
        """Over an installed Velorin: each is refused with the picture's exit code, and nothing changes."""
        cases = [["/PICTURE="], ["/PICTURE=", "/FIT"], ["/PICTURE=/fit"], ["/PICTURE=/FIT", "/S"],
                 ["/PICTURE=/D=C:\\Velorin"]]
        bits, saver_folder, programs = self.rows(ROWS)[0]
        folder = self.saver_folder(bits, saver_folder)
        self.clean(bits)
        self.install(bits)
        state = self.state(bits, folder, programs)
        for args in cases:
            with self.subTest(prefix=bits, args=args):
                self.assertEqual(self.setup(bits, setup_beside(package()), *args), EXIT_PICTURE)
                self.assertEqual(self.state(bits, folder, programs), state)
        self.uninstall_quietly(bits)
        self.assert_nothing_of_velorin(bits, folder, programs)


if __name__ == "__main__":
    unittest.main()
