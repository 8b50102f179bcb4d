#!/usr/bin/python3
"""Whole-process benchmarks of the Linux build against the minimal GTK + WebKitGTK reference program
(bench/reference), alternating the two programs, a fresh profile and a private session bus for each:

- start, starter page: launch to the load event of the local starter page (the program starts on
  porthole://localhost/; the reference serves the same dist/ folder from its own scheme);
- start, service page: launch to the load event of the service's first screen, served by a loopback
  stand-in (bench/pages/service_home.html); the program is the test build that takes its service
  address from the environment, the reference loads the same address. Both start rows come from a
  series of their own (--start-runs rounds of launches, each stopped at its load event), judged by
  the median of the rounds' own ratios;
- round trip, side by side: both programs run at once on the starter page and take turns, a block
  of 25 calls each, through the loopback stand-in, so both are timed under the same load. The
  program's bridge call (plugin:app|version through the page API) against a bare fetch of the same
  request shape to a custom scheme of the reference (POST, JSON body, the bridge's three request
  headers, hence the same CORS preflight); like for like, against the reference's page carrying the
  program's own page scripts (as dump_page_scripts prints them) and calling through them, on a
  bridge scheme of the reference's that reads each request and answers with the program's answer
  headers (reference_webview --bridge): what the program's native side adds to a call; and against
  that bridge scheme called through the least page API the bridge's protocol allows
  (bench/probes/reference_probe.js): what the program's page scripts and native side add to it;
- memory: resident set of the main process and of the whole process tree (main, web and network
  processes, the sandbox's helpers) once each program alone has made six times --calls round trips.

Every launch waits for the machine to be quiet first: a program just stopped goes on working for a
while in its web and network processes. The reference runs its web content in the engine's sandbox
as the program does (--no-sandbox-reference turns that off). The figures are printed as a table or,
with --rows, as "ROW<TAB>name<TAB>ours<TAB>reference<TAB>ratio<TAB>target<TAB>floor<TAB>load" lines
for tools/bench. A paired ratio or a difference is followed by the interval that holds the median
of the rounds' own ratios or differences with about 95% confidence.
Without $DISPLAY an Xvfb is started.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import processes
from fixed_names import platform_names
from program_env import start_display, stop_display

HERE = Path(__file__).resolve().parent
SERVICE_PAGE = HERE / "pages" / "service_home.html"
INVOKE_KEY_LENGTH = 20  # the bridge's invoke key: 16 random bytes in Z85

# The least this engine lets a bridge call cost against a bare fetch of the same request shape, as
# measured once: the reference's bridge scheme called through the least page API against the
# reference's same-shape fetch, two references side by side in turns (that session is no longer run;
# the README names the command that brings it back). No shell speaking the bridge's protocol on this
# engine can bring the first round trip row below it.
ENGINE_FLOOR = 1.046


class Reports:
    """The probes' reports by name, with the time each came."""

    def __init__(self):
        self.cond = threading.Condition()
        self.items = {}

    def put(self, name, value):
        with self.cond:
            self.items[name] = (time.monotonic(), value)
            self.cond.notify_all()

    def wait(self, name, timeout):
        with self.cond:
            self.cond.wait_for(lambda: name in self.items, timeout)
            return self.items.get(name)

    def clear(self):
        with self.cond:
            self.items.clear()


