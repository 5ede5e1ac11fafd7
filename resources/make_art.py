#!/usr/bin/env python3
"""Velorin's own pictures, drawn by code.

  make_art.py resources      writes preview.png, Velorin.ico and TForm6.layout here
  make_art.py default FILE   writes the bundled 1920 x 1080 default picture (24-bit BMP)
"""
import colorsys
import math
import os
import struct
import sys
import zlib

from bmp_file import bmp_file

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, rows, alpha):
    """rows: list of bytes, RGB or RGBA, top to bottom."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + r for r in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def rgb(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, v)
    return int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5)


def preview_pixel(x, y, w, h):
    """A small night sky over hills, lit by a ring of colours."""
    cx, cy = w * 0.5, h * 0.42
    d = math.hypot(x - cx, y - cy)
    hill = h * 0.78 + 6 * math.sin(x / 13.0)
    if y > hill:
        return rgb(0.38, 0.6, 0.25 + 0.1 * ((x // 8 + y // 8) % 2))
    if 18 <= d <= 30:
        angle = math.atan2(y - cy, x - cx) / (2 * math.pi)
        return rgb(round(angle * 12) / 12.0, 0.85, 0.95)
    if d < 18:
        return rgb(0.14, 0.35, 1.0)
    return rgb(0.65, 0.7, 0.18 + 0.4 * y / h)


def icon_pixel(x, y, size):
    """A colour ring on a transparent ground; RGBA."""
    c = (size - 1) / 2.0
    d = math.hypot(x - c, y - c) / (size / 2.0)
    if d > 0.96:
        return (0, 0, 0, 0)
    if d > 0.55:
        angle = math.atan2(y - c, x - c) / (2 * math.pi)
        return rgb(round(angle * 12) / 12.0, 0.9, 0.95) + (255,)
    if d > 0.47:
        return (255, 255, 255, 255)
    return rgb(0.62, 0.75, 0.35) + (255,)


def icon_dib(size):
    """An icon image as a 32-bit DIB: header, colour rows bottom-up, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(v for px in (icon_pixel(x, y, size) for x in range(size))
                            for v in (px[2], px[1], px[0], px[3]))
                      for y in reversed(range(size)))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + pixels + mask


def icon_file():
    big = png(256, 256, [bytes(v for x in range(256) for v in icon_pixel(x, y, 256)) for y in range(256)], True)
    images = [(256, big), (48, icon_dib(48)), (16, icon_dib(16))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


LAYOUT = """object Form6: TForm6
  Left = 0
  Top = 0
  BorderStyle = bsNone
  Caption = 'Form6'
  ClientHeight = 1080
  ClientWidth = 1920
  Color = clBtnFace
  Font.Name = 'Tahoma'
  Font.Height = -11
  OnActivate = FormActivate
  OnCreate = FormCreate
  OnKeyDown = FormKeyDown
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 1920
    Height = 1080
    Stretch = True
  end
  object Image2: TImage
    Left = 0
    Top = 0
    Width = 152
    Height = 112
    AutoSize = True
    Picture = {
%s}
    Visible = False
  end
  object Label1: TLabel
    Left = 944
    Top = 536
    Width = 3
    Height = 13
    OnMouseLeave = Label1MouseLeave
  end
  object Timer1: TTimer
    OnTimer = Timer1Timer
  end
end
"""


def write_resources():
    w, h = 152, 112
    preview = png(w, h, [bytes(v for x in range(w) for v in preview_pixel(x, y, w, h)) for y in range(h)], False)
    with open(os.path.join(HERE, "preview.png"), "wb") as f:
        f.write(preview)
    with open(os.path.join(HERE, "Velorin.ico"), "wb") as f:
        f.write(icon_file())
    hexed = preview.hex().upper()
    lines = "".join("      %s\n" % hexed[i:i + 64] for i in range(0, len(hexed), 64))
    with open(os.path.join(HERE, "TForm6.layout"), "w", newline="\n") as f:
        f.write(LAYOUT % lines.rstrip("\n"))


def default_picture(path):
    """A warm-to-cool landscape of soft colour bands, 1920 x 1080, 24 bits."""
    w, h = 1920, 1080
    stride = w * 3
    rows = []
    for y in reversed(range(h)):
        row = bytearray(stride)
        for x in range(w):
            band = math.sin(x / 240.0 + y / 170.0) * 0.5 + 0.5
            ridge = h * (0.62 + 0.08 * math.sin(x / 310.0) + 0.04 * math.sin(x / 77.0))
            if y > ridge:
                r, g, b = rgb(0.30 + 0.08 * band, 0.55, 0.35 + 0.25 * (y - ridge) / (h - ridge))
            else:
                r, g, b = rgb(0.55 + 0.35 * y / h + 0.1 * band, 0.45 + 0.3 * band, 0.55 + 0.4 * y / h)
            row[3 * x:3 * x + 3] = bytes((b, g, r))
        rows.append(bytes(row))
    with open(path, "wb") as f:
        f.write(bmp_file(w, h, 24, b"".join(rows), pixels_per_metre=2835))


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "resources":
        write_resources()
    elif len(sys.argv) == 3 and sys.argv[1] == "default":
        default_picture(sys.argv[2])
    else:
        sys.exit(__doc__)
