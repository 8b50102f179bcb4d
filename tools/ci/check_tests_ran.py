#!/usr/bin/python3
"""Checks that a ctest run ran exactly the tests its preset must run.

Usage: check_tests_ran.py --expected tests/expected/<preset>.txt --junit <ctest --output-junit file>

The expected file lists one test name per line; blank lines and lines starting with # are ignored.
A test that is expected but was not run (not registered, disabled, or skipped), and a test that ran
but is not listed, both fail the check, each named in the message.
"""

import argparse
import sys
import xml.etree.ElementTree as ElementTree


def read_expected(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                names.append(line)
    duplicates = sorted({name for name in names if names.count(name) > 1})
    if duplicates:
        raise SystemExit(f"{path}: listed more than once: {', '.join(duplicates)}")
    return set(names)


def read_ran(path):
    """Names of the tests ctest ran (passed or failed), and of those it registered but did not run."""
    ran, not_run = set(), set()
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        status = case.get("status", "run")
        if status in ("run", "fail") and case.find("skipped") is None:
            ran.add(name)
        else:
            not_run.add(name)
    return ran, not_run


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expected", required=True)
    parser.add_argument("--junit", required=True)
    args = parser.parse_args()
    expected = read_expected(args.expected)
    try:
        ran, not_run = read_ran(args.junit)
    except (OSError, ElementTree.ParseError) as error:
        print(f"no readable test report {args.junit}: {error}", file=sys.stderr)
        return 1
    missing = sorted(expected - ran)
    unexpected = sorted(ran - expected)
    for name in missing:
        why = "registered but not run" if name in not_run else "not registered"
        print(f"missing test: {name} ({why})", file=sys.stderr)
    for name in unexpected:
        print(f"unexpected test: {name} (ran, but {args.expected} does not list it)", file=sys.stderr)
    if missing or unexpected:
        return 1
    print(f"ran exactly the {len(expected)} tests listed in {args.expected}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
