"""The suite's 64-bit prefix: its server stays from one test class to the next where
the runner keeps it (a worker runs its tests one after another on a display of its
own), and starts afresh otherwise, and wherever it saw another display."""
import os
import subprocess
import unittest
from unittest import mock

import wine_prefix
from limits import GONE_LIMIT, WINE_TOOL_LIMIT
from saver import PROBE, read_line, wait_for, windows_path


class KeptServer(unittest.TestCase):
    def test_the_server_stays_for_the_next_class_only_where_the_runner_keeps_it_on_this_display(self):
        display = os.environ.get("DISPLAY", "")
        cases = [
            # (VELORIN_KEEP_SERVER_64, the display the kept server saw, whether it stays)
            ("1", display, True),
            ("", display, False),
            ("1", display + "0", False),  # as after scripts/run-saver's display
        ]
        for kept, seen, stays in cases:
            with self.subTest(kept=kept, seen=seen), mock.patch.dict(os.environ, VELORIN_KEEP_SERVER_64=kept):
                env = wine_prefix.prepare(64)
                self.addCleanup(wine_prefix.stop, 64)  # also where a case fails: no server outlives the test
                # A program of the class before, running under its server (which ends it) once it
                # holds its file.
                program = subprocess.Popen(["wine", PROBE, "hold", windows_path(PROBE), str(WINE_TOOL_LIMIT * 4)],
                                           env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=subprocess.DEVNULL)
                self.addCleanup(lambda p=program: (p.poll() is None and p.kill(), p.wait(GONE_LIMIT), p.stdout.close()))
                self.assertEqual(read_line(program, WINE_TOOL_LIMIT).strip(), b"locked=1")
                wine_prefix.release(64)
                if kept:
                    with open(wine_prefix.SERVED_64, "w") as f:
                        f.write(seen)
                wine_prefix.prepare(64)
                if stays:
                    self.assertIsNone(wait_for(lambda: program.poll() is not None, 2), "the kept server ended")
                else:
                    self.assertTrue(wait_for(lambda: program.poll() is not None, GONE_LIMIT),
                                    "the server was not started afresh")
                wine_prefix.stop(64)
                self.assertFalse(os.path.exists(wine_prefix.SERVED_64), "a stopped server is taken for kept")
                self.assertTrue(wait_for(lambda: program.poll() is not None, GONE_LIMIT), "stop() left the server")


if __name__ == "__main__":
    unittest.main()
