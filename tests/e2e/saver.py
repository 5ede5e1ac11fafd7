"""Runs the real Velorin.scr under Wine on the test display and looks at it.

Expects DISPLAY to name a 1920 x 1080 display with a window manager, as on a
user's desktop (no case needs Wine's unmanaged mode, Managed=N), and WINEPREFIX
the suite's own prepared prefix (scripts/run-e2e sets both up). The tests end
only the programs they started, by their process id.
"""
import hashlib
import os
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from limits import CHECK_LIMIT, FRAME_LIMIT, SHOWN_LIMIT, WINE_TOOL_LIMIT, X_TOOL_LIMIT
from paths import BUILD, LOGS, NATIVE, ROOT, WIN32

sys.path.insert(0, os.path.join(ROOT, "resources"))
from bmp_file import bmp_file  # noqa: E402

SCR = os.path.join(WIN32, "Velorin.scr")
PROBE = os.path.join(WIN32, "window_probe.exe")
FRAME_CHECK = os.path.join(NATIVE, "frame_check")
SCREEN = (1920, 1080)


def run(args, limit, **options):
    """Runs a helper program to its end; past `limit` seconds it is killed."""
    return subprocess.run(args, capture_output=True, timeout=limit, **options)


def read_line(process, limit):
    """The next line of a running helper's output; past `limit` seconds, TimeoutExpired."""
    ready, _, _ = select.select([process.stdout], [], [], limit)
    if not ready:
        raise subprocess.TimeoutExpired(process.args, limit)
    return process.stdout.readline()


# --- pictures ---------------------------------------------------------------

