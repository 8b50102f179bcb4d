#!/usr/bin/python3
"""End to end in the real engine: images, the window menu, a popup and a tray icon driven by the
local page through the global API, with the native results inspected from outside (X tools for the
window and its menus, the session bus for the tray icon, which a stand-in status-notifier host
accepts). The service's page, on the loopback stand-in, is refused every one of these commands.
"""

import base64
import re
import struct
import subprocess
import threading
from pathlib import Path

import checks
from checks import check
from program_env import (expect_clean_exit, find_window, parse_arguments, private_session, program_env,
                         run, start_program, stop, wait_until, write_probe)
from pictures import PNG_PIXELS, ico_largest, png_bytes
from stand_in import StandIn

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent

def png_size(path):
    data = Path(path).read_bytes()
    return struct.unpack_from(">II", data, 16) if data[:8] == b"\x89PNG\r\n\x1a\n" else None


def window_size(window):
    info = run("xwininfo", "-id", window).stdout
    width = re.search(r"Width: (\d+)", info)
    height = re.search(r"Height: (\d+)", info)
    return (int(width.group(1)), int(height.group(1))) if width and height else None


def colours(image, geometry):
    out = run("convert", str(image), "-crop", geometry, "+repage", "-format", "%k", "info:").stdout.strip()
    return int(out) if out.isdigit() else 0


def item_properties(bus_env, name, path):
    result = subprocess.run(["gdbus", "call", "--session", "--dest", name, "--object-path", path, "--method",
                             "org.freedesktop.DBus.Properties.GetAll", "org.kde.StatusNotifierItem"],
                            capture_output=True, text=True, timeout=10, env=bus_env)
    return result.stdout if result.returncode == 0 else None


def prop(properties, key):
    found = re.search(r"'" + key + r"': <(?:objectpath )?'([^']*)'>", properties or "")
    return found.group(1) if found else None


def click(window, x, y):
    run("xdotool", "mousemove", "--window", window, str(x), str(y))
    run("xdotool", "click", "1")


