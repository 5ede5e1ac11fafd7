#!/usr/bin/env python3
"""The whole test suite, in phases, each running side by side what it can:

  build    scripts/build --sanitize and the fuzz targets
  units    the unit tests natively, with sanitizers and under Wine; the release
           packages the end-to-end tests read; the workers' Wine prefixes
  fuzz     a minute of fuzzing for each reader, all targets at once
  e2e      the end-to-end tests of the real Velorin.scr, in workers side by
           side, each with a virtual display, a window manager and Wine
           prefixes of its own; the longest first
  timing   the end-to-end tests that measure time or processor use, one after
           another, with nothing else running
  prepare  (for the end-to-end tests alone, scripts/run-e2e) the packages and
           prefixes of the units phase

  tests/suite.py [--phases build,units,fuzz,e2e,timing] [--workers N]

Every step's output goes to build/test-logs/; at the end a summary gives each
phase's time, the slowest tests and the log of each failure.
VELORIN_TEST_WORKERS sets the number of workers (default: one a core, at most 6).
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
E2E = os.path.join(HERE, "e2e")
LOGS = os.path.join(ROOT, "build", "test-logs")
WORKERS = os.path.join(ROOT, "build", "test-workers")

# The files whose tests measure time or processor use: they run alone.
TIMING_FILES = ("test_frame_rate", "test_display_power", "test_frame_cycle")
# Recorded durations order the jobs, longest first; a test not yet timed counts as this.
UNTIMED_SECONDS = 60
# A step that runs past these is ended with all it started, and fails.
STEP_LIMIT = 3600
JOB_LIMIT = 1800

sys.path.insert(0, E2E)
import wine_prefix  # noqa: E402


def cores():
    return len(os.sched_getaffinity(0))


def default_workers():
    named = os.environ.get("VELORIN_TEST_WORKERS")
    return int(named) if named else max(1, min(cores(), 6))


class Step:
    """One command of a phase, with its log file; ended as a whole (its process group)."""

    def __init__(self, name, command, env=None, cwd=ROOT, limit=STEP_LIMIT, log=None, header=""):
        self.name, self.command, self.env, self.cwd, self.limit, self.header = name, command, env, cwd, limit, header
        self.log = log or os.path.join(LOGS, name + ".log")
        self.seconds, self.code = None, None

    def run(self):
        os.makedirs(os.path.dirname(self.log), exist_ok=True)
        started = time.monotonic()
        with open(self.log, "wb") as log:
            log.write(self.header.encode())
            log.flush()
            with LOCK:
                if STOPPING.is_set():
                    raise SystemExit(1)
                process = subprocess.Popen(self.command, cwd=self.cwd, env=self.env, stdout=log,
                                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
                RUNNING.add(process)
            try:
                self.code = process.wait(self.limit)
            except subprocess.TimeoutExpired:
                end_group(process)
                log.write(b"\n== ended after %d s, its limit\n" % self.limit)
                self.code = -1
            finally:
                RUNNING.discard(process)
        self.seconds = time.monotonic() - started
        print("   %-6s %7.1f s  %s" % ("ok" if self.passed else "FAILED", self.seconds, self.name), flush=True)
        return self

    @property
    def passed(self):
        return self.code == 0


# The processes running now, each the leader of its own group; once the suite is
# told to stop, no further one starts.
RUNNING = set()
LOCK = threading.Lock()
STOPPING = threading.Event()


def stop(*_):
    """Ends what runs, each group asked first, so that its scripts end the servers and
    displays they started; the workers then end their prefixes' servers."""
    with LOCK:
        STOPPING.set()
        running = list(RUNNING)
    for process in running:
        signal_group(process, signal.SIGTERM)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(process.poll() is None for process in running):
        time.sleep(0.1)
    for process in running:
        signal_group(process, signal.SIGKILL)
    raise SystemExit(1)


def signal_group(process, number):
    try:
        os.killpg(process.pid, number)
    except ProcessLookupError:
        pass


def end_group(process):
    """Ends a process this suite started, with all it started (its own session)."""
    signal_group(process, signal.SIGKILL)
    process.wait()


def run_side_by_side(steps, at_once):
    with ThreadPoolExecutor(max_workers=max(1, at_once)) as pool:
        return list(pool.map(Step.run, steps))


def shell(script, *args):
    return ["bash", "-c", script, "suite"] + list(args)


# --- the phases ------------------------------------------------------------------

def build_phase(_):
    return [Step("build", ["scripts/build", "--sanitize"]).run(),
            Step("build-fuzz", ["scripts/fuzz", "--build-only"]).run()]


