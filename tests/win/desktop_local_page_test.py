#!/usr/bin/env python3
"""The Windows program under wine, driven by the scripted stand-in engine as a local page of the
window `main` would drive it: images, a window menu, a popup menu and a notification icon through
the IPC scheme and post-messages, with the native results looked at from outside.

The stand-in raises the page's requests; at each gate it waits while this test acts as the user
does: clicks on the menu bar and on the notification icon go through the X server to wine, which
turns them into the window messages a real desktop sends (WM_COMMAND from the menu, the icon's
callback message from the notification area); menu choices are typed into the open menu. The probe
(desktop_probe.exe) reads windows, menus and tooltips of the program and of wine's notification
area; screenshots show the menu bar and the icon's picture. The service's origin is refused every
one of these commands by the permission table.
"""
import argparse
import json
import os
import re
import struct
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import Failure, WinePrefix, run_with_output, windows_path  # noqa: E402
import windows_paths_test  # noqa: E402
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from pictures import PNG_PIXELS, ico_largest, png_bytes  # noqa: E402
from windows_paths_test import Checks, read_names  # noqa: E402

REMOTE = "https://jogar.meludora.com.br"
LOCAL = "http://porthole.localhost"
CLIENT = (444, 768)
ARTEFACTS = None

RED = [255, 0, 0, 255]
GREEN = [0, 160, 0, 255]
BLUE = [0, 0, 255, 255]


def ico_bytes(pictures):
    """An ICO file of PNG pictures: [(size, rgba of one pixel)], each size x size of that colour."""
    payloads = [png_bytes(size, size, colour * size * size) for size, colour in pictures]
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries = b""
    for (size, _), payload in zip(pictures, payloads):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(payload), offset)
        offset += len(payload)
    return header + entries + b"".join(payloads)


class Page:
    """The page's side of the scenario: calls through the IPC scheme and post-messages."""

    def __init__(self, names):
        self.names = names
        self.lines = [{"mode": "extended"}, {"completion_delay_ms": 20}]

    def event(self, kind, **fields):
        line = {"event": kind}
        line.update(fields)
        self.lines.append(line)

    def invoke(self, ident, command, args, origin=LOCAL):
        """`args` is a JSON text, so it may hold {{answer:...}} for ids the shell handed out."""
        n = self.names
        headers = [["Content-Type", "application/json"], [n["kCallbackHeader"], "1"], [n["kErrorHeader"], "2"],
                   [n["kInvokeKeyHeader"], "{{key}}"], ["Origin", origin]]
        uri = "http://%s.localhost/%s" % (n["kIpcScheme"], urllib.parse.quote(command, safe="-_.!~*'()"))
        self.event("resource", id=ident, method="POST", uri=uri, headers=headers, body=args)
        return ident

    def post_message(self, ident, source, command, payload, callback, error):
        text = ('{"cmd": %s, "callback": %d, "error": %d, "payload": %s, "options": {}, %s: "{{key}}"}'
                % (json.dumps(command), callback, error, payload, json.dumps(self.names["kInvokeKeyMember"])))
        self.event("message", id=ident, source=source, string=text)

    def gate(self, name):
        self.event("gate", name=name, timeout_ms=120000)


def channel(number):
    return json.dumps(windows_paths_test.NAMES["kChannelReference"] + str(number))


# Channels of the page's handlers.
OPEN, SOUND, FILE_MENU, BAR, POPPED, TRAY, TRAY_ITEM = 701, 702, 703, 704, 705, 706, 707


