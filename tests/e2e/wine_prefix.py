"""The suite's Wine prefixes: the 32-bit one scripts/run-tests prepares, and a
64-bit one (WoW64: 32-bit programs such as Velorin.scr run in it too), made
here on first use by the same scripts/wine-env.

Both are the suite's own, in the run's own folder (paths.TEST_FOLDER), so their
servers may be ended.
"""
import os
import shutil
import subprocess

from limits import PREFIX_LIMIT, WINE_COMMAND_LIMIT, WINE_TOOL_LIMIT
from paths import ROOT, own

PREFIX_64 = own("wine-prefix-64")


def environment(bits):
    """os.environ for running Wine in the 32-bit or the 64-bit prefix."""
    env = dict(os.environ)
    if bits == 64:
        env.update(WINEPREFIX=PREFIX_64, WINEARCH="win64")
    return env


def prepare(bits, serve=True):
    """Makes the prefix if it is missing; its server starts afresh on the current display
    and, with `serve`, stays until stop(): see serve()."""
    env = environment(bits)
    subprocess.run(["bash", "-c", ". scripts/wine-env"], cwd=ROOT, env=env, check=True,
                   stdout=subprocess.DEVNULL, timeout=PREFIX_LIMIT)
    if bits == 64:
        # A server left from earlier would keep the display it first saw.
        stop(bits)
        if serve:
            serve_prefix(env)
    return env


def serve_prefix(env):
    """Starts the prefix's server, to stay until stop(), with Wine's background programs
    holding none of the caller's output (scripts/lib: velorin_serve_prefix)."""
    subprocess.run(["bash", "-c", ". scripts/lib && velorin_serve_prefix"], cwd=ROOT, env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=WINE_COMMAND_LIMIT)


def stop(bits):
    """Ends the server of the 64-bit prefix (the 32-bit one is the runner's to end)."""
    if bits == 64:
        env = environment(bits)
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=WINE_TOOL_LIMIT)
        subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=WINE_TOOL_LIMIT)


def native_loader(bits):
    """The command that runs a program of the prefix's own word size, e.g. the 64-bit cmd.exe.

    Plain `wine cmd` starts the 32-bit cmd.exe in either prefix.
    """
    if bits == 32:
        return "wine"
    return shutil.which("wine64") or "/usr/lib/wine/wine64"
