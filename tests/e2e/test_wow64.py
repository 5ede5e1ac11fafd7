"""The 32-bit Velorin.scr on 64-bit Windows (WoW64), in a 64-bit Wine prefix of the
suite's own: the picture it shows is the one beside it, in the 64-bit system folder
too, where the system would otherwise send its reads to SysWOW64."""
import os
import time
import unittest
from unittest import mock

import wine_prefix
from limits import FRAME_LIMIT, GONE_LIMIT
from saver import PlacedSaver, assert_frames_advance, bmp24, ppm, random_colours, read_report, wait_for

SYSTEM32, SYSWOW64 = r"C:\windows\system32", r"C:\windows\syswow64"
USER_FOLDER = r"C:\users\Public\Eigene Bildschirmschoner Grüße Ωμέγα"


class SaverUnderWow64(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # window_probe.exe, which reads the reports, runs in this prefix too.
        cls.environment = mock.patch.dict(os.environ, wine_prefix.prepare(64))
        cls.environment.start()

    @classmethod
    def tearDownClass(cls):
        cls.environment.stop()
        wine_prefix.stop(64)

    def assert_shows_picture(self, saver, picture_ppm):
        """The screen shows exact frames of the picture, and they advance."""
        self.assertIsNotNone(saver.wait_shown(), "no saver window appeared; report: %s" % read_report())
        assert_frames_advance(self, picture_ppm)
        self.assertTrue(saver.running())

    def test_picture_beside_the_program(self):
        cases = [
            ("64-bit system folder", SYSTEM32),
            ("32-bit system folder", SYSWOW64),
            ("user folder", USER_FOLDER),
        ]
        w, h = 160, 120
        for seed, (name, folder) in enumerate(cases, start=1):
            with self.subTest(name):
                colours = random_colours(100 + seed, w, h)  # a picture of each case's own
                with PlacedSaver(bmp24(w, h, colours), wine_prefix.PREFIX_64, folder) as saver:
                    saver.start("/s")
                    self.assert_shows_picture(saver, ppm(w, h, colours))

    def test_picture_in_syswow64_is_not_taken_for_one_in_system32(self):
        # The saver lies in the 64-bit system folder, a picture only in SysWOW64: it is not
        # the one beside the saver, and the report names the file as the saver sees it.
        with PlacedSaver(bmp24(8, 8, lambda x, y: (1, 2, 3)), wine_prefix.PREFIX_64, SYSTEM32, picture_folder=SYSWOW64) as saver:
            saver.start("/s")
            report = wait_for(read_report, FRAME_LIMIT)
            self.assertIsNotNone(report, "no report appeared")
            self.assertEqual(report["text"], "Datei %s kann nicht geöffnet werden. File not found." %
                             saver.windows_picture_path())
            time.sleep(2)  # the watchdog has ticked meanwhile: closing the report ends the run
            read_report(close=True)
            self.assertEqual(saver.wait_exit(GONE_LIMIT), 0)


if __name__ == "__main__":
    unittest.main()
