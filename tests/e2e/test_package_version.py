"""The version the package and the programs in it carry, and the names the saver gives itself."""
import os
import re
import unittest
import zipfile

import pe_resources
from paths import ROOT
from release_package import (OTHER_VERSION, msi_beside, msi_property, msi_table, other_version_package, package,
                             read_bytes, setup_beside, version)


# The programs the zip carries, and the assembly each one's manifest names.
PROGRAMS = [("Velorin.scr", "Velorin"), ("MakePicture.exe", "Velorin.MakePicture")]


class Version(unittest.TestCase):
    """The project VERSION in CMakeLists.txt is the one source of the version: the zip's
    and the setup program's names, README.txt, the version resources of Velorin.scr,
    MakePicture.exe and the setup program, the manifests of Velorin.scr and
    MakePicture.exe (the setup program's is the installer system's own, naming its
    stub), and the Windows Installer package's name, ProductVersion and its programs'
    versions. Rows: the sources as they are, and a copy set to 1.2.3."""

    def rows(self):
        return [(version(), package()), (OTHER_VERSION, other_version_package())]

    def test_every_file_names_the_project_version(self):
        for number, zip_path in self.rows():
            with self.subTest(version=number):
                numbers = tuple(int(n) for n in number.split(".")) + (0,)
                self.assertEqual(os.path.basename(zip_path), "Velorin-%s-win32.zip" % number)
                with zipfile.ZipFile(zip_path) as z:
                    self.assertIn("Velorin %s" % number, z.read("README.txt").decode("utf-8-sig"))
                    programs = [(name, assembly, z.read(name)) for name, assembly in PROGRAMS]
                for name, assembly, program in programs:
                    file_version, product_version, strings = pe_resources.version_info(program)
                    self.assertEqual((file_version, product_version), (numbers, numbers), name)
                    self.assertEqual(strings["FileVersion"], "%s.0" % number, name)
                    self.assertEqual(strings["ProductVersion"], number, name)
                    self.assertEqual(pe_resources.manifest_identity(program), (assembly, "%s.0" % number), name)
                setup = setup_beside(zip_path)
                self.assertEqual(os.path.basename(setup), "Velorin-%s-setup.exe" % number)
                file_version, product_version, strings = pe_resources.version_info(read_bytes(setup))
                self.assertEqual((file_version, product_version), (numbers, numbers))
                self.assertEqual(strings["ProductVersion"], number)
                msi = msi_beside(zip_path)
                self.assertEqual(os.path.basename(msi), "Velorin-%s.msi" % number)
                self.assertEqual(msi_property(msi, "ProductVersion"), number)
                self.assertEqual({row[0]: row[4] for row in msi_table(msi, "File")
                                  if row[0] in ("VelorinScr", "MakePictureExe")},
                                 {"VelorinScr": number + ".0", "MakePictureExe": number + ".0"})

    def test_the_changelog_tells_of_this_version_first(self):
        with open(os.path.join(ROOT, "CHANGELOG.md"), encoding="utf-8") as f:
            versions = re.findall(r"^## (\S+)", f.read(), re.MULTILINE)
        self.assertTrue(versions, "CHANGELOG.md names no version")
        self.assertEqual(versions[0], version(), "CHANGELOG.md's latest entry is not the project VERSION's")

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


if __name__ == "__main__":
    unittest.main()
