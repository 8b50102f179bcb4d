#!/usr/bin/env python3
"""Start-up paths of the real program (headless backend): exit status and fatal reports."""
import argparse
import os
import re
import subprocess
import sys
import unittest

ARGS = None


BAD_ADDRESS = "https://exa mple.invalid/"


def preload(*libraries):
    """LD_PRELOAD for libraries, after any runtime that must be loaded first (the sanitizers')."""
    return {"LD_PRELOAD": " ".join(ARGS.preload_first + list(libraries))}


def run(program, env_extra=None, stderr=subprocess.PIPE):
    env = dict(os.environ)
    env.update(env_extra or {})
    return subprocess.run([program], env=env, stdout=subprocess.PIPE, stderr=stderr, timeout=60)


class StartupTest(unittest.TestCase):
    def assertSourcePosition(self, line, expected_file):
        """The report's position names the file relative to the source tree: no builder's folder."""
        position = re.search(r"failed at (\S+):\d+:\d+:$", line)
        self.assertIsNotNone(position, line)
        self.assertEqual(position.group(1), expected_file, line)

    def test_closing_the_last_window_exits_with_zero(self):
        result = run(ARGS.headless)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr, b"")

    def test_refused_context_thread_is_fatal(self):
        result = run(ARGS.headless, preload(ARGS.refuse_threads))
        err = result.stderr.decode()
        self.assertEqual(result.returncode, 101, err)
        self.assertIn("thread 'main' failed at", err)
        self.assertSourcePosition(err.splitlines()[0], "src/main.cpp")
        self.assertIn("unable to create thread with 8MiB stack: ", err)
        self.assertIn("os error 11", err)

    def test_context_failure_reports_on_both_threads(self):
        result = run(ARGS.bad_service)
        err = result.stderr.decode()
        self.assertEqual(result.returncode, 101, err)
        lines = err.splitlines()
        self.assertTrue(lines[0].startswith("thread 'create the generated app context' failed at"), err)
        self.assertSourcePosition(lines[0], "src/main.cpp")
        self.assertIn("invalid service address `https://exa mple.invalid/`", err)
        self.assertEqual(lines[-1], "the generated application context failed during its creation")

    def test_only_the_test_build_reads_the_service_address_from_the_environment(self):
        variable = {ARGS.address_variable: BAD_ADDRESS}
        shipped = run(ARGS.headless, variable)
        self.assertEqual(shipped.returncode, 0, shipped.stderr.decode())
        self.assertEqual(shipped.stderr, b"")
        test_build = run(ARGS.test_address, variable)
        self.assertEqual(test_build.returncode, 101, test_build.stderr.decode())
        self.assertIn(f"invalid service address `{BAD_ADDRESS}`", test_build.stderr.decode())
        unset = run(ARGS.test_address, {ARGS.address_variable: ""})
        self.assertEqual(unset.returncode, 0, unset.stderr.decode())

    def test_missing_stderr_does_not_change_the_status(self):
        for program, env, status in ((ARGS.bad_service, None, 101),
                                     (ARGS.headless, preload(ARGS.refuse_threads), 101),
                                     (ARGS.headless, None, 0)):
            # stderr closed outright, then a pipe whose reader is gone.
            closed = subprocess.run([program], env={**os.environ, **(env or {})}, stderr=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, pass_fds=(), close_fds=True,
                                    preexec_fn=lambda: os.close(2), timeout=60)
            self.assertEqual(closed.returncode, status, program)
            reader, writer = os.pipe()
            os.close(reader)
            broken = subprocess.run([program], env={**os.environ, **(env or {})}, stderr=writer, timeout=60)
            os.close(writer)
            self.assertEqual(broken.returncode, status, program)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--headless", required=True)
    parser.add_argument("--bad-service", required=True)
    parser.add_argument("--refuse-threads", required=True)
    parser.add_argument("--test-address", required=True, help="the program built to read --address-variable")
    parser.add_argument("--address-variable", required=True)
    parser.add_argument("--preload-first", action="append", default=[])
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
