#!/usr/bin/env python3
"""The whole test suite, in phases, each running side by side what it can:

  runner   this runner's own tests (tests/runner), with small steps of their own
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

  tests/suite.py [--phases runner,build,units,fuzz,e2e,timing] [--workers N]

Every step's output goes to build/test-logs/; at the end a summary gives each
phase's time, the slowest tests and the log of each failure. A step fails on an
exit code other than 0, and a step of tests also when it ran none, or skipped
every one; a worker that cannot start, a phase that cannot run or runs no step
fail as steps of their own, and the phases after them still run (after a failed
build none is left to). An interrupted run (SIGINT, SIGTERM) ends what runs and
says so in its summary. VELORIN_TEST_WORKERS sets the number of workers
(default: one a core and one more on up to four cores, at most 6).
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time
import traceback
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
E2E = os.path.join(HERE, "e2e")
RUNNER_TESTS = os.path.join(HERE, "runner")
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


def default_workers(count):
    """The end-to-end workers for `count` cores: one a core, and on a small machine one
    more, since a worker waits on Wine and the display for about a third of its time
    and two would leave a two-core machine idle for that long; at most 6."""
    return max(1, min(count + 1 if count <= 4 else count, 6))


class Step:
    """One command of a phase, with its log file; ended as a whole (its process group).

    A step that runs tests counts them from its log (`count`: ctest_count or
    unittest_count): one that ran none fails, and so does one whose every test was
    skipped unless `may_skip_all`."""

    def __init__(self, name, command, env=None, cwd=ROOT, limit=STEP_LIMIT, log=None, header="", count=None,
                 may_skip_all=False):
        self.name, self.command, self.env, self.cwd, self.limit, self.header = name, command, env, cwd, limit, header
        self.log = log or os.path.join(LOGS, name + ".log")
        self.count, self.may_skip_all = count, may_skip_all
        self.seconds, self.code, self.problem, self.started = None, None, None, False
        self.ran, self.skipped, self.times = None, None, []

    def run(self):
        os.makedirs(os.path.dirname(self.log), exist_ok=True)
        started = time.monotonic()
        with open(self.log, "wb") as log:
            log.write(self.header.encode())
            log.flush()
            with LOCK:
                if STOPPING.is_set():
                    self.problem = "not started: the run was interrupted"
                    return self
                try:
                    process = subprocess.Popen(self.command, cwd=self.cwd, env=self.env, stdout=log,
                                               stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                               start_new_session=True)
                except OSError as error:
                    self.started = True  # and failed
                    self.problem = "it could not start: %s" % error
                    log.write(b"== %s\n" % self.problem.encode())
                    return self
                self.started = True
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
        if self.count:
            self.check_count()
        say("   %-6s %7.1f s  %s%s" % ("ok" if self.passed else "FAILED", self.seconds, self.name,
                                       " (%s)" % self.problem if self.problem else ""))
        return self

    def check_count(self):
        with open(self.log, errors="replace") as f:
            self.ran, self.skipped, self.times = self.count(f.read())
        if self.ran == 0:
            self.problem = "it ran no test"
        elif self.ran and self.skipped == self.ran and not self.may_skip_all:
            self.problem = "every test it ran was skipped"

    @property
    def passed(self):
        return self.code == 0 and self.problem is None


def failure(name, text, log=None):
    """A step that failed before any command of its own could run (a worker, a phase): its log holds `text`."""
    step = Step(name, None, log=log or os.path.join(LOGS, name + ".log"))
    os.makedirs(os.path.dirname(step.log), exist_ok=True)
    with open(step.log, "a") as f:
        f.write(text if text.endswith("\n") else text + "\n")
    step.problem, step.seconds, step.started = text.strip().splitlines()[-1], 0.0, True
    say("   %-6s %7.1f s  %s (%s)" % ("FAILED", 0.0, name, step.problem))
    return step


# Gtest's line for each test it ran ("[       OK ] Suite.Name (12 ms)"), in ctest's output (-V).
GTEST_RESULT = re.compile(r"\[\s*(OK|FAILED|SKIPPED)\s*\] (\S+) \((\d+) ms\)")


def ctest_count(text):
    """(tests run, tests skipped, [(seconds, name)]) of a ctest run's verbose log: each gtest test, or
    each ctest test where it runs no gtest."""
    times, skipped = [], 0
    for match in GTEST_RESULT.finditer(text):
        times.append((int(match.group(3)) / 1000, match.group(2)))
        skipped += match.group(1) == "SKIPPED"
    if not times:
        for match in re.finditer(r"Test +#\d+: (\S+) \.*\** *(Passed|Failed|\*\*\*\S+|Not Run)[^\n]*? ([\d.]+) sec",
                                 text):
            times.append((float(match.group(3)), match.group(1)))
    return len(times), skipped, times


def unittest_count(text):
    """(tests run, tests skipped, []) of a `python3 -m unittest` log."""
    ran = re.findall(r"^Ran (\d+) tests? in", text, re.M)
    skipped = re.findall(r"^(?:OK|FAILED) \(.*?skipped=(\d+)", text, re.M)
    return (int(ran[-1]) if ran else 0), (int(skipped[-1]) if skipped else 0), []


# Progress lines of steps side by side, each whole. (Re-entrant, as LOCK: the signal
# handler, stop, may run in the main thread while it holds them.)
PRINTING = threading.RLock()


def say(line):
    with PRINTING:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


# The processes running now, each the leader of its own group; once the suite is
# told to stop, no further one starts.
RUNNING = set()
LOCK = threading.RLock()
STOPPING = threading.Event()


INTERRUPTED = []  # the signal that stopped the run, once one has


def stop(number, _=None):
    """Ends what runs, each group asked first, so that its scripts end the servers and
    displays they started; the workers then end their prefixes' servers, the phase
    ends and the summary says the run was interrupted."""
    with LOCK:
        if STOPPING.is_set():
            return
        STOPPING.set()
        running = list(RUNNING)
    INTERRUPTED.append(number)
    say("== interrupted (%s): ending what runs" % signal.Signals(number).name)
    for process in running:
        signal_group(process, signal.SIGTERM)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(process.poll() is None for process in running):
        time.sleep(0.1)
    for process in running:
        signal_group(process, signal.SIGKILL)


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


def runner_phase(_):
    """The runner's own tests (tests/runner), before it is trusted with the others."""
    return [Step("runner", [sys.executable, "-m", "unittest", "discover", "-v", "-s", RUNNER_TESTS,
                            "-t", RUNNER_TESTS], count=unittest_count).run()]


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


