#!/usr/bin/env python3
"""The Windows program under wine driven by the scripted stand-in engine, in one capability mode
(base interfaces only, or the newer ones too). The engine raises real events on the handlers the
program registered, and every answer the program gives is compared:

- the page bridge from the remote origin (every catalogued command refused, an unknown command not
  found, post-messages answered through evaluated script, a wrong key never answered) and from the
  local origin (the bundle, granted calls with their values, an event reaching the page);
- the pseudo-host rewrite, unreadable and oversized requests, engine calls that fail while a request
  is answered: every request that matches the filters gets the program's answer, with a response set
  and before the web view closes (the stand-in logs what the real engine would fail on);
- dropped requests held until their document is gone, JSON cut at a NUL on both transports;
- navigation, new-window, fullscreen, focus and page-close events;
- closing the window while the engine is still being created (exit 0, no failure report);
- a failing configuration step (exit 101 naming the step).
"""
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import Failure, WinePrefix, program_arguments, results, run_test  # noqa: E402

REMOTE = "https://jogar.meludora.com.br"
LOCAL = "http://porthole.localhost"
LIMIT = 64 * 1024 * 1024
READ_CHUNK = 16384


def read_names(path):
    """The "platform" table of config/names.json as {constant name: value}."""
    with open(path, encoding="utf-8") as f:
        groups = json.load(f)["platform"]
    return {name: value for group in groups for name, value in group["names"].items()}


def catalogue(path):
    with open(path, encoding="utf-8") as f:
        plugins = json.load(f)["plugins"]
    commands = []
    for key, plugin in plugins.items():
        name = key.split(":", 1)[1] if key.startswith("core:") else key
        commands += ["plugin:%s|%s" % (name, command) for command in plugin.get("commands", [])]
    return commands


class Scenario:
    def __init__(self, names, mode):
        self.names = names
        self.lines = [{"mode": mode}, {"completion_delay_ms": 20}]
        self.expect = {}  # id -> check(result)
        self.next_id = 0

    def ident(self, prefix):
        self.next_id += 1
        return "%s-%d" % (prefix, self.next_id)

    def event(self, kind, **fields):
        line = {"event": kind}
        line.update(fields)
        self.lines.append(line)
        return line.get("id")

    def invoke(self, command, origin, body="{}", key="{{key}}", callback=1, error=2, more_headers=(), **extra):
        n = self.names
        headers = [["Content-Type", "application/json"], [n["kCallbackHeader"], str(callback)],
                   [n["kErrorHeader"], str(error)], [n["kInvokeKeyHeader"], key], ["Origin", origin]]
        headers += [list(header) for header in more_headers]
        uri = "http://%s.localhost/%s" % (n["kIpcScheme"], urllib.parse.quote(command, safe="-_.!~*'()"))
        if body is not None:
            extra["body"] = body
        return self.event("resource", id=self.ident(command), method="POST", uri=uri, headers=headers, **extra)

    def post_message(self, source, command, callback, error, key="{{key}}", tail=""):
        text = json.dumps({"cmd": command, "callback": callback, "error": error, "payload": {}, "options": {},
                           self.names["kInvokeKeyMember"]: key})
        return self.event("message", id=self.ident("message"), source=source, string=text + tail)

    def get(self, uri, origin=None):
        headers = [["Origin", origin]] if origin else []
        return self.event("resource", id=self.ident("get"), method="GET", uri=uri, headers=headers)


