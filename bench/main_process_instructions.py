#!/usr/bin/python3
"""Instructions the main process runs for one call, counted by valgrind's callgrind: the Linux
program's bridge call against the bare WebKitGTK reference answering the same request shape, each
program under callgrind on its starter page.

A count of instructions does not depend on the machine's load or speed (the same binary, page and
calls give the same count within a fraction of a percent), so it shows the main process's share of
a call's work even where the wall-clock figures of bench/gtk_process_bench.py wander by tens of
percent. Only the main process is counted: the engine starts its web and network processes itself.

Subjects, each making --calls calls after a few to warm up, counted between a mark before the loop
(the counters are zeroed) and one after it (they are written out):

- the program: plugin:app|version through the page API (__PORTHOLE__.core.invoke);
- the reference, plain: the same-shape fetch (POST, JSON body, the bridge's three request headers)
  to its custom scheme, whose handler reads the body and answers a small JSON text;
- the reference, like for like: the same fetch to its bridge scheme (reference_webview --bridge),
  whose handler also reads the request's address and headers, as the engine hands them over, and
  answers with the program's answer headers.

Prints "ROW<TAB>name<TAB>ours<TAB>reference<TAB>ratio<TAB>target<TAB>load" lines with --rows (for
tools/bench), a table otherwise, and with --top N the N functions whose own instructions differ
most per call between the program and the like-for-like reference. Without $DISPLAY an Xvfb is
started.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE))
from program_env import start_display, stop_display  # noqa: E402
from gtk_process_bench import QuietHandler, fixed_names, start_loopback  # noqa: E402

WARM_UP = 20

# The function the engine calls with each bridge request, as callgrind names it: the program's and
# the like-for-like reference's (the plain reference's handler is not compared).
HANDLERS = {"program": "porthole::gtk::(anonymous namespace)::onSchemeRequest(_WebKitURISchemeRequest*, void*)",
            "reference": "", "reference-bridge": "serve_bridge"}

PROBE = r"""
(function () {
  if (window !== window.top) return;
  const mark = (name) => fetch('http://127.0.0.1:@PORT@/' + name, { method: 'POST', mode: 'no-cors', body: '{}' });
  const command = 'plugin:app|version';
  const ids = new Uint32Array(2);
  const fetchTo = (address) => () => {
    crypto.getRandomValues(ids);
    const headers = {
      'Content-Type': 'application/json',
      '{{kCallbackHeader}}': String(ids[0]),
      '{{kErrorHeader}}': String(ids[1]),
      '{{kInvokeKeyHeader}}': 'x'.repeat(@KEY_LENGTH@),
    };
    return fetch(address + encodeURIComponent(command), { method: 'POST', body: '{}', headers }).then((r) => r.json());
  };
  window.addEventListener('load', async () => {
    const call = '@SUBJECT@' === 'program' ? () => window['{{kGlobalApi}}'].core.invoke(command) : fetchTo('@ADDRESS@');
    const answer = await call();
    for (let i = 1; i < @WARM_UP@; ++i) await call();
    await mark('begin');
    for (let i = 0; i < @CALLS@; ++i) await call();
    await mark('end');
    await mark('done?answer=' + encodeURIComponent(JSON.stringify(answer)));
  });
})();
"""


class Marks:
    """The probe's marks, each answered only once what it asks for is done. Here, at "begin" the
    counters of the program under callgrind are zeroed, at "end" they are written out; a subclass
    may do something else at those two marks (at_mark)."""

    def __init__(self):
        self.cond = threading.Condition()
        self.pid = None
        self.seen = {}
        self.failure = None

    def at_mark(self, name):
        """What the mark `name` ("begin" or "end") does; answers a failure's text, or None."""
        action = "--zero" if name == "begin" else "--dump=loop"
        done = subprocess.run(["callgrind_control", action, str(self.pid)], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        return None if done.returncode == 0 else f"callgrind_control {action} {self.pid}: {done.stdout.strip()}"

    def reached(self, name, query):
        if name in ("begin", "end"):
            failure = self.at_mark(name)
            if failure:
                with self.cond:
                    self.failure = failure
        with self.cond:
            self.seen[name] = query
            self.cond.notify_all()

    def wait(self, name, timeout):
        with self.cond:
            self.cond.wait_for(lambda: name in self.seen or self.failure, timeout)
            if self.failure:
                raise RuntimeError(self.failure)
            return self.seen.get(name)


def serve(marks):
    class Handler(QuietHandler):
        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", "0")))
            path, _, query = self.path.lstrip("/").partition("?")
            marks.reached(path, query)
            self.no_content()

    return start_loopback(Handler)


def totals(dump):
    """The instruction total of one callgrind dump file, and the instructions of each function's
    own code (not of what it calls)."""
    total, own, _ = costs(dump)
    return total, own


def costs(dump):
    """As totals(), and each function's inclusive instructions: its own and those of its calls."""
    total = None
    own = {}
    inclusive = {}
    names = {}
    function = None
    calling = False
    for line in dump.read_text(errors="replace").splitlines():
        if line.startswith("summary:"):
            total = int(line.split()[1])
        elif line.startswith("fn="):
            # "fn=(id) name" names a function the first time, "fn=(id)" afterwards.
            found = re.match(r"fn=\((\d+)\)(?: (.*))?", line)
            if found:
                if found.group(2):
                    names[found.group(1)] = found.group(2)
                function = names.get(found.group(1), found.group(1))
            else:
                function = line[3:]
            calling = False
        elif line.startswith("cfn="):
            # A called function may be named here first; the id is shared with fn= lines.
            found = re.match(r"cfn=\((\d+)\) (.*)", line)
            if found:
                names[found.group(1)] = found.group(2)
        elif line.startswith("calls="):
            calling = True  # the next cost line is the called function's inclusive cost
        elif line[:1].isdigit() or line[:1] in "+-*":
            fields = line.split()
            if len(fields) < 2 or function is None:
                calling = False
                continue
            inclusive[function] = inclusive.get(function, 0) + int(fields[1])
            if calling:
                calling = False
                continue
            own[function] = own.get(function, 0) + int(fields[1])
    if total is None:
        raise RuntimeError(f"{dump}: no instruction total")
    return total, own, inclusive


def subject_launch(subject, args, names, port, home):
    """The command line and environment that start one subject in the fresh profile `home`, its
    page making args.calls calls between the marks "begin" and "end" after a few to warm up."""
    address = {"program": "", "reference": "refipc://localhost/",
               "reference-bridge": f"{names['kIpcScheme']}://localhost/"}[subject]
    probe = PROBE
    for name, value in names.items():
        probe = probe.replace("{{" + name + "}}", value)
    probe = (probe.replace("@PORT@", str(port)).replace("@SUBJECT@", subject).replace("@ADDRESS@", address)
             .replace("@CALLS@", str(args.calls)).replace("@WARM_UP@", str(WARM_UP)).replace("@KEY_LENGTH@", "20"))
    (home / "probe.js").write_text(probe)
    env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
               XDG_CONFIG_HOME=str(home / "config"), NO_AT_BRIDGE="1", MELUDORA_E2E_PROBE=str(home / "probe.js"))
    if subject == "program":
        command = [args.program]
    else:
        command = [args.reference, "--sandbox"]
        if subject == "reference-bridge":
            command += ["--bridge", names["kIpcScheme"], names["kResponseHeader"]]
        command += [args.dist, str(home / "data" / "reference"), str(home / "probe.js")]
    return command, env