def ctest_step(name, folder, before=""):
    """The tests of a build folder, side by side; verbose, so that its log holds each test's
    time. A run that finds no test fails (and would count none)."""
    command = 'ctest -j %d -V --no-tests=error --test-dir "$1"' % cores()
    return Step(name, shell(before + command, folder), count=ctest_count)


def units_phase(workers):
    steps = [
        ctest_step("unit-native", "build/native"),
        ctest_step("unit-sanitize", "build/sanitize"),
        # A prefix and a display of their own, as scripts/run-e2e gives the end-to-end tests.
        ctest_step("unit-wine", "build/win32", ". scripts/lib && velorin_own_prefix && . scripts/virtual-display && "
                                               "velorin_serve_prefix && "),
    ] + prepare_steps(workers)
    done = run_side_by_side(steps, len(steps))
    # Each native test's time, for the shards' dealing (tests/unit/durations.json).
    if done[0].passed:
        with open(os.path.join(LOGS, "unit-durations.json"), "w") as f:
            json.dump({name: round(seconds, 3) for seconds, name in sorted(done[0].times, key=lambda t: t[1])},
                      f, indent=1)
    return done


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
        self.log = os.path.join(LOGS, "workers", "worker-%d.log" % number)

    def __enter__(self):
        remove_tree(self.tmp)
        os.makedirs(self.tmp)
        os.makedirs(os.path.dirname(self.log), exist_ok=True)
        prefix = os.path.relpath(os.path.join(self.folder, "wine-prefix"), os.path.join(ROOT, "build"))
        # The display and the prefix's server end with this shell, once its input closes.
        with LOCK, open(self.log, "wb") as log:
            if STOPPING.is_set():
                raise RuntimeError("not started: the run was interrupted")
            self.holder = subprocess.Popen(
                shell('. scripts/lib && velorin_own_prefix "$1" >/dev/null && . scripts/virtual-display && '
                      'echo "$DISPLAY" && read _', prefix),
                cwd=ROOT, env=dict(os.environ, TMPDIR=self.tmp), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=log, start_new_session=True)
            RUNNING.add(self.holder)
        self.display = self.holder.stdout.readline().decode().strip()
        if not self.display:
            self.__exit__()
            raise RuntimeError("worker %d: no virtual display started" % self.number)
        wine_prefix.serve_prefix(self.environment())
        return self

    def __exit__(self, *_):
        # Every prefix's server (the 64-bit one a test may have left running, the one
        # scripts/run-saver made), before the folders in the temporary folder go.
        for prefix in prefixes_in(self.folder):
            env = dict(self.environment(), WINEPREFIX=prefix)
            subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=60)
        self.holder.stdin.close()
        try:
            self.holder.wait(120)
        except subprocess.TimeoutExpired:
            end_group(self.holder)
        RUNNING.discard(self.holder)
        tidy_worker_folder(self.folder)

    def environment(self, prefixes=None):
        env = {name: value for name, value in os.environ.items() if name not in ("WINEARCH", "VELORIN_PASS")}
        env.update(DISPLAY=self.display, WINEPREFIX=os.path.join(self.folder, "wine-prefix"), VELORIN_OWN_PREFIX="1",
                   WINEDEBUG="-all", VELORIN_TEST_FOLDER=self.folder, TMPDIR=self.tmp, VELORIN_PACKAGES_BUILT="1")
        if prefixes:
            env["VELORIN_TEST_PREFIXES"] = prefixes
        return env


