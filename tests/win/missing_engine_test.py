#!/usr/bin/env python3
"""The Windows program under wine with no browser engine installed: the missing-engine dialog, then
exit status 101 with the set-up failure report, and the profile folder made before the check."""
import argparse
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import run_with_output  # noqa: E402

REPORT = "Failed to setup app: Could not find the webview runtime, make sure it is installed"
LINK = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
EXPECTED_TEXTS = [
    "Could not find the WebView2 Runtime.",
    "Make sure it is installed or download it from",
    LINK,
    "You may have it installed on another user account, but it is not available for this one.",
]


def remove_prefix(env, work):
    """Stops the private prefix's wineserver and removes the prefix, whether the test passed or not."""
    subprocess.run(["wineserver", "-k"], env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=60)
    shutil.rmtree(work, ignore_errors=True)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for_dialog(timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", "^Error$"], capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()
        time.sleep(0.5)
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--main-class", required=True)
    parser.add_argument("--identifier", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        fail("no display: run under Xvfb (./test starts one)")
    os.makedirs(args.artefacts, exist_ok=True)

    work = tempfile.mkdtemp(prefix="meludora-missing-engine-")
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"),
               PATH=os.environ.get("PATH", "") + ":/usr/lib/wine")
    atexit.register(remove_prefix, env, work)
    # The prefix is made before the program starts so its start-up time does not count.
    made = subprocess.run([args.wine_run, "cmd", "/c", "exit"], env=env, capture_output=True, text=True, timeout=240)
    if made.returncode != 0:
        fail("could not make the private wine prefix: " + made.stdout + made.stderr)
    profile = os.path.join(env["WINEPREFIX"], "drive_c", "users", os.environ.get("USER", "root"),
                           "AppData", "Local", args.identifier)
    if os.path.exists(profile):
        fail("the fresh prefix already has the profile folder")

    stderr_path = os.path.join(work, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        program = subprocess.Popen([args.wine_run, args.program], env=env, stdout=subprocess.DEVNULL,
                                   stderr=stderr)
    try:
        probe = run_with_output([args.wine_run, args.probe, "Error", args.main_class, "90"], env, 180)
        print(probe.stdout)
        windows = wait_for_dialog(30)
        subprocess.run(["import", "-window", "root", os.path.join(args.artefacts, "missing_engine_dialog.png")],
                       check=False)
        if probe.returncode != 0 or not windows:
            fail("the task dialog titled \"Error\" did not appear: " + probe.stdout)
        lines = probe.stdout.splitlines()
        windows_seen = [line.split()[2:] for line in lines if line.startswith("window ")]
        if windows_seen != [["444x768", "visible"]]:
            fail("expected one shown main window with client 444x768 behind the dialog, got %r" % windows_seen)
        texts = " ".join(line[len("text "):] for line in lines if line.startswith("text "))
        for expected in EXPECTED_TEXTS:
            if expected not in texts:
                fail("dialog text %r not found in %r" % (expected, texts))
        if program.poll() is not None:
            fail("the program ended while its dialog was open")
        for window in windows:
            subprocess.run(["xdotool", "windowfocus", window], check=False, timeout=10)
        subprocess.run(["xdotool", "key", "Return"], check=False)
        try:
            code = program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("the program did not end after the dialog was dismissed")
    finally:
        if program.poll() is None:
            program.kill()
    with open(stderr_path, encoding="utf-8", errors="replace") as stderr:
        report = stderr.read()
    if code != 101:
        fail("exit status %d, expected 101; stderr: %s" % (code, report))
    if REPORT not in report:
        fail("the report %r is not on standard error: %r" % (REPORT, report))
    if not os.path.isdir(profile):
        fail("the profile folder %s was not created" % profile)
    print("ok: dialog shown and dismissed, exit 101, report on stderr, profile folder created")


if __name__ == "__main__":
    main()
