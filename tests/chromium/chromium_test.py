#!/usr/bin/python3
"""The Windows web path in Chromium: the Chromium test build of the program (its backend drives
Chromium over the DevTools pipe as WebView2's web side, with the Windows form of the page scripts)
runs against the loopback stand-in of the service, served as a public HTTPS site under the
service's own host name. The service's pages and a local page report what the bridge answered;
the backend's trace of every intercepted request shows each one was answered.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))  # the service stand-in
import checks  # noqa: E402
import processes  # noqa: E402
from checks import check  # noqa: E402
from fixed_names import platform_names  # noqa: E402
from program_env import home_folders, wait_until  # noqa: E402
from stand_in import StandIn  # noqa: E402

SERVICE_HOST = "jogar.meludora.com.br"
SERVICE = f"https://{SERVICE_HOST}/"
LOCAL = "http://porthole.localhost"
IPC = "http://ipc.localhost/"
LIMIT = 64 * 1024 * 1024
E2E_PAGES = HERE.parent / "e2e" / "pages"


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the Chromium test build of the program")
    parser.add_argument("--chromium", required=True, help="the browser to drive")
    parser.add_argument("--permissions", required=True, help="the permission catalogue (config/permissions.json)")
    parser.add_argument("--address-variable", required=True)
    parser.add_argument("--artefacts", required=True, type=Path)
    args = parser.parse_args()
    args.artefacts.mkdir(parents=True, exist_ok=True)
    return args


def catalogue(path):
    plugins = json.loads(Path(path).read_text())["plugins"]
    commands = []
    for key, plugin in plugins.items():
        name = key.split(":", 1)[1] if key.startswith("core:") else key
        commands += [f"plugin:{name}|{command}" for command in plugin.get("commands", [])]
    return commands


def certificate(folder):
    """A self-signed certificate for the service's host, made now."""
    cert, key = folder / "service.crt", folder / "service.key"
    made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                           "-subj", f"/CN={SERVICE_HOST}", "-addext", f"subjectAltName=DNS:{SERVICE_HOST}",
                           "-keyout", str(key), "-out", str(cert)], capture_output=True, text=True)
    if made.returncode != 0:
        raise SystemExit("openssl failed: " + made.stderr)
    return cert, key


def filled(path, values):
    text = Path(path).read_text()
    for placeholder, value in values.items():
        text = text.replace(placeholder, str(value))
    return text.encode()


class Trace:
    """The backend's lines about intercepted requests and messages, read from the program's log."""

    def __init__(self, log_path):
        self.log_path = log_path

    def lines(self):
        return self.log_path.read_text(errors="replace").splitlines()

    def requests(self):
        found = {}
        for line in self.lines():
            match = re.match(r"\[chromium\] request (\S+) (\S+) (\S+)$", line)
            if match:
                found[match.group(1)] = (match.group(2), match.group(3))
        return found

    def answers(self):
        found = {}
        for line in self.lines():
            match = re.match(r"\[chromium\] answer (\S+) (\d+)$", line)
            if match:
                found[match.group(1)] = int(match.group(2))
        return found


def main():
    args = parse_arguments()
    names = platform_names()
    commands = catalogue(args.permissions)
    check("the catalogue holds 160 commands", len(commands) == 160, len(commands))
    with tempfile.TemporaryDirectory(prefix="meludora-chromium-") as folder:
        run(args, names, commands, Path(folder))
    with tempfile.TemporaryDirectory(prefix="meludora-chromium-retry-") as folder:
        retry_then_browser_gone(args, Path(folder))
    checks.finish()


def program_environment(args, home, port, probe=None):
    env = dict(os.environ)
    env.update(home_folders(home))
    env.update({
        args.address_variable: SERVICE,
        "MELUDORA_CHROMIUM": args.chromium,
        # The service's host is the stand-in, which Chromium treats as a site on the internet.
        "MELUDORA_CHROMIUM_ARGUMENTS": "\n".join([
            f"--host-resolver-rules=MAP {SERVICE_HOST}:443 127.0.0.1:{port}",
            "--ignore-certificate-errors",
            f"--ip-address-space-overrides=127.0.0.1:{port}=public",
        ]),
    })
    if probe:
        env["MELUDORA_E2E_PROBE"] = str(probe)
    return env


