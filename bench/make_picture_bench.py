#!/usr/bin/env python3
"""Prints MakePicture.exe's time and peak memory under Wine for a 12-megapixel
and a 108-megapixel photo-like JPEG, each made by ImageMagick here, filled and
fitted; the median of RUNS runs (3 unless told) and the largest peak.

    make_picture_bench.py MAKE_PICTURE.EXE [RUNS]

The peak is the Wine process's largest resident set (its peak working set),
Wine's own few dozen megabytes included; the time is the wall clock from
start to exit, Wine's start included. Expects WINEPREFIX set (scripts/lib).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PHOTOS = [  # name, size, how ImageMagick makes it: smooth areas, detail and noise
    ("12 MP", "4000x3000", ["-seed", "11", "-size", "1000x750", "plasma:fractal", "-blur", "0x1",
                            "-resize", "4000x3000", "-attenuate", "0.4", "+noise", "Gaussian"]),
    # Nine of the 12-megapixel photo side by side: ImageMagick scales a picture this large
    # through its disk cache, which takes minutes.
    ("108 MP", "12000x9000", ["-size", "12000x9000", "tile:{previous}"]),
]


def run_once(program, picture, output, switches):
    start = time.monotonic()
    process = subprocess.Popen(["wine", program, *switches, picture, output],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode("utf-8", "replace")
    process.stderr.close()
    if process.returncode != 0:
        sys.exit("MakePicture failed (%d): %s" % (process.returncode, error))
    return seconds, usage.ru_maxrss / 1024  # MiB


def main():
    program, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 3
    folder = tempfile.mkdtemp(prefix="velorin-picture-bench-")
    try:
        previous = None
        for name, size, making in PHOTOS:
            photo = os.path.join(folder, "photo-%s.jpg" % size)
            subprocess.run(["convert", *(a.format(previous=previous) for a in making), "-quality", "90", photo],
                           check=True)
            megabytes = os.path.getsize(photo) / 2 ** 20
            for switches in ([], ["/fit"]):
                results = [run_once(program, "Z:" + photo.replace("/", "\\"),
                                    "Z:" + os.path.join(folder, "out.bmp").replace("/", "\\"), switches)
                           for _ in range(runs)]
                print("%-7s %s JPEG (%.1f MiB) %-5s %.2f s (median of %d), peak %.0f MiB" % (
                    name, size, megabytes, "fit" if switches else "fill",
                    statistics.median(r[0] for r in results), runs, max(r[1] for r in results)))
            previous = photo
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