def bmp24(width, height, pixel):
    """A bottom-up 24-bit bitmap file; pixel(x, y) gives (r, g, b), y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            r, g, b = pixel(x, y)
            row[3 * x:3 * x + 3] = bytes((b, g, r))
        rows.append(bytes(row))
    return bmp_file(width, height, 24, b"".join(rows))


def bmp8(width, height, palette, index):
    """A bottom-up 8-bit palette bitmap; index(x, y) gives the palette entry."""
    stride = (width + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            row[x] = index(x, y)
        rows.append(bytes(row))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + bytes(4 * (256 - len(palette)))
    return bmp_file(width, height, 8, b"".join(rows), table, colours=256)


def rle8(width, height, palette, data):
    """A bottom-up RLE8 bitmap with the palette ((r, g, b) each) and the RLE data."""
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return bmp_file(width, height, 8, data, table, compression=1, colours=len(palette))


def rle8_long_moves(down, right):
    """A 16 x 8 RLE8 picture whose data moves `down` rows, then `right` pixels to
    the right in moves of 255 (millions of them: a file of many megabytes), then
    has a run of 4 pixels, the row's end and a run of 2 on the next row. The
    moves leave the picture at its right edge, so the first run goes nowhere: a
    reader that counted them in an int would write it before its buffer (past
    2^31) or, at 2^32 - 64 with `down` 4, over the first row.
    Returns the file and pixel(x, y) of the picture it shows, y from the top."""
    moves = b"\0\2\xff\0" * (right // 255) + (b"\0\2" + bytes((right % 255, 0)) if right % 255 else b"")
    data = b"\0\2\0" + bytes((down,)) + moves + b"\4\7\0\0\2\5\0\1"
    palette = [(220, 60, 30)] * 8
    palette[5], palette[7] = (40, 200, 90), (30, 40, 230)
    row_of_the_second_run = 7 - (down + 1)
    pixel = lambda x, y: palette[5 if y == row_of_the_second_run and x < 2 else 0]
    return rle8(16, 8, palette, data), pixel


def ppm(width, height, pixel):
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(
        v for y in range(height) for x in range(width) for v in pixel(x, y))


def random_colours(seed, width, height):
    rng = random.Random(seed)
    table = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(width * height)]
    return lambda x, y: table[y * width + x]


def blocks(seed, block, count=64):
    """Blocks of a few dozen colours: large pictures that stay quick to check."""
    rng = random.Random(seed)
    colours = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(count)]
    return lambda x, y: colours[((x // block) * 7 + (y // block) * 3) % count]


# --- the screen ---------------------------------------------------------------

def screenshot():
    """The whole screen as a binary PPM."""
    return run(["import", "-window", "root", "-depth", "8", "ppm:-"], X_TOOL_LIMIT, check=True).stdout


def file_as_ppm(path):
    """A picture file (a bitmap, a PNG screenshot) as a binary PPM, for frame_steps."""
    return run(["convert", path, "-depth", "8", "ppm:-"], CHECK_LIMIT, check=True).stdout


def frame_check_cache(picture_ppm):
    """frame_check's file of the picture's steps (its --cache), named by the picture and the
    frame_check built: in the run's temporary folder, which the runner and scripts/run-e2e
    remove; none in a temporary folder outside the build folder, where nothing would."""
    folder = tempfile.gettempdir()
    if os.path.commonpath([os.path.realpath(folder), os.path.realpath(BUILD)]) != os.path.realpath(BUILD):
        return []
    built = os.stat(FRAME_CHECK)
    name = hashlib.sha256(b"%d %d\n" % (built.st_size, built.st_mtime_ns) + picture_ppm).hexdigest()
    return ["--cache", os.path.join(folder, "frame-check-%s" % name[:32])]


def frame_steps(picture_ppm, shot):
    """How many hue steps the screenshot shows the picture after, or the reason it fits none."""
    with tempfile.TemporaryDirectory() as d:
        pic, scr = os.path.join(d, "picture.ppm"), os.path.join(d, "screen.ppm")
        with open(pic, "wb") as f:
            f.write(picture_ppm)
        with open(scr, "wb") as f:
            f.write(shot)
        out = run([FRAME_CHECK, *frame_check_cache(picture_ppm), pic, scr], CHECK_LIMIT, text=True).stdout.strip()
    if out.startswith("steps "):
        return int(out.split()[1])
    return out


def keep_screen(name):
    """What the display shows now, kept for a failure: a screenshot and the tree of the X
    windows with their places and names, in build/test-logs/screens/NAME-*. Returns a
    sentence saying where, for the failure's message."""
    folder = os.path.join(LOGS, "screens")
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, "%s-%d" % (re.sub(r"[^\w.\[\]-]+", "_", name), os.getpid()))
    kept = []
    try:
        with open(stem + ".png", "wb") as f:
            f.write(run(["import", "-window", "root", "png:-"], X_TOOL_LIMIT, check=True).stdout)
        kept.append(stem + ".png")
        # The window manager's stacking (bottom first) and the focus, then every window.
        stacking = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW"], X_TOOL_LIMIT).stdout
        tree = run(["xwininfo", "-root", "-tree"], X_TOOL_LIMIT, check=True).stdout
        with open(stem + "-windows.txt", "wb") as f:
            f.write(stacking + b"\n" + tree)
        kept.append(stem + "-windows.txt")
    except (OSError, subprocess.SubprocessError) as e:
        return "the screen could not be kept (%s)" % e
    return "the screen is kept in " + " and ".join(os.path.relpath(path, ROOT) for path in kept)


def session_processes(prefix):
    """The processes of a Wine prefix's session, for a failure's message: each one's id,
    state (R running, S waiting, T stopped...) and command line."""
    found = []
    mark = ("WINEPREFIX=%s" % prefix).encode()
    for pid in sorted((int(name) for name in os.listdir("/proc") if name.isdigit())):
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                if mark not in f.read().split(b"\0"):
                    continue
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue  # ended meanwhile, or not ours to read
        found.append("%d %s %s" % (pid, state, command))
    return "the session runs: " + ("; ".join(found) if found else "nothing")