RETRY_PAGE = b"""<!doctype html><title>retry</title><script>
fetch('/report/first', { method: 'POST', body: '{}' })
  .then(() => location.replace('http://porthole.localhost/retry-service'));
</script>"""
RELOADED_PAGE = b"""<!doctype html><title>again</title><script>
fetch('/report/again', { method: 'POST', body: JSON.stringify({ url: location.href }) });
</script>"""


def retry_then_browser_gone(args, home):
    """The local retry address is a navigation the core cancels (it loads the service instead), and
    the browser going away ends the program with status 0."""
    stand_in = StandIn(0, tls=certificate(home))
    loads = []

    def home_page(handler):
        loads.append(len(loads))
        handler.respond(200, RETRY_PAGE if len(loads) == 1 else RELOADED_PAGE)
    stand_in.routes["/"] = home_page
    stand_in.start()
    log_path = args.artefacts / "program-retry.log"
    with open(log_path, "w") as log:
        program = subprocess.Popen([args.program], env=program_environment(args, home, stand_in.port), stdout=log,
                                   stderr=subprocess.STDOUT)
    trace = Trace(log_path)
    try:
        check("the first page reported", stand_in.wait_for("first", 60) is not None, "no report")
        again = stand_in.wait_for("again", 60)
        check("the retry address is cancelled and the service loaded in its place",
              again == {"url": SERVICE} and
              any(f"navigation to {LOCAL}/retry-service cancelled" in line for line in trace.lines()), again)
        check("the cancelled navigation never reached the local scheme",
              not any("/retry-service" in r[1] for r in trace.requests().values()), trace.requests())
        browsers = [pid for pid, parent in processes.descendants(program.pid).items() if parent == program.pid]
        check("the program runs the browser", browsers, "no child process")
        for pid in browsers:
            os.kill(pid, signal.SIGKILL)
        try:
            status = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        check("the browser going away ends the program with status 0", status == 0, status)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        stand_in.stop()


def run(args, names, commands, home):
    values = {"@IPC@": IPC, "@CALLBACK_HEADER@": names["kCallbackHeader"], "@ERROR_HEADER@": names["kErrorHeader"],
              "@KEY_HEADER@": names["kInvokeKeyHeader"], "@KEY_MEMBER@": names["kInvokeKeyMember"],
              "@LIMIT@": LIMIT, "@SERVICE@": SERVICE}
    tls = certificate(home)
    stand_in = StandIn(0, tls=tls)
    port = stand_in.port
    values["@PORT@"] = port
    # A server on the loopback address that Chromium keeps as local, unlike the stand-in.
    loopback = StandIn(0, tls=tls)
    values["@LOOPBACK_PORT@"] = loopback.port
    stand_in.routes.update({
        "/": lambda h: h.respond(200, filled(HERE / "pages" / "remote.html", values)),
        # connect-src 'self': the page's fetch to the IPC pseudo-host is blocked by the engine.
        "/blocked": lambda h: h.respond(200, filled(HERE / "pages" / "blocked.html", values),
                                        headers={"Content-Security-Policy": "connect-src 'self'"}),
        "/catalogue": lambda h: h.respond(200, json.dumps(commands).encode(), "application/json"),
        "/frame": lambda h: h.respond(200, (E2E_PAGES / "frame.html").read_bytes()),
    })
    probe = home / "probe.js"
    probe.write_bytes(filled(HERE / "local_probe.js", values))

    env = program_environment(args, home, port, probe)
    log_path = args.artefacts / "program.log"
    stand_in.start()
    loopback.start()
    with open(log_path, "w") as log:
        program = subprocess.Popen([args.program], env=env, stdout=log, stderr=subprocess.STDOUT)
    trace = Trace(log_path)
    try:
        remote = stand_in.wait_for("remote", 120)
        if check("the remote page reported", remote is not None, "no report"):
            remote_page(remote, commands, loopback)
        blocked = stand_in.wait_for("blocked", 120)
        if check("the remote page with the IPC scheme blocked reported", blocked is not None, "no report"):
            blocked_page(blocked, commands)
        local = stand_in.wait_for("local", 180)
        if check("the local page reported", local is not None, "no report"):
            local_page(local)
        closed = wait_until(lambda: program.poll() is not None or
                            any("[chromium] the page is gone" in line for line in trace.lines()), 30)
        check("window.close() takes the page away", closed and program.poll() is None,
              f"the program ended with {program.poll()}" if program.poll() is not None else "the page stayed")
        check("window.close() leaves the program running", program.poll() is None, program.poll())
        program.send_signal(signal.SIGTERM)
        try:
            status = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        check("closing the window ends the program with status 0", status == 0, status)
        requests_answered(trace, log_path)
        for path in ("/popup-open", "/popup-link"):
            check(f"nothing requested {path}", path not in stand_in.hits, stand_in.hits)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        stand_in.stop()
        loopback.stop()
        (args.artefacts / "reports.json").write_text(json.dumps(stand_in.reports, indent=1, ensure_ascii=False))
    print(f"program log: {log_path}, the pages' reports: {args.artefacts / 'reports.json'}")


