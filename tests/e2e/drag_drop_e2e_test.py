#!/usr/bin/python3
"""End to end in the real engine: drag and drop over the window. On the local page, an element is
dragged onto a drop area with the mouse: the drag stays the engine's and reaches the page's own drop
handler with its text, and none of the window's drag events. Then a file is dragged in from another
program: it becomes the window's drag events (enter and drop with its path, the drop at the pointer)
and never reaches the page as a native drop, nor navigates it.
"""

import subprocess
import threading

import checks
from checks import check
from program_env import (expect_clean_exit, find_window, parse_arguments, private_session, program_env,
                         run, start_program, stop, wait_until, write_probe)
from stand_in import StandIn

TEXT = "bilhete arrastado"


def page_state(stand_in, condition, timeout):
    """The page's latest report once `condition` holds for it; None on time-out."""
    return wait_until(lambda: (lambda s: s if s and condition(s) else None)(stand_in.reports.get("state")), timeout)


def middle(rect, dx=0, dy=0):
    return int(rect["x"] + rect["width"] / 2) + dx, int(rect["y"] + rect["height"] / 2) + dy


def press_and_move(start, moves):
    """Presses the button at `start` ((window, x, y)), moves through `moves` ([(window, x, y)]) and
    releases; enough small moves for the toolkit to start a drag and the target to see it arrive.
    Each xdotool call returns once the server has the event."""
    window, x, y = start
    run("xdotool", "mousemove", "--window", window, str(x), str(y), "mousedown", "1")
    for i in range(1, 11):
        run("xdotool", "mousemove", "--window", window, str(x + 3 * i), str(y + 3 * i))
    for window, x, y in moves:
        run("xdotool", "mousemove", "--window", window, str(x), str(y))
    run("xdotool", "mouseup", "1")


def path_to(window, start, end, steps=20):
    (x0, y0), (x1, y1) = start, end
    return [(window, x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps) for i in range(1, steps + 1)]


def in_page_drag(stand_in, window, ready):
    start = middle(ready["from"])
    end = middle(ready["to"])
    press_and_move((window, *start), path_to(window, (start[0] + 30, start[1] + 30), end))
    state = page_state(stand_in, lambda s: s["nativeDrops"], 20)
    check("an element dragged inside the page starts the page's drag",
          state is not None and state["dragStarts"] >= 1, state)
    drops = state["nativeDrops"] if state else []
    check("the page's own drag reaches the page's drop handler with its text",
          len(drops) == 1 and drops[0]["text"] == TEXT and drops[0]["target"] == "drag-to", drops)
    check("the page's own drag does not become the window's drag events",
          state is not None and state["shellEvents"] == [] and state["shellOvers"] == 0, state)
    return state


def file_drag(stand_in, window, ready, drag_source, home, before):
    dropped = home / "bilhete do sorteio.txt"
    dropped.write_text("sorteio\n")
    source = subprocess.Popen([drag_source, "link", dropped.as_uri(), "800", "100"], stdout=subprocess.PIPE,
                              text=True)
    said = []

    def listen(stream=source.stdout, lines=said):
        for line in stream:
            lines.append(line.strip())
    threading.Thread(target=listen, daemon=True).start()
    try:
        found = wait_until(lambda: run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(source.pid),
                                       "--name", "^drag source$").stdout.split(), 20)
        if not check("the drag source is up", found, "no window"):
            return
        end = middle(ready["to"], 40, 20)
        moves = path_to(window, (end[0] - 40, end[1]), end)
        press_and_move((found[0], 100, 100), moves)
        check("the file drag ended", wait_until(lambda: "drag-end" in said, 20), said)
        state = page_state(stand_in, lambda s: any(e[0] == "drag-drop" for e in s["shellEvents"]), 20)
        events = state["shellEvents"] if state else []
        kinds = [name for name, _ in events]
        check("the file drag becomes the window's drag-enter, drag-over and drag-drop",
              kinds[:1] == ["drag-enter"] and "drag-drop" in kinds and state["shellOvers"] > 0, (kinds, state))
        payloads = dict(events)
        for name in ("drag-enter", "drag-drop"):
            check(f"{name} carries the dragged file's path",
                  payloads.get(name, {}).get("paths") == [str(dropped)], payloads.get(name))
        position = payloads.get("drag-drop", {}).get("position", {})
        check("drag-drop is at the pointer, in the web view's pixels",
              abs(position.get("x", -99) - end[0]) <= 1 and abs(position.get("y", -99) - end[1]) <= 1,
              (position, end))
        check("the file never reaches the page as a native drop",
              state is not None and state["nativeDrops"] == before["nativeDrops"], state)
        # A page loaded again would report ready again.
        check("the dropped file does not navigate the page", state is not None and state["href"] == before["href"]
              and stand_in.hits.count("/report/ready") == 1, (state, stand_in.hits))
    finally:
        source.kill()
        source.wait()


def main():
    args = parse_arguments(drag_source="the drag source helper")
    with private_session("meludora-drag-drop-e2e-") as home:
        stand_in = StandIn(0, "desktop_remote.html")
        probe = write_probe(home, "drag_drop_probe.js", {"@PORT@": stand_in.port, "@TEXT@": TEXT})
        env = program_env(home, probe, args.address_variable, f"http://127.0.0.1:{stand_in.port}/")
        stand_in.start()
        program = start_program(args.program, env, args.artefacts / "drag-drop-program.log")
        try:
            window = find_window(program, 60)
            if check("the window appears", window is not None, "no window"):
                ready = stand_in.wait_for("ready", 90)
                if check("the local page is ready for the drags", ready is not None, "no report"):
                    state = in_page_drag(stand_in, window, ready)
                    if state:
                        file_drag(stand_in, window, ready, args.drag_source, home, state)
                expect_clean_exit("closing the window ends the process with status 0", args.close_window, window,
                                  program)
        finally:
            stop(program)
            stand_in.stop()
    print(f"program log: {args.artefacts / 'drag-drop-program.log'}")


if __name__ == "__main__":
    main()
    checks.finish()