class Checks:
    def __init__(self, log):
        self.log = log
        self.by_id = {}
        for result in results(log):
            if "id" in result and result["id"] is not None:
                self.by_id.setdefault(result["id"], []).append(result)
        self.failures = []

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)

    def answer(self, ident):
        answers = [r for r in self.by_id.get(ident, []) if "status" in r or "response" in r or "unanswered" in r]
        if len(answers) != 1:
            self.failures.append("%s: expected one answer, got %r" % (ident, self.by_id.get(ident)))
            return None
        return answers[0]

    @staticmethod
    def headers(answer):
        return {name.lower(): value for name, value in answer.get("headers", [])}

    @staticmethod
    def body(answer):
        return bytes.fromhex(answer.get("body_hex", ""))

    def expect_status(self, ident, status, reason):
        answer = self.answer(ident)
        if answer is None:
            return None
        if answer.get("status") != status or answer.get("reason") != reason:
            self.failures.append("%s: expected %d %r, got %r" % (ident, status, reason, answer))
            return None
        return answer

    def bridge_answer(self, ident, kind, value):
        """A dispatched IPC call: 200, the response-kind header and the JSON value."""
        answer = self.expect_status(ident, 200, "OK")
        if answer is None:
            return
        headers = self.headers(answer)
        self.check(headers.get("access-control-allow-origin") == "*", "%s: no CORS origin header: %r" % (ident, headers))
        self.check(headers.get("access-control-expose-headers") == NAMES["kResponseHeader"],
                   "%s: response-kind header not exposed: %r" % (ident, headers))
        self.check(headers.get(NAMES["kResponseHeader"].lower()) == kind,
                   "%s: response kind %r, expected %r" % (ident, headers.get(NAMES["kResponseHeader"].lower()), kind))
        self.check(headers.get("content-type") == "application/json", "%s: content type %r" % (ident, headers))
        try:
            got = json.loads(self.body(answer))
        except ValueError:
            got = self.body(answer)
        self.check(got == value, "%s: value %r, expected %r" % (ident, got, value))

    def scripts(self):
        return [line[len("ExecuteScript "):] for line in self.log if line.startswith("ExecuteScript ")]

    def line_of(self, predicate, what):
        """The index of the first log line that `predicate` accepts (a failure noted when none)."""
        for index, line in enumerate(self.log):
            if predicate(line):
                return index
        self.failures.append("no log line for " + what)
        return None

    def answer_line(self, ident):
        prefix = "result "
        return self.line_of(lambda line: line.startswith(prefix) and json.loads(line[len(prefix):]).get("id") == ident
                            and "status" in json.loads(line[len(prefix):]), "the answer to " + ident)

    def event_line(self, ident):
        prefix = "result "
        return self.line_of(lambda line: line.startswith(prefix) and json.loads(line[len(prefix):]).get("id") == ident
                            and "event" in json.loads(line[len(prefix):]), "the event " + ident)

    def cors_readable(self, ident, answer):
        headers = self.headers(answer)
        self.check(headers.get("access-control-allow-origin") == "*" and
                   headers.get("access-control-expose-headers") == NAMES["kResponseHeader"],
                   "%s: the page cannot read this answer without the cross-origin headers: %r" % (ident, headers))

    def no_engine_faults(self):
        """Nothing the real engine would fail on or send to the network: no deferral completed without a
        response or after the close, none released uncompleted, no preflight refused."""
        faults = [line for line in self.log if line.startswith("failure ")]
        self.check(not faults, "the engine was left with:\n    " + "\n    ".join(faults))


NAMES = {}