# What a worker's folder keeps for the next run: the prefixes the units phase makes.
# The rest (the temporary folder, screenshots, the prefix scripts/run-saver makes
# as a user's) goes when the worker ends.
KEPT_PREFIXES = ("wine-prefix", "wine-prefix-64", "wine-prefix-small-screen")


def prefixes_in(folder):
    return [os.path.join(folder, name) for name in sorted(os.listdir(folder))
            if os.path.isfile(os.path.join(folder, name, "system.reg"))] if os.path.isdir(folder) else []


def tidy_worker_folder(folder):
    for name in os.listdir(folder):
        if name not in KEPT_PREFIXES:
            remove_tree(os.path.join(folder, name))


def remove_tree(folder):
    subprocess.run(["rm", "-rf", folder], check=False)


class Job:
    """A test (or a file of them) run by `python3 -m unittest`, in one prefix or all.

    A test of the installed package may have no case in one of the prefixes, and is
    skipped there: each of its jobs may skip it, not both (see skipped_everywhere)."""

    def __init__(self, test_id, prefixes=None, cwd=E2E):
        self.test_id, self.prefixes, self.cwd = test_id, prefixes, cwd
        self.name = test_id + ("[%s]" % prefixes if prefixes else "")
        self.step = None

    def run_in(self, worker):
        log = os.path.join(LOGS, "e2e", self.name + ".log")
        self.step = Step(self.name, [sys.executable, "-m", "unittest", "-v", self.test_id],
                         env=worker.environment(self.prefixes), cwd=self.cwd, limit=JOB_LIMIT, log=log,
                         header="== worker %d, display %s\n" % (worker.number, worker.display),
                         count=unittest_count, may_skip_all=bool(self.prefixes)).run()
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
    """The times of the jobs that passed, beside those recorded for today's other tests."""
    today = {job.name for kind in discover_jobs() for job in kind}
    known = {name: seconds for name, seconds in durations().items() if name in today}
    known.update({job.name: round(job.step.seconds, 1) for job in jobs if job.step and job.step.passed})
    with open(os.path.join(LOGS, "durations.json"), "w") as f:
        json.dump(dict(sorted(known.items())), f, indent=1)


def run_jobs(jobs, workers, worker_kind=None):
    """The jobs in `workers` workers side by side, longest first. A worker that fails
    leaves its jobs to the others and is a failed step of its own; a job no worker
    could run is one too."""
    known = durations()
    queue = sorted(jobs, key=lambda job: -known.get(job.name, UNTIMED_SECONDS))
    untimed = [job.name for job in jobs if job.name not in known]
    if untimed:
        say("   not timed yet, first as %d s each: %s" % (UNTIMED_SECONDS, ", ".join(untimed)))
    lock = threading.Lock()
    broken = []

    def work(number):
        try:
            with (worker_kind or Worker)(number) as worker:
                while True:
                    with lock:
                        if not queue or STOPPING.is_set():
                            return
                        job = queue.pop(0)
                    job.run_in(worker)
        except Exception:
            if not STOPPING.is_set():
                log = os.path.join(LOGS, "workers", "worker-%d.log" % number)
                broken.append(failure("worker-%d" % number, traceback.format_exc(), log))
    with ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        list(pool.map(work, range(1, workers + 1)))
    left = [] if STOPPING.is_set() else [
        failure(job.name, "not run: no worker was left to run it", os.path.join(LOGS, "e2e", job.name + ".log"))
        for job in jobs if not job.step]
    return broken + [job.step for job in jobs if job.step] + left + skipped_everywhere(jobs)


def skipped_everywhere(jobs):
    """A failed step for each test that was skipped in every job that ran it."""
    runs = {}
    for job in jobs:
        if job.step and job.step.passed:
            runs.setdefault(job.test_id, []).append(job.step)
    return [failure(test_id, "skipped in every prefix: %s" % ", ".join(step.name for step in steps),
                    os.path.join(LOGS, "e2e", test_id + ".skipped.log"))
            for test_id, steps in runs.items() if all(step.ran == step.skipped for step in steps)
            and len(steps) == sum(1 for job in jobs if job.test_id == test_id)]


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