def refusal(command):
    return {"error": f"Command {command} not allowed by ACL"}


def remote_page(remote, commands, loopback):
    check("the remote page is the service's HTTPS origin", remote["origin"] == SERVICE.rstrip("/"), remote["origin"])
    check("the remote page is a secure context", remote["secure"] is True, remote["secure"])
    check("the shell's scripts ran before the remote page's own",
          remote["seenFirst"] == {"internals": "object", "api": "object", "webview": "function"}, remote["seenFirst"])
    wrong = {c: r for c, r in remote["refusals"].items() if r != refusal(c)}
    check("over the IPC scheme every catalogued command is refused with its exact text",
          len(remote["refusals"]) == len(commands) and not wrong, wrong or len(remote["refusals"]))
    check("over the IPC scheme greet is not found", remote["greet"] == {"error": "Command greet not found"},
          remote["greet"])
    check("the IPC scheme never failed over to post-message on the remote page", remote["warnings"] == [],
          remote["warnings"])
    check("GET on the IPC scheme: 405 with its text",
          remote["get"] == {"status": 405, "body": "only POST and OPTIONS are allowed"}, remote["get"])
    check("a wrong key over the IPC scheme is never answered while later calls are",
          remote["wrongKeySettled"] is False and remote["afterWrongKey"] == refusal("plugin:window|title"),
          (remote["wrongKeySettled"], remote["afterWrongKey"]))
    check("window.open returns no window", remote["windowOpen"] == "null", remote["windowOpen"])
    check("the page stays where it is after window.open and a target=_blank link", remote["stayed"], remote["stayed"])
    check("the public page cannot fetch another loopback server directly",
          remote["loopback"] != "reached" and "/loopback-probe" not in loopback.hits, remote["loopback"])


def blocked_page(blocked, commands):
    check("the shell's scripts ran before the blocked page's own",
          blocked["seenFirst"] == {"internals": "object", "webview": "function"}, blocked["seenFirst"])
    check("after the blocked fetch the call is answered by post-message",
          blocked["first"] == refusal("plugin:window|title"), blocked["first"])
    wrong = {c: r for c, r in blocked["refusals"].items() if r != refusal(c)}
    check("by post-message every catalogued command is refused with its exact text",
          len(blocked["refusals"]) == len(commands) and not wrong, wrong or len(blocked["refusals"]))
    check("by post-message greet is not found", blocked["greet"] == {"error": "Command greet not found"},
          blocked["greet"])
    check("every post-message carries customProtocolIpcBlocked true",
          blocked["blockedFlags"] == [True] and blocked["postedCount"] >= len(commands) + 3,
          (blocked["blockedFlags"], blocked["postedCount"]))
    check("a wrong key by post-message is never answered while later calls are",
          blocked["wrongKeySettled"] is False and blocked["afterWrongKey"] == refusal("plugin:window|title"),
          (blocked["wrongKeySettled"], blocked["afterWrongKey"]))


