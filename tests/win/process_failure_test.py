#!/usr/bin/env python3
"""The Windows program under wine, driven by the scripted stand-in engine, in one capability mode:
the engine raises ProcessFailed as the real one does, and the page must come back by itself.

- The page's renderer ended or stopped answering: the page shown (the service, or the local offline
  page) is loaded again; a GPU process ending needs nothing.
- The browser process ended: the engine's objects answer nothing any more; the program makes a new
  environment and controller in the same window, adds its scripts and request filters again, shows
  the page again, never calls the lost objects, and its bridge answers on the new web view.
- Three failures in a short time: the bundle's stopped page instead; its try-again address loads
  the page again and the count starts over.
"""
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windows_paths_test import read_names  # noqa: E402
from wine_program import Failure, WinePrefix, program_arguments, results, run_test  # noqa: E402

REMOTE = "https://jogar.meludora.com.br"
LOCAL = "http://porthole.localhost"
HOST_NAME_NOT_RESOLVED = 13
LOST = "after the browser process exited: "


def invoke(names, ident, command="plugin:window|title"):
    headers = [["Content-Type", "application/json"], [names["kCallbackHeader"], "1"], [names["kErrorHeader"], "2"],
               [names["kInvokeKeyHeader"], "{{key}}"], ["Origin", REMOTE]]
    uri = "http://%s.localhost/%s" % (names["kIpcScheme"], urllib.parse.quote(command, safe=""))
    return {"event": "resource", "id": ident, "method": "POST", "uri": uri, "headers": headers, "body": "{}"}


def failed(ident, kind, **more):
    line = {"event": "process_failed", "id": ident, "kind": kind}
    line.update(more)
    return line


class Checks:
    def __init__(self, name, log):
        self.name = name
        self.log = log
        self.by_id = {}
        for result in results(log):
            self.by_id.setdefault(result.get("id"), []).append(result)
        self.problems = []

    def check(self, condition, message):
        if not condition:
            self.problems.append(message)

    def recovery(self, ident):
        found = [r for r in self.by_id.get(ident, []) if "recovered" in r]
        return found[0] if len(found) == 1 else None

    def recovered_by(self, ident, line, controllers=0):
        r = self.recovery(ident)
        self.check(r is not None and r.get("recovered") is True and r.get("by") == line
                   and r.get("controllers") == controllers,
                   "%s: expected recovery by %r with %d new controller(s), got %r" % (ident, line, controllers, r))

    def refused(self, ident):
        answers = [r for r in self.by_id.get(ident, []) if "status" in r]
        body = bytes.fromhex(answers[0].get("body_hex", "")).decode("utf-8", "replace") if len(answers) == 1 else ""
        self.check(len(answers) == 1 and "not allowed by ACL" in body,
                   "%s: expected the permission table's refusal, got %r" % (ident, self.by_id.get(ident)))

    def count(self, predicate):
        return sum(1 for line in self.log if predicate(line))

    def lines_between(self, first_id, second_id):
        """The log lines after the first result of `first_id` and before the first of `second_id`."""
        def index(ident):
            for i, line in enumerate(self.log):
                if line.startswith("result ") and json.loads(line[len("result "):]).get("id") == ident:
                    return i
            return None
        a, b = index(first_id), index(second_id)
        return self.log[a + 1:b] if a is not None and b is not None else None

    def finish(self):
        if self.problems:
            raise Failure("%s:\n  %s\nlog (end):\n%s" % (self.name, "\n  ".join(self.problems), "\n".join(self.log[-40:])))
        print("ok: " + self.name)


def renderer(prefix, args, names):
    start = "Navigate " + args.start_address
    scenario = [
        {"mode": args.mode},
        {"event": "content_loading"},
        {"event": "navigation_completed", "id": "loaded", "success": True},
        failed("render-exited", "render_process_exited"),
        # Handled by the engine itself: nothing to do, checked before the next failure is raised.
        failed("gpu", "gpu_process_exited", **{"await": False}),
        failed("unresponsive", "render_process_unresponsive"),
        invoke(names, "bridge"),
    ]
    c = Checks("renderer failures (%s)" % args.mode, prefix.play(args.program, scenario, args.probe, args.main_class))
    c.recovered_by("render-exited", start)
    c.recovered_by("unresponsive", start)
    between = c.lines_between("gpu", "unresponsive")
    c.check(between is not None and not any(l.startswith(("Navigate", "Reload")) for l in between),
            "a GPU process ending loaded something: %r" % between)
    c.refused("bridge")
    c.check(c.count(lambda l: l.startswith("userDataFolder ")) == 1, "a renderer failure made a new environment")
    c.check(c.count(lambda l: l.startswith("Close")) == 1, "the controller was closed before the end")
    c.finish()


