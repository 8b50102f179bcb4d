#!/usr/bin/env python3
"""Drag and drop over the Windows program under wine, in one capability mode. The stand-in engine's
content window carries the engine's own drop target, which logs every call that reaches it, and a
local page listens to the window's drag events. Three drags, real OLE drags through wine:

- the page drags text inside itself (the stand-in starts it in the program): the engine's target
  takes it, as it does with external drops forbidden, and no drag event reaches the page;
- a probe drags text from outside into the window: the drag reaches the engine's target, which
  answers as the engine would (it refuses it where external drops are forbidden), and no drag event
  reaches the page;
- a probe drags files from outside into the window: the page gets drag-enter with the paths,
  drag-over and drag-drop with the paths at the drop's position, and the engine's target sees
  nothing of it (so the engine never opens a dropped file in place of the page).
"""
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import Failure, WinePrefix, program_arguments, results, run_test, windows_path  # noqa: E402
from windows_paths_test import read_names  # noqa: E402

LOCAL = "http://porthole.localhost"
DRAG_EVENTS = ("drag-enter", "drag-over", "drag-drop", "drag-leave")
PAGE_TEXT = "bilhete dourado"
OUTSIDE_TEXT = "texto de fora"
FILES = [r"C:\bilhetes\sorteio.png", r"C:\bilhetes\recibo de junho.pdf"]
DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_MOVE = 0, 1, 2


def scenario(names, mode):
    lines = [{"mode": mode}, {"completion_delay_ms": 20},
             {"event": "navigation_starting", "id": "nav", "uri": LOCAL + "/"},
             {"event": "content_loading"},
             {"event": "navigation_completed", "id": "nav-done", "success": True, "web_error_status": 0}]
    headers = [["Content-Type", "application/json"], [names["kCallbackHeader"], "1"], [names["kErrorHeader"], "2"],
               [names["kInvokeKeyHeader"], "{{key}}"], ["Origin", LOCAL]]
    uri = "http://%s.localhost/%s" % (names["kIpcScheme"], urllib.parse.quote("plugin:event|listen", safe=""))
    for number, name in enumerate(DRAG_EVENTS):
        body = {"event": "%s://%s" % (names["kEventPrefix"], name), "target": {"kind": "Any"}, "handler": 900 + number}
        lines.append({"event": "resource", "id": "listen-" + name, "method": "POST", "uri": uri, "headers": headers,
                      "body": json.dumps(body)})
    lines.append({"event": "page_drag", "id": "page-drag", "text": PAGE_TEXT})
    lines.append({"event": "gate", "name": "outside-drags", "timeout_ms": 240000})
    return lines


def drop_target_calls(log):
    return [r for r in results(log) if "drop_target" in r]


def delivered(log, names):
    """The drag events evaluated in the page, in order: [(name, payload)]."""
    marker = "event: '%s://" % names["kEventPrefix"]
    found = []
    for line in log:
        if not line.startswith("ExecuteScript ") or names["kEventDispatchFunction"] not in line:
            continue
        at = line.find(marker)
        if at < 0:
            continue
        name = line[at + len(marker):line.index("'", at + len(marker))]
        if name not in DRAG_EVENTS:
            continue
        start = line.index("payload: ", at) + len("payload: ")
        payload, _ = json.JSONDecoder().raw_decode(line[start:])
        found.append((name, payload))
    return found


def probe_drag(run, args, kind, *values):
    finished = run.probe(args.drag_probe, kind, args.main_class, *values, timeout=120)
    if finished.returncode != 0:
        raise Failure("the %s drag did not get to its end: %s" % (kind, finished.stdout))
    drop = [line.split()[1] for line in finished.stdout.splitlines() if line.startswith("drop ")]
    if not drop:
        raise Failure("the probe did not say where it dropped: " + finished.stdout)
    x, y = drop[0].split(",")
    return {"x": int(x), "y": int(y)}, finished.stdout.strip()


def check_page_drag(log, names, failures):
    calls = drop_target_calls(log)
    kinds = [c["drop_target"] for c in calls]
    if "enter" not in kinds or kinds[-1] != "drop":
        failures.append("the page's own drag did not reach the engine's target and end in its drop: %r" % calls)
    else:
        drop = calls[-1]
        if drop.get("from") != "page" or drop.get("text") != PAGE_TEXT or drop.get("effect") == DROPEFFECT_NONE:
            failures.append("the engine's target did not take the page's own drag: %r" % drop)
    outcome = [r for r in results(log) if r.get("id") == "page-drag"]
    if not outcome or outcome[0].get("timed_out") or outcome[0].get("effect") == DROPEFFECT_NONE:
        failures.append("the page's own drag ended without a drop: %r" % outcome)
    if delivered(log, names):
        failures.append("the page's own drag became the window's drag events: %r" % delivered(log, names))


