#!/usr/bin/python3
"""End to end in the real engine: the test build of the program (its service address taken from
the environment) runs under X against a loopback stand-in of the service listening on a port chosen
now, its pages exercise the bridge and report back to the stand-in, and the native window is
inspected with the X tools. The shipped program is started too, to show it ignores that variable.
Artefacts (screenshot, program logs) go to --artefacts.
"""

import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import checks
from checks import check
from program_env import (expect_clean_exit, find_window, home_folders, launch_command, parse_arguments,
                         private_session, program_env, run, start_program, stop, wait_until, write_probe)
from stand_in import StandIn

TITLE = "MELUDORA - Raspe e Ganhe PIX na hora!"
# The desktop entry is com.meludora.app.desktop with StartupWMClass=com.meludora.app: the desktop
# finds the window's icon and name through its class.
WINDOW_CLASS = "com.meludora.app"


def window_colours(window, path):
    """How many colours a screenshot of the window (saved to path) has; 0 when none was taken."""
    if run("import", "-window", window, str(path)).returncode != 0:
        return 0
    colours = run("convert", str(path), "-format", "%k", "info:").stdout.strip()
    return int(colours) if colours.isdigit() else 0


def inspect_window(window):
    name = run("xprop", "-id", window, "_NET_WM_NAME").stdout
    check("window title", f'"{TITLE}"' in name, name.strip())

    info = run("xwininfo", "-id", window).stdout
    width = re.search(r"Width: (\d+)", info)
    height = re.search(r"Height: (\d+)", info)
    size = (int(width.group(1)), int(height.group(1))) if width and height else None
    check("client size is 444 x 768", size == (444, 768), str(size))

    hints = run("xprop", "-id", window, "WM_NORMAL_HINTS").stdout
    check("fixed size hints (min = max = 444 x 768)",
          "minimum size: 444 by 768" in hints and "maximum size: 444 by 768" in hints, hints.strip())

    window_class = run("xprop", "-id", window, "WM_CLASS").stdout
    parts = re.search(r'= "([^"]*)", "([^"]*)"', window_class)
    check("window class (instance and class) is the desktop entry's",
          parts is not None and parts.groups() == (WINDOW_CLASS, WINDOW_CLASS), window_class.strip())

    icon = run("xprop", "-id", window, "_NET_WM_ICON").stdout
    check("window icon set", "Icon (128 x 128)" in icon, icon[:120].strip())
    return size


def display_answers():
    # An X server started without -noreset resets when its last client leaves: wait until it is back.
    check("the X server answers", wait_until(lambda: run("xdpyinfo").returncode == 0, 10, 0.1) is not None,
          os.environ.get("DISPLAY"))


def restart_keeps_profile(args, env, stand_in, artefacts):
    """A second start with the same profile folder finds the first run's storage and cookie."""
    stand_in.reports.pop("remote", None)
    display_answers()
    program = start_program(args.program, env, artefacts / "program-restart.log")
    try:
        window = find_window(program, 60)
        check("after a restart the window appears", window is not None, "no window")
        remote = stand_in.wait_for("remote", 90)
        check("after a restart the page reported", remote is not None, "no report")
        if remote:
            check("local storage survives a restart", remote["storedBefore"] == "visited", remote["storedBefore"])
            check("cookies survive a restart", "e2e-visit=visited" in remote["cookieBefore"],
                  remote["cookieBefore"])
        expect_clean_exit("after a restart closing the window ends the process with status 0", args.close_window,
                          window, program)
    finally:
        stop(program)


def shipped_ignores_the_test_address(args, env, artefacts):
    """The shipped program reads no service address from the environment: given one that does not
    parse (which the test build refuses with status 101), it still opens its window."""
    display_answers()
    home = Path(tempfile.mkdtemp(prefix="meludora-shipped-"))
    shipped_env = dict(env, **home_folders(home))
    shipped_env[args.address_variable] = "https://exa mple.invalid/"
    program = start_program(args.shipped, shipped_env, artefacts / "program-shipped.log")
    try:
        window = find_window(program, 60)
        check("the shipped program ignores " + args.address_variable, window is not None,
              f"no window; exit status {program.poll()}")
        if window:
            expect_clean_exit("the shipped program ends with status 0 when its window is closed", args.close_window,
                              window, program)
    finally:
        stop(program)
        shutil.rmtree(home, ignore_errors=True)


def test_build_refuses_a_bad_test_address(args, env):
    """The counterpart: the test build does read the variable."""
    bad_env = dict(env)
    bad_env[args.address_variable] = "https://exa mple.invalid/"
    result = subprocess.run(launch_command(args.program), env=bad_env, capture_output=True, text=True, timeout=60)
    check("the test build takes its service address from " + args.address_variable,
          result.returncode == 101 and "invalid service address `https://exa mple.invalid/`" in result.stderr,
          f"status {result.returncode}: {result.stderr[-400:]}")


def main():
    args = parse_arguments(shipped="the shipped build of the program")
    with private_session("meludora-e2e-") as home:
        run_program(args, home, args.artefacts)
    print(f"program log: {args.artefacts / 'program.log'}")


