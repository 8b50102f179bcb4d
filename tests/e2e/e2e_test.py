#!/usr/bin/python3
"""End to end in the real engine: the test build of the program (its service address taken from
the environment) runs under X against a loopback stand-in of the service listening on a port chosen
now, its pages exercise the bridge and report back to the stand-in, and the native window is
inspected with the X tools. The shipped program is started too, to show it ignores that variable.
Artefacts (screenshot, program logs) go to --artefacts.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from stand_in import StandIn  # noqa: E402

TITLE = "MELUDORA - Raspe e Ganhe PIX na hora!"
HERE = Path(__file__).resolve().parent

failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else f"  ({detail})"), flush=True)
    if not condition:
        failures.append(name)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=30)


def wait_until(condition, timeout, interval=0.2):
    """The first true value of condition() within timeout seconds, else None."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def start_display():
    if os.environ.get("DISPLAY"):
        return None
    for number in range(140, 200):
        if Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
            continue
        # -noreset: the server must stay up between one program's exit and the next one's start.
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                   "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Up once its socket is there; gone early when another server took the number meanwhile.
        up = wait_until(lambda: server.poll() is not None or Path(f"/tmp/.X11-unix/X{number}").exists(), 10, 0.05)
        if up and server.poll() is None:
            os.environ["DISPLAY"] = f":{number}"
            return server
        server.kill()
        server.wait()
    raise SystemExit("could not start Xvfb on any display from :140 to :199")


def find_window(program, timeout):
    def visible():
        if program.poll() is not None:
            return "gone"
        found = run("xdotool", "search", "--onlyvisible", "--name", "^MELUDORA - ").stdout.split()
        return found[0] if found else None
    window = wait_until(visible, timeout, 0.3)
    return None if window == "gone" else window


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
    with open(artefacts / "program-restart.log", "w") as log:
        program = subprocess.Popen(launch_command(args.program), env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            window = find_window(program, 60)
            check("after a restart the window appears", window is not None, "no window")
            remote = stand_in.wait_for("remote", 90)
            check("after a restart the page reported", remote is not None, "no report")
            if remote:
                check("local storage survives a restart", remote["storedBefore"] == "visited", remote["storedBefore"])
                check("cookies survive a restart", "e2e-visit=visited" in remote["cookieBefore"],
                      remote["cookieBefore"])
            if window:
                run(args.close_window, window)
            try:
                status = program.wait(timeout=30)
            except subprocess.TimeoutExpired:
                status = "still running 30 s after the close request"
            check("after a restart closing the window ends the process with status 0", status == 0, status)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()


def shipped_ignores_the_test_address(args, env, artefacts):
    """The shipped program reads no service address from the environment: given one that does not
    parse (which the test build refuses with status 101), it still opens its window."""
    display_answers()
    home = Path(tempfile.mkdtemp(prefix="meludora-shipped-"))
    shipped_env = dict(env, HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
                       XDG_CONFIG_HOME=str(home / "config"))
    shipped_env[args.address_variable] = "https://exa mple.invalid/"
    with open(artefacts / "program-shipped.log", "w") as log:
        program = subprocess.Popen(launch_command(args.shipped), env=shipped_env, stdout=log,
                                   stderr=subprocess.STDOUT)
        try:
            window = find_window(program, 60)
            check("the shipped program ignores " + args.address_variable, window is not None,
                  f"no window; exit status {program.poll()}")
            if window:
                run(args.close_window, window)
                try:
                    status = program.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    status = "still running 30 s after the close request"
                check("the shipped program ends with status 0 when its window is closed", status == 0, status)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            shutil.rmtree(home, ignore_errors=True)


def test_build_refuses_a_bad_test_address(args, env):
    """The counterpart: the test build does read the variable."""
    bad_env = dict(env)
    bad_env[args.address_variable] = "https://exa mple.invalid/"
    result = subprocess.run(launch_command(args.program), env=bad_env, capture_output=True, text=True, timeout=60)
    check("the test build takes its service address from " + args.address_variable,
          result.returncode == 101 and "invalid service address `https://exa mple.invalid/`" in result.stderr,
          f"status {result.returncode}: {result.stderr[-400:]}")


def launch_command(program):
    if shutil.which("dbus-run-session"):
        return ["dbus-run-session", "--", program]
    return [program]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--close-window", required=True)
    parser.add_argument("--shipped", required=True, help="the shipped build of the program")
    parser.add_argument("--address-variable", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    artefacts = Path(args.artefacts)
    artefacts.mkdir(parents=True, exist_ok=True)
    display_server = start_display()
    home = Path(tempfile.mkdtemp(prefix="meludora-e2e-"))
    # Port 0: the system picks a free one, so runs side by side do not collide.
    stand_in = StandIn(0)
    port = stand_in.port
    print(f"stand-in of the service on http://127.0.0.1:{port}/", flush=True)
    probe = home / "probe.js"
    probe.write_text((HERE / "local_probe.js").read_text().replace("@PORT@", str(port)))

    env = dict(os.environ)
    env.update({
        "HOME": str(home),
        "XDG_DATA_HOME": str(home / "data"),
        "XDG_CACHE_HOME": str(home / "cache"),
        "XDG_CONFIG_HOME": str(home / "config"),
        "MELUDORA_E2E_PROBE": str(probe),
        "NO_AT_BRIDGE": "1",
        args.address_variable: f"http://127.0.0.1:{port}/",
    })

    stand_in.start()
    log = open(artefacts / "program.log", "w")
    program = subprocess.Popen(launch_command(args.program), env=env, stdout=log, stderr=subprocess.STDOUT)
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

        run(args.close_window, window)
        try:
            status = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        check("closing the window ends the process with status 0", status == 0, status)
        profile = home / "data" / "com.meludora.app"
        check("the profile folder exists afterwards", profile.is_dir(), str(profile))
        check("the engine keeps its data in the profile folder", profile.is_dir() and any(profile.iterdir()),
              str(profile))
        if status == 0:
            restart_keeps_profile(args, env, stand_in, artefacts)
        test_build_refuses_a_bad_test_address(args, env)
        shipped_ignores_the_test_address(args, env, artefacts)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()
        stand_in.stop()
        if display_server:
            display_server.kill()
        shutil.rmtree(home, ignore_errors=True)
    print(f"program log: {artefacts / 'program.log'}")


if __name__ == "__main__":
    main()
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print("all checks passed")