def scenario(args, stand_in, window, bus_env, watcher_lines, artefacts):
    size = window_size(window)
    check("client size is 444 x 768 before any menu", size == (444, 768), str(size))

    remote = stand_in.wait_for("remote", 90)
    check("the service's page reported", remote is not None, "no report")
    if remote:
        for key, command in (("imageNew", "image|new"), ("imageFromPath", "image|from_path"), ("menuNew", "menu|new"),
                             ("menuPopup", "menu|popup"), ("trayNew", "tray|new"),
                             ("resourcesClose", "resources|close")):
            expected = {"error": f"Command plugin:{command} not allowed by ACL"}
            check(f"remote page refused plugin:{command}", remote[key] == expected, remote[key])
        check("remote page's global API menu refused", remote["api"] == "Command plugin:menu|new not allowed by ACL",
              remote["api"])

    local = stand_in.wait_for("menu-set", 90) or stand_in.reports.get("failure")
    check("the local page built its menu", local is not None and "failure" not in local, local)
    if not local or "failure" in local:
        return
    check("raw image size", local["rawSize"] == {"width": 2, "height": 1}, local["rawSize"])
    check("raw image pixels come back", local["rawRgba"] == [255, 0, 0, 255, 0, 0, 255, 128], local["rawRgba"])
    check("PNG decoded to its size", local["pngSize"] == {"width": 3, "height": 2}, local["pngSize"])
    check("PNG decoded to its RGBA pixels", local["pngRgba"] == PNG_PIXELS, local["pngRgba"])
    ico = ico_largest(SOURCE / "icons" / "icon.ico")
    check("ICO file decoded to its largest picture", local["icoSize"] == {"width": ico[0], "height": ico[1]},
          (local["icoSize"], ico))
    check("bytes that are no image are refused", local["badBytes"] ==
          {"error": "unsupported image format: only PNG and ICO images are accepted"}, local["badBytes"])
    check("RGBA of the wrong length is refused", local["badLength"] ==
          {"error": "RGBA data has 3 bytes, but a 1x1 image needs 4"}, local["badLength"])
    check("a missing file is refused", local["missingPath"] ==
          {"error": "image file not found: /nonexistent/icon.png"}, local["missingPath"])
    check("a closed image id is unknown", re.fullmatch(r"resource id \d+ not found",
                                                       local["closedImage"].get("error", "")), local["closedImage"])
    check("first window menu has no predecessor", local["previousMenu"] is None, local["previousMenu"])
    check("submenu items", local["items"] == [["open", "MenuItem"], ["sound", "Check"]], local["items"])
    check("check item starts checked", local["soundChecked"] is True, local["soundChecked"])
    check("the page keeps a 444 x 768 viewport under the menu bar", local["viewport"] == [444, 768],
          local["viewport"])

    grown = wait_until(lambda: (lambda s: s if s and s[1] > 768 else None)(window_size(window)), 20)
    check("the window grows by the menu bar and keeps its width", grown is not None and grown[0] == 444, grown)
    bar = (grown[1] - 768) if grown else 0
    screenshot = artefacts / "desktop-menu.png"
    run("import", "-window", window, str(screenshot))
    check(f"menu bar drawn in the screenshot ({screenshot})",
          bar > 0 and colours(screenshot, f"444x{bar}+0+0") > 2, (bar, colours(screenshot, f"444x{max(bar, 1)}+0+0")))

    # File > Open, with the pointer, as a user would. The dropdown has no name to wait for: the
    # page's report of the activation is the condition, and a missed click is tried again.
    run("xdotool", "windowfocus", window)
    stand_in.open_gate("menu-clicked")
    activated = None
    for _ in range(3):
        click(window, 20, bar // 2)
        click(window, 40, bar + 14)
        activated = stand_in.wait_for("popup-shown", 6)
        if activated:
            break
        run("xdotool", "key", "Escape")
    check("activating File > Open reaches the page", activated is not None and activated.get("activated") == ["open"],
          activated and activated.get("activated"))
    if not activated:
        return
    check("the popup was shown", activated["popup"] == {"ok": None}, activated["popup"])
    # The popup sits at (40, 50) of the web view; its first item right there.
    stand_in.open_gate("popup-clicked")
    popped = None
    for _ in range(3):
        click(window, 40 + 20, bar + 50 + 10)
        popped = stand_in.wait_for("tray-created", 6)
        if popped:
            break
    check("the popup's item reaches the page", popped is not None and popped.get("popped") == ["popped"],
          popped and popped.get("popped"))
    if not popped:
        return

    check("tray icon created with its id", popped["trayId"] == "e2e-tray" and popped["trayById"], popped)
    registration = wait_until(lambda: next((l for l in watcher_lines if l.startswith("item ")), None), 20)
    check("the tray icon registered with the status-notifier host", registration is not None, watcher_lines)
    if not registration:
        return
    _, name, path = registration.split()
    properties = item_properties(bus_env, name, path)
    check("tray item title", prop(properties, "Title") == "First", properties)
    check("tray item is active", prop(properties, "Status") == "Active", properties)
    check("tray item tooltip as the icon's description", prop(properties, "IconAccessibleDesc") == "First tip",
          properties)
    icon_file = Path(prop(properties, "IconThemePath") or "/") / ((prop(properties, "IconName") or "") + ".png")
    check("tray icon picture written as the page's image", icon_file.is_file() and png_size(icon_file) == (3, 2),
          str(icon_file))
    menu_path = prop(properties, "Menu")
    # "--" ends gdbus's options: the depth -1 (the whole tree) is an argument.
    layout = subprocess.run(["gdbus", "call", "--session", "--dest", name, "--object-path", menu_path or "/",
                             "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"],
                            capture_output=True, text=True, timeout=10, env=bus_env)
    check("tray menu carries the page's menu", "'File'" in layout.stdout and "'Open'" in layout.stdout,
          (layout.stdout[:300], layout.stderr[:300]))

    stand_in.open_gate("tray-checked")
    updated = stand_in.wait_for("tray-updated", 20)
    check("the page updated its tray icon", updated is not None, "no report")
    properties = wait_until(lambda: (lambda p: p if prop(p, "Title") == "Second" else None)(
        item_properties(bus_env, name, path)), 10)
    check("tray item title updated", properties is not None, item_properties(bus_env, name, path))
    check("tray item description updated", prop(properties, "IconAccessibleDesc") == "Second tip", properties)
    new_icon = Path(prop(properties, "IconThemePath") or "/") / ((prop(properties, "IconName") or "") + ".png")
    check("tray icon picture replaced", new_icon.is_file() and png_size(new_icon) == ico and not icon_file.exists(),
          (str(new_icon), png_size(new_icon) if new_icon.is_file() else None))

    stand_in.open_gate("tray-update-checked")
    removed = stand_in.wait_for("tray-removed", 20)
    check("the page removed its tray icon", removed is not None and removed["trayAfterRemove"] is None, removed)
    gone = wait_until(lambda: item_properties(bus_env, name, path) is None, 10)
    check("the tray item left the bus", gone is not None, item_properties(bus_env, name, path))
    check("its picture file is gone", not new_icon.exists(), str(new_icon))


def main():
    args = parse_arguments(status_watcher="the stand-in status-notifier host")
    with private_session("meludora-desktop-e2e-") as home:
        run_program(args, home, args.artefacts)
    print(f"program log: {args.artefacts / 'desktop-program.log'}")


def run_program(args, home, artefacts):
    # Port 0: the system picks a free one, so runs side by side do not collide.
    stand_in = StandIn(0, "desktop_remote.html")
    port = stand_in.port
    probe = write_probe(home, "desktop_probe.js", {
        "@PORT@": port,
        "@PNG_BASE64@": base64.b64encode(png_bytes(3, 2, PNG_PIXELS)).decode(),
        "@ICO_PATH@": SOURCE / "icons" / "icon.ico",
    })

    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                           text=True)
    address = bus.stdout.readline().strip()
    env = program_env(home, probe, args.address_variable, f"http://127.0.0.1:{port}/",
                      DBUS_SESSION_BUS_ADDRESS=address)
    watcher = subprocess.Popen([args.status_watcher], env=env, stdout=subprocess.PIPE, text=True)
    watcher_lines = []
    ready = watcher.stdout.readline().strip()
    check("the status-notifier host stand-in is up", ready == "ready", ready)

    def read_watcher():
        for line in watcher.stdout:
            watcher_lines.append(line.strip())
    threading.Thread(target=read_watcher, daemon=True).start()

    stand_in.start()
    # The program stays on this test's session bus, where the status-notifier host is.
    program = start_program(args.program, env, artefacts / "desktop-program.log", session_bus=False)
    try:
        window = find_window(program, 60)
        check("the window appears", window is not None, "no window")
        if window is not None:
            scenario(args, stand_in, window, env, watcher_lines, artefacts)
            expect_clean_exit("closing the window ends the process with status 0", args.close_window, window,
                              program)
    finally:
        for process in (program, watcher, bus):
            stop(process)
        stand_in.stop()

if __name__ == "__main__":
    main()
    checks.finish()
