"""MakePicture.exe under Wine: pictures of every kind, made by ImageMagick at test
time, become a 24-bit bitmap of Image1's size. Marker pictures show which part
is kept and which way is up; colours are held to ImageMagick's own scaling with
the same triangle filter; failures keep the old bitmap and leave nothing behind;
and the real saver shows a made picture frame-exact."""
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest
import zlib
from unittest import mock

import wine_prefix
from limits import CHECK_LIMIT, PICTURE_LIMIT, WINE_COMMAND_LIMIT, WINE_TOOL_LIMIT
from paths import WIN32
from saver import (PROBE, Saver, assert_frames_advance, bmp8, bmp24, file_as_ppm, read_line, run,
                   windows_path)

MAKE_PICTURE = os.path.join(WIN32, "MakePicture.exe")
SIZE = (1920, 1080)  # Image1's at 96 dpi, the suite's prefix
# The largest difference, per channel, from ImageMagick's scaling of the same
# picture, and the mean one: rounding apart, the same filter on the same pixels.
MOST_DIFFERENCE = 3
MEAN_DIFFERENCE = 0.75

RED, GREEN, BLUE, YELLOW, WHITE, GREY, BLACK = ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
                                                 (255, 255, 255), (128, 128, 128), (0, 0, 0))
# What ImageMagick does to an upright picture so that the stored one, with the
# EXIF orientation, shows it upright.
STORED_AS = {1: [], 2: ["-flop"], 3: ["-rotate", "180"], 4: ["-flip"], 5: ["-transpose"],
             6: ["-rotate", "270"], 7: ["-transverse"], 8: ["-rotate", "90"]}


def magick(*args, limit=CHECK_LIMIT):
    run(["convert", *map(str, args)], limit, check=True)


def with_orientation(jpeg, orientation):
    """The JPEG with an EXIF segment after its start whose IFD0 holds the orientation."""
    tiff = b"MM\0*" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 274, 3, 1, orientation, 0) + bytes(4)
    body = b"Exif\0\0" + tiff
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]


def big_png(width, height, white_rows=range(0)):
    """A 1-bit grey PNG, black but for `white_rows`: a few kilobytes for any size
    (ImageMagick's policy here refuses to make pictures this large)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row, white = bytes(1 + (width + 7) // 8), b"\0" + b"\xff" * ((width + 7) // 8)
    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(white if y in white_rows else row) for y in range(height))
    data += compressor.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


class Bitmap:
    """A bottom-up 24-bit bitmap file, as MakePicture writes it."""

    def __init__(self, data):
        magic, size, offset = struct.unpack_from("<2sI4xI", data)
        header, self.width, self.height, planes, bits = struct.unpack_from("<IiiHH", data, 14)
        assert (magic, size, header, planes, bits) == (b"BM", len(data), 40, 1, 24), "not the expected bitmap"
        assert self.height > 0, "not bottom-up"
        self.data, self.offset, self.stride = data, offset, (self.width * 3 + 3) & ~3

    def pixel(self, x, y):
        at = self.offset + (self.height - 1 - y) * self.stride + 3 * x
        b, g, r = self.data[at:at + 3]
        return r, g, b


DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def log_pixels():
    """The prefix's screen density setting (LogPixels), or None when it has none."""
    out = run(["wine", "reg", "query", DESKTOP_KEY, "/v", "LogPixels"], WINE_COMMAND_LIMIT).stdout.decode()
    for line in out.splitlines():
        if "LogPixels" in line:
            return int(line.split()[-1], 0)
    return None


