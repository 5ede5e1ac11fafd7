"""How long the end-to-end tests wait, in seconds: every time limit in one place.

Each wait polls and ends as soon as what it waits for has happened, so a limit
costs nothing while things go well; it only says how long a test goes on
waiting before it fails. A helper program that runs past its limit is killed
and the test fails with TimeoutExpired: a hung Wine or X server costs one test,
never the suite. They are generous, for a noisy 2-core CI machine.

The bounds that behaviour tests hold (a dismissal within a second, the
watchdog's tick) are no limits of this kind and stay with their tests.
"""
import math

from frame_rules import RELOAD_PERIOD

X_TOOL_LIMIT = 20      # xdotool, import
CHECK_LIMIT = 60       # frame_check on a full screen
WINE_TOOL_LIMIT = 60   # a small Windows program (window_probe.exe), including Wine's start
WINE_COMMAND_LIMIT = 120  # cmd.exe, reg.exe, winepath, frame_rate.exe under Wine
PREFIX_LIMIT = 600     # making a Wine prefix (wineboot), or a first run that makes one

SHOWN_LIMIT = 60       # for the saver's window, after its start
FRAME_LIMIT = 60       # for an exact frame, a new frame or a report on the screen
GONE_LIMIT = 30        # for the saver to end, or its window to go, once it is told to

PACKAGE_LIMIT = 900    # scripts/package: a fresh build
SCRIPT_LIMIT = 20      # a script that only reads the sources (scripts/version)
SETUP_LIMIT = 180      # a silent setup or uninstall under Wine
SAMPLED_LIMIT = 180    # for the screen sampler to catch the frames a test follows
PREVIEW_HOST_LIMIT = 60  # preview_host.exe: its longest --run (12 s) and Wine's start

# A reload comes every RELOAD_PERIOD-th frame; at the slowest frame rate the tests
# allow the saver, 2.4 frames a second, the next one comes within 30 s.
SLOWEST_FRAME_RATE = 2.4
RELOAD_LIMIT = math.ceil(RELOAD_PERIOD / SLOWEST_FRAME_RATE)
PICTURE_LIMIT = 300    # MakePicture.exe on a 108-megapixel photo, and ImageMagick making one