def pixels_start(shot):
    """Where the pixels of a binary PPM screenshot start."""
    header_end = 0
    for _ in range(4):  # magic, width, height, maxval
        while shot[header_end:header_end + 1].isspace():
            header_end += 1
        while not shot[header_end:header_end + 1].isspace():
            header_end += 1
    return header_end + 1


def pixel_of(shot, x, y):
    start = pixels_start(shot) + (y * SCREEN[0] + x) * 3
    return tuple(shot[start:start + 3])


def lit_area(shot):
    """The screen's black outside, for a failure's message: where a screenshot shows anything
    but black, as the rectangle from the top-left corner that holds it all. A window that
    Wine draws only within a screen smaller than the display ends at that screen's size."""
    start, row_bytes = pixels_start(shot), SCREEN[0] * 3
    rows = [shot[start + y * row_bytes:start + (y + 1) * row_bytes].rstrip(b"\0") for y in range(SCREEN[1])]
    lit_rows = [y for y, row in enumerate(rows) if row]
    if not lit_rows:
        return "the screen is black"
    width, height = max(-(-len(row) // 3) for row in rows), lit_rows[-1] + 1
    if (width, height) == SCREEN:
        return "the screen is not black at its edges"
    return "the screen is black outside %dx%d at its top left" % (width, height)


def xdotool(*args):
    return run(["xdotool", *map(str, args)], X_TOOL_LIMIT, text=True).stdout.strip()


def saver_window():
    ids = xdotool("search", "--name", "^Form6$").split()
    return ids[0] if ids else None


def process_state(process, started, ended=None):
    """What a saver's process is doing, for a failure's message: whether it still
    runs or when it ended and how, and whether its window shows. `started` and
    `ended` are time.monotonic() readings; an end not seen yet counts as now."""
    window = saver_window()
    shown = "its window %s shows at %s" % (window, placement(window)) if window else "no saver window shows"
    code = process.poll()
    if code is None:
        return "the saver runs (%.2f s since its start); %s" % (time.monotonic() - started, shown)
    ended = ended if ended is not None else time.monotonic()
    return "the saver ended %.2f s after its start with exit code %d; %s" % (ended - started, code, shown)


def placement(window):
    """Where a window lies on the screen, as WIDTHxHEIGHT+X+Y, or why that is not known."""
    try:
        x, y, width, height = window_geometry(window)
    except (KeyError, ValueError):
        return "a place xdotool does not tell"
    return "%dx%d+%d+%d" % (width, height, x, y)


def wine_placement(env=None):
    """Where Wine has the saver's window and how large the screen is to a program of its prefix
    started now, for a failure's message. (The saver's process may have been told another
    size at its start, and Wine draws a window only within the screen its process knows.)"""
    try:
        fields = probe("saver", env=env) or {}
        return "Wine has the window at %(width)sx%(height)s+%(left)s+%(top)s and tells a program started now that " \
               "the screen is %(screen_width)sx%(screen_height)s" % fields
    except KeyError:
        return "Wine knows no saver window"
    except subprocess.SubprocessError as e:
        return "Wine's view of the window is not known (%s)" % e


def window_geometry(window):
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def read_report(close=False):
    """The open message box as a dict (caption, text, buttons, saver_enabled), or None."""
    return probe("report", *(["--close"] if close else []))


def probe(*args, env=None):
    """window_probe.exe's answer as a dict, or None."""
    fields = dict(probe_lines(*args, env=env))
    return fields or None


def probe_texts(caption):
    """The texts of the topmost window whose caption starts with `caption`, as they are, or []."""
    return [value for name, value in probe_lines("texts", caption) if name == "text"]


def probe_lines(*args, env=None):
    """window_probe.exe's answer: (name, value) of each line, each value as the window holds it.
    `env`: the environment it runs in (another prefix's), by default this one's."""
    out = run(["wine", PROBE, *args], WINE_TOOL_LIMIT, env=env).stdout.decode("utf-8", "replace")
    # Lines end in \r\n (its output is text); a carriage return of the text is escaped.
    lines = (line[:-1] if line.endswith("\r") else line for line in out.split("\n"))
    return [(name, unescaped(value)) for name, _, value in (line.partition("=") for line in lines if "=" in line)]


ESCAPES = {"\\": "\\", "n": "\n", "r": "\r"}


def unescaped(value):
    """A value window_probe.exe wrote, as it was: \\\\, \\n and \\r are its escapes."""
    def one(match):
        if match.group(1) not in ESCAPES:
            raise ValueError("window_probe.exe wrote %r, which it does not escape so" % value)
        return ESCAPES[match.group(1)]
    return re.sub(r"\\(.?)", one, value)


def windows_path(path):
    """A path of this machine as Wine's programs name it (the Z: drive is the root)."""
    return "Z:" + path.replace("/", "\\")


def assert_frames_advance(test, picture_ppm, count=3, pause=0.7, first_limit=FRAME_LIMIT):
    """Screenshots `pause` seconds apart, once the first exact frame shows: each an
    exact frame of the picture with at least one hue step, and not all the same.
    Returns the hue steps seen."""
    def steps():
        return frame_steps(picture_ppm, screenshot())
    first = wait_for(lambda: isinstance(steps(), int), first_limit, interval=0.5)
    test.assertTrue(first, "the screen is no frame of the picture: %s; report: %s" % (steps(), read_report()))
    seen = []
    for _ in range(count):
        time.sleep(pause)  # frames apart: the samples are to differ
        seen.append(steps())
        test.assertIsInstance(seen[-1], int, "the screen is no frame of the animation: %s" % seen[-1])
        test.assertGreaterEqual(seen[-1], 1, "the picture is shown without its first hue step")
    test.assertGreater(len(set(seen)), 1, "the frames do not advance: %s" % seen)
    return seen


def wait_animating(limit=FRAME_LIMIT, saver=None):
    """Waits until the screen has changed twice, so that the saver makes frames past
    its first paint; whether it did within `limit` seconds. Given the `saver`, a
    failure saying what its process did as soon as it has ended."""
    shots = [screenshot()]

    def changed_twice():
        if saver is not None and not saver.running():
            raise AssertionError("the saver ended before it made frames: %s" % saver.state())
        shot = screenshot()
        if shot != shots[-1]:
            shots.append(shot)
        return len(shots) > 2
    return wait_for(changed_twice, limit) is not None


def wait_for(condition, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    return None


# --- the saver ----------------------------------------------------------------

PIXEL_BENCH = os.path.join(NATIVE, "pixel_bench")


def pixel_passes():
    """{name: whether this processor runs it} for every pixel pass the saver has."""
    out = run([PIXEL_BENCH, "--passes"], CHECK_LIMIT, text=True, check=True).stdout
    return {name: available == "yes" for name, available in (line.split() for line in out.splitlines())}


class Saver:
    """Velorin.scr copied into a folder of its own, with or without a picture file."""

    def __init__(self, picture=None, folder="Bildschirmschoner Grüße", pixel_pass=None, dll_overrides=None):
        # pixel_pass: the pass the saver runs (VELORIN_PASS), by the names pixel_passes() gives;
        # dll_overrides: Wine's order of loading DLLs for this run (WINEDLLOVERRIDES).
        self.pixel_pass = pixel_pass
        self.dll_overrides = dll_overrides
        self.root = tempfile.mkdtemp(prefix="velorin-e2e-")
        self.folder = os.path.join(self.root, folder)
        os.makedirs(self.folder)
        shutil.copy(SCR, self.folder)
        self.picture_path = os.path.join(self.folder, "Screensaver.bmp")
        if picture is not None:
            self.write_picture(picture)
        self.process = None

    def write_picture(self, data):
        with open(self.picture_path, "wb") as f:
            f.write(data)

    def replace_picture(self, data):
        """Writes the picture beside it and renames it into place: a reload
        meanwhile reads the old file or the new one, never half of a large one."""
        with open(self.picture_path + ".new", "wb") as f:
            f.write(data)
        os.replace(self.picture_path + ".new", self.picture_path)

    def windows_picture_path(self):
        return windows_path(self.picture_path)

    def environment(self):
        env = dict(os.environ)
        env.pop("VELORIN_PASS", None)
        if self.pixel_pass is not None:
            env["VELORIN_PASS"] = self.pixel_pass
        if self.dll_overrides is not None:
            env["WINEDLLOVERRIDES"] = self.dll_overrides
        return env

    def start(self, *args):
        # Started from another folder: the picture is found beside the program.
        self.process = subprocess.Popen(["wine", os.path.join(self.folder, "Velorin.scr"), *args],
                                        cwd=self.root, env=self.environment(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.watch_process()
        return self

    def watch_process(self):
        """Notes when the process starts and when it ends, for state()."""
        self.started, self.ended = time.monotonic(), None

        def watch(process):
            process.wait()
            self.ended = time.monotonic()
        threading.Thread(target=watch, args=(self.process,), daemon=True).start()

    def state(self):
        return process_state(self.process, self.started, self.ended)

    def wait_shown(self, timeout=SHOWN_LIMIT):
        """The saver's window once it shows; a failure saying what the process did if it never does."""
        window = wait_for(saver_window, timeout)
        if window is None:
            raise AssertionError("no saver window within %d s: %s" % (timeout, self.state()))
        return window

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        """The exit code once the process ends; a failure saying what it does if it runs on."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the saver did not end within %d s: %s" % (timeout, self.state())) from None

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()  # this saver alone, by its process id
            self.process.wait(WINE_TOOL_LIMIT)
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class PlacedSaver(Saver):
    """Velorin.scr and its picture placed in a folder of a given Wine prefix, the system
    folders included, and started by its Windows path, as the system starts a saver.
    The picture may lie in another folder. stop() removes only what was placed."""

    def __init__(self, picture, prefix, folder, picture_folder=None):
        self.prefix = prefix
        self.pixel_pass = self.dll_overrides = None
        self.root = tempfile.mkdtemp(prefix="velorin-e2e-")  # the working folder, not the program's
        self.windows_folder = folder
        self.folder = self.unix_path(folder)
        self.picture_path = os.path.join(self.unix_path(picture_folder or folder), "Screensaver.bmp")
        self.placed, self.made = [], []
        self.place_folder(self.folder)
        self.place_folder(os.path.dirname(self.picture_path))
        self.placed.append(os.path.join(self.folder, "Velorin.scr"))
        shutil.copy(SCR, self.placed[-1])
        if picture is not None:
            self.placed.append(self.picture_path)
            self.write_picture(picture)
        self.process = None

    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        return os.path.join(self.prefix, "dosdevices", drive.lower() + ":", *rest.strip("\\").split("\\"))

    def place_folder(self, folder):
        missing = []
        while not os.path.isdir(folder):
            missing.append(folder)
            folder = os.path.dirname(folder)
        for folder in reversed(missing):
            os.mkdir(folder)
            self.made.insert(0, folder)

    def windows_picture_path(self):
        return self.windows_folder + "\\Screensaver.bmp"

    def start(self, *args):
        # The prefix knows whether it is 32-bit or 64-bit; a WINEARCH for another one would stop Wine.
        env = {name: value for name, value in self.environment().items() if name != "WINEARCH"}
        env["WINEPREFIX"] = self.prefix
        self.process = subprocess.Popen(["wine", self.windows_folder + "\\Velorin.scr", *args], cwd=self.root,
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.watch_process()
        return self

    def stop(self):
        super().stop()  # the saver first: it holds its files open
        for path in self.placed:
            if os.path.exists(path):
                os.remove(path)
        for folder in self.made:
            os.rmdir(folder)
