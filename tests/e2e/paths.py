"""Where the end-to-end tests find the build and keep what they make.

A run keeps its Wine prefixes, screenshots and temporary files in a folder of
its own, VELORIN_TEST_FOLDER (default build/): the parallel runner gives each
worker one, so that workers side by side share no prefix and no server.
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(ROOT, "build")
WIN32 = os.path.join(BUILD, "win32")
NATIVE = os.path.join(BUILD, "native")
LOGS = os.path.join(BUILD, "test-logs")  # the runner's logs, each test's among them
TEST_FOLDER = os.environ.get("VELORIN_TEST_FOLDER") or BUILD


def own(name):
    """A path in this run's own folder, e.g. own("wine-prefix-64")."""
    return os.path.join(TEST_FOLDER, name)