def prefix_steps(workers):
    """Each worker's 32-bit and 64-bit prefix, and the small-screen one of the timing phase's worker."""
    steps = []
    for number in range(1, workers + 1):
        folder = worker_folder(number)
        for name, arch in (("wine-prefix", "win32"), ("wine-prefix-64", "win64")):
            env = dict(os.environ, WINEPREFIX=os.path.join(folder, name), WINEARCH=arch)
            steps.append(Step("prefix-%d-%s" % (number, name), shell(". scripts/wine-env"), env=env,
                              log=os.path.join(LOGS, "prefixes", "%d-%s.log" % (number, name))))
    env = dict(os.environ, WINEPREFIX=os.path.join(worker_folder(1), "wine-prefix-small-screen"), WINEARCH="win32")
    steps.append(Step("prefix-small-screen", shell(". scripts/wine-env"), env=env,
                      log=os.path.join(LOGS, "prefixes", "small-screen.log")))
    return steps


def units_phase(workers):
    jobs = str(cores())
    steps = [
        Step("unit-native", ["ctest", "--test-dir", "build/native", "-j", jobs, "--output-on-failure"]),
        Step("unit-sanitize", ["ctest", "--test-dir", "build/sanitize", "-j", jobs, "--output-on-failure"]),
        # A prefix and a display of their own, as scripts/run-e2e gives the end-to-end tests.
        Step("unit-wine", shell(". scripts/lib && velorin_own_prefix && . scripts/virtual-display && "
                                "velorin_serve_prefix && ctest --test-dir build/win32 -j %s --output-on-failure" % jobs)),
    ] + prepare_steps(workers)
    return run_side_by_side(steps, len(steps))


def fuzz_phase(_):
    # Apart from the unit tests: an input that takes a second could pass the
    # targets' limit of 10 s on a small machine they crowd.
    return [Step("fuzz", ["scripts/fuzz", os.environ.get("VELORIN_FUZZ_SECONDS", "60")]).run()]


def prepare_steps(workers):
    """What the end-to-end tests need before they start: the packages they read, the prefixes."""
    return [Step("packages", [sys.executable, os.path.join(E2E, "release_package.py")])] + prefix_steps(workers)


def prepare_phase(workers):
    steps = prepare_steps(workers)
    return run_side_by_side(steps, len(steps))


def worker_folder(number):
    return os.path.join(WORKERS, "worker-%d" % number)


class Worker:
    """A virtual display with a window manager, and Wine prefixes of its own on it."""

    def __init__(self, number):
        self.number = number
        self.folder = worker_folder(number)
        self.tmp = os.path.join(self.folder, "tmp")

    def __enter__(self):
        remove_tree(self.tmp)
        os.makedirs(self.tmp)
        prefix = os.path.relpath(os.path.join(self.folder, "wine-prefix"), os.path.join(ROOT, "build"))
        # The display and the prefix's server end with this shell, once its input closes.
        with LOCK:
            if STOPPING.is_set():
                raise SystemExit(1)
            self.holder = subprocess.Popen(
                shell('. scripts/lib && velorin_own_prefix "$1" >/dev/null && . scripts/virtual-display && '
                      'echo "$DISPLAY" && read _', prefix),
                cwd=ROOT, env=dict(os.environ, TMPDIR=self.tmp), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, start_new_session=True)
            RUNNING.add(self.holder)
        self.display = self.holder.stdout.readline().decode().strip()
        if not self.display:
            raise RuntimeError("worker %d: no virtual display started" % self.number)
        wine_prefix.serve_prefix(self.environment())
        return self

    def __exit__(self, *_):
        # Both prefixes' servers (the 64-bit one a test may have left running), before
        # their folders in the temporary folder go.
        for prefix in ("wine-prefix", "wine-prefix-64"):
            env = dict(self.environment(), WINEPREFIX=os.path.join(self.folder, prefix))
            subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=60)
        self.holder.stdin.close()
        try:
            self.holder.wait(120)
        except subprocess.TimeoutExpired:
            end_group(self.holder)
        RUNNING.discard(self.holder)
        remove_tree(self.tmp)

    def environment(self, prefixes=None):
        env = {name: value for name, value in os.environ.items() if name not in ("WINEARCH", "VELORIN_PASS")}
        env.update(DISPLAY=self.display, WINEPREFIX=os.path.join(self.folder, "wine-prefix"), VELORIN_OWN_PREFIX="1",
                   WINEDEBUG="-all", VELORIN_TEST_FOLDER=self.folder, TMPDIR=self.tmp, VELORIN_PACKAGES_BUILT="1")
        if prefixes:
            env["VELORIN_TEST_PREFIXES"] = prefixes
        return env


def remove_tree(folder):
    subprocess.run(["rm", "-rf", folder], check=False)


class Job:
    """A test (or a file of them) run by `python3 -m unittest`, in one prefix or all."""

    def __init__(self, test_id, prefixes=None):
        self.test_id, self.prefixes = test_id, prefixes
        self.name = test_id + ("[%s]" % prefixes if prefixes else "")
        self.step = None

    def run_in(self, worker):
        log = os.path.join(LOGS, "e2e", self.name + ".log")
        self.step = Step(self.name, [sys.executable, "-m", "unittest", "-v", self.test_id],
                         env=worker.environment(self.prefixes), cwd=E2E, limit=JOB_LIMIT, log=log,
                         header="== worker %d, display %s\n" % (worker.number, worker.display)).run()
        return self.step