def main_scenario(commands, mode):
    s = Scenario(NAMES, mode)
    # Navigation first: allowed, not cancelled.
    s.event("navigation_starting", id="nav", uri=REMOTE + "/")
    s.event("content_loading")
    s.event("navigation_completed", id="nav-done", success=True, web_error_status=0)
    # Addresses of other schemes are the engine's to deal with: none is cancelled, clicked or not.
    foreign = []
    for k, (uri, clicked) in enumerate((("mailto:suporte@example.org", True), ("mailto:scripted@example.org", False),
                                        ("javascript:void(0)", False), ("file:///C:/Windows/win.ini", True))):
        foreign.append((s.event("navigation_starting", id="foreign-%d" % k, navigation_id=50 + k, uri=uri,
                                user_initiated=clicked), uri, clicked))

    # The remote origin: every catalogued command refused, an unknown one not found.
    refused = [(s.invoke(command, REMOTE), command) for command in commands]
    greet = s.invoke("greet", REMOTE)
    s.post_message(REMOTE + "/", "plugin:app|version", 1001, 1002)
    wrong_key = s.invoke("plugin:app|version", REMOTE, key="not-the-key", callback=1101, error=1102,
                         **{"await": False})
    s.post_message(REMOTE + "/", "plugin:app|version", 1201, 1202, key="not-the-key")
    s.event("message", id="non-string", source=REMOTE + "/",
            json=json.dumps({"cmd": "plugin:app|version", "callback": 1301, "error": 1302}))

    # The local origin: the bundle and granted calls.
    root = s.get(LOCAL + "/")
    script = s.get(LOCAL + "/assets/index-DdG3jFR9.js?x=1#y")
    unknown = s.get(LOCAL + "/no/such/page.png")
    other_host = s.get("http://porthole.other.example/")
    version = s.invoke("plugin:app|version", LOCAL)
    name = s.invoke("plugin:app|name", LOCAL)
    inner = s.invoke("plugin:window|inner_size", LOCAL)
    listen = s.invoke("plugin:event|listen", LOCAL,
                      body=json.dumps({"event": "game-ready", "target": {"kind": "Any"}, "handler": 4242}))
    emit = s.invoke("plugin:event|emit", LOCAL, body=json.dumps({"event": "game-ready", "payload": {"round": 7}}))

    # Requests the program cannot take: oversized, unreadable, and engine calls that fail.
    big = s.invoke("plugin:app|version", LOCAL, body=None, body_bytes=LIMIT + 1)
    big_remote = s.invoke("plugin:app|version", REMOTE, body=None, body_bytes=LIMIT + 1)
    at_limit = s.event("resource", id="at-limit", method="POST", uri=LOCAL + "/index.html", headers=[],
                       body_bytes=LIMIT)
    unreadable = s.invoke("plugin:app|version", LOCAL, body=None, body_error=True)
    # The engine leaves the content null for some bodies it was given (binary, multipart).
    missing_body = s.invoke("plugin:app|version", LOCAL, body=None, more_headers=[["Content-Length", "12"]])
    s.event("fail", call="get_Request", times=1)
    no_request = s.get(LOCAL + "/")
    s.event("fail", call="GetDeferral", times=1)
    no_deferral = s.get(LOCAL + "/")
    s.event("fail", call="CreateWebResourceResponse", times=1)
    no_response = s.get(LOCAL + "/")

    # Window events: new window, fullscreen and focus change what the getters report.
    s.event("new_window", id="popup", uri="https://example.com/")
    s.event("fullscreen", id="fs-on", value=True)
    fullscreen_on = s.invoke("plugin:window|is_fullscreen", LOCAL)
    s.event("fullscreen", id="fs-off", value=False)
    fullscreen_off = s.invoke("plugin:window|is_fullscreen", LOCAL)
    blur_listen = s.invoke("plugin:event|listen", LOCAL, body=json.dumps(
        {"event": NAMES["kEventPrefix"] + "://blur", "target": {"kind": "Window", "label": "main"}, "handler": 5151}))
    s.event("focus", id="lost", value=False)
    s.event("navigation_completed", id="nav-failed", success=False, web_error_status=9)
    # The page closes its window last: the web view goes, the window stays.
    s.event("window_close", id="page-close")
    s.event("pause", ms=50)
    after_close = s.get(LOCAL + "/")

    def check(c):
        n = NAMES
        # Each creation step takes the branch of the interfaces the engine shows.
        newer = ["CreateCoreWebView2ControllerOptions", "ControllerOptions.IsInPrivateModeEnabled 0",
                 "CreateCoreWebView2ControllerWithOptions window options", "get_Profile",
                 "Profile.PreferredColorScheme 1", "Settings.IsPinchZoomEnabled 0",
                 "Settings.IsSwipeNavigationEnabled 0", "Settings.IsNonClientRegionSupportEnabled 1",
                 "AddWebResourceRequestedFilterWithRequestSourceKinds http://porthole.* 0 4294967295",
                 "AddWebResourceRequestedFilterWithRequestSourceKinds http://ipc.* 0 4294967295",
                 "put_AllowExternalDrop 0"]
        base = ["CreateCoreWebView2Controller window", "AddWebResourceRequestedFilter http://porthole.* 0",
                "AddWebResourceRequestedFilter http://ipc.* 0"]
        present, absent = (newer, base) if mode == "extended" else (base, newer)
        for line in present:
            c.check(line in c.log, "%s mode: %r was not called" % (mode, line))
        for line in absent:
            c.check(line not in c.log, "%s mode: %r was called" % (mode, line))
        nav = [r for r in c.by_id.get("nav", [])]
        c.check(nav and nav[0].get("cancel") is False, "navigation cancelled or not raised: %r" % nav)
        for ident, uri, clicked in foreign:
            got = c.by_id.get(ident, [])
            c.check(got and got[0].get("cancel") is False and got[0].get("handler_result") == 0,
                    "%s navigation to %s cancelled or not raised: %r" % ("clicked" if clicked else "scripted", uri, got))
        for ident, command in refused:
            c.bridge_answer(ident, "error", "Command %s not allowed by ACL" % command)
        c.bridge_answer(greet, "error", "Command greet not found")
        scripts = c.scripts()
        refusal = '.runCallback(1002, "Command plugin:app|version not allowed by ACL")'
        c.check(any(refusal in text for text in scripts), "no refusal evaluated for the remote post-message")
        # A wrong key is answered only once its document is gone: here, when the page closes its web view,
        # before the engine's controller closes.
        wrong = c.expect_status(wrong_key, 400, "Bad Request")
        if wrong:
            at, closed, close = c.answer_line(wrong_key), c.event_line("page-close"), c.line_of(
                lambda line: line == "Close", "the controller's Close")
            c.check(None not in (at, closed, close) and closed < at < close,
                    "a wrong key was answered before its document was gone, or after the close (lines %r, %r, %r)"
                    % (at, closed, close))
        c.check(any(r.get("id") == greet + "#preflight" and r.get("status") == 200 for r in results(c.log)),
                "the remote page's call went without its CORS preflight")
        for ident in ("1101", "1102", "1201", "1202", "1301", "1302"):
            c.check(not any("runCallback(%s," % ident in text for text in scripts),
                    "callback %s answered though it must not be" % ident)

        for ident, content_type in ((root, "text/html"), (script, "text/javascript"), (unknown, "text/html"),
                                    (other_host, "text/html")):
            answer = c.expect_status(ident, 200, "OK")
            if answer:
                headers = c.headers(answer)
                c.check(headers.get("content-type") == content_type,
                        "%s: content type %r, expected %r" % (ident, headers.get("content-type"), content_type))
                c.check(headers.get("access-control-allow-origin") == REMOTE,
                        "%s: Access-Control-Allow-Origin %r" % (ident, headers.get("access-control-allow-origin")))
        page = c.answer(root)
        if page:
            c.check(b"greet-form" in c.body(page), "the bundle's page was not served at /")
        js = c.answer(script)
        if js:
            c.check(c.body(js).lstrip().startswith((b"(function", b"const", b"import", b"function")) or
                    b"modulepreload" in c.body(js), "the script body is not the bundle's script")
        c.bridge_answer(version, "ok", "1.0.0")
        c.bridge_answer(name, "ok", "MELUDORA")
        c.bridge_answer(inner, "ok", {"width": 444, "height": 768})
        listened = c.answer(listen)
        c.check(listened and c.headers(listened).get(n["kResponseHeader"].lower()) == "ok", "listen refused")
        c.bridge_answer(emit, "ok", None)
        c.check(any(n["kEventDispatchFunction"] in text and "game-ready" in text and '"round":7' in text
                    for text in scripts), "the emitted event did not reach the page script")

        too_big = c.expect_status(big, 413, "Payload Too Large")
        if too_big:
            c.cors_readable(big, too_big)
            c.check(too_big.get("body_read", 0) <= LIMIT + READ_CHUNK,
                    "the oversized body was read on: %d bytes" % too_big.get("body_read", 0))
        # A remote call is refused by the permission table before a byte of its body is read.
        c.bridge_answer(big_remote, "error", "Command plugin:app|version not allowed by ACL")
        remote_answer = c.answer(big_remote)
        if remote_answer:
            c.check(remote_answer.get("body_read", 0) == 0,
                    "the refused remote body was read: %d bytes" % remote_answer.get("body_read", 0))
        limit = c.expect_status(at_limit, 200, "OK")
        if limit:
            c.check(limit.get("body_read") == LIMIT, "a body at the limit was not read whole: %r" % limit)
        # A body the engine fails to deliver is the shell's failure, as on Linux.
        failed_read = c.expect_status(unreadable, 500, "Internal Server Error")
        if failed_read:
            c.cors_readable(unreadable, failed_read)
        missing = c.expect_status(missing_body, 400, "Bad Request")
        if missing:
            c.cors_readable(missing_body, missing)
            c.check(c.body(missing) != b"", "%s: no reason given" % missing_body)
        for ident in (no_request, no_deferral, no_response):
            answer = c.expect_status(ident, 400, "Bad Request")
            if answer:
                c.cors_readable(ident, answer)
        for failed in ("failed get_Request", "failed GetDeferral", "failed CreateWebResourceResponse"):
            c.check(failed in c.log, "the stand-in did not fail %s" % failed.split()[1])

        popup = c.by_id.get("popup", [{}])[0]
        c.check(popup.get("handled") is True and popup.get("new_window") is False, "new window: %r" % popup)
        c.bridge_answer(fullscreen_on, "ok", True)
        c.bridge_answer(fullscreen_off, "ok", False)
        c.check(c.answer(blur_listen) is not None, "blur listener not registered")
        c.check(any(n["kEventPrefix"] + "://blur" in text and n["kEventDispatchFunction"] in text
                    for text in scripts), "losing focus did not reach the page as blur")
        for ident in ("nav-done", "nav-failed", "page-close", "fs-on", "fs-off", "lost"):
            got = c.by_id.get(ident, [{}])[0]
            c.check(got.get("handler_result") == 0, "%s: handler answered %r" % (ident, got))
        c.check("Close" in c.log, "the page's close did not close the engine's controller")
        c.check("Close inside WindowCloseRequested" not in c.log,
                "the web view was destroyed inside the engine's close callback")
        skipped = c.by_id.get(after_close, [{}])[0]
        c.check(skipped.get("skipped") == "the web view was closed", "a request reached a closed web view: %r" % skipped)
        unanswered = [r for r in results(c.log) if r.get("unanswered")]
        c.check(not unanswered, "requests left without an answer: %r" % unanswered)
        c.no_engine_faults()
        none_set = [r for r in results(c.log) if "response" in r and r["response"] is None]
        c.check(not none_set, "requests answered without a response (left to the network): %r" % none_set)

    return s, check