def checked_answer(subject, answer, timeout, log):
    """The page's first answer, from its "done" mark; an error when it did not finish or did not
    answer the version."""
    if answer is None:
        raise RuntimeError(f"{subject}: the page did not finish its calls within {timeout} s (see {log})")
    answer = json.loads(urllib.parse.unquote(answer.removeprefix("answer=")))
    if answer != "1.0.0":
        raise RuntimeError(f"{subject}: the call answered {answer!r}, not the version")
    return answer


def end_session(process, whole_group=False):
    """Stops a subject started in its own session (with `whole_group`, every process of its group),
    killing what is left of it after two minutes."""
    if whole_group:
        os.killpg(process.pid, signal.SIGTERM)
    else:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(120)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def count(subject, args, names, port, marks, folder):
    """Runs one subject under callgrind; answers (instructions per call, own instructions per call
    by function, the scheme handler's instructions per call with all it calls)."""
    home = Path(tempfile.mkdtemp(prefix=f"instructions-{subject}-"))
    command, env = subject_launch(subject, args, names, port, home)
    out = folder / f"{subject}.callgrind"
    valgrind = ["valgrind", "--tool=callgrind", "--collect-systime=no", f"--callgrind-out-file={out}"]
    process = subprocess.Popen(valgrind + command, env=env, stdout=subprocess.DEVNULL,
                               stderr=open(folder / f"{subject}.log", "w"), start_new_session=True)
    marks.pid, marks.seen, marks.failure = process.pid, {}, None
    try:
        checked_answer(subject, marks.wait("done", args.timeout), args.timeout, folder / f"{subject}.log")
    finally:
        end_session(process)
        shutil.rmtree(home, ignore_errors=True)
    dumps = sorted(folder.glob(f"{subject}.callgrind.*"))
    loop = [dump for dump in dumps if "Trigger: dump loop" in dump.read_text(errors="replace")[:4000]]
    if not loop:
        raise RuntimeError(f"{subject}: no dump of the loop among {[d.name for d in dumps]}")
    total, own, inclusive = costs(loop[-1])
    handler = inclusive.get(HANDLERS[subject], 0) / args.calls
    if HANDLERS[subject] and not handler:
        raise RuntimeError(f"{subject}: the scheme handler {HANDLERS[subject]} ran no instructions in the loop")
    return total / args.calls, {name: value / args.calls for name, value in own.items()}, handler


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the program built to start on its starter page")
    parser.add_argument("--reference", required=True)
    parser.add_argument("--dist", default=str(HERE.parent / "dist"))
    parser.add_argument("--calls", type=int, default=500)
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("--top", type=int, default=0, help="show the N functions that differ most per call")
    parser.add_argument("--keep", type=Path, help="keep the callgrind files in this folder")
    parser.add_argument("--rows", action="store_true", help="print the figures as ROW lines")
    args = parser.parse_args()
    if shutil.which("valgrind") is None or shutil.which("callgrind_control") is None:
        print("valgrind (Debian package valgrind) is needed", file=sys.stderr)
        return 2

    folder = args.keep or Path(tempfile.mkdtemp(prefix="instructions-"))
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("*.callgrind*"):
        old.unlink()
    display = start_display()
    marks = Marks()
    server = serve(marks)
    names = fixed_names()
    figures = {}
    try:
        for subject in ("program", "reference", "reference-bridge"):
            figures[subject] = count(subject, args, names, server.server_address[1], marks, folder)
            print(f"{subject}: {figures[subject][0]:,.0f} instructions per call in the main process", flush=True)
    finally:
        server.shutdown()
        if display:
            stop_display(display)
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    ours = figures["program"][0]
    load = os.getloadavg()[0]
    rows = [("main process, instructions per call: bridge call vs same-shape fetch", ours, figures["reference"][0]),
            ("  like for like: vs the reference's handler reading address, headers and body, same answer headers", ours,
             figures["reference-bridge"][0]),
            ("  the scheme handler alone, with all it calls: the program's vs the like-for-like reference's",
             figures["program"][2], figures["reference-bridge"][2])]
    for name, a, b in rows:
        if args.rows:
            print("\t".join(("ROW", name, f"{a:.0f}", f"{b:.0f}", f"{a / b:.2f}x", "-", f"{load:.2f}")))
        else:
            print(f"{name:<100} {a:>10,.0f} {b:>10,.0f} {a / b:>6.2f}x")
    if args.top:
        mine, theirs = figures["program"][1], figures["reference-bridge"][1]
        differing = sorted(set(mine) | set(theirs), key=lambda n: -abs(mine.get(n, 0) - theirs.get(n, 0)))
        print(f"\nown instructions per call, the program against the like-for-like reference ({args.top} that differ most):")
        for name in differing[:args.top]:
            print(f"{mine.get(name, 0):>9,.0f} {theirs.get(name, 0):>9,.0f}  {name[:140]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