def scenario(names, ico_path):
    page = Page(names)
    page.event("navigation_starting", id="nav", uri=LOCAL + "/")
    page.event("content_loading")
    page.event("navigation_completed", id="nav-done", success=True, web_error_status=0)

    # Images: raw pixels, PNG bytes, ICO bytes, an ICO file, and refusals.
    page.invoke("raw", "plugin:image|new", json.dumps({"rgba": [255, 0, 0, 255, 0, 0, 255, 128], "width": 2,
                                                        "height": 1}))
    page.invoke("raw-size", "plugin:image|size", '{"rid": {{answer:raw}}}')
    page.invoke("raw-rgba", "plugin:image|rgba", '{"rid": {{answer:raw}}}')
    page.invoke("png", "plugin:image|from_bytes", json.dumps({"bytes": list(png_bytes(3, 2, PNG_PIXELS))}))
    page.invoke("png-size", "plugin:image|size", '{"rid": {{answer:png}}}')
    page.invoke("png-rgba", "plugin:image|rgba", '{"rid": {{answer:png}}}')
    page.invoke("ico", "plugin:image|from_bytes", json.dumps({"bytes": list(ico_bytes([(16, BLUE), (32, GREEN)]))}))
    page.invoke("ico-size", "plugin:image|size", '{"rid": {{answer:ico}}}')
    page.invoke("ico-rgba", "plugin:image|rgba", '{"rid": {{answer:ico}}}')
    page.invoke("ico-file", "plugin:image|from_path", json.dumps({"path": windows_path(ico_path)}))
    page.invoke("ico-file-size", "plugin:image|size", '{"rid": {{answer:ico-file}}}')
    page.invoke("bad-bytes", "plugin:image|from_bytes", json.dumps({"bytes": [1, 2, 3, 4]}))
    page.invoke("bad-length", "plugin:image|new", json.dumps({"rgba": [1, 2, 3], "width": 1, "height": 1}))
    page.invoke("red", "plugin:image|new", json.dumps({"rgba": RED * 256, "width": 16, "height": 16}))
    # The same bridge by post-message.
    page.post_message("size-message", LOCAL + "/", "plugin:image|size", '{"rid": {{answer:png}}}', 801, 802)

    page.gate("before-menu")
    # A window menu: File > Open (with an accelerator), Sound (a check item).
    page.invoke("open", "plugin:menu|new", '{"kind": "MenuItem", "options": {"id": "open", "text": "Open", '
                '"accelerator": "CmdOrCtrl+O"}, "handler": %s}' % channel(OPEN))
    page.invoke("sound", "plugin:menu|new", '{"kind": "Check", "options": {"id": "sound", "text": "Sound", '
                '"checked": true}, "handler": %s}' % channel(SOUND))
    page.invoke("file", "plugin:menu|new", '{"kind": "Submenu", "options": {"id": "file", "text": "File", "items": '
                '[[{{answer:open#0}}, "MenuItem"], [{{answer:sound#0}}, "Check"]]}, "handler": %s}' % channel(FILE_MENU))
    page.invoke("bar", "plugin:menu|new", '{"kind": "Menu", "options": {"id": "bar", "items": '
                '[[{{answer:file#0}}, "Submenu"]]}, "handler": %s}' % channel(BAR))
    page.invoke("set-menu", "plugin:menu|set_as_window_menu", '{"rid": {{answer:bar#0}}, "kind": "Menu", '
                '"window": null}')
    page.invoke("file-items", "plugin:menu|items", '{"rid": {{answer:file#0}}, "kind": "Submenu"}')
    page.invoke("inner-size", "plugin:window|inner_size", "{}")
    page.gate("menu-set")
    page.invoke("sound-checked", "plugin:menu|is_checked", '{"rid": {{answer:sound#0}}, "kind": "Check"}')

    # A popup menu at a point of the window.
    page.invoke("popped", "plugin:menu|new", '{"kind": "MenuItem", "options": {"id": "popped", '
                '"text": "Popped item"}, "handler": %s}' % channel(POPPED))
    page.invoke("popup-menu", "plugin:menu|new", '{"kind": "Menu", "options": {"items": '
                '[[{{answer:popped#0}}, "MenuItem"]]}}')
    page.invoke("popup", "plugin:menu|popup", '{"rid": {{answer:popup-menu#0}}, "kind": "Menu", "window": null, '
                '"at": {"Logical": {"x": 40, "y": 50}}}')
    page.gate("popup-shown")

    # A notification icon with its own menu; the menu opens on right click only.
    page.invoke("tray-item", "plugin:menu|new", '{"kind": "MenuItem", "options": {"id": "tray-item", '
                '"text": "Tray item"}, "handler": %s}' % channel(TRAY_ITEM))
    page.invoke("tray-menu", "plugin:menu|new", '{"kind": "Menu", "options": {"items": '
                '[[{{answer:tray-item#0}}, "MenuItem"]]}}')
    page.invoke("tray", "plugin:tray|new", '{"options": {"id": "win-tray", "icon": {{answer:red}}, '
                '"tooltip": "First tip", "title": "First", "menu": [{{answer:tray-menu#0}}, "Menu"], '
                '"menuOnLeftClick": false}, "handler": %s}' % channel(TRAY))
    page.invoke("tray-by-id", "plugin:tray|get_by_id", '{"id": "win-tray"}')
    page.gate("tray-created")
    page.invoke("tray-tooltip", "plugin:tray|set_tooltip", '{"rid": {{answer:tray#0}}, "tooltip": "Second tip"}')
    page.invoke("tray-icon", "plugin:tray|set_icon", '{"rid": {{answer:tray#0}}, "icon": {{answer:ico}}}')
    page.gate("tray-updated")
    page.invoke("tray-hide", "plugin:tray|set_visible", '{"rid": {{answer:tray#0}}, "visible": false}')
    page.gate("tray-hidden")
    page.invoke("tray-show", "plugin:tray|set_visible", '{"rid": {{answer:tray#0}}, "visible": true}')
    page.gate("tray-shown")
    page.invoke("tray-close", "plugin:resources|close", '{"rid": {{answer:tray#0}}}')
    page.invoke("tray-gone", "plugin:tray|get_by_id", '{"id": "win-tray"}')
    page.invoke("tray-closed-call", "plugin:tray|set_tooltip", '{"rid": {{answer:tray#0}}, "tooltip": "x"}')
    page.gate("tray-closed")

    # The service's origin: refused each plugin, even with the ids the local page holds.
    refused = {
        "remote-image": ("plugin:image|new", json.dumps({"rgba": RED, "width": 1, "height": 1})),
        "remote-size": ("plugin:image|size", '{"rid": {{answer:png}}}'),
        "remote-menu": ("plugin:menu|new", '{"kind": "MenuItem", "options": {"text": "X"}}'),
        "remote-set-menu": ("plugin:menu|set_as_window_menu", '{"rid": {{answer:bar#0}}, "kind": "Menu"}'),
        "remote-popup": ("plugin:menu|popup", '{"rid": {{answer:popup-menu#0}}, "kind": "Menu"}'),
        "remote-tray": ("plugin:tray|new", '{"options": {"id": "remote", "icon": {{answer:red}}}}'),
        "remote-tray-by-id": ("plugin:tray|get_by_id", '{"id": "win-tray"}'),
        "remote-close": ("plugin:resources|close", '{"rid": {{answer:png}}}'),
    }
    for ident, (command, args) in refused.items():
        page.invoke(ident, command, args, origin=REMOTE)
    page.post_message("remote-message", REMOTE + "/", "plugin:menu|new", '{"kind": "MenuItem"}', 901, 902)
    # The local page's resources are untouched by the refused calls.
    page.invoke("png-size-after", "plugin:image|size", '{"rid": {{answer:png}}}')

    # A new document: the old one's icon goes from the notification area, its ids are unknown.
    page.invoke("late-tray", "plugin:tray|new", '{"options": {"id": "late-tray", "icon": {{answer:red}}}}')
    page.gate("late-tray")
    page.event("navigation_starting", id="nav-next", uri=LOCAL + "/index.html")
    page.event("content_loading")
    page.event("navigation_completed", id="nav-next-done", success=True, web_error_status=0)
    page.invoke("late-tray-after", "plugin:tray|get_by_id", '{"id": "late-tray"}')
    page.invoke("late-tray-call", "plugin:tray|set_tooltip", '{"rid": {{answer:late-tray#0}}, "tooltip": "x"}')
    page.invoke("png-after-document", "plugin:image|size", '{"rid": {{answer:png}}}')
    page.gate("document-changed")
    return page, refused