def run_main(prefix, args, commands):
    scenario, check = main_scenario(commands, args.mode)

    def window_stays(run):
        closed = run.probe(args.probe, args.title, args.main_class, "5")
        if "444x768" not in closed.stdout:
            raise Failure("the main window did not stay after the page closed its web view: " + closed.stdout)

    log = prefix.play(args.program, scenario.lines, args.probe, args.main_class, before_close=window_stays)
    checks = Checks(log)
    check(checks)
    if checks.failures:
        raise Failure("%d wrong answers:\n  %s" % (len(checks.failures), "\n  ".join(checks.failures)))
    print("ok: %s mode, %d requests and events answered as expected" % (args.mode, len(scenario.lines)))


# The engine's asynchronous creation stages: what is under way, the scenario setting that delays it,
# the log line that shows the shell waiting for it, and the line the stand-in logs when it completes.
CREATION_STAGES = (
    ("the environment is created", "environment_delay_ms", "userDataFolder ", "environment completion delivered"),
    ("the controller is created", "controller_delay_ms", "CreateCoreWebView2Controller",
     "controller completion delivered"),
    ("the document-created scripts are added", "script_delay_ms", "AddScriptToExecuteOnDocumentCreated ",
     "script completion delivered"),
)
STAGE_DELAY_MS = 15000


