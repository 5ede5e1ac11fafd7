#!/usr/bin/env python3
"""Seeds for the fuzz targets that the test pictures alone do not give.

    make_seeds.py FuzzBmpRepeated FOLDER   the test bitmaps, and RLE files of
                                           long runs of one escape
    make_seeds.py FuzzPng FOLDER           small PNGs of every colour type and depth
    make_seeds.py FuzzExifOrientation FOLDER
                                           JPEG heads with an EXIF orientation, in
                                           both byte orders, after other segments
"""
import glob
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "resources"))
from bmp_file import bmp_file  # noqa: E402


# --- FuzzBmpRepeated: a prefix naming the piece that repeats, then the file ----

def repeated(file, start=0, length=0, exponent=0):
    """The input that FuzzBmpRepeated reads as `file` with its bytes start to
    start + length standing there 2^exponent times."""
    return struct.pack("<HBB", start, length, 8 * exponent) + file


def rle_file(bits, width, height, data):
    """An RLE8 or RLE4 file of a grey palette of 16 colours."""
    palette = b"".join(struct.pack("<I", k * 0x0F0F0F) for k in range(16))
    return bmp_file(width, height, bits, data, palette, compression=1 if bits == 8 else 2, colours=16)


# Escapes standing 2^12 times: one changed exponent byte makes them millions.
ESCAPES = {
    "move-right": b"\x00\x02\xff\x00",
    "move-down": b"\x00\x02\x00\x01",
    "move-both": b"\x00\x02\x80\x01",
    "run": b"\xff\x07",
    "absolute": b"\x00\x04\x01\x02\x03\x04",
    "row-end": b"\x00\x00",
}


def bmp_seeds():
    seeds = {}
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/data/bmp/*/*.bmp"))):
        with open(path, "rb") as f:
            seeds["file-" + os.path.basename(path)] = repeated(f.read())
    for bits in (8, 4):
        for name, escape in ESCAPES.items():
            for width, height in ((16, 2), (300, 300)):
                data = escape + b"\x04\x05\x00\x03\x01\x02\x03\x00\x00\x00\x04\x06\x00\x01"
                file = rle_file(bits, width, height, data)
                seeds["rle%d-%s-%dx%d" % (bits, name, width, height)] = repeated(
                    file, len(file) - len(data), len(escape), 16)
    return seeds


# --- FuzzPng -------------------------------------------------------------------

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, depth, colour_type, extra=b""):
    samples = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row_bytes = (width * samples * depth + 7) // 8
    # Each row its own filter, 0 to 4, over bytes that change.
    raw = b"".join(bytes([y % 5]) + bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes))
                   for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
            + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def png_seeds():
    seeds = {}
    with open(os.path.join(ROOT, "resources/preview.png"), "rb") as f:
        seeds["preview.png"] = f.read()
    depths = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
    for colour_type, allowed in depths.items():
        for depth in allowed:
            extra = b""
            if colour_type == 3:
                extra = chunk(b"PLTE", bytes(range(48))) + chunk(b"tRNS", bytes(range(0, 256, 16)))
            seeds["type%d-depth%d.png" % (colour_type, depth)] = png(7, 5, depth, colour_type, extra)
    return seeds


# --- FuzzExifOrientation ----------------------------------------------------------

def segment(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def exif_seeds():
    seeds = {}
    jfif = segment(0xE0, b"JFIF\0\1\1\0\0\1\0\1\0\0")
    scan = b"\xff\xda\0\2\x12\x34\xff\xd9"
    for order, mark in (("<", b"II*\0"), (">", b"MM\0*")):
        for orientation in (1, 6, 8):
            # IFD0: a make (its text at offset 38), the orientation, no next IFD; then the text.
            ifd = (struct.pack(order + "IH", 8, 2) + struct.pack(order + "HHII", 271, 2, 4, 38)
                   + struct.pack(order + "HHIHH", 274, 3, 1, orientation, 0) + bytes(4) + b"Cam\0")
            body = b"Exif\0\0" + mark + ifd
            name = "%s-%d.jpg" % ("little" if order == "<" else "big", orientation)
            seeds[name] = b"\xff\xd8" + jfif + segment(0xE1, body) + scan
    return seeds


def main():
    target, folder = sys.argv[1], sys.argv[2]
    seeds = {"FuzzBmpRepeated": bmp_seeds, "FuzzPng": png_seeds, "FuzzExifOrientation": exif_seeds}[target]()
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
