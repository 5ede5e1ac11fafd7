"""Follows the saver frame by frame: pixel_sampler.exe reads a few pixels of the
screen as fast as it can, and frame_check's reference arithmetic says which
colours the frames show. The frame rules come as arguments: the tests that
hold them write them down themselves."""
import os

from limits import WINE_TOOL_LIMIT
from paths import WIN32
from saver import FRAME_CHECK, bmp24, run

SAMPLER = os.path.join(WIN32, "pixel_sampler.exe")


def turns(colour, step, count):
    """The colour RRGGBB and what it becomes after each of `count` steps of `step` degrees."""
    out = run([FRAME_CHECK, "--turns", str(step), str(count), colour], WINE_TOOL_LIMIT, text=True, check=True)
    return out.stdout.split()


def blocks_picture(colours, block):
    """A bitmap of square blocks of the colours RRGGBB side by side, and a point in the middle of each."""
    rgb = [tuple(bytes.fromhex(c)) for c in colours]
    points = [(block // 2 + block * i, block // 2) for i in range(len(colours))]
    return bmp24(block * len(colours), block, lambda x, y: rgb[x // block]), points


def sample(seconds, points, pause=False):
    """The sampler's changes, each (milliseconds, [colour RRGGBB of each point]), and its number of reads.
    With `pause` it rests a millisecond after each read, leaving the processor to the saver."""
    args = ["wine", SAMPLER, str(seconds)] + (["--pause"] if pause else []) + ["%d,%d" % p for p in points]
    lines = run(args, seconds + WINE_TOOL_LIMIT, text=True, check=True).stdout.splitlines()
    changes = [(float(line.split()[0]), line.split()[1:]) for line in lines if not line.startswith("reads")]
    reads = int(next(line for line in lines if line.startswith("reads")).split()[1])
    return changes, reads