def document_scenario(mode):
    """Requests held by the shell: dropped ones until their document is gone, one no response can be made
    for until the web view closes; JSON cut at a NUL on both transports."""
    s = Scenario(NAMES, mode)
    s.event("navigation_starting", id="nav", uri=REMOTE + "/")
    s.event("content_loading", id="first-document")
    s.event("navigation_completed", id="nav-done", success=True, web_error_status=0)
    dropped = s.invoke("plugin:app|version", REMOTE, key="not-the-key", **{"await": False})
    # The key check and the answers that follow take their turns; the document still shows.
    version = s.invoke("plugin:app|version", LOCAL)
    s.event("navigation_starting", id="next", uri=REMOTE + "/jogo")
    s.event("content_loading", id="next-document")
    s.event("navigation_completed", id="next-done", success=True, web_error_status=0)
    dropped_again = s.invoke("plugin:app|version", REMOTE, key="not-the-key", **{"await": False})
    s.event("fail", call="CreateWebResourceResponse", times=2)
    unanswerable = s.event("resource", id="unanswerable", method="GET", uri=LOCAL + "/", headers=[],
                           **{"await": False})
    cut_call = s.invoke("plugin:app|version", LOCAL, body="{}\u0000" + "garbage")
    cut_message = s.post_message(LOCAL + "/", "plugin:app|version", 4101, 4102, tail="\u0000garbage")
    s.event("pause", ms=50)
    s.event("window_close", id="page-close")
    s.event("pause", ms=50)

    def check(c):
        c.bridge_answer(version, "ok", "1.0.0")
        first = c.expect_status(dropped, 400, "Bad Request")
        if first:
            # Answered once the next document replaces it: after that navigation began, as its content loads.
            at, start, loaded = c.answer_line(dropped), c.event_line("next"), c.event_line("next-document")
            c.check(None not in (at, start, loaded) and start < at < loaded,
                    "the dropped request was not answered as its document went (lines %r, %r, %r)"
                    % (at, start, loaded))
        close = c.line_of(lambda line: line == "Close", "the controller's Close")
        closed = c.event_line("page-close")
        for ident in (dropped_again, unanswerable):
            answer = c.expect_status(ident, 400, "Bad Request")
            if answer:
                at = c.answer_line(ident)
                c.check(None not in (at, closed, close) and closed < at < close,
                        "%s: not answered as the web view closed, before the engine's Close (lines %r, %r, %r)"
                        % (ident, at, closed, close))
        c.check("failed CreateWebResourceResponse" in c.log, "the stand-in did not fail CreateWebResourceResponse")
        cut = c.expect_status(cut_call, 500, "Internal Server Error")
        if cut:
            c.check(b"NUL" in c.body(cut), "%s: %r" % (cut_call, c.body(cut)))
        scripts = c.scripts()
        c.check(not any("runCallback(4101," in text or "runCallback(4102," in text for text in scripts),
                "the post-message cut at its NUL was run")
        c.check(any(text.startswith("console.error(") and "NUL" in text for text in scripts),
                "the post-message with a NUL was not refused as bad JSON: %r" % scripts[-3:])
        c.check(not [r for r in results(c.log) if r.get("unanswered")], "requests left without an answer")
        c.no_engine_faults()

    return s, check


