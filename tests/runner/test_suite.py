"""The runner's own tests (tests/suite.py): with small steps of their own, each a
fault a run could otherwise hide behind a green summary."""
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import suite  # noqa: E402

LIMIT = 60  # for a small step of these tests, on a crowded machine


class InLogs(unittest.TestCase):
    """A test whose steps write their logs in a folder of its own."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="velorin-runner-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        patch = mock.patch.object(suite, "LOGS", os.path.join(self.folder, "logs"))
        patch.start()
        self.addCleanup(patch.stop)
        self.printed = io.StringIO()
        quiet = mock.patch.object(sys, "stdout", self.printed)
        quiet.start()
        self.addCleanup(quiet.stop)

    def printing(self, text):
        """A command that prints `text` and exits with 0."""
        return [sys.executable, "-c", "import sys; sys.stdout.write(%r)" % text]


GTEST_LINES = "1: [ RUN      ] Fake.First\n1: [       OK ] Fake.First (1200 ms)\n"
SKIPPED_LINES = "1: [ RUN      ] Fake.First\n1: [  SKIPPED ] Fake.First (0 ms)\n"


class Steps(InLogs):
    def test_a_step_passes_on_exit_code_0_alone(self):
        cases = [
            ("exit 0", ["true"], True),
            ("exit 1", ["false"], False),
            ("exit 3", ["sh", "-c", "exit 3"], False),
            ("ended by a signal", ["sh", "-c", "kill -TERM $$"], False),
            ("no such program", [os.path.join(self.folder, "missing")], False),
        ]
        for name, command, passed in cases:
            with self.subTest(name):
                step = suite.Step("step", command, limit=LIMIT).run()
                self.assertEqual(step.passed, passed, "exit %s, %s" % (step.code, step.problem))
                self.assertIn(step, [step] if passed else self.failures([step]))

    def test_a_step_past_its_limit_is_ended_and_fails(self):
        started = time.monotonic()
        step = suite.Step("slow", ["sleep", "30"], limit=0.5).run()
        self.assertFalse(step.passed)
        self.assertLess(time.monotonic() - started, 20)
        self.assertIn("its limit", suite.tail(step.log))

    def test_a_step_of_tests_fails_when_it_ran_none_or_skipped_all(self):
        unittest_ok = "Ran %d test%s in 0.1s\n\nOK%s\n"
        cases = [
            # (name, output, count, may skip all, passes)
            ("gtest tests ran", GTEST_LINES, suite.ctest_count, False, True),
            ("no ctest test", "No tests were found!!!\n", suite.ctest_count, False, False),
            ("every gtest test skipped", SKIPPED_LINES, suite.ctest_count, False, False),
            ("a test ran", unittest_ok % (1, "", ""), suite.unittest_count, False, True),
            ("one of two skipped", unittest_ok % (2, "s", " (skipped=1)"), suite.unittest_count, False, True),
            ("no test ran", unittest_ok % (0, "s", ""), suite.unittest_count, False, False),
            ("the only test skipped", unittest_ok % (1, "", " (skipped=1)"), suite.unittest_count, False, False),
            ("skipped where it may be", unittest_ok % (1, "", " (skipped=1)"), suite.unittest_count, True, True),
        ]
        for name, output, count, may_skip_all, passes in cases:
            with self.subTest(name):
                step = suite.Step("tests", self.printing(output), count=count, may_skip_all=may_skip_all,
                                  limit=LIMIT).run()
                self.assertEqual(step.passed, passes, step.problem)

    def test_ctest_that_finds_no_test_fails_and_one_that_does_passes(self):
        """Real ctest runs as the units phase makes them, in a build folder with no test and with one."""
        gtest = os.path.join(self.folder, "gtest.py")
        with open(gtest, "w") as f:
            f.write("import sys\nsys.stdout.write(%r)\n" % GTEST_LINES.replace("1: ", ""))
        tests = {"none": "", "one": 'add_test(fake "%s" "%s")\n' % (sys.executable, gtest)}
        for name, text in tests.items():
            folder = os.path.join(self.folder, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
                f.write(text)
        empty = suite.ctest_step("unit-none", os.path.join(self.folder, "none")).run()
        self.assertFalse(empty.passed, "a ctest run of no test passed")
        one = suite.ctest_step("unit-one", os.path.join(self.folder, "one")).run()
        self.assertTrue(one.passed, "%s: %s" % (one.problem, suite.tail(one.log)))
        self.assertEqual(one.times, [(1.2, "Fake.First")], "each gtest test timed by name")

    def test_progress_lines_of_steps_side_by_side_stay_whole(self):
        names = ["side-by-side-%02d-%s" % (number, "x" * 60) for number in range(40)]
        with mock.patch.object(sys, "stdout", SlowOutput()):
            suite.run_side_by_side([suite.Step(name, ["true"], limit=LIMIT) for name in names], 40)
            self.printed.write(sys.stdout.getvalue())
        lines = self.printed.getvalue().splitlines()
        whole = [line for line in lines if re.fullmatch(r"   ok +\d+\.\d s  side-by-side-\d\d-x{60}", line)]
        self.assertEqual(len(whole), len(names), "\n".join(lines))

    def failures(self, steps):
        return [step for step in steps if suite.failed_step(step)]


class SlowOutput(io.StringIO):
    """Output that lets other threads run in the middle of each write, as a terminal may."""

    def write(self, text):
        for part in (text[:len(text) // 2], text[len(text) // 2:]):
            time.sleep(0.002)
            super().write(part)
        return len(text)


class FakeWorker:
    """A worker without a display, or (`broken`) one that cannot start its display: what
    the jobs use of a real one (test_the_real_worker_has_what_the_fake_has)."""
    broken = ()

    def __init__(self, number):
        self.number, self.display = number, "(none)"

    def __enter__(self):
        if self.number in self.broken:
            raise RuntimeError("worker %d: no virtual display started" % self.number)
        return self

    def __exit__(self, *_):
        pass

    def environment(self, prefixes=None):
        return dict(os.environ, **({"VELORIN_TEST_PREFIXES": prefixes} if prefixes else {}))


FAKE_TESTS = '''
import os
import unittest


class Fake(unittest.TestCase):
    def test_passes(self):
        pass

    def test_skips(self):
        self.skipTest("for the runner's tests")

    def test_skips_in_32(self):
        if os.environ.get("VELORIN_TEST_PREFIXES") == "32":
            self.skipTest("no case in this prefix")

    def test_skips_in_every_prefix(self):
        self.skipTest("no case in any prefix")
'''


class Jobs(InLogs):
    def setUp(self):
        super().setUp()
        self.tests = os.path.join(self.folder, "tests")
        os.makedirs(self.tests)
        with open(os.path.join(self.tests, "test_fake.py"), "w") as f:
            f.write(FAKE_TESTS)

    def job(self, name, prefixes=None):
        return suite.Job("test_fake.Fake." + name, prefixes, cwd=self.tests)

    def run_jobs(self, jobs, workers, broken=()):
        kind = type("Worker", (FakeWorker,), {"broken": broken})
        with mock.patch.object(suite, "durations", lambda: {}):
            return suite.run_jobs(jobs, workers, kind)

    def test_a_worker_that_cannot_start_fails_and_leaves_its_jobs_to_the_others(self):
        jobs = [self.job("test_passes") for _ in range(4)]
        steps = self.run_jobs(jobs, 2, broken=(1,))
        failed = [step for step in steps if not step.passed]
        self.assertEqual([step.name for step in failed], ["worker-1"])
        self.assertIn("no virtual display started", suite.tail(failed[0].log))
        self.assertTrue(all(job.step and job.step.passed for job in jobs), "a job was left out")

    def test_the_real_worker_has_what_the_fake_has(self):
        for name in ("__enter__", "__exit__", "environment"):
            self.assertTrue(callable(getattr(suite.Worker, name, None)), name)

    def test_jobs_no_worker_could_run_fail(self):
        jobs = [self.job("test_passes"), self.job("test_skips")]
        steps = self.run_jobs(jobs, 2, broken=(1, 2))
        self.assertEqual(sorted(step.name for step in steps if not step.passed),
                         sorted(["worker-1", "worker-2"] + [job.name for job in jobs]))

    def test_skipped_tests_fail_unless_another_prefix_runs_them(self):
        cases = [
            # (test, prefixes of its jobs, the failed steps)
            ("test_passes", [None], []),
            ("test_skips", [None], ["test_fake.Fake.test_skips"]),
            ("test_skips_in_32", ["32", "64"], []),
            ("test_skips_in_every_prefix", ["32", "64"], ["test_fake.Fake.test_skips_in_every_prefix"]),
        ]
        for test, prefixes, failed in cases:
            with self.subTest(test):
                steps = self.run_jobs([self.job(test, bits) for bits in prefixes], 1)
                self.assertEqual([step.name for step in steps if not step.passed], failed)


class WorkerFolder(InLogs):
    def test_a_worker_keeps_only_the_prefixes_of_the_next_run(self):
        worker = os.path.join(self.folder, "worker-1")
        made = ["wine-prefix", "wine-prefix-64", "wine-prefix-run-saver", "wine-prefix-small-screen",
                "screenshots", "tmp"]
        for name in made:
            os.makedirs(os.path.join(worker, name))
            with open(os.path.join(worker, name, "system.reg" if "prefix" in name else "frame-1.png"), "w"):
                pass
        self.assertEqual(suite.prefixes_in(worker), [os.path.join(worker, name) for name in made[:4]])
        suite.tidy_worker_folder(worker)
        self.assertEqual(sorted(os.listdir(worker)), ["wine-prefix", "wine-prefix-64", "wine-prefix-small-screen"])


class Clean(InLogs):
    def test_clean_removes_what_runs_keep_and_leaves_the_builds(self):
        kept = ["build/native/portable_tests", "build/win32/Velorin.scr", "build/sanitize/portable_tests",
                "build/fuzz/findings/FuzzBmp-crash-1", "build/wine-prefix-screenshots/system.reg"]
        removed = ["build/test-workers/worker-1/wine-prefix/user.reg", "build/test-logs/durations.json",
                   "build/wine-prefix/user.reg", "build/wine-prefix-64/user.reg", "build/e2e-tmp/velorin-e2e-1/a",
                   "build/wine-prefix-run-saver/user.reg", "build/screenshots/frame-1.png",
                   "build/package-test-dist/Velorin-1.0-win32.zip", "build/fuzz/corpus-FuzzBmp/1"]
        for name in kept + removed:
            os.makedirs(os.path.dirname(os.path.join(self.folder, name)), exist_ok=True)
            open(os.path.join(self.folder, name), "w").close()
        os.makedirs(os.path.join(self.folder, "scripts"))
        shutil.copy(os.path.join(suite.ROOT, "scripts", "run-tests"), os.path.join(self.folder, "scripts"))
        done = subprocess.run([os.path.join(self.folder, "scripts", "run-tests"), "--clean"], capture_output=True,
                              text=True, timeout=LIMIT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([name for name in kept + removed if os.path.exists(os.path.join(self.folder, name))], kept)


class Shards(unittest.TestCase):
    def test_shards_are_dealt_by_time_and_run_every_test_once(self):
        import fnmatch
        import unit_shards
        seconds = {"Slow.A": 20.0, "Slow.B": 12.0, "Mid.C": 7.0, "Mid.D": 6.0, "Quick.E": 1.0, "Quick.F": 0.5}
        shards, totals = unit_shards.deal(seconds, 3)
        self.assertEqual(shards, [["Slow.A"], ["Slow.B", "Quick.E", "Quick.F"], ["Mid.C", "Mid.D"]])
        self.assertEqual(max(totals), 20.0)  # dealt by index: 26 s (A and D)
        tests = list(seconds) + ["New.NotTimedYet"]

        def runs(gtest_filter):
            if gtest_filter.startswith("-"):
                return [test for test in tests if not any(fnmatch.fnmatchcase(test, pattern)
                                                          for pattern in gtest_filter[1:].split(":"))]
            return [test for test in tests if test in gtest_filter.split(":")]
        ran = [test for gtest_filter in unit_shards.filters(seconds, 3) for test in runs(gtest_filter)]
        self.assertEqual(sorted(ran), sorted(tests), "a test ran twice or not at all")
        self.assertEqual(len(unit_shards.filters({"Only.One": 1.0}, 4)), 1, "an empty shard")


class Phases(InLogs):
    def phases(self, **phases):
        return mock.patch.dict(suite.PHASES, phases, clear=True)

    def test_a_phase_that_fails_to_run_or_runs_nothing_fails_and_the_next_still_runs(self):
        def broken(_):
            raise OSError("the phase could not begin")
        ran = []
        with self.phases(broken=broken, empty=lambda _: [], last=lambda _: ran.append(1) or
                         [suite.Step("last", ["true"], limit=LIMIT).run()]):
            done, not_run = suite.run_phases(["broken", "empty", "last"], 1)
            self.assertFalse(suite.summary(done, not_run))
        self.assertEqual(ran, [1], "the phase after the failures did not run")
        self.assertEqual([[step.passed for step in steps] for _, _, steps in done], [[False], [False], [True]])
        self.assertIn("the phase could not begin", self.printed.getvalue())
        self.assertIn("ran no step", self.printed.getvalue())

    def test_after_a_failed_build_nothing_else_runs_and_the_summary_says_so(self):
        with self.phases(build=lambda _: [suite.Step("build", ["false"], limit=LIMIT).run()],
                         units=lambda _: self.fail("the units ran after a failed build")):
            done, not_run = suite.run_phases(["build", "units"], 1)
            self.assertFalse(suite.summary(done, not_run))
        self.assertEqual(not_run, ["units"])
        self.assertRegex(self.printed.getvalue(), r"not run: units")

    def test_the_summary_is_green_only_when_every_step_passed(self):
        for commands, green in ((["true", "true"], True), (["true", "false"], False)):
            with self.subTest(commands):
                steps = [suite.Step("s%d" % number, [command], limit=LIMIT).run()
                         for number, command in enumerate(commands)]
                self.assertEqual(suite.summary([("phase", 1.0, steps)]), green)

    def test_bad_arguments_end_in_a_usage_message(self):
        for argv in (["--phases", "bogus"], ["--phases", ""], ["--phases", "units,bogus"], ["--workers", "0"],
                     ["--workers", "-1"], ["--workers", "two"]):
            with self.subTest(argv), mock.patch.object(sys, "stderr", io.StringIO()) as errors:
                with self.assertRaises(SystemExit) as exit:
                    suite.arguments(argv)
                self.assertEqual(exit.exception.code, 2)
                self.assertIn("usage:", errors.getvalue())
        self.assertEqual(suite.arguments(["--phases", "units,e2e", "--workers", "3"]).phases, ["units", "e2e"])

    def test_the_workers_are_one_a_core_and_one_more_on_a_small_machine(self):
        cases = [
            # (cores, VELORIN_TEST_WORKERS, --workers, the workers)
            (1, None, None, 2),
            (2, None, None, 3),
            (4, None, None, 5),
            (5, None, None, 5),
            (15, None, None, 6),
            (2, "2", None, 2),
            (2, "2", "4", 4),
        ]
        for cores, told, option, workers in cases:
            with self.subTest(cores=cores, told=told, option=option):
                env = {"VELORIN_TEST_WORKERS": told} if told else {}
                with mock.patch.object(suite, "cores", lambda: cores), \
                        mock.patch.dict(os.environ, env) as environ:
                    if not told:
                        environ.pop("VELORIN_TEST_WORKERS", None)
                    argv = ["--workers", option] if option else []
                    self.assertEqual(suite.arguments(argv).workers, workers)


# The runner as a program, with phases of small steps in place of its own.
DRIVER = textwrap.dedent('''
    import sys
    sys.path.insert(0, sys.argv[1])
    import suite
    suite.LOGS = sys.argv[2]
    def step(name, *command):
        return lambda _: [suite.Step(name, list(command), limit=600).run()]
    suite.PHASES = {"green": step("green", "true"), "red": step("red", "false"),
                    "slow": step("slow", "sleep", "600"), "after": step("after", "true")}
    suite.main(sys.argv[3:])
''')


class Program(InLogs):
    def start(self, *argv):
        return subprocess.Popen([sys.executable, "-c", DRIVER, os.path.dirname(HERE), os.path.join(self.folder, "logs"),
                                 *argv], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                start_new_session=True)

    def test_its_exit_code_is_red_for_any_failure(self):
        for phases, code in (("green,after", 0), ("red,after", 1), ("green,red", 1)):
            with self.subTest(phases):
                program = self.start("--phases", phases)
                output = program.communicate(timeout=LIMIT)[0]
                self.assertEqual(program.returncode, code, output)
                self.assertIn("== summary", output)

    def test_an_interrupted_run_says_so_and_prints_its_summary(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal.Signals(number).name):
                program = self.start("--phases", "slow,after")
                self.addCleanup(lambda: program.poll() is None and os.killpg(program.pid, signal.SIGKILL))
                deadline = time.monotonic() + LIMIT
                while not os.path.isfile(os.path.join(self.folder, "logs", "slow.log")):
                    self.assertLess(time.monotonic(), deadline, "the slow step never started")
                    time.sleep(0.05)
                time.sleep(0.2)
                program.send_signal(number)
                output = program.communicate(timeout=LIMIT)[0]
                self.assertEqual(program.returncode, 128 + number, output)
                self.assertRegex(output, r"== summary of an INTERRUPTED run")
                self.assertRegex(output, r"FAILED: slow \(exit -15\)")
                self.assertRegex(output, r"not run: after")


if __name__ == "__main__":
    unittest.main()