def local_page(prefix, args):
    offline = "Navigate " + LOCAL + "/offline.html?reason=no-connection"
    scenario = [
        {"mode": args.mode},
        # The service cannot be reached: the local offline page is shown, and its renderer ends.
        {"event": "navigation_completed", "id": "offline", "success": False, "web_error_status": HOST_NAME_NOT_RESOLVED},
        failed("frame", "frame_render_process_exited", **{"await": False}),
        {"event": "content_loading"},
        failed("local-exited", "render_process_exited"),
    ]
    c = Checks("the local page's renderer (%s)" % args.mode,
               prefix.play(args.program, scenario, args.probe, args.main_class))
    c.recovered_by("local-exited", offline)
    between = c.lines_between("frame", "local-exited")
    c.check(between is not None and not any(l.startswith(("Navigate", "Reload")) for l in between),
            "a subframe's renderer ending loaded something: %r" % between)
    c.finish()


def browser(prefix, args, names):
    scenario = [
        {"mode": args.mode},
        {"completion_delay_ms": 20},
        {"event": "content_loading"},
        {"event": "navigation_completed", "id": "loaded", "success": True},
        invoke(names, "before"),
        failed("browser", "browser_process_exited"),
        {"event": "content_loading"},
        {"event": "navigation_completed", "id": "loaded-again", "success": True},
        invoke(names, "after"),
        {"event": "focus", "id": "focus", "value": True},
    ]
    c = Checks("browser process exit (%s)" % args.mode, prefix.play(args.program, scenario, args.probe, args.main_class))
    c.recovered_by("browser", "Navigate " + args.start_address, controllers=1)
    c.refused("before")
    c.refused("after")
    c.check(c.count(lambda l: l.startswith("userDataFolder ")) == 2, "expected a second environment")
    controllers = c.count(lambda l: l.startswith("CreateCoreWebView2Controller"))
    c.check(controllers == (4 if args.mode == "extended" else 2), "expected a second controller, got %d calls" % controllers)
    scripts = [l for l in c.log if l.startswith("AddScriptToExecuteOnDocumentCreated ")]
    c.check(len(scripts) >= 2 and len(scripts) % 2 == 0 and scripts[:len(scripts) // 2] == scripts[len(scripts) // 2:],
            "the document scripts were not added again, the same: %d" % len(scripts))
    filters = [l for l in c.log if l.startswith("AddWebResourceRequestedFilter")]
    c.check(len(filters) >= 2 and filters[:len(filters) // 2] == filters[len(filters) // 2:],
            "the request filters were not added again, the same: %r" % filters)
    settings = [l for l in c.log if l.startswith("Settings.")]
    c.check(len(settings) >= 2 and settings[:len(settings) // 2] == settings[len(settings) // 2:],
            "the settings were not applied again, the same: %r" % settings)
    c.check(c.count(lambda l: l.startswith(LOST)) == 0,
            "the lost web view was used: %r" % [l for l in c.log if l.startswith(LOST)])
    handlers = c.count(lambda l: l == "add_ProcessFailed")
    c.check(handlers == 2, "expected ProcessFailed registered on both web views, got %d" % handlers)
    focus = [r for r in c.by_id.get("focus", [])]
    c.check(len(focus) == 1 and focus[0].get("handler_result") == 0 and "skipped" not in focus[0],
            "the new controller's events do not reach the program: %r" % focus)
    c.finish()


def bounded(prefix, args, names):
    start = "Navigate " + args.start_address
    stopped = "Navigate " + LOCAL + "/stopped.html"
    scenario = [
        {"mode": args.mode},
        {"event": "content_loading"},
        failed("first", "render_process_exited"),
        failed("second", "render_process_unresponsive"),
        failed("third", "browser_process_exited"),
        {"event": "content_loading"},
        failed("while-stopped", "render_process_exited", timeout_ms=1500),
        {"event": "navigation_starting", "id": "try-again", "uri": LOCAL + "/try-again?to=https://elsewhere.example/"},
        failed("after-try-again", "render_process_exited"),
    ]
    c = Checks("bounded tries (%s)" % args.mode, prefix.play(args.program, scenario, args.probe, args.main_class))
    c.recovered_by("first", start)
    c.recovered_by("second", start)
    c.recovered_by("third", stopped, controllers=1)
    r = c.recovery("while-stopped")
    c.check(r is not None and r.get("recovered") is False, "a failure while stopped was retried: %r" % r)
    answers = [x for x in c.by_id.get("try-again", []) if "cancel" in x]
    c.check(len(answers) == 1 and answers[0]["cancel"] is True, "the try-again address was not cancelled: %r" % answers)
    between = c.lines_between("try-again", "after-try-again") or []
    c.check(start in between, "try again did not load the page again: %r" % between)
    c.check(not any("elsewhere" in l for l in c.log if l.startswith("Navigate")), "a page-chosen address was loaded")
    # The count started over: the next failure brings the page back, not the stopped page.
    c.recovered_by("after-try-again", start)
    c.finish()


def main():
    parser = program_arguments()
    parser.add_argument("--start-address", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--mode", choices=["base", "extended"], required=True)
    args = parser.parse_args()
    return run_test(lambda: run_all(args))


def run_all(args):
    names = read_names(args.names)
    with WinePrefix(args.wine_run, args.engine, "meludora-process-") as prefix:
        renderer(prefix, args, names)
        local_page(prefix, args)
        browser(prefix, args, names)
        bounded(prefix, args, names)


if __name__ == "__main__":
    sys.exit(main())