class Turns:
    """Side by side runs: both programs ask for turn `round` (a POST to /turn carrying the time of
    their previous block); the answer comes when that turn is theirs. In even rounds the program
    goes first, in odd rounds the reference; round 0 starts once both have asked for it and
    `start` has been called."""

    KINDS = ("meludora", "reference")

    def __init__(self, rounds):
        self.cond = threading.Condition()
        self.rounds = rounds
        self.step = 0  # turns done so far
        self.ready = set()
        self.blocks = {kind: [] for kind in self.KINDS}
        self.failed = False
        self.started = False

    def position(self, who, round):
        first = self.KINDS[round % 2]
        return 2 * round + (0 if who == first else 1)

    def take(self, who, round, block_ms, timeout=120):
        with self.cond:
            if round > 0:
                self.blocks[who].append(block_ms)
                self.step += 1
                self.cond.notify_all()
            if round >= self.rounds:
                return True
            self.ready.add(who)
            self.cond.notify_all()
            mine = self.position(who, round)
            done = self.cond.wait_for(lambda: self.failed or (self.started and self.step == mine), timeout)
            if not done:
                self.failed = True
                self.cond.notify_all()
            return done and not self.failed

    def both_ready(self, timeout):
        with self.cond:
            return self.cond.wait_for(lambda: len(self.ready) == 2, timeout)

    def start(self):
        with self.cond:
            self.started = True
            self.cond.notify_all()

    def finished(self, timeout):
        with self.cond:
            return self.cond.wait_for(lambda: self.failed or self.step == 2 * self.rounds, timeout) and not self.failed


class QuietHandler(BaseHTTPRequestHandler):
    """A loopback handler that logs nothing; no_content() answers a probe's report, readable by a
    page of any origin."""

    def log_message(self, *args):
        pass

    def no_content(self):
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()


def start_loopback(handler):
    """Serves the handler class on a free loopback port, on threads of its own."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def serve(reports, turns_of=lambda: None):
    """The loopback stand-in: the service's first screen at "/", the probes' reports as POSTs, and
    the turns of a side by side run at "/turn"."""
    page = SERVICE_PAGE.read_bytes()

    class Handler(QuietHandler):
        def do_GET(self):
            body = page if self.path == "/" else b""
            self.send_response(200 if body else 404)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if self.path == "/turn":
                asked, turns = json.loads(body), turns_of()
                if not turns or not turns.take(asked["who"], asked["round"], asked["blockMs"]):
                    self.send_response(503)
                    self.end_headers()
                    return
            else:
                reports.put(self.path.strip("/"), json.loads(body or b"null"))
            self.no_content()

    return start_loopback(Handler)


def program_pid(session, path):
    """The program's own process below dbus-run-session."""
    path = os.path.realpath(path)
    for child in processes.descendants(session):
        try:
            if os.path.realpath(f"/proc/{child}/exe") == path:
                return child
        except OSError:
            continue
    raise RuntimeError(f"{path} is not running")


def stop(session, path):
    """Ends the program as a desktop would (SIGTERM), then its session bus; whatever of its process
    tree outlives them is killed."""
    tree = processes.descendants(session.pid)
    try:
        os.kill(program_pid(session.pid, path), signal.SIGTERM)
    except (RuntimeError, OSError):
        pass
    try:
        session.wait(10)
    except subprocess.TimeoutExpired:
        session.kill()
        session.wait()
    for pid in tree:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def load_average():
    return float(Path("/proc/loadavg").read_text().split()[0])


TURN_BLOCK = 25  # calls in one turn of a side by side run


