#!/usr/bin/python3
"""The suite's own guards: the check that a preset ran exactly its listed tests, and the check that
every tool the tests run is installed."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK_RAN = HERE / "check_tests_ran.py"
PACKAGES = HERE / "packages.sh"


def junit(*cases):
    """A ctest JUnit report; each case is (name, status) with ctest's status words."""
    body = "".join(f'<testcase name="{name}" classname="{name}" time="0" status="{status}">'
                   + ("<failure message=\"Failed\"/>" if status == "fail" else "")
                   + ("<skipped message=\"Disabled\"/>" if status in ("disabled", "notrun") else "")
                   + "</testcase>" for name, status in cases)
    return f'<?xml version="1.0" encoding="UTF-8"?><testsuite name="Linux" tests="{len(cases)}">{body}</testsuite>'


class CheckTestsRan(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.work)

    def check(self, expected, report):
        (self.work / "expected.txt").write_text(expected)
        (self.work / "report.xml").write_text(report)
        return subprocess.run([sys.executable, str(CHECK_RAN), "--expected", str(self.work / "expected.txt"),
                               "--junit", str(self.work / "report.xml")], capture_output=True, text=True)

    def test_outcomes(self):
        listed = "# the preset's tests\ncore_tests\n\npage_scripts  # node\n"
        cases = [
            ("exactly the listed tests", listed, [("core_tests", "run"), ("page_scripts", "run")], 0, []),
            ("a failed test still ran", listed, [("core_tests", "fail"), ("page_scripts", "run")], 0, []),
            ("a listed test not registered", listed, [("core_tests", "run")], 1,
             ["missing test: page_scripts (not registered)"]),
            ("a listed test registered but disabled", listed, [("core_tests", "run"), ("page_scripts", "disabled")],
             1, ["missing test: page_scripts (registered but not run)"]),
            ("a test that is not listed", listed,
             [("core_tests", "run"), ("page_scripts", "run"), ("fuzz_url", "run")], 1,
             ["unexpected test: fuzz_url"]),
            ("both at once", listed, [("core_tests", "run"), ("e2e_gtk", "run")], 1,
             ["missing test: page_scripts", "unexpected test: e2e_gtk"]),
            ("a name listed twice", "core_tests\ncore_tests\n", [("core_tests", "run")], 1,
             ["listed more than once: core_tests"]),
        ]
        for name, expected, ran, status, messages in cases:
            with self.subTest(name):
                result = self.check(expected, junit(*ran))
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                for message in messages:
                    self.assertIn(message, result.stderr)

    def test_no_report_fails(self):
        (self.work / "expected.txt").write_text("core_tests\n")
        result = subprocess.run([sys.executable, str(CHECK_RAN), "--expected", str(self.work / "expected.txt"),
                                 "--junit", str(self.work / "absent.xml")], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no readable test report", result.stderr)


class CheckTools(unittest.TestCase):
    def check_with_path(self, path):
        return subprocess.run(["bash", "-c", f'source "{PACKAGES}"; PATH="$1"; meludora_check_tools', "-", path],
                              capture_output=True, text=True)

    def test_every_tool_present(self):
        result = self.check_with_path(os.environ["PATH"])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_missing_tool_is_named_with_its_package(self):
        # Every command on PATH except node.
        bin_dir = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, bin_dir)
        for folder in os.environ["PATH"].split(os.pathsep):
            if not os.path.isdir(folder):
                continue
            for entry in os.listdir(folder):
                target = os.path.join(folder, entry)
                if entry != "node" and os.access(target, os.X_OK) and not (bin_dir / entry).exists():
                    (bin_dir / entry).symlink_to(target)
        self.assertTrue(shutil.which("node"), "node is not installed here")
        result = self.check_with_path(str(bin_dir))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("installation error", result.stderr)
        self.assertIn("node (Debian package nodejs)", result.stderr)
        self.assertEqual(result.stderr.count("Debian package"), 1, result.stderr)


if __name__ == "__main__":
    unittest.main()