class Desktop:
    """What the test sees and does from outside the program."""

    def __init__(self, run, args, gates):
        self.run = run
        self.args = args
        self.gates = gates

    def probe(self, *arguments):
        return run_with_output([self.args.wine_run, self.args.probe] + list(arguments), self.run.env, 120).stdout

    def values(self, *arguments):
        """The probe's lines as (first word, rest)."""
        return [tuple(line.split(" ", 1)) if " " in line else (line, "")
                for line in self.probe(*arguments).splitlines() if not re.match(r"^[0-9a-f]{4}:", line)]

    def open_gate(self, name):
        with open(os.path.join(self.gates, name), "w"):
            pass

    def at_gate(self, name):
        self.run.wait_for_line(lambda line: line == "gate " + name, "gate " + name, timeout=240)

    def scripts(self):
        return [line[len("ExecuteScript "):] for line in self.run.log() if line.startswith("ExecuteScript ")]

    def wait_for_script(self, fragment, what, timeout=30):
        self.run.wait_for_line(lambda line: line.startswith("ExecuteScript ") and fragment in line, what, timeout)
        return [text for text in self.scripts() if fragment in text]

    def wait_for(self, condition, what, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = condition()
            if found:
                return found
            time.sleep(0.2)
        raise Failure("no %s within %d s" % (what, timeout))

    def menu(self):
        facts = {}
        for key, value in self.values("menu", self.args.main_class):
            facts[key] = value
        return facts

    def popups(self):
        shown = []
        for key, value in self.values("popups"):
            match = re.match(r"1 (\d+)x(\d+)\+(-?\d+)\+(-?\d+)", value) if key == "popup" else None
            if match:
                shown.append(tuple(int(v) for v in match.groups()))
        return shown

    def choose(self, keys):
        self.wait_for(self.popups, "open popup menu")
        self.probe("choose", keys)
        self.wait_for(lambda: not self.popups(), "popup menu closing after the choice")

    def tray(self):
        facts = {"icons": [], "owners": []}
        for key, value in self.values("tray", "PortholeTray"):
            match = re.match(r"(\d) (\d+)x(\d+)\+(-?\d+)\+(-?\d+)", value)
            if key == "tray" and match:
                facts["tray"] = tuple(int(v) for v in match.groups())
            elif key == "icon" and match:
                facts["icons"].append(tuple(int(v) for v in match.groups()))
            elif key == "owner":
                facts["owners"].append(value)
        return facts

    def screenshot(self, name):
        path = os.path.join(ARTEFACTS, name)
        subprocess.run(["import", "-window", "root", path], check=True, timeout=60)
        return path

    @staticmethod
    def region(path, width, height, x, y, expression):
        out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                              "-format", expression, "info:"], capture_output=True, text=True, timeout=60)
        return out.stdout.strip()

    def pixel(self, path, x, y):
        text = self.region(path, 1, 1, x, y, "%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]")
        return tuple(int(v) for v in text.split(",")) if text else None

    def open_bar_menu(self, x, y, what):
        """Clicks the menu bar at x,y until its drop-down shows. Right after a menu closed, wine may
        still be leaving its menu loop and drop the click; the pointer leaves the bar between tries."""
        for attempt in range(4):
            subprocess.run(["xdotool", "mousemove", str(x), str(y + 80)], check=True, timeout=30)
            self.click(x, y)
            try:
                return self.wait_for(self.popups, what, timeout=6)
            except Failure:
                if attempt == 3:
                    raise
                print("%s: the click on the menu bar opened nothing, clicking again" % what, flush=True)

    def icon_tooltip(self, point):
        """Rests the pointer on `point` until wine shows a tooltip, then moves it away; answers the
        shown tooltips' values."""
        subprocess.run(["xdotool", "mousemove", str(point[0]), str(point[1])], check=True, timeout=30)
        tip = self.wait_for(lambda: [v for k, v in self.values("tooltips") if k == "tooltip" and v.startswith("1 ")],
                            "tooltip of the icon")
        subprocess.run(["xdotool", "mousemove", "1200", "1000"], check=True, timeout=30)
        return tip

    @staticmethod
    def click(x, y, button=1, repeat=1):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat), "--delay", "80",
                        str(button)], check=True, timeout=30)


