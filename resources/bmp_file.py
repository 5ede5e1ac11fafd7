"""A bitmap file as the pictures, the fuzz seeds and the tests write it: the
14-byte file header and the 40-byte information header, then the colour table
and the pixel data. Imported by make_art.py beside it and, with this folder on
the path, by fuzz/make_seeds.py."""
import struct


def bmp_file(width, height, bits, pixels, palette=b"", compression=0, colours=0, pixels_per_metre=0):
    """The file of a picture `height` rows high (bottom-up when positive) whose pixel
    data is `pixels`; `palette` is its colour table, `colours` the entries it counts."""
    offset = 14 + 40 + len(palette)
    return (struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), pixels_per_metre,
                          pixels_per_metre, colours, 0)
            + palette + pixels)