def turn_rounds(calls):
    """Rounds of a side by side run: each program makes about `calls` calls in them."""
    return max(1, calls // TURN_BLOCK)


def probe_text(kind, mode, port, calls):
    """The probe of program `kind` in `mode`."""
    source = (HERE / "probes" / f"{kind}_probe.js").read_text()
    source = source.replace("@COMMON@", (HERE / "probes" / "common.js").read_text())
    for name, value in platform_names().items():
        source = source.replace("{{" + name + "}}", value)
    return (source.replace("@PORT@", str(port)).replace("@CALLS@", str(calls)).replace("@MODE@", mode)
            .replace("@KEY_LENGTH@", str(INVOKE_KEY_LENGTH)).replace("@BLOCK@", str(TURN_BLOCK))
            .replace("@ROUNDS@", str(turn_rounds(calls))))


def page_scripts(dump):
    """The program's page scripts for this platform, as it installs them, in one script."""
    printed = subprocess.run([str(dump), "--os", "linux", "--key", "x" * INVOKE_KEY_LENGTH, "--pattern", "brownfield"],
                             check=True, stdout=subprocess.PIPE, text=True).stdout
    scripts = json.loads(printed)
    sources = [scripts["shim"]] + [script["source"] for script in scripts["bridge"]] + scripts["globalApi"]
    # Each script stands alone in the program; joined, one must not run into the next.
    return "\n;\n".join(sources) + "\n;\n"


# The reference's probe modes: "paired-api" carries the program's page scripts and calls through
# them, "paired-least" calls through the least page API; both on the reference's bridge scheme.
BRIDGE_MODES = ("paired-api", "paired-least")


def launch(kind, mode, args, port, home, probe_mode=None, calls=None):
    """Starts one program on one page with a fresh profile under `home`; answers (session, command).
    "remote" is the service's page, every other mode the starter page. The probe runs in `mode`
    unless `probe_mode` names another ("start": it only reports the load), and makes `calls` calls
    (by default --calls)."""
    probe = home / "probe.js"
    text = probe_text(kind, probe_mode or mode, port, calls or args.calls)
    if kind == "reference" and mode == "paired-api":
        text = args.page_scripts + text
    probe.write_text(text)
    env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
               XDG_CONFIG_HOME=str(home / "config"), NO_AT_BRIDGE="1")
    service = f"http://127.0.0.1:{port}/"
    if kind == "meludora":
        env["MELUDORA_E2E_PROBE"] = str(probe)
        if mode == "remote":
            env[args.address_variable] = service
            command = [args.service_program]
        else:
            command = [args.program]
    else:
        command = [args.reference] + ([] if args.no_sandbox_reference else ["--sandbox"])
        if mode in BRIDGE_MODES or mode == "local":
            names = platform_names()
            command += ["--bridge", names["kIpcScheme"], names["kResponseHeader"]]
        command += [args.dist, str(home / "data" / "reference"), str(probe)]
        if mode == "remote":
            command.append(service)
    # Each program on a private session bus, as the end-to-end tests run it: the engine's sandbox
    # proxies that bus into the web process.
    session = subprocess.Popen(["dbus-run-session", "--"] + command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return session, command


def cpu_seconds(roots):
    """Processor time used so far by the process trees below `roots`."""
    total = 0
    for root in roots:
        for pid in [root, *processes.descendants(root)]:
            try:
                fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
            except (OSError, IndexError, ValueError):
                continue
    return total / os.sysconf("SC_CLK_TCK")


def wait_quiet(roots, window=0.5, share=0.1, limit=20.0):
    """Waits until the trees below `roots` together use less than `share` of one core over
    `window` seconds (at most `limit` seconds); answers the seconds waited."""
    start = time.monotonic()
    before = cpu_seconds(roots)
    while time.monotonic() - start < limit:
        time.sleep(window)
        now = cpu_seconds(roots)
        if now - before < share * window:
            break
        before = now
    return time.monotonic() - start


def machine_busy_cores(window):
    """How many processors' worth of time was not idle over the next `window` seconds, all of the
    machine's processors together."""
    def counters():
        fields = [int(x) for x in Path("/proc/stat").read_text().split("\n", 1)[0].split()[1:]]
        return sum(fields), fields[3] + fields[4]  # all, idle + waiting for I/O
    total_before, idle_before = counters()
    time.sleep(window)
    total_after, idle_after = counters()
    spent = total_after - total_before
    return (os.cpu_count() or 1) * (1.0 - (idle_after - idle_before) / spent) if spent else 0.0


def wait_machine_quiet(window=0.5, cores=0.2, limit=20.0):
    """Waits until the whole machine uses less than `cores` processors' worth of time over `window`
    seconds (at most `limit` seconds): a program just stopped goes on using the processor for a
    while (its web and network processes, the sandbox), and a launch meanwhile would be timed
    against it. Counted in processors, not as a share of them: a machine may show many more
    processors than it can run at once (a virtual machine with a quota), and a share of all of
    them would let a whole processor's worth of teardown pass for quiet. Answers the seconds
    waited."""
    start = time.monotonic()
    while time.monotonic() - start < limit and machine_busy_cores(window) >= cores:
        pass
    return time.monotonic() - start


# The side by side sessions of a round: the workload's name and the reference's probe mode; the
# program always makes bridge calls.
SIDE_BY_SIDE = [("paired", "paired"), ("paired_api", "paired-api"), ("paired_least", "paired-least")]


def paired_run(args, turns, port, order, reference_mode):
    """The program and the reference (its probe in `reference_mode`) at once on the starter page,
    taking turns at blocks of calls; answers the mean time of one call of each, over all its turns.
    They are started in `order`: the one started second gets the window on top."""
    wait_machine_quiet()
    load = load_average()
    launched = []
    try:
        for kind in order:
            mode = "paired" if kind == "meludora" else reference_mode
            home = Path(tempfile.mkdtemp(prefix=f"bench-{kind}-paired-"))
            launched.append((home, *launch(kind, mode, args, port, home)))
        if not turns.both_ready(60):
            raise RuntimeError("side by side run: the programs did not both load the page")
        # Each web process goes on working for seconds after its page's load; the turns start
        # once neither program's processes use the processor much any more.
        waited = wait_quiet([session.pid for _, session, _ in launched])
        turns.start()
        if not turns.finished(300):
            raise RuntimeError("side by side run: the programs did not finish their turns")
        return {kind: {"call_us": 1000.0 * sum(turns.blocks[kind]) / (len(turns.blocks[kind]) * TURN_BLOCK),
                       "load": load, "quiet_after_s": round(waited, 1)} for kind in Turns.KINDS}
    finally:
        for home, session, command in launched:
            stop(session, command[0])
            shutil.rmtree(home, ignore_errors=True)


def start_run(kind, mode, args, reports, port):
    """One launch of one program on one page ("local" or "remote"), stopped at its load event;
    answers the time from launch to that event."""
    home = Path(tempfile.mkdtemp(prefix=f"bench-{kind}-start-"))
    reports.clear()
    waited = wait_machine_quiet()
    load = load_average()
    started = time.monotonic()
    session, command = launch(kind, mode, args, port, home, probe_mode="start")
    try:
        loaded = reports.wait("loaded", 60)
        if not loaded:
            raise RuntimeError(f"{kind} ({mode}, start only): no load report from the page")
        return {"start_ms": (loaded[0] - started) * 1000.0, "load": load, "quiet_after_s": round(waited, 1)}
    finally:
        stop(session, command[0])
        shutil.rmtree(home, ignore_errors=True)


# The round trips each program makes alone before its memory is read, in --calls: as many requests
# as each made when the memory targets were set (its web process's growth depends on them), with the
# reference's bridge scheme registered as it was then.
MEMORY_RUN_CALLS = 6


def memory_run(kind, args, reports, port):
    """One launch of one program on the starter page, alone: its round trips, then its memory."""
    home = Path(tempfile.mkdtemp(prefix=f"bench-{kind}-"))
    reports.clear()
    waited = wait_machine_quiet()
    load = load_average()
    session, command = launch(kind, "local", args, port, home, calls=MEMORY_RUN_CALLS * args.calls)
    try:
        if not reports.wait("loaded", 60):
            raise RuntimeError(f"{kind}: no load report from the page")
        program = program_pid(session.pid, command[0])
        roundtrip = reports.wait("roundtrip", 300)
        if not roundtrip:
            raise RuntimeError(f"{kind}: no round-trip report from the page")
        result = {"load": load, "quiet_after_s": round(waited, 1), "alone_call_us": roundtrip[1]["perCallMs"] * 1000.0,
                  "answer": roundtrip[1]["answer"]}
        # Memory once the page has settled.
        time.sleep(1.0)
        result.update(memory(program))
        return result
    finally:
        stop(session, command[0])
        shutil.rmtree(home, ignore_errors=True)


def memory(program):
    """Resident sets in MiB: the program's own process and the whole tree below it."""
    main_rss = processes.resident_memory_kib(program) or 0
    children = processes.descendants(program)
    return {"main_mib": main_rss / 1024.0,
            "tree_mib": (main_rss + sum(processes.resident_memory_kib(c) or 0 for c in children)) / 1024.0}


# A figure: which program, which workload, which key of its results.
def ours(mode, key):
    return ("meludora", mode, key)


def theirs(mode, key):
    return ("reference", mode, key)


# name, first figure, second figure, compared as, target, floor (None: none). A "paired ratio" is
# the median of the runs' own ratios, for figures measured in the same run or round; a "diff" the
# difference of the two medians.
ROWS = [
    ("start to load event, starter page (ms)", ours("start_local", "start_ms"), theirs("start_local", "start_ms"),
     "paired ratio", 1.05, None),
    ("start to load event, service page (ms)", ours("start_remote", "start_ms"), theirs("start_remote", "start_ms"),
     "paired ratio", 1.05, None),
    ("bridge round trip vs same-shape fetch, side by side (us)", ours("paired", "call_us"),
     theirs("paired", "call_us"), "paired ratio", 1.05, ENGINE_FLOOR),
    ("  like for like: vs the reference through the same page scripts (us)", ours("paired_api", "call_us"),
     theirs("paired_api", "call_us"), "paired ratio", None, None),
    ("  vs the least bridge: the reference's bridge through the least page API (us)",
     ours("paired_least", "call_us"), theirs("paired_least", "call_us"), "paired ratio", None, None),
    ("main process RSS (MiB)", ours("local", "main_mib"), theirs("local", "main_mib"), "diff", 2.0, None),
    ("process tree RSS (MiB)", ours("local", "tree_mib"), theirs("local", "tree_mib"), "diff", 3.0, None),
]


def median_interval(values, z=1.96):
    """The distribution-free interval that holds the median of what `values` were drawn from with
    about 95% confidence: the order statistics of ranks k and n - 1 - k around the middle (at
    n = 5 the whole range, at n = 15 the 4th to the 12th value)."""
    ordered = sorted(values)
    k = max(0, int((len(ordered) - z * len(ordered) ** 0.5) / 2))
    return ordered[k], ordered[len(ordered) - 1 - k]


def compare(runs_a, key_a, runs_b, key_b, compared):
    """One row's figure from the runs of its two sides: a "paired ratio" is the median of the rounds'
    own ratios, a "ratio" the ratio of the two medians, a "diff" the difference of the two medians;
    answers (figure, low, high), low and high bounding the median of the rounds' own ratios (or,
    for a diff, differences) at about 95%."""
    a = statistics.median(r[key_a] for r in runs_a)
    b = statistics.median(r[key_b] for r in runs_b)
    # The two figures of a round were taken minutes apart at most (or side by side): each round
    # gives one ratio or difference.
    if compared == "diff":
        per_run = [x[key_a] - y[key_b] for x, y in zip(runs_a, runs_b)]
    else:
        per_run = [x[key_a] / y[key_b] for x, y in zip(runs_a, runs_b)]
    low, high = median_interval(per_run)
    if compared == "paired ratio":
        return statistics.median(per_run), low, high
    return (a / b if compared == "ratio" else a - b), low, high


def table(results):
    """Rows of (name, first, second, figure text, target text, floor text, verdict, load). A paired
    ratio or a difference is followed by the interval of the runs' own ratios or differences that
    holds their median with about 95% confidence: where it holds the target, more runs are needed
    to tell."""
    rows = []
    for name, first, second, compared, target, floor in ROWS:
        (kind_a, mode_a, key_a), (kind_b, mode_b, key_b) = first, second
        runs_a, runs_b = results[kind_a][mode_a], results[kind_b][mode_b]
        if not runs_a or not runs_b:
            continue  # a workload that was not run (--runs 0: the start series alone)
        a = statistics.median(r[key_a] for r in runs_a)
        b = statistics.median(r[key_b] for r in runs_b)
        load = statistics.median(r["load"] for r in runs_a + runs_b)
        value, low, high = compare(runs_a, key_a, runs_b, key_b, compared)
        if compared == "diff":
            shown, goal = f"{value:+.1f} MiB [{low:+.1f} {high:+.1f}]", f"<= +{target:.0f} MiB" if target else "-"
        else:
            shown, goal = f"{value:.2f}x [{low:.2f} {high:.2f}]", f"<= {target:.2f}x" if target else "-"
        verdict = "-" if target is None else ("ok" if value <= target else "over")
        rows.append((name, f"{a:.1f}", f"{b:.1f}", shown, goal, f"{floor:.3f}x" if floor else "-", verdict,
                     f"{load:.2f}"))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the program built to start on its starter page")
    parser.add_argument("--service-program", required=True,
                        help="the test build that takes its service address from the environment")
    parser.add_argument("--address-variable", default="MELUDORA_TEST_SERVICE_URL")
    parser.add_argument("--reference", required=True)
    parser.add_argument("--dist", default=str(HERE.parent / "dist"))
    parser.add_argument("--page-scripts-dump",
                        help="dump_page_scripts of the same build (default: beside --program)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--start-runs", type=int, default=15,
                        help="rounds of launches on each page, each stopped at its load event (the start rows)")
    parser.add_argument("--no-sandbox-reference", action="store_true",
                        help="run the reference's web content outside the engine's sandbox")
    parser.add_argument("--rows", action="store_true", help="print the figures as ROW lines in place of the table")
    args = parser.parse_args()
    if args.runs < 0 or args.start_runs < 1:
        parser.error("--runs: none or more (none: the start series alone); --start-runs: at least one")
    if not args.page_scripts_dump:
        args.page_scripts_dump = str(Path(args.program).parent / "dump_page_scripts")
    # Read once, before any launch is timed.
    args.page_scripts = page_scripts(args.page_scripts_dump)

    display = start_display()
    reports = Reports()
    current_turns = [None]
    server = serve(reports, lambda: current_turns[0])
    port = server.server_address[1]
    workloads = ["start_local", "start_remote", "local"] + [workload for workload, _ in SIDE_BY_SIDE]
    results = {kind: {workload: [] for workload in workloads} for kind in Turns.KINDS}
    try:
        # The start rows: launches stopped at their load event cost a few seconds each, so there
        # can be many more of them than of the full runs; a launch's time moves by about a tenth
        # either way from one launch to the next.
        for run in range(args.start_runs):
            order = Turns.KINDS if run % 2 == 0 else Turns.KINDS[::-1]
            for mode in ("local", "remote"):
                for kind in order:
                    results[kind]["start_" + mode].append(start_run(kind, mode, args, reports, port))
                print(f"start {run + 1} {mode}: " + ", ".join(
                    f"{kind} {results[kind]['start_' + mode][-1]['start_ms']:.0f} ms" for kind in order), flush=True)
        for run in range(args.runs):
            order = Turns.KINDS if run % 2 == 0 else Turns.KINDS[::-1]
            for kind in order:
                results[kind]["local"].append(memory_run(kind, args, reports, port))
                print(f"run {run + 1} {kind} alone: " + json.dumps(results[kind]["local"][-1]), flush=True)
            # The side by side sessions take turns at coming first: the second of two ran faster in
            # both programs in one measured set.
            first = run % len(SIDE_BY_SIDE)
            for workload, reference_mode in SIDE_BY_SIDE[first:] + SIDE_BY_SIDE[:first]:
                current_turns[0] = Turns(turn_rounds(args.calls))
                paired = paired_run(args, current_turns[0], port, order, reference_mode)
                for kind, figures in paired.items():
                    results[kind][workload].append(figures)
                print(f"run {run + 1} side by side ({reference_mode}): " + json.dumps(paired), flush=True)
    finally:
        server.shutdown()
        if display:
            stop_display(display)

    rows = table(results)
    if args.rows:
        for name, ours_text, theirs_text, shown, goal, floor, _, load in rows:
            print("ROW\t" + "\t".join((name, ours_text, theirs_text, shown, goal, floor, load)))
    else:
        width = max([len(row[0]) for row in rows] + [7]) + 2
        print()
        print(f"{'measure':<{width}}{'MELUDORA':>10}{'reference':>11}{'ratio':>24}  "
              f"{'target':<12}{'floor':<8}{'':<6}load")
        for name, ours_text, theirs_text, shown, goal, floor, verdict, load in rows:
            print(f"{name:<{width}}{ours_text:>10}{theirs_text:>11}{shown:>24}  {goal:<12}{floor:<8}{verdict:<6}{load}")
    return 1 if any(row[6] == "over" for row in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
