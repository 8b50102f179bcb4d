"""The named checks of an end-to-end script: each prints one line, the failed ones are counted, and
the script's exit status says whether any failed."""

import sys

failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else f"  ({detail})"), flush=True)
    if not condition:
        failures.append(name)
    return condition


def finish():
    """Ends the script: status 1 when a check failed, else 0."""
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print("all checks passed")