def near(colour, expected, tolerance=24):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def kinds_of(events):
    return [(e.get("type"), e.get("button")) for e in events]


def expect_events(desktop, number, complete, what):
    """Waits until the messages channel `number` carried (parsed as JSON) are `complete`."""
    marker = "runCallback(%d, { message: " % number

    def messages():
        found = []
        for text in desktop.scripts():
            at = text.find(marker)
            if at >= 0:
                body = text[at + len(marker):]
                found.append(json.loads(body[:body.rindex(", index:")]))
        return found
    try:
        return desktop.wait_for(lambda: (lambda found: found if complete(found) else None)(messages()), what)
    except Failure:
        raise Failure("%s: channel %d carried %r" % (what, number, messages()))


def check_mark(desktop, shot, popup):
    """The darkest point in the check mark column of the second item of an open menu."""
    width, height, x, y = popup
    row = height // 2
    darkest = desktop.region(shot, 14, row - 6, x + 3, y + row + 2, "%[fx:minima.intensity]")
    return float(darkest) if darkest else None


def drive(desktop, checks):
    """The user's side, gate by gate. Returns what it saw, for the report."""
    seen = {}
    desktop.at_gate("before-menu")
    before = desktop.menu()
    checks.check(before.get("menu") == "none", "a menu bar before the page set one: %r" % before)
    desktop.open_gate("before-menu")

    desktop.at_gate("menu-set")
    after = desktop.menu()
    checks.check(after.get("client") == "%dx%d" % CLIENT, "client area with the menu bar: %r" % after.get("client"))
    checks.check(after.get("menu") not in (None, "none") and int(after["menu"], 16) != 0,
                 "GetMenu found no menu bar on the main window: %r" % after)
    outer_before = [int(v) for v in before["window"].split("x")]
    outer_after = [int(v) for v in after["window"].split("x")]
    bar = outer_after[1] - outer_before[1]
    checks.check(outer_after[0] == outer_before[0] and 15 <= bar <= 40,
                 "the window did not grow by a menu bar: %r -> %r" % (before["window"], after["window"]))
    seen["menu bar height"] = bar
    if checks.failures:
        raise Failure("the window menu: " + "; ".join(checks.failures))
    origin = [int(v) for v in after["origin"].split(",")]
    # The bar lies right above the client area: light, with dark text at its left ("File").
    shot = desktop.screenshot("windows-menu-bar.png")
    bar_top = origin[1] - bar
    text_dark = desktop.region(shot, 40, bar, origin[0], bar_top, "%[fx:minima.intensity]")
    bar_light = desktop.region(shot, CLIENT[0], bar, origin[0], bar_top, "%[fx:mean.intensity]")
    checks.check(text_dark and float(text_dark) < 0.35 and bar_light and float(bar_light) > 0.7,
                 "no drawn menu bar with text above the client area (darkest %s, mean %s)" % (text_dark, bar_light))

    # File > Open: a click on the bar opens the menu, the choice is typed into it.
    dropped = desktop.open_bar_menu(origin[0] + 15, bar_top + bar // 2, "File menu opened by a click on the bar")
    seen["File menu"] = "%dx%d at %d,%d" % dropped[0]
    shot = desktop.screenshot("windows-menu-open.png")
    mark_before = check_mark(desktop, shot, dropped[0])
    desktop.choose("dr")
    expect_events(desktop, OPEN, lambda found: found == ["open"], "File > Open")
    # File > Sound, the check item.
    two = desktop.open_bar_menu(origin[0] + 15, bar_top + bar // 2, "File menu opened again")
    checks.check(two[0][1] >= dropped[0][1], "the File menu shrank: %r then %r" % (dropped, two))
    desktop.choose("ddr")
    expect_events(desktop, SOUND, lambda found: found == ["sound"], "File > Sound")
    checks.check(not any("runCallback(%d," % n in text for text in desktop.scripts() for n in (FILE_MENU, BAR)),
                 "the submenu or the bar itself was reported as activated")
    # The check item was turned off by its activation: the bar is redrawn without the mark.
    three = desktop.open_bar_menu(origin[0] + 15, bar_top + bar // 2, "File menu opened a third time")
    mark_after = desktop.wait_for(lambda: check_mark(desktop, desktop.screenshot("windows-menu-unchecked.png"),
                                                      three[0]), "File menu drawn")
    checks.check(mark_before < 0.35 and mark_after > 0.6,
                 "the Sound item's check mark: darkest %.2f while checked, %.2f after its activation"
                 % (mark_before, mark_after))
    seen["Sound check mark (darkest, checked / unchecked)"] = "%.2f / %.2f" % (mark_before, mark_after)
    desktop.choose("ee")
    desktop.open_gate("menu-set")

    desktop.at_gate("popup-shown")
    shown = desktop.wait_for(desktop.popups, "popup menu")
    checks.check((shown[0][2], shown[0][3]) == (origin[0] + 40, origin[1] + 50),
                 "the popup is at %r, expected the window point 40,50 = %r" % (shown[0][2:], (origin[0] + 40, origin[1] + 50)))
    seen["popup"] = "%dx%d at %d,%d" % shown[0]
    desktop.screenshot("windows-popup.png")
    desktop.choose("dr")
    expect_events(desktop, POPPED, lambda found: found == ["popped"], "popup choice")
    desktop.open_gate("popup-shown")

    desktop.at_gate("tray-created")
    tray = desktop.wait_for(lambda: (lambda t: t if t["icons"] else None)(desktop.tray()), "notification icon")
    # A hidden top-level window owns the icons (a message-only one would miss "TaskbarCreated").
    checks.check(tray["owners"] == ["top-level 0"], "the icons' owner window: %r" % tray["owners"])
    checks.check(tray.get("tray", (0,))[0] == 1 and len(tray["icons"]) == 1 and tray["icons"][0][0] == 1,
                 "wine's notification area does not show one icon: %r" % tray)
    visible, width, height, x, y = tray["icons"][0]
    centre = (x + width // 2, y + height // 2)
    seen["notification icon"] = "%dx%d at %d,%d" % (width, height, x, y)
    shot = desktop.screenshot("windows-tray-red.png")
    checks.check(near(desktop.pixel(shot, *centre), (255, 0, 0)), "the icon is not the page's red picture: %r"
                 % (desktop.pixel(shot, *centre),))
    # Clicks on the icon, through wine's notification area to the icon's callback message.
    desktop.click(*centre)
    desktop.click(*centre, button=2)
    desktop.click(*centre, repeat=2)
    clicks = expect_events(desktop, TRAY, lambda found: ("DoubleClick", "Left") in kinds_of(found),
                           "clicks on the notification icon")
    kinds = kinds_of(clicks)
    checks.check(kinds[:2] == [("Click", "Left"), ("Click", "Middle")] and ("DoubleClick", "Left") in kinds,
                 "icon clicks reached the page as %r" % kinds)
    checks.check(all(c.get("id") == "win-tray" and c.get("position") == {"x": centre[0], "y": centre[1]}
                     for c in clicks), "icon click events: %r" % clicks)
    checks.check(not desktop.popups(), "the icon menu opened on a left click although it was turned off")
    # Right click: the event, then the icon's menu, whose item is chosen.
    desktop.click(*centre, button=3)
    desktop.choose("dr")
    expect_events(desktop, TRAY, lambda found: ("Click", "Right") in kinds_of(found), "right click on the icon")
    expect_events(desktop, TRAY_ITEM, lambda found: found == ["tray-item"], "the icon menu's item")
    # The tooltip wine shows when the pointer rests on the icon.
    tip = desktop.icon_tooltip((centre[0] + 1, centre[1] + 1))
    checks.check(tip and tip[0].endswith(" First tip"), "the icon's tooltip is %r" % tip)
    desktop.open_gate("tray-created")

    desktop.at_gate("tray-updated")
    desktop.wait_for(lambda: near(desktop.pixel(desktop.screenshot("windows-tray-green.png"), *centre), (0, 160, 0)),
                     "new picture of the icon (the ICO's green)", timeout=20)
    tip = desktop.icon_tooltip(centre)
    checks.check(tip and tip[0].endswith(" Second tip"), "the icon's tooltip after set_tooltip is %r" % tip)
    desktop.open_gate("tray-updated")

    desktop.at_gate("tray-hidden")
    hidden = desktop.wait_for(lambda: (lambda t: t if not any(i[0] for i in t["icons"]) else None)(desktop.tray()),
                              "hidden icon (set_visible false)")
    seen["notification area after set_visible(false)"] = "%d icons shown" % len([i for i in hidden["icons"] if i[0]])
    desktop.open_gate("tray-hidden")
    desktop.at_gate("tray-shown")
    desktop.wait_for(lambda: (lambda t: t if [i for i in t["icons"] if i[0]] else None)(desktop.tray()),
                     "icon shown again (set_visible true)")
    # The notification area restarts: it forgets the icon and announces itself; the shell adds the
    # icon again, as it was last set.
    forgotten = desktop.probe("forget-icons", "PortholeTray")
    checks.check("deleted 1" in forgotten, "the probe could not take the icon away: %r" % forgotten)
    shown = desktop.wait_for(lambda: (lambda t: [i for i in t["icons"] if i[0]] or None)(desktop.tray()),
                             "icon added again after TaskbarCreated")
    visible, width, height, x, y = shown[0]
    again = (x + width // 2, y + height // 2)
    checks.check(near(desktop.pixel(desktop.screenshot("windows-tray-again.png"), *again), (0, 160, 0)),
                 "the icon added again is not the last picture set")
    desktop.open_gate("tray-shown")
    desktop.at_gate("tray-closed")
    desktop.wait_for(lambda: (lambda t: t if not any(i[0] for i in t["icons"]) else None)(desktop.tray()),
                     "icon removal (resources close)")
    desktop.open_gate("tray-closed")

    desktop.at_gate("late-tray")
    desktop.wait_for(lambda: (lambda t: t if [i for i in t["icons"] if i[0]] else None)(desktop.tray()),
                     "second icon")
    desktop.open_gate("late-tray")
    desktop.at_gate("document-changed")
    desktop.wait_for(lambda: (lambda t: t if not any(i[0] for i in t["icons"]) else None)(desktop.tray()),
                     "removal of the old document's icon")
    desktop.open_gate("document-changed")
    return seen


def check_answers(checks, refused, ico_file_size):
    ok = checks.bridge_answer
    for ident in ("raw", "png", "ico", "ico-file", "red"):
        answer = checks.answer(ident)
        value = json.loads(checks.body(answer)) if answer else None
        checks.check(isinstance(value, int) and value > 0, "%s: not a resource id: %r" % (ident, value))
    ok("raw-size", "ok", {"width": 2, "height": 1})
    raw = checks.answer("raw-rgba")
    if raw:
        checks.check(checks.body(raw) == bytes([255, 0, 0, 255, 0, 0, 255, 128]), "raw pixels back: %r" % raw)
        checks.check(checks.headers(raw).get("content-type") == "application/octet-stream",
                     "rgba content type: %r" % checks.headers(raw))
    ok("png-size", "ok", {"width": 3, "height": 2})
    png = checks.answer("png-rgba")
    checks.check(png is not None and list(checks.body(png)) == PNG_PIXELS,
                 "PNG pixels decoded by WIC: %r" % (png and list(checks.body(png))))
    ok("ico-size", "ok", {"width": 32, "height": 32})
    ico = checks.answer("ico-rgba")
    checks.check(ico is not None and list(checks.body(ico)) == GREEN * 32 * 32,
                 "the ICO's largest picture was not the one decoded")
    ok("ico-file-size", "ok", {"width": ico_file_size[0], "height": ico_file_size[1]})
    ok("bad-bytes", "error", "unsupported image format: only PNG and ICO images are accepted")
    ok("bad-length", "error", "RGBA data has 3 bytes, but a 1x1 image needs 4")
    scripts = checks.scripts()
    checks.check(any('runCallback(801, {"height":2,"width":3})' in text for text in scripts),
                 "the post-message size call was not answered: %r" % [t for t in scripts if "801" in t])

    for ident in ("open", "sound", "file", "bar"):
        answer = checks.answer(ident)
        value = json.loads(checks.body(answer)) if answer else None
        checks.check(isinstance(value, list) and value[1:] == [ident], "%s: %r" % (ident, value))
    ok("set-menu", "ok", None)
    items = checks.answer("file-items")
    value = json.loads(checks.body(items)) if items else None
    checks.check(isinstance(value, list) and [v[1:] for v in value] == [["open", "MenuItem"], ["sound", "Check"]],
                 "the submenu's items: %r" % value)
    ok("inner-size", "ok", {"width": CLIENT[0], "height": CLIENT[1]})
    ok("sound-checked", "ok", False)
    ok("popup", "ok", None)
    tray = checks.answer("tray")
    value = json.loads(checks.body(tray)) if tray else None
    checks.check(isinstance(value, list) and value[1:] == ["win-tray"], "tray: %r" % value)
    if isinstance(value, list):
        ok("tray-by-id", "ok", value[0])
    for ident in ("tray-tooltip", "tray-icon", "tray-hide", "tray-show", "tray-close"):
        ok(ident, "ok", None)
    ok("tray-gone", "ok", None)
    closed = checks.answer("tray-closed-call")
    checks.check(closed is not None and checks.headers(closed).get("porthole-response") == "error",
                 "a call on the closed tray icon was not refused: %r" % closed)
    for ident, (command, _) in refused.items():
        ok(ident, "error", "Command %s not allowed by ACL" % command)
    checks.check(any('runCallback(902, "Command plugin:menu|new not allowed by ACL")' in text for text in scripts),
                 "the remote post-message was not refused")
    ok("png-size-after", "ok", {"width": 3, "height": 2})
    late = checks.answer("late-tray")
    late_rid = json.loads(checks.body(late))[0] if late else None
    ok("late-tray-after", "ok", None)
    ok("late-tray-call", "error", "resource id %s not found" % late_rid)
    png = checks.answer("png")
    png_rid = json.loads(checks.body(png)) if png else None
    ok("png-after-document", "error", "resource id %s not found" % png_rid)
    unanswered = [r for r in checks.by_id.values() for r in r if r.get("unanswered")]
    checks.check(not unanswered, "requests left without an answer: %r" % unanswered)
    checks.no_engine_faults()


def main():
    global ARTEFACTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--window-probe", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--main-class", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("FAIL: no display: run under Xvfb (./test starts one)", file=sys.stderr)
        return 1
    ARTEFACTS = args.artefacts
    os.makedirs(ARTEFACTS, exist_ok=True)
    names = read_names(args.names)
    windows_paths_test.NAMES.update(names)
    page, refused = scenario(names, args.icon)
    try:
        prefix = WinePrefix(args.wine_run, args.engine, "meludora-win-desktop-")
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    try:
        gates = os.path.join(prefix.work, "gates")
        os.makedirs(gates)
        prefix.env["STAND_IN_GATES"] = windows_path(gates)
        run = prefix.start(args.program, page.lines)
        try:
            checks = Checks([])
            desktop = Desktop(run, args, gates)
            seen = drive(desktop, checks)
            run.wait_for_line(lambda line: line == "scenario done", "end of the scenario", timeout=240)
            closing = run.probe(args.window_probe, "--close", args.main_class)
            if closing.returncode != 0:
                raise Failure("no main window to close: " + closing.stdout)
            code = run.wait()
        finally:
            run.kill()
        log = run.log()
        with open(os.path.join(ARTEFACTS, "windows-desktop-calls.log"), "w", encoding="utf-8") as f:
            f.write("\n".join(log) + "\n")
        if code != 0:
            raise Failure("exit status %d after WM_CLOSE, expected 0; stderr: %s" % (code, run.stderr()))
        gate_lines = [line for line in log if line.startswith("gate ")]
        if any(line.endswith("timed out") for line in gate_lines):
            raise Failure("a gate timed out: %r" % gate_lines)
        answers = Checks(log)
        answers.failures = checks.failures
        check_answers(answers, refused, ico_largest(args.icon))
        if answers.failures:
            raise Failure("%d wrong answers:\n  %s" % (len(answers.failures), "\n  ".join(answers.failures)))
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        prefix.close()
    for key, value in seen.items():
        print("seen: %s: %s" % (key, value))
    print("ok: a local page drove images, the window menu, a popup and a notification icon under wine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