def discover_jobs():
    """Every end-to-end test as a job of its own; a test of the installed package once a prefix."""
    import installed
    suite = unittest.TestLoader().discover(E2E, pattern="test_*.py", top_level_dir=E2E)
    jobs, timing = [], []

    def walk(tests):
        for test in tests:
            if isinstance(test, unittest.TestSuite):
                walk(test)
            elif type(test).__name__ in ("_FailedTest", "ModuleImportFailure"):
                jobs.append(Job(test.id().split(".")[-1]))  # reports the import error when run
            elif test.id().split(".")[0] in TIMING_FILES:
                if test.id().split(".")[0] not in [job.test_id for job in timing]:
                    timing.append(Job(test.id().split(".")[0]))
            elif isinstance(test, installed.InPrefixes):
                jobs.extend(Job(test.id(), bits) for bits in ("32", "64"))
            else:
                jobs.append(Job(test.id()))
    walk(suite)
    return jobs, timing


def durations():
    for path in (os.path.join(LOGS, "durations.json"), os.path.join(E2E, "durations.json")):
        if os.path.isfile(path):
            with open(path) as f:
                return json.load(f)
    return {}


def record_durations(jobs):
    known = durations()
    known.update({job.name: round(job.step.seconds, 1) for job in jobs if job.step and job.step.passed})
    with open(os.path.join(LOGS, "durations.json"), "w") as f:
        json.dump(dict(sorted(known.items())), f, indent=1)


def run_jobs(jobs, workers):
    """The jobs in `workers` workers side by side, longest first."""
    known = durations()
    queue = sorted(jobs, key=lambda job: -known.get(job.name, UNTIMED_SECONDS))
    lock = threading.Lock()

    def work(number):
        with Worker(number) as worker:
            while True:
                with lock:
                    if not queue:
                        return
                    job = queue.pop(0)
                job.run_in(worker)
    with ThreadPoolExecutor(max_workers=workers) as pool:
        for done in pool.map(work, range(1, workers + 1)):
            pass
    return [job.step for job in jobs if job.step]


def e2e_phase(workers):
    jobs, _ = discover_jobs()
    steps = run_jobs(jobs, workers)
    record_durations(jobs)
    return steps


def timing_phase(_):
    _, timing = discover_jobs()
    steps = run_jobs(timing, 1)
    record_durations(timing)
    return steps


PHASES = {"build": build_phase, "units": units_phase, "fuzz": fuzz_phase, "prepare": prepare_phase,
          "e2e": e2e_phase, "timing": timing_phase}


# --- the summary -----------------------------------------------------------------

def ctest_times(step):
    """(seconds, name) of each test in a ctest log."""
    found = []
    try:
        with open(step.log, errors="replace") as f:
            for line in f:
                parts = line.split()
                if "Test" in parts and "sec" in parts and ("Passed" in parts or "Failed" in parts):
                    name = parts[parts.index("Test") + 2]
                    found.append((float(parts[parts.index("sec") - 1]), "%s %s" % (step.name, name)))
    except (OSError, ValueError):
        pass
    return found


def tail(path, lines=40):
    with open(path, errors="replace") as f:
        return "".join(f.readlines()[-lines:])


def summary(phases):
    print("\n== summary")
    for name, seconds, steps in phases:
        failed = sum(1 for step in steps if not step.passed)
        print("   %-7s %7.1f s  %d steps%s" % (name, seconds, len(steps), ", %d FAILED" % failed if failed else ""))
    print("   total   %7.1f s" % sum(seconds for _, seconds, _ in phases))
    timed = []
    for name, _, steps in phases:
        for step in steps:
            if name == "e2e" or name == "timing":
                timed.append((step.seconds, step.name))
            elif step.name.startswith("unit-"):
                timed.extend(ctest_times(step))
    print("\n   the slowest tests:")
    for seconds, name in sorted(timed, reverse=True)[:10]:
        print("   %7.1f s  %s" % (seconds, name))
    failures = [step for _, _, steps in phases for step in steps if not step.passed]
    for step in failures:
        print("\n== FAILED: %s (exit %s); its log: %s\n%s" % (step.name, step.code, os.path.relpath(step.log, ROOT),
                                                              tail(step.log)))
    print("\nLogs: %s/" % os.path.relpath(LOGS, ROOT))
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--phases", default="build,units,fuzz,e2e,timing")
    parser.add_argument("--workers", type=int, default=default_workers())
    args = parser.parse_args()
    os.makedirs(LOGS, exist_ok=True)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    done = []
    for name in args.phases.split(","):
        print("== %s" % name, flush=True)
        started = time.monotonic()
        steps = PHASES[name](args.workers)
        done.append((name, time.monotonic() - started, steps))
        if name == "build" and not all(step.passed for step in steps):
            break  # nothing to test
    sys.exit(0 if summary(done) else 1)


if __name__ == "__main__":
    main()