def check_text_drag(log, names, mode, failures, said):
    calls = drop_target_calls(log)
    enters = [c for c in calls if c["drop_target"] == "enter"]
    if not enters or enters[0].get("from") != "outside" or enters[0].get("text") != OUTSIDE_TEXT:
        failures.append("the text dragged from outside did not reach the engine's target: %r (%s)" % (calls, said))
        return
    kinds = [c["drop_target"] for c in calls]
    if mode == "extended":
        # External drops are forbidden to the engine: it refuses, the drag leaves without a drop.
        if any(c.get("effect") != DROPEFFECT_NONE for c in calls if "effect" in c) or "drop" in kinds:
            failures.append("the engine took an external drag although external drops are forbidden: %r" % calls)
    elif kinds[-1] != "drop" or calls[-1].get("text") != OUTSIDE_TEXT or calls[-1].get("effect") == DROPEFFECT_NONE:
        failures.append("the engine's answers to the text drag did not reach the drag: %r (%s)" % (calls, said))
    if "over" not in kinds:
        failures.append("the text drag's moves did not reach the engine's target: %r" % kinds)
    if delivered(log, names):
        failures.append("a text drag became the window's drag events: %r" % delivered(log, names))


def check_file_drag(log, names, position, failures):
    calls = drop_target_calls(log)
    if calls:
        failures.append("the file drag reached the engine's target: %r" % calls)
    if any(line.startswith("navigates to the dropped file") for line in log):
        failures.append("the engine opened a dropped file in place of the page")
    events = delivered(log, names)
    kinds = [name for name, _ in events]
    if not kinds or kinds[0] != "drag-enter" or kinds[-1] != "drag-drop" or "drag-over" not in kinds:
        failures.append("the file drag's events: %r, expected drag-enter, drag-over..., drag-drop" % kinds)
        return
    enter, drop = events[0][1], events[-1][1]
    for name, payload in (("drag-enter", enter), ("drag-drop", drop)):
        if payload.get("paths") != FILES:
            failures.append("%s paths %r, expected %r" % (name, payload.get("paths"), FILES))
    if drop.get("position") != position:
        failures.append("drag-drop at %r, the probe dropped at %r" % (drop.get("position"), position))
    overs = [payload for name, payload in events if name == "drag-over"]
    if any(set(payload.get("position", {})) != {"x", "y"} for payload in overs):
        failures.append("a drag-over without its position: %r" % overs)


def run_all(args):
    names = read_names(args.names)
    failures = []
    with WinePrefix(args.wine_run, args.engine, "meludora-drag-drop-") as prefix:
        gates = os.path.join(prefix.work, "gates")
        os.makedirs(gates)
        prefix.env["STAND_IN_GATES"] = windows_path(gates)
        run = prefix.start(args.program, scenario(names, args.mode))
        try:
            log = run.wait_for_line(lambda line: line == "gate outside-drags", "the page's own drag", timeout=240)
            registered = [line for line in log if line.startswith("content window drop target registered")]
            if registered != ["content window drop target registered 0"]:
                raise Failure("the stand-in's content window has no drop target of its own: %r" % registered)
            check_page_drag(log, names, failures)

            before = len(log)
            # The engine's target answers each call before the drag goes on: its log is complete here.
            _, said = probe_drag(run, args, "text", OUTSIDE_TEXT)
            log = run.log()
            check_text_drag(log[before:], names, args.mode, failures, said)

            before = len(log)
            position, _ = probe_drag(run, args, "files", *FILES)
            drop_event = "event: '%s://drag-drop'" % names["kEventPrefix"]
            log = run.wait_for_line(lambda line: line.startswith("ExecuteScript ") and drop_event in line,
                                    "the drop's event", timeout=60)
            check_file_drag(log[before:], names, position, failures)

            with open(os.path.join(gates, "outside-drags"), "w"):
                pass
            run.wait_for_line(lambda line: line == "scenario done", "the end of the scenario")
            code = run.close_main_window(args.probe, args.main_class)
        finally:
            run.kill()
        if code != 0:
            failures.append("exit status %d after WM_CLOSE, expected 0; stderr: %s" % (code, run.stderr()))
    if failures:
        raise Failure("%s mode:\n  %s" % (args.mode, "\n  ".join(failures)))
    print("ok: %s mode, the page's drag and a text drag reach the engine's target, files become the drag events"
          % args.mode)


def main():
    parser = program_arguments()
    parser.add_argument("--drag-probe", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--mode", choices=("base", "extended"), required=True)
    args = parser.parse_args()
    return run_test(lambda: run_all(args))


if __name__ == "__main__":
    sys.exit(main())
