"""What the README gives a newcomer to copy: the two commands, and the one line
that installs the packages, which is the list scripts/setup-debian installs."""
import os
import re
import unittest

from paths import ROOT


def read(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as f:
        return f.read()


class Readme(unittest.TestCase):
    def test_the_package_line_installs_what_setup_debian_installs(self):
        lines = [line.strip() for line in read("README.md").splitlines()
                 if line.startswith("    ") and "apt-get install " in line]
        self.assertEqual(len(lines), 1, "one line of packages to copy: %s" % lines)
        self.assertIn("dpkg --add-architecture i386", lines[0])
        listed = lines[0].split("apt-get install ", 1)[1].split()
        installed = re.search(r"^packages=\((.*?)^\)", read("scripts/setup-debian"), re.MULTILINE | re.DOTALL)
        self.assertIsNotNone(installed, "scripts/setup-debian lists no packages")
        self.assertEqual(sorted(listed), sorted(installed.group(1).split()))

    def test_the_two_commands_are_the_projects_scripts(self):
        commands = re.findall(r"^    (scripts/[\w-]+)", read("README.md"), re.MULTILINE)
        self.assertEqual(commands, ["scripts/run-saver", "scripts/run-tests"])
        for command in commands:
            self.assertTrue(os.access(os.path.join(ROOT, command), os.X_OK), command)


if __name__ == "__main__":
    unittest.main()