def set_log_pixels(value):
    if value is None:
        run(["wine", "reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f"], WINE_COMMAND_LIMIT)
    else:
        run(["wine", "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(value), "/f"],
            WINE_COMMAND_LIMIT, check=True)


class SmallDrive:
    """A tmpfs of `size` bytes mounted at a folder of its own: a disk that fills
    while a file is written. Only root may mount one; the test is skipped elsewhere."""

    def __init__(self, test, size):
        if os.geteuid() != 0:
            test.skipTest("mounting a small drive takes root")
        self.path = tempfile.mkdtemp(prefix="velorin-small-drive-")
        test.addCleanup(os.rmdir, self.path)
        result = run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", self.path], WINE_COMMAND_LIMIT)
        if result.returncode != 0:
            test.skipTest("cannot mount a small drive here: %s" % result.stderr.decode(errors="replace"))
        test.addCleanup(run, ["umount", self.path], WINE_COMMAND_LIMIT, check=True)

    def free(self):
        stat = os.statvfs(self.path)
        return stat.f_bavail * stat.f_frsize


def near(colour, expected, within=24):
    return all(abs(a - b) <= within for a, b in zip(colour, expected))


class MakePicture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="velorin-picture-")
        cls.photo = cls.path("photo.png")  # photo-like: smooth areas and detail
        magick("-seed", 7, "-size", "400x300", "plasma:fractal", "-blur", "0x1", cls.photo)
        cls.marker = cls.path("marker.png")
        # Corners red, green, blue, yellow (clockwise from the top left, yellow bottom right),
        # a white centre mark, on grey: 400 x 300, a camera's 4:3.
        magick("-size", "400x300", "xc:rgb(128,128,128)", "-fill", "red", "-draw", "rectangle 0,0 79,79",
               "-fill", "lime", "-draw", "rectangle 320,0 399,79", "-fill", "blue", "-draw", "rectangle 0,220 79,299",
               "-fill", "yellow", "-draw", "rectangle 320,220 399,299", "-fill", "white",
               "-draw", "rectangle 180,130 219,169", cls.marker)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir, name)

    def setUp(self):
        self.out_dir = tempfile.mkdtemp(prefix="velorin-picture-out-")
        self.addCleanup(shutil.rmtree, self.out_dir, True)
        self.output = os.path.join(self.out_dir, "Screensaver.bmp")

    def make(self, *args, program=MAKE_PICTURE, limit=WINE_TOOL_LIMIT):
        """Runs MakePicture.exe; (exit code, its output and its error text)."""
        result = run(["wine", program, *args], limit)
        return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")

    def make_bitmap(self, picture, *switches, limit=WINE_TOOL_LIMIT, keep=()):
        code, out, err = self.make(*switches, windows_path(picture), windows_path(self.output), limit=limit)
        self.assertEqual(code, 0, "MakePicture failed: %s%s" % (out, err))
        with open(self.output, "rb") as f:
            bitmap = Bitmap(f.read())
        self.assertEqual((bitmap.width, bitmap.height), SIZE)
        self.assertEqual(sorted(os.listdir(self.out_dir)), sorted(["Screensaver.bmp", *keep]),
                         "something left beside it")
        return bitmap

    def assert_like_imagemagick(self, reference, *preparation, placement="fill"):
        """The bitmap within the tolerance of ImageMagick's triangle-filter scaling of
        `reference` (after `preparation`), filled or fitted."""
        expected = os.path.join(self.out_dir, "expected.png")
        geometry = ["%dx%d^" % SIZE] if placement == "fill" else ["%dx%d" % SIZE, "-background", "black"]
        magick(reference, *preparation, "-background", "black", "-alpha", "remove", "-colorspace", "sRGB",
               "-filter", "Triangle", "-resize", *geometry, "-gravity", "center", "-extent", "%dx%d" % SIZE,
               expected)
        try:
            self.assert_close(expected)
        finally:
            os.remove(expected)

    def assert_close(self, expected):
        def metric(name):
            result = run(["compare", "-metric", name, self.output, expected, "null:"], CHECK_LIMIT)
            return float(result.stderr.split()[0]) / 257  # in 8-bit levels
        most, mean = metric("PAE"), metric("MAE")
        self.assertLessEqual(most, MOST_DIFFERENCE, "a pixel differs from ImageMagick's by %.1f" % most)
        self.assertLessEqual(mean, MEAN_DIFFERENCE, "the pixels differ from ImageMagick's by %.2f" % mean)

    # --- geometry -------------------------------------------------------------

    def assert_filled_marker(self, bitmap):
        """The marker scaled by 4.8 (to 1920 x 1440), 180 rows cut at the top and the bottom."""
        for x, y, colour in [(60, 60, RED), (1860, 60, GREEN), (60, 1020, BLUE), (1860, 1020, YELLOW),
                             (960, 540, WHITE), (960, 100, GREY), (400, 540, GREY)]:
            self.assertTrue(near(bitmap.pixel(x, y), colour), "(%d, %d) is %s, not %s" %
                            (x, y, bitmap.pixel(x, y), colour))
        # The corner squares, 80 x 80 scaled to 384, keep 204 rows: the cut is even.
        for x, y, colour in [(60, 195, RED), (60, 214, GREY), (60, 884, BLUE), (60, 865, GREY)]:
            self.assertTrue(near(bitmap.pixel(x, y), colour), "(%d, %d) is %s, not %s" %
                            (x, y, bitmap.pixel(x, y), colour))

    def test_fill_keeps_the_middle_and_cuts_top_and_bottom(self):
        bitmap = self.make_bitmap(self.marker)
        self.assert_filled_marker(bitmap)
        self.assert_like_imagemagick(self.marker)

    def test_fit_shows_the_whole_picture_centred_on_black(self):
        bitmap = self.make_bitmap(self.marker, "/fit")
        # Scaled by 3.6 to 1440 x 1080, from x = 240.
        for x, y, colour in [(100, 540, BLACK), (1820, 540, BLACK), (239, 0, BLACK), (1680, 1079, BLACK),
                             (250, 10, RED), (1670, 10, GREEN), (250, 1070, BLUE), (1670, 1070, YELLOW),
                             (960, 540, WHITE), (960, 400, GREY)]:
            self.assertTrue(near(bitmap.pixel(x, y), colour, within=4 if colour == BLACK else 24),
                            "(%d, %d) is %s, not %s" % (x, y, bitmap.pixel(x, y), colour))
        self.assertEqual(bitmap.pixel(239, 540), BLACK, "the bar ends where the picture starts")
        self.assert_like_imagemagick(self.marker, placement="fit")

    def test_every_exif_orientation_shows_the_picture_upright(self):
        for orientation, operations in STORED_AS.items():
            with self.subTest(orientation=orientation):
                stored = self.path("stored-%d.jpg" % orientation)
                magick(self.marker, *operations, "-quality", 95, stored)
                with open(stored, "rb") as f:
                    jpeg = with_orientation(f.read(), orientation)
                with open(stored, "wb") as f:
                    f.write(jpeg)
                bitmap = self.make_bitmap(stored)
                self.assert_filled_marker(bitmap)
                # ImageMagick reads the same tag: its upright picture, from the same JPEG pixels.
                self.assert_like_imagemagick(stored, "-auto-orient")

    def test_a_panorama_fills_by_its_middle_and_fits_as_a_band(self):
        panorama = self.path("panorama.jpg")
        # Red to blue from left to right, brighter downwards.
        magick("-size", "500x10000", "gradient:red-blue", "-rotate", 90, "(", "-size", "10000x500",
               "gradient:black-white", ")", "-compose", "screen", "-composite", "-quality", 95, panorama)
        self.make_bitmap(panorama)
        # Scaled by 2.16 to 21,600 x 1080, of which x 9840 on is kept: the source's
        # middle, x 4555.6 to 5444.4. ImageMagick's policy here refuses a picture
        # 21,600 wide, so it scales a piece around that middle.
        expected = os.path.join(self.out_dir, "expected.png")
        magick(panorama, "-crop", "1000x500+4500+0", "+repage", "-filter", "Triangle", "-resize", "2160x1080",
               "-crop", "1920x1080+120+0", "+repage", expected)
        try:
            self.assert_close(expected)
        finally:
            os.remove(expected)
        bitmap = self.make_bitmap(panorama, "/fit")  # 1920 x 96 from y = 492
        for y in (491, 588):
            self.assertEqual(bitmap.pixel(960, y), BLACK, y)
        self.assertNotEqual(bitmap.pixel(960, 492), BLACK)
        self.assertNotEqual(bitmap.pixel(960, 587), BLACK)

    def test_one_pixel_fills_the_bitmap_with_its_colour(self):
        one = self.path("one.png")
        magick("-size", "1x1", "xc:rgb(51,102,153)", one)
        bitmap = self.make_bitmap(one)
        self.assertEqual({bitmap.pixel(x, y) for x in range(0, 1920, 97) for y in range(0, 1080, 53)},
                         {(51, 102, 153)})
        bitmap = self.make_bitmap(one, "/fit")  # 1080 x 1080 from x = 420
        self.assertEqual(bitmap.pixel(419, 540), BLACK)
        self.assertEqual(bitmap.pixel(420, 540), (51, 102, 153))
        self.assertEqual(bitmap.pixel(1499, 0), (51, 102, 153))
        self.assertEqual(bitmap.pixel(1500, 0), BLACK)

    # --- kinds of pictures ------------------------------------------------------

    def test_kinds_of_pictures_like_imagemagick(self):
        alpha = self.path("alpha.png")  # from transparent at the top to opaque at the bottom
        magick("-size", "400x300", "gradient:white-black", "-rotate", 180, alpha)
        kinds = {
            "progressive.jpg": ["-quality", 92, "-interlace", "JPEG"],
            "cmyk.jpg": ["-colorspace", "CMYK", "-quality", 95],
            "rgba16.png": [alpha, "-compose", "copy-opacity", "-composite", "-depth", 16, "PNG64:"],
            # Transparent but for the rectangle.
            "palette.png": ["(", "+clone", "-fill", "black", "-colorize", 100, "-fill", "white",
                            "-draw", "rectangle 40,30 359,269", ")", "-alpha", "off", "-compose", "copy-opacity",
                            "-composite", "-colors", 64, "PNG8:"],
            "picture.gif": [],
            "picture.tif": ["-compress", "lzw"],
        }
        for name, options in kinds.items():
            with self.subTest(name):
                picture = self.path(name)
                # Options that end in "FORMAT:" name the format of the file written.
                prefix = options.pop() if options and str(options[-1]).endswith(":") else ""
                magick(self.photo, *options, prefix + picture)
                info = run(["identify", "-format", "%[colorspace] %z %A %[type]", picture], CHECK_LIMIT).stdout
                if name == "cmyk.jpg":
                    self.assertIn(b"CMYK", info)
                if name == "rgba16.png":
                    self.assertIn(b" 16 ", info)
                    self.assertRegex(info, rb"(?i) (blend|true) ")
                if name == "palette.png":
                    self.assertIn(b"PaletteAlpha", info)
                self.make_bitmap(picture)
                self.assert_like_imagemagick(picture)
                if name in ("rgba16.png", "palette.png"):
                    # Fitted, the top rows show the top of the picture: transparent, so black.
                    bitmap = self.make_bitmap(picture, "/fit")
                    self.assertEqual(bitmap.pixel(960, 0 if name == "rgba16.png" else 20), BLACK)
                    self.assertNotEqual(bitmap.pixel(960, 540), BLACK)
                    self.assert_like_imagemagick(picture, placement="fit")

    def test_a_108_megapixel_photo(self):
        big = self.path("big.jpg")
        magick("-size", "12000x9000", "gradient:red-blue", "-quality", 90, big, limit=PICTURE_LIMIT)
        bitmap = self.make_bitmap(big, limit=PICTURE_LIMIT)
        # Red at the top to blue at the bottom; 12000 x 9000 scaled by 0.16 to 1920 x 1440, rows 180 on kept.
        for y in (0, 540, 1079):
            fraction = (180 + y + 0.5) / 1440
            expected = (round(255 * (1 - fraction)), 0, round(255 * fraction))
            self.assertTrue(near(bitmap.pixel(960, y), expected, within=4), (y, bitmap.pixel(960, y), expected))
        os.remove(big)

    # --- bitmaps ------------------------------------------------------------------

    def test_a_bitmap_of_the_saver_size_is_copied_as_it_is(self):
        palette = [(10 * k % 256, 255 - k, 3 * k % 256) for k in range(200)]
        bitmap = self.path("prepared.bmp")
        with open(bitmap, "wb") as f:
            f.write(bmp8(1920, 1080, palette, lambda x, y: (x // 10 + y // 10) % 200))
        code, out, err = self.make(windows_path(bitmap), windows_path(self.output))
        self.assertEqual(code, 0, err)
        self.assertIn("as it is", out)
        with open(bitmap, "rb") as a, open(self.output, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_bitmap_of_another_size_is_fitted_like_any_picture(self):
        bitmap = self.path("small.bmp")
        with open(bitmap, "wb") as f:
            f.write(bmp24(480, 270, lambda x, y: (x // 2, y * 255 // 269, 200)))
        self.make_bitmap(bitmap)
        self.assert_like_imagemagick(bitmap)

    def test_the_output_is_beside_the_program_unless_named(self):
        folder = os.path.join(self.out_dir, "Bildschirmschoner Grüße Ωμέγα")  # wide-character names throughout
        os.mkdir(folder)
        program = os.path.join(folder, "MakePicture.exe")
        shutil.copy(MAKE_PICTURE, program)
        code, out, err = self.make(windows_path(self.marker), program=program)
        self.assertEqual(code, 0, err)
        self.assertIn(windows_path(os.path.join(folder, "Screensaver.bmp")), out, "the message names the file")
        self.assertEqual(sorted(os.listdir(folder)), ["MakePicture.exe", "Screensaver.bmp"])
        with open(os.path.join(folder, "Screensaver.bmp"), "rb") as f:
            bitmap = Bitmap(f.read())
        self.assertEqual((bitmap.width, bitmap.height), SIZE)

    # --- failures -------------------------------------------------------------------

    def test_each_failure_has_its_code_and_keeps_the_old_bitmap(self):
        old = bmp24(8, 8, lambda x, y: (1, 2, 3))
        corrupt = self.path("corrupt.jpg")
        magick(self.photo, "-quality", 90, corrupt)
        with open(corrupt, "r+b") as f:
            data = bytearray(f.read())
            table = data.find(b"\xff\xc4")  # the first Huffman table: counts far beyond its 256 codes
            data[table + 5:table + 21] = b"\xff" * 16
            f.seek(0)
            f.write(data)
        text = self.path("notes.jpg")
        with open(text, "w") as f:
            f.write("Not a picture, only a name that says so.\n")
        huge = self.path("huge.png")
        with open(huge, "wb") as f:
            f.write(big_png(16384, 8193))  # one row more than 2^27 pixels
        cases = [
            ("no such file", [windows_path(self.path("missing.jpg"))], 2, "There is no file"),
            ("text named .jpg", [windows_path(text)], 3, "No installed codec reads"),
            ("corrupt JPEG", [windows_path(corrupt)], 5, ": the file is damaged, or of a kind of its format"),
            ("too large", [windows_path(huge)], 4, "too large: 16384 x 8193 pixels"),
            ("a folder", [windows_path(self.dir)], 2, "is a folder"),
            ("no picture named", [], 1, "No picture named"),
            ("an unknown switch", ["/stretch", windows_path(self.marker)], 1, "Unknown switch /stretch"),
        ]
        for name, args, expected_code, message in cases:
            with self.subTest(name):
                with open(self.output, "wb") as f:
                    f.write(old)
                names_picture = any(not a.startswith("/") for a in args)
                code, out, err = self.make(*args, *([windows_path(self.output)] if names_picture else []))
                self.assertEqual(code, expected_code, out + err)
                self.assertIn(message, err)
                self.assertNotIn("Call failed", err, "a message in words")
                if args and not args[0].startswith("/"):
                    self.assertIn(args[0], err, "the message names the file")
                with open(self.output, "rb") as f:
                    self.assertEqual(f.read(), old, "the old bitmap changed")
                self.assertEqual(os.listdir(self.out_dir), ["Screensaver.bmp"], "something left beside it")

    def test_the_most_pixels_are_taken(self):
        """2^27 pixels, the bound: one row more is too large (above)."""
        at_bound = self.path("at-bound.png")
        with open(at_bound, "wb") as f:
            f.write(big_png(16384, 8192))
        bitmap = self.make_bitmap(at_bound, limit=PICTURE_LIMIT)
        self.assertEqual({bitmap.pixel(x, y) for x in (0, 960, 1919) for y in (0, 540, 1079)}, {BLACK})

    def locked(self, path):
        """Holds `path` open without sharing (window_probe.exe) until the test ends."""
        lock = subprocess.Popen(["wine", PROBE, "lock", windows_path(path), str(WINE_TOOL_LIMIT * 2)],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (lock.kill(), lock.wait(WINE_TOOL_LIMIT), lock.stdout.close()))
        self.assertEqual(read_line(lock, WINE_TOOL_LIMIT).strip(), b"locked=1")

    def test_a_picture_another_program_holds_cannot_be_read(self):
        old = bmp24(8, 8, lambda x, y: (1, 2, 3))
        with open(self.output, "wb") as f:
            f.write(old)
        self.locked(self.marker)
        code, out, err = self.make(windows_path(self.marker), windows_path(self.output))
        self.assertEqual(code, 6, out + err)
        self.assertIn("Cannot read " + windows_path(self.marker), err)
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), old)

    def test_a_bitmap_another_program_holds_stays_and_nothing_is_left(self):
        old = bmp24(8, 8, lambda x, y: (1, 2, 3))
        with open(self.output, "wb") as f:
            f.write(old)
        self.locked(self.output)
        code, out, err = self.make(windows_path(self.marker), windows_path(self.output))
        self.assertEqual(code, 7, out + err)
        self.assertIn("Cannot write " + windows_path(self.output), err)
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(os.listdir(self.out_dir), ["Screensaver.bmp"], "the temporary file is left")

    def test_an_output_folder_that_does_not_exist(self):
        missing = os.path.join(self.out_dir, "no such folder", "Screensaver.bmp")
        code, out, err = self.make(windows_path(self.marker), windows_path(missing))
        self.assertEqual(code, 7, out + err)
        self.assertIn("Cannot write", err)
        self.assertEqual(os.listdir(self.out_dir), [])

    def test_the_picture_itself_and_a_name_not_of_a_bitmap_are_refused(self):
        """OUT is refused when it is the picture however it is named, or not named .bmp:
        code 1, the picture as it was, nothing written."""
        folder = os.path.join(self.out_dir, "photos")
        os.mkdir(folder)
        picture = os.path.join(folder, "holiday.bmp")  # of another size: it would be rewritten
        with open(picture, "wb") as f:
            f.write(bmp24(480, 270, lambda x, y: (x // 2, y * 255 // 269, 200)))
        jpeg = os.path.join(folder, "holiday.jpg")
        magick(self.photo, "-quality", 90, jpeg)
        os.link(picture, os.path.join(folder, "linked.bmp"))
        # Wine's own tool asks GetShortPathNameW, and prints in UTF-8 whatever the folder's name.
        short = run(["wine", "winepath", "-s", windows_path(picture)], WINE_COMMAND_LIMIT).stdout.decode().strip()
        self.assertRegex(short, r"~", "no short name to try")
        cases = [
            ("the same name", [windows_path(picture), windows_path(picture)], "is the picture itself"),
            ("another case", [windows_path(picture), windows_path(picture).upper()], "is the picture itself"),
            ("a short name", [windows_path(picture), short], "is the picture itself"),
            ("relative names", ["holiday.bmp", r"..\photos\.\HOLIDAY.bmp"], "is the picture itself"),
            ("a link", [windows_path(picture), windows_path(os.path.join(folder, "linked.bmp"))],
             "is the picture itself"),
            ("a photo over itself", [windows_path(jpeg), windows_path(jpeg)], "must end in .bmp"),
            ("a bitmap named .png", [windows_path(jpeg), windows_path(os.path.join(folder, "out.png"))],
             "must end in .bmp"),
        ]
        def contents():
            files = {}
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    files[name] = f.read()
            return files
        before = contents()
        for name, args, message in cases:
            with self.subTest(name):
                result = run(["wine", MAKE_PICTURE, *args], WINE_TOOL_LIMIT, cwd=folder)
                err = result.stderr.decode("utf-8", "replace")
                self.assertEqual(result.returncode, 1, err)
                self.assertIn(message, err)
                self.assertEqual(contents(), before, "a file changed or was written")

    def test_a_disk_full_in_the_middle_of_the_bitmap_keeps_the_old_one(self):
        """The bitmap is 6 MB; the drive has room for a part of it."""
        drive = SmallDrive(self, 3 << 20)
        old = bmp24(8, 8, lambda x, y: (1, 2, 3))
        output = os.path.join(drive.path, "Screensaver.bmp")
        with open(output, "wb") as f:
            f.write(old)
        self.assertGreater(drive.free(), 1 << 20, "the drive is full from the start")
        code, out, err = self.make(windows_path(self.marker), windows_path(output))
        self.assertEqual(code, 7, out + err)
        self.assertIn("Cannot write " + windows_path(output), err)
        with open(output, "rb") as f:
            self.assertEqual(f.read(), old, "the old bitmap changed")
        self.assertEqual(os.listdir(drive.path), ["Screensaver.bmp"], "the temporary file is left")

    def test_a_kill_while_writing_keeps_the_old_bitmap_and_the_next_run_clears_up(self):
        """The temporary file appears before the decoding: a 12-megapixel photo takes
        Wine a good part of a second, time enough for the kill to come before the rename."""
        photo = self.path("kill.jpg")
        magick("-size", "4000x3000", "gradient:red-blue", "-quality", 90, photo)
        old = bmp24(8, 8, lambda x, y: (1, 2, 3))
        with open(self.output, "wb") as f:
            f.write(old)
        # Names like a leftover's, but not of that pattern: the user's, and kept.
        others = ["Screensaver.bmp.new-notes", "Screensaver.bmp.old-12"]
        for name in others:
            with open(os.path.join(self.out_dir, name), "w") as f:
                f.write("mine\n")
        # Unbuffered: each line read is all that was read, so that select() sees the next one.
        watch = subprocess.Popen(["inotifywait", "-m", "-e", "create", "--format", "%f", self.out_dir],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        self.addCleanup(lambda: (watch.kill(), watch.wait(WINE_TOOL_LIMIT), watch.stdout.close(),
                                 watch.stderr.close()))
        # It says so on its error output once it watches.
        errors = mock.Mock(stdout=watch.stderr, args=watch.args)
        while b"Watches established" not in read_line(errors, WINE_TOOL_LIMIT):
            self.assertIsNone(watch.poll(), "inotifywait ended")
        maker = subprocess.Popen(["wine", MAKE_PICTURE, windows_path(photo), windows_path(self.output)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: maker.poll() is None and (maker.kill(), maker.wait(WINE_TOOL_LIMIT)))
        created = read_line(watch, WINE_TOOL_LIMIT).decode().strip()
        maker.send_signal(signal.SIGKILL)  # the moment the bitmap's file appears
        maker.wait(WINE_TOOL_LIMIT)
        self.assertRegex(created, r"^Screensaver\.bmp\.new-\d+$", "the bitmap is written under its own name")
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), old, "the old bitmap changed")
        self.assertIn(created, os.listdir(self.out_dir), "the kill came after the write")
        self.make_bitmap(photo, keep=others)  # the next run: the leftover goes, the user's files stay

    def test_the_usage_when_asked(self):
        code, out, err = self.make("/?")
        self.assertEqual(code, 0)
        self.assertIn("MakePicture.exe [/fit] PICTURE [OUT.bmp]", out)

    # --- the saver ----------------------------------------------------------------

    def test_the_saver_shows_the_made_picture_frame_exact(self):
        self.make_bitmap(self.photo)
        with open(self.output, "rb") as f:
            made = f.read()
        with Saver(made) as saver:
            saver.start()
            self.assertIsNotNone(saver.wait_shown(), "the saver did not show")
            assert_frames_advance(self, file_as_ppm(self.output))

    def test_at_150_percent_a_thin_picture_is_cut_to_its_middle(self):
        """1 x 1,000,000 fills 2954 x 1662 scaled to 2954 x 2,954,000,000, past 2^31:
        the bitmap shows the picture's middle row, white, and not the whole squashed."""
        before = log_pixels()
        self.addCleanup(set_log_pixels, before)
        set_log_pixels(144)
        thin = self.path("thin.png")
        with open(thin, "wb") as f:
            f.write(big_png(1, 1000000, white_rows=range(499990, 500010)))
        code, out, err = self.make(windows_path(thin), windows_path(self.output), limit=PICTURE_LIMIT)
        self.assertEqual(code, 0, out + err)
        with open(self.output, "rb") as f:
            bitmap = Bitmap(f.read())
        self.assertEqual((bitmap.width, bitmap.height), (2954, 1662))
        self.assertEqual({bitmap.pixel(x, y) for x in (0, 1477, 2953) for y in (0, 831, 1661)}, {WHITE})

    def test_at_150_percent_the_bitmap_is_image1s_larger_size_and_the_saver_shows_it_unscaled(self):
        """At 144 dpi the saver's layout grows by Tahoma's text height, 20 for 13
        (2954 x 1662); the saver then shows the bitmap's top-left 1920 x 1080 as it is."""
        before = log_pixels()
        self.addCleanup(set_log_pixels, before)
        set_log_pixels(144)
        code, out, err = self.make(windows_path(self.photo), windows_path(self.output))
        self.assertEqual(code, 0, out + err)
        with open(self.output, "rb") as f:
            made = f.read()
        bitmap = Bitmap(made)
        self.assertEqual((bitmap.width, bitmap.height), (2954, 1662))
        shown = run(["convert", self.output, "-crop", "1920x1080+0+0", "+repage", "-depth", "8", "ppm:-"],
                    CHECK_LIMIT, check=True).stdout
        with Saver(made) as saver:
            saver.start()
            self.assertIsNotNone(saver.wait_shown(), "the saver did not show")
            assert_frames_advance(self, shown)


class MakePictureUnderWow64(unittest.TestCase):
    """On 64-bit Windows the 32-bit MakePicture.exe writes the file its name names,
    as the saver reads it: in the 64-bit system folder too, where the system would
    send its writes to SysWOW64."""

    @classmethod
    def setUpClass(cls):
        cls.environment = mock.patch.dict(os.environ, wine_prefix.prepare(64))
        cls.environment.start()
        cls.dir = tempfile.mkdtemp(prefix="velorin-picture-")
        cls.photo = os.path.join(cls.dir, "photo.jpg")
        magick("-seed", 8, "-size", "320x240", "plasma:fractal", cls.photo)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)
        cls.environment.stop()
        wine_prefix.stop(64)

    def test_the_bitmap_lands_in_the_folder_named(self):
        drive_c = os.path.join(wine_prefix.PREFIX_64, "drive_c")
        system32, syswow64 = (os.path.join(drive_c, "windows", name, "Screensaver.bmp")
                              for name in ("system32", "syswow64"))
        for path in (system32, syswow64):
            # The suite's own prefix: a picture another test installed there goes first.
            if os.path.exists(path):
                os.remove(path)
            self.addCleanup(lambda p=path: os.path.exists(p) and os.remove(p))
        for named, lands, not_there in [(r"C:\windows\system32\Screensaver.bmp", system32, syswow64),
                                        (r"C:\windows\syswow64\Screensaver.bmp", syswow64, system32)]:
            with self.subTest(named):
                result = run(["wine", MAKE_PICTURE, windows_path(self.photo), named], WINE_TOOL_LIMIT)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(lands, "rb") as f:
                    bitmap = Bitmap(f.read())
                self.assertEqual((bitmap.width, bitmap.height), SIZE)
                self.assertFalse(os.path.exists(not_there), "written to the other system folder")
                os.remove(lands)


if __name__ == "__main__":
    unittest.main()
