#!/usr/bin/env python3
"""The Windows program under wine with no browser engine installed: the missing-engine dialog, then
exit status 101 with the set-up failure report, and the profile folder made before the check."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import Failure, WinePrefix, program_arguments, run_test  # noqa: E402

REPORT = "Failed to setup app: Could not find the webview runtime, make sure it is installed"
LINK = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
EXPECTED_TEXTS = [
    "Could not find the WebView2 Runtime.",
    "Make sure it is installed or download it from",
    LINK,
    "You may have it installed on another user account, but it is not available for this one.",
]


def wait_for_dialog(timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", "^Error$"], capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()
        time.sleep(0.5)
    return []


def main():
    parser = program_arguments(engine=False)
    parser.add_argument("--identifier", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    return run_test(lambda: check_dialog(args))


def check_dialog(args):
    os.makedirs(args.artefacts, exist_ok=True)
    with WinePrefix(args.wine_run, None, "meludora-missing-engine-") as prefix:
        profile = profile_folder(prefix, args.identifier)
        if os.path.exists(profile):
            raise Failure("the fresh prefix already has the profile folder")
        dismiss_missing_engine_dialog(prefix, args.program, args.probe, args.main_class,
                                      os.path.join(args.artefacts, "missing_engine_dialog.png"))
        if not os.path.isdir(profile):
            raise Failure("the profile folder %s was not created" % profile)
    print("ok: dialog shown and dismissed, exit 101, report on stderr, profile folder created")


def profile_folder(prefix, identifier):
    return os.path.join(prefix.env["WINEPREFIX"], "drive_c", "users", os.environ.get("USER", "root"),
                        "AppData", "Local", identifier)


def dismiss_missing_engine_dialog(prefix, program, probe_exe, main_class, screenshot):
    """Starts the program in a prefix without an engine, expects the missing-engine dialog over one
    shown main window, dismisses it with Return and expects exit status 101 with the set-up failure
    report; the report (standard error)."""
    run = prefix.start(program)
    try:
        probe = run.probe(probe_exe, "Error", main_class, "90", timeout=180)
        print(probe.stdout)
        windows = wait_for_dialog(30)
        subprocess.run(["import", "-window", "root", screenshot], check=False)
        if probe.returncode != 0 or not windows:
            raise Failure("the task dialog titled \"Error\" did not appear: " + probe.stdout)
        lines = probe.stdout.splitlines()
        windows_seen = [line.split()[2:] for line in lines if line.startswith("window ")]
        if windows_seen != [["444x768", "visible"]]:
            raise Failure("expected one shown main window with client 444x768 behind the dialog, got %r"
                          % windows_seen)
        texts = " ".join(line[len("text "):] for line in lines if line.startswith("text "))
        for expected in EXPECTED_TEXTS:
            if expected not in texts:
                raise Failure("dialog text %r not found in %r" % (expected, texts))
        if run.process.poll() is not None:
            raise Failure("the program ended while its dialog was open")
        for window in windows:
            subprocess.run(["xdotool", "windowfocus", window], check=False, timeout=10)
        subprocess.run(["xdotool", "key", "Return"], check=False)
        code = run.wait(after="the dialog was dismissed")
    finally:
        run.kill()
    report = run.stderr()
    if code != 101:
        raise Failure("exit status %d, expected 101; stderr: %s" % (code, report))
    if REPORT not in report:
        raise Failure("the report %r is not on standard error: %r" % (REPORT, report))
    return report


if __name__ == "__main__":
    sys.exit(main())