def local_page(local):
    check("the local page is at the pseudo-host", local["url"].startswith(LOCAL + "/"), local["url"])
    check("http://porthole.localhost is a secure context", local["secure"] is True, local["secure"])
    origin = SERVICE.rstrip("/")
    bundle = local["bundle"]
    for path, kind, html in (("/", "text/html", True), ("/index.html", "text/html", True),
                             ("/assets/index-DdG3jFR9.js?x=1#y", "text/javascript", False),
                             ("/assets/index-pSGieOOU.css", "text/css", False), ("/assets/", "text/html", True)):
        got = bundle.get(path, {})
        check(f"the bundle's {path}: 200, {kind}, the window origin allowed, no policy",
              got.get("status") == 200 and got.get("type") == kind and got.get("allowOrigin") == origin
              and got.get("policy") is None and got.get("html") is html, got)
    check("granted values", (local["version"], local["name"], local["identifier"]) ==
          ({"ok": "1.0.0"}, {"ok": "MELUDORA"}, {"ok": "com.meludora.app"}),
          (local["version"], local["name"], local["identifier"]))
    check("listen and emit: the event comes back to the page", local["emit"] == {"ok": None}
          and local["roundTrip"] == {"text": "olá", "n": 7}, (local["emit"], local["roundTrip"]))
    check("bytes to the shell and back over the IPC scheme", local["rgbaOverScheme"] == {"length": 16384, "same": True},
          local["rgbaOverScheme"])
    check("a raw byte body over the IPC scheme", local["rawBytes"] == {"ok": "1.0.0"}, local["rawBytes"])
    check("a body of exactly the limit, in bytes that are not UTF-8, goes through", local["atLimit"] == {"ok": "1.0.0"},
          local["atLimit"])
    check("a body over the limit is answered 413 and read by the page",
          local["oversized"] == {"error": "Payload Too Large"}, local["oversized"])
    check("the shell answers after an oversized body", local["afterwards"] == {"ok": "1.0.0"}, local["afterwards"])
    check("no call of the local page failed over to post-message before it was made to",
          local["warningsOverScheme"] == [], local["warningsOverScheme"])
    frame = local["frame"]
    check("the shell's scripts ran before the remote frame's own", frame.get("seenFirst") == {"internals": "object"},
          frame)
    check("a remote frame's call over the IPC scheme is refused",
          frame.get("overScheme") == {"error": "Command plugin:app|version not allowed by ACL"}, frame)
    check("a remote frame's post-message is never answered", frame.get("overPostMessage") == "no answer", frame)
    check("a remote frame's post-message never reaches the shell", local["frameHeard"] is None, local["frameHeard"])
    check("a local frame's post-message never reaches the shell", local["localFrameHeard"] is None,
          local["localFrameHeard"])
    check("starter form found", local["formFound"], local)
    check("the starter form's greet call is refused", local.get("greetRefusal") == "Command greet not found",
          local.get("greetRefusal"))
    check("submitting the starter form leaves greet-msg empty", local["greetMsg"] == "", local["greetMsg"])
    check("by post-message the local page gets its granted value", local["versionOverPostMessage"] == {"ok": "1.0.0"},
          local["versionOverPostMessage"])
    check("bytes back by post-message", local["rgbaOverPostMessage"] == {"length": 16384, "same": True},
          local["rgbaOverPostMessage"])
    check("by post-message greet is not found on the local page",
          local["greetOverPostMessage"] == {"error": "Command greet not found"}, local["greetOverPostMessage"])


def requests_answered(trace, log_path):
    requests, answers = trace.requests(), trace.answers()
    unanswered = {rid: r for rid, r in requests.items() if rid not in answers}
    check("every intercepted request was answered", not unanswered, unanswered)
    # Held while its document showed (the page never settled it, checked above), then completed
    # with 400 once the document was gone, so that no request is left to the network.
    wrong_key = {rid: answers.get(rid) for rid, r in requests.items()
                 if r[0] == "POST" and r[1].endswith("?wrong-key")}
    check("the wrong-key call was completed with 400 once its document was gone",
          len(wrong_key) == 1 and set(wrong_key.values()) == {400}, wrong_key)
    order = list(requests.values())
    remote_post = next((i for i, r in enumerate(order) if r[0] == "POST" and r[1].startswith(IPC)), None)
    check("the remote page's first bridge POST comes after its CORS preflight",
          remote_post is not None and (("OPTIONS", order[remote_post][1]) in order[:remote_post]), order[:3])
    preflights = {rid: answers.get(rid) for rid, r in requests.items() if r[0] == "OPTIONS"}
    check("every CORS preflight the engine sent the IPC scheme was answered 200",
          preflights and set(preflights.values()) == {200}, preflights)
    lines = trace.lines()
    for path in ("/popup-open", "/popup-link"):
        check(f"the new window for {path} was reported to the shell and handled",
              any(f"new window for {SERVICE}{path.lstrip('/')} requested, handled" in line for line in lines), path)
    dropped = sum("message dropped: not from the top document" in line for line in lines)
    check("the frames' messages were dropped by the backend", dropped >= 2, dropped)
    check("the wrong keys were reported on standard error",
          sum("carries a wrong invoke key" in line for line in lines) == 2, log_path)


if __name__ == "__main__":
    main()