def run_program(args, home, artefacts):
    # Port 0: the system picks a free one, so runs side by side do not collide.
    stand_in = StandIn(0)
    port = stand_in.port
    print(f"stand-in of the service on http://127.0.0.1:{port}/", flush=True)
    probe = write_probe(home, "local_probe.js", {"@PORT@": port})
    env = program_env(home, probe, args.address_variable, f"http://127.0.0.1:{port}/")

    stand_in.start()
    program = start_program(args.program, env, artefacts / "program.log")
    try:
        window = find_window(program, 60)
        check("the window appears", window is not None, "no window")
        if window is None:
            return
        inspect_window(window)

        remote = stand_in.wait_for("remote", 90)
        check("the remote page reported", remote is not None, "no report")
        if remote:
            seen = remote["seenFirst"]
            check("a first start finds no stored data", remote["storedBefore"] is None, remote["storedBefore"])
            check("global API present before the page's own scripts", seen["api"] == "object", seen)
            check("opener member present before the page's own scripts",
                  seen["opener"] == "object" and seen["openUrl"] == "function", seen)
            check("plugin:window|title refused by the permission table",
                  remote["title"] == {"error": "Command plugin:window|title not allowed by ACL"}, remote["title"])
            check("plugin:window|start_dragging refused by the permission table",
                  remote["startDragging"] == {"error": "Command plugin:window|start_dragging not allowed by ACL"},
                  remote["startDragging"])
            check("greet is not found", remote["greet"] == {"error": "Command greet not found"}, remote["greet"])
            check("opener calls end in a refusal", "error" in remote["openUrl"], remote["openUrl"])
            expected = ["ipc://localhost/plugin%3Awindow%7Ctitle", "ipc://localhost/plugin%3Awindow%7Cstart_dragging",
                        "ipc://localhost/greet", "ipc://localhost/plugin%3Aopener%7Copen_url"]
            check("every call went over the IPC scheme", remote["fetched"] == expected, remote["fetched"])
            check("the IPC scheme never failed over to post-message", remote["warnings"] == [], remote["warnings"])
            check("window.open returns no window", remote["windowOpen"] == "null", remote["windowOpen"])
            check("the page stays where it is after window.open and a target=_blank link", remote["stayed"], remote)

        local = stand_in.wait_for("local", 60)
        check("the local page reported", local is not None, "no report")
        if local:
            check("local page on the local scheme", local["url"].startswith("porthole://localhost/"), local["url"])
            check("app version", local["version"] == {"ok": "1.0.0"}, local["version"])
            check("app name", local["name"] == {"ok": "MELUDORA"}, local["name"])
            check("app identifier", local["identifier"] == {"ok": "com.meludora.app"}, local["identifier"])
            check("starter form found", local["formFound"], local)
            check("the starter form's greet call is refused", local.get("greetRefusal") == "Command greet not found",
                  local.get("greetRefusal"))
            check("submitting the starter form leaves greet-msg empty", local["greetMsg"] == "", local["greetMsg"])
            nul = local.get("nulMessage") or {}
            check("a post-message going on after a NUL is refused as bad JSON, not run as the text before it",
                  "NUL" in nul.get("refused", ""), nul)

        # The page after the local one is drawn: its picture has more than one colour.
        screenshot = artefacts / "screenshot.png"
        colours = wait_until(lambda: window_colours(window, screenshot) > 1, 30, 0.5)
        check(f"screenshot saved to {screenshot}", screenshot.exists() and colours is not None,
              "the window's picture stayed a single colour")

        for path in ("/popup-open", "/popup-link"):
            check(f"nothing requested {path}", path not in stand_in.hits, stand_in.hits)

        stand_in.proceed.set()
        closing = stand_in.wait_for("closing", 30)
        check("the page ran window.close()", closing is not None, "no report")
        # window.close() takes the web view away: the window's picture becomes one plain colour.
        emptied = wait_until(lambda: program.poll() is not None or window_colours(window, artefacts / "emptied.png") == 1,
                             30, 0.3)
        check("window.close() empties the window", emptied is not None and program.poll() is None,
              "the page is still shown" if emptied is None else f"the program ended with {program.poll()}")
        check("window.close() leaves the program running", program.poll() is None, program.poll())
        check("window.close() keeps the window", run("xwininfo", "-id", window).returncode == 0, "window gone")
        info = run("xwininfo", "-id", window).stdout
        check("the emptied window keeps its size", "Width: 444" in info and "Height: 768" in info, info)

        status = expect_clean_exit("closing the window ends the process with status 0", args.close_window, window,
                                   program)
        profile = home / "data" / "com.meludora.app"
        check("the profile folder exists afterwards", profile.is_dir(), str(profile))
        check("the engine keeps its data in the profile folder", profile.is_dir() and any(profile.iterdir()),
              str(profile))
        if status == 0:
            restart_keeps_profile(args, env, stand_in, artefacts)
        test_build_refuses_a_bad_test_address(args, env)
        shipped_ignores_the_test_address(args, env, artefacts)
    finally:
        stop(program)
        stand_in.stop()


if __name__ == "__main__":
    main()
    checks.finish()