PHASES = {"runner": runner_phase, "build": build_phase, "units": units_phase, "fuzz": fuzz_phase,
          "prepare": prepare_phase, "e2e": e2e_phase, "timing": timing_phase}
DEFAULT_PHASES = "runner,build,units,fuzz,e2e,timing"


# --- the summary -----------------------------------------------------------------

def tail(path, lines=40):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError as error:
        return "(no log: %s)\n" % error


def failed_step(step):
    """Whether a step failed; one an interruption kept from starting is counted apart."""
    return not step.passed and (step.started or not INTERRUPTED)


def summary(phases, not_run=()):
    """Prints the summary; whether every phase passed."""
    say("\n== summary%s" % (" of an INTERRUPTED run (%s)" % signal.Signals(INTERRUPTED[0]).name
                             if INTERRUPTED else ""))
    for name, seconds, steps in phases:
        failed = sum(1 for step in steps if failed_step(step))
        unstarted = sum(1 for step in steps if not step.started)
        say("   %-7s %7.1f s  %d steps%s%s" % (name, seconds, len(steps), ", %d FAILED" % failed if failed else "",
                                            ", %d not started" % unstarted if unstarted else ""))
    say("   total   %7.1f s" % sum(seconds for _, seconds, _ in phases))
    if not_run:
        say("   not run: %s" % ", ".join(not_run))
    timed = []
    for _, _, steps in phases:
        for step in steps:
            if step.times:
                timed.extend((seconds, "%s %s" % (step.name, name)) for seconds, name in step.times)
            elif step.count is unittest_count and step.seconds:
                timed.append((step.seconds, step.name))
    say("\n   the slowest tests:")
    for seconds, name in sorted(timed, reverse=True)[:10]:
        say("   %7.1f s  %s" % (seconds, name))
    failures = [step for _, _, steps in phases for step in steps if failed_step(step)]
    for step in failures:
        say("\n== FAILED: %s (%s); its log: %s\n%s" % (
            step.name, step.problem or "exit %s" % step.code, os.path.relpath(step.log, ROOT), tail(step.log)))
    say("\nLogs: %s/" % os.path.relpath(LOGS, ROOT))
    return not failures and not INTERRUPTED and not not_run


def phase_list(text):
    names = text.split(",")
    unknown = [name for name in names if name not in PHASES]
    if unknown or not text:
        raise argparse.ArgumentTypeError("unknown phase %s (the phases: %s)" % (
            ", ".join(map(repr, unknown)) or "''", ", ".join(PHASES)))
    return names


def worker_count(text):
    try:
        number = int(text)
    except ValueError:
        number = 0
    if number < 1:
        raise argparse.ArgumentTypeError("%r is no number of workers (1 or more)" % text)
    return number


def arguments(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--phases", type=phase_list, default=DEFAULT_PHASES,
                        help="the phases to run, in order (default: %s)" % DEFAULT_PHASES)
    parser.add_argument("--workers", type=worker_count, default=None,
                        help="end-to-end workers side by side (default: one a core and one more on up to "
                             "four cores, at most 6)")
    args = parser.parse_args(argv)
    if args.workers is None:
        try:
            args.workers = worker_count(os.environ.get("VELORIN_TEST_WORKERS") or str(default_workers(cores())))
        except argparse.ArgumentTypeError as error:
            parser.error("VELORIN_TEST_WORKERS: %s" % error)
    return args


def run_phases(names, workers):
    """Runs the phases; [(name, seconds, steps)] and the phases not run. A phase that
    fails to run, or runs no step, is a failed step of its own; after a failed build
    nothing is left to test."""
    done, not_run = [], []
    for number, name in enumerate(names):
        if STOPPING.is_set():
            not_run = names[number:]
            break
        say("== %s" % name)
        started = time.monotonic()
        try:
            steps = PHASES[name](workers)
            if not steps and not STOPPING.is_set():
                steps = [failure("phase-" + name, "the phase %s ran no step" % name)]
        except Exception:
            steps = [failure("phase-" + name, traceback.format_exc())]
        done.append((name, time.monotonic() - started, steps))
        if name == "build" and not all(step.passed for step in steps):
            not_run = names[number + 1:]
            break  # nothing to test
    return done, not_run


def main(argv=None):
    args = arguments(argv)
    os.makedirs(LOGS, exist_ok=True)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    done, not_run = run_phases(args.phases, args.workers)
    passed = summary(done, not_run)
    sys.exit(128 + INTERRUPTED[0] if INTERRUPTED else 0 if passed else 1)


if __name__ == "__main__":
    main()
