"""scripts/package's build tree: a run broken off before CMake wrote its cache
leaves a tree the next run makes afresh; a folder that is no tree of its own,
named by mistake, is left as it is."""
import os
import shutil
import stat
import tempfile
import unittest

from paths import ROOT
from release_package import run_package, zip_of


class BuildTree(unittest.TestCase):
    def setUp(self):
        self.name = "package-tree-test"
        self.tree = os.path.join(ROOT, "build", self.name)
        for folder in (self.tree, self.tree + "-dist"):
            shutil.rmtree(folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.tree, True)
        self.addCleanup(shutil.rmtree, self.tree + "-dist", True)

    def test_a_run_broken_off_while_configuring_is_made_afresh_by_the_next(self):
        with tempfile.TemporaryDirectory() as tools:
            # CMake has begun the tree and stops before its cache is written, as on a full disk.
            cmake = os.path.join(tools, "cmake")
            with open(cmake, "w") as f:
                f.write('#!/bin/sh\nwhile [ "$1" != -B ]; do shift; done\nmkdir -p "$2/CMakeFiles"\n'
                        "echo 'No space left on device' >&2\nexit 1\n")
            os.chmod(cmake, stat.S_IRWXU)
            broken = run_package(self.name, dict(PATH=tools + os.pathsep + os.environ["PATH"]))
        self.assertNotEqual(broken.returncode, 0, broken.stdout + broken.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tree, "CMakeCache.txt")))
        again = run_package(self.name)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertTrue(os.path.isfile(zip_of(self.name)))

    def test_a_folder_that_is_no_build_tree_is_not_touched(self):
        os.makedirs(self.tree)
        own = os.path.join(self.tree, "notes.txt")
        with open(own, "w") as f:
            f.write("mine")
        result = run_package(self.name)
        self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("is no build tree; not touching it", result.stderr)
        self.assertEqual(os.listdir(self.tree), ["notes.txt"])


if __name__ == "__main__":
    unittest.main()