def run_document_scenario(prefix, args):
    scenario, check = document_scenario(args.mode)
    log = prefix.play(args.program, scenario.lines, args.probe, args.main_class)
    checks = Checks(log)
    check(checks)
    if checks.failures:
        raise Failure("%d wrong answers:\n  %s" % (len(checks.failures), "\n  ".join(checks.failures)))
    print("ok: %s mode, held requests answered when their document or web view is gone" % args.mode)


def run_closed_during_creation(prefix, args):
    for stage, setting, waiting, completed in CREATION_STAGES:
        run = prefix.start(args.program, [{"mode": args.mode}, {setting: STAGE_DELAY_MS}])
        try:
            run.wait_for_line(lambda line: line.startswith(waiting), "the stage where " + stage)
            code = run.close_main_window(args.probe, args.main_class, when="while " + stage)
        finally:
            run.kill()
        report = run.stderr()
        log = run.log()
        if any(line.startswith(completed) for line in log):
            raise Failure("the stage where %s completed before the window closed: the test closed too late" % stage)
        if code != 0 or "Failed to setup app" in report or "failed at" in report:
            raise Failure("closing while %s: exit %d, stderr %r (expected 0 and no report)" % (stage, code, report))
        # A controller that exists is closed, and the engine is called no more after that.
        closed = [i for i, line in enumerate(log) if line.startswith("Close")]
        if any(line.startswith("controller completion delivered") for line in log) and not closed:
            raise Failure("closing while %s left the engine's controller open" % stage)
        if closed and log[closed[0] + 1:]:
            raise Failure("closing while %s: the engine was called after its controller closed: %r"
                          % (stage, [line[:80] for line in log[closed[0] + 1:]]))
        print("ok: closing the window while %s exits 0" % stage)

def run_failing_step(prefix, args, call, step):
    run = prefix.start(args.program, [{"mode": args.mode}, {"fail": call}])
    try:
        code = run.wait(timeout=120)
    finally:
        run.kill()
    report = run.stderr()
    if code != 101 or ("Failed to setup app: " + step + ": ") not in report:
        raise Failure("a failing %s: exit %d, stderr %r (expected 101 naming the step)" % (call, code, report))
    if not any(line.startswith("failed " + call) for line in run.log()):
        raise Failure("the stand-in never failed %s" % call)
    print("ok: a failing %s ends the creation with 101" % call)


def main():
    parser = program_arguments()
    parser.add_argument("--title", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--permissions", required=True)
    parser.add_argument("--mode", choices=("base", "extended"), required=True)
    args = parser.parse_args()
    return run_test(lambda: run_all(args))


def run_all(args):
    NAMES.update(read_names(args.names))
    commands = catalogue(args.permissions)
    if len(commands) != 160:
        raise Failure("the catalogue holds %d commands, expected 160" % len(commands))
    with WinePrefix(args.wine_run, args.engine, "meludora-windows-paths-") as prefix:
        run_main(prefix, args, commands)
        run_document_scenario(prefix, args)
        run_closed_during_creation(prefix, args)
        run_failing_step(prefix, args, "put_IsZoomControlEnabled", "IsZoomControlEnabled")
        if args.mode == "extended":
            run_failing_step(prefix, args, "put_PreferredColorScheme", "PreferredColorScheme")
            run_failing_step(prefix, args, "put_AllowExternalDrop", "AllowExternalDrop")


if __name__ == "__main__":
    sys.exit(main())
