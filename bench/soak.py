#!/usr/bin/env python3
"""Soak run of the real Velorin.scr under Wine: at least FRAMES frames (10,000
unless told) on a 1920 x 1080 photo-like picture, sampling the process's memory
and its GDI and USER object counts at every reload.

Frames are counted from the reloads (one every RELOAD_PERIOD frames, 71), seen as
opens of the picture file. Run through scripts/soak, which provides the display.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from frame_rules import RELOAD_PERIOD  # noqa: E402
from saver import ROOT, Saver, probe  # noqa: E402

FRAMES = int(sys.argv[1]) if len(sys.argv) > 1 else 10000


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return -1
    return -1


def main():
    picture = os.path.join(ROOT, "build", "soak-picture.bmp")
    subprocess.run([sys.executable, os.path.join(ROOT, "resources", "make_art.py"), "default", picture], check=True)
    with open(picture, "rb") as f, Saver(f.read()) as saver:
        watch = subprocess.Popen(["inotifywait", "-m", "-q", "-e", "open", "--format", "%e", saver.picture_path],
                                 stdout=subprocess.PIPE, text=True)
        time.sleep(0.5)
        started = time.monotonic()
        saver.start("/s")
        saver.wait_shown()
        opens, samples = 0, []
        print("%8s %8s %9s %6s %6s %12s %12s" % ("reload", "frames", "seconds", "gdi", "user", "rss KiB",
                                                 "working set"))
        while opens * RELOAD_PERIOD < FRAMES + RELOAD_PERIOD:
            watch.stdout.readline()
            opens += 1
            if opens == 1:
                continue  # the load at start-up
            r = probe("resources") or {}
            sample = (opens - 1, (opens - 1) * RELOAD_PERIOD, time.monotonic() - started, r.get("gdi", "?"), r.get("user", "?"),
                      rss_kib(saver.process.pid), r.get("working_set", "?"))
            samples.append(sample)
            if sample[0] in (1, 2, 5, 10) or sample[0] % 20 == 0:
                print("%8d %8d %9.1f %6s %6s %12d %12s" % sample, flush=True)
        watch.kill()
        first, last = samples[0], samples[-1]
        fps = (last[1] - first[1]) / (last[2] - first[2])
        print("frames: %d in %.0f s, %.1f frames a second" % (last[1], last[2], fps))
        print("after the first reload -> end: gdi %s -> %s, user %s -> %s, rss %d -> %d KiB, working set %s -> %s"
              % (first[3], last[3], first[4], last[4], first[5], last[5], first[6], last[6]))


if __name__ == "__main__":
    main()
