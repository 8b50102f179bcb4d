#!/usr/bin/python3
"""Whole-process benchmarks of the Linux build against the minimal GTK + WebKitGTK reference program
(bench/reference), side by side in one run, alternating the two programs, a fresh profile for each:

- start, starter page: launch to the load event of the local starter page (the program starts on
  porthole://localhost/; the reference serves the same dist/ folder from its own scheme);
- start, service page: launch to the load event of the service's first screen, served by a loopback
  stand-in (bench/pages/service_home.html); the program is the test build that takes its service
  address from the environment, the reference loads the same address;
  both start rows come from a series of their own (--start-runs rounds of launches of each program on
  each page, each stopped at its load event) and are judged by the median of the rounds' own ratios;
  each round also launches the reference carrying the program's page scripts (like for like: what
  the page scripts cost the start on the bare engine), the three launches of a page taking turns
  at each place; the full runs' start figures are shown below them (--runs 0: the series alone);
- round trip: one bridge call (plugin:app|version through the page API) against one bare fetch of
  the same request shape to a custom scheme of the reference (POST, JSON body, the bridge's three
  request headers, hence the same CORS preflight), averaged over --calls sequential calls; also
  against a simple POST without those headers, and the bridge call split at its fetch;
- side by side: both programs run at once on the starter page and take turns, a block of 25 calls
  each, through the loopback stand-in (the program first in even rounds, the reference in odd
  ones), so both are timed under the same load on the same machine minutes; the round trip's
  target is judged here. Each program alone, a median of 5 moves by more than the 5% margin from
  one run to the next: both rows are printed;
- side by side, like for like: the same again, but the reference's page carries the program's own
  page scripts (as dump_page_scripts prints them for this platform) and calls through the same page
  API, on a bridge scheme of its own that reads each request's headers and body and answers with
  the program's answer headers (reference_webview --bridge). The ratio is what the program's native
  side adds to a call (the shell's core and backend);
- side by side, the least bridge: the same bridge scheme of the reference, called through the least
  page API the bridge's protocol allows (bench/probes/reference_probe.js: the ids, the key and the
  command sent, the outcome and the JSON answer read, nothing else): the nearest any shell speaking
  this protocol on this engine can come to the first round trip row;
- side by side, the least bridge in a document carrying the page scripts: the same least page API,
  the reference's page also carrying the program's page scripts, which it does not call. Against
  the least bridge's row, what the scripts' mere presence in the document costs each call;
- side by side, the reference against itself: two references, one calling its bridge through the
  least page API, the other making the same-shape fetch. With the program on neither side, this is
  the least bridge's cost over the first round trip row's reference measured directly, under the
  same load, where the rows above give it only as a quotient of two runs minutes apart. The five
  side by side runs of a round take turns at coming first;
- later calls: once those loops are done, the program's bridge calls interleaved (in blocks, taking
  turns) with bare fetches of the bridge's own request, against as many of the reference's fetches;
  the first loop starts at the load event, while the web process is still busy with the page, and
  these start seconds later in both programs. The bare fetch against the reference's fetch is the
  engine and the shell; the bridge call minus the bare fetch is what the page scripts add;
- processor time per call: the scheduler's count of the time the processes of each tree ran (the
  whole tree, the main process and its main thread, the web process) during a last loop of calls
  of each program alone, started once the program's processes have gone quiet (the first loop starts at the load event,
  while the web process is still busy with the page): the program's bridge calls against the
  reference's same-shape fetches, and like for like against the reference carrying the program's
  page scripts. In the same loop the
  program also makes bare fetches of the bridge's request (call, fetch, fetch, call, in halves):
  the bridge call's web process time against theirs is the page API's own work. Unlike the
  wall-clock rows these hardly move with the machine's load: they are the work a call costs,
  where the wall-clock rows are also the waiting;
- reading headers, on the bare engine: a third of the reference's later fetches go to a scheme
  whose handler first reads the request's headers (this engine hands them over only as a whole
  map); the ratio of the two is what that reading costs any handler whose calls carry their data
  in headers. Another third are calls through the least page API to its bridge scheme (as in the
  least bridge's side by side run): against the same-shape fetch, in the same blocks taking turns,
  what the bridge's protocol itself costs on this engine;
- memory: resident set of the main process, of the web process and of the whole process tree (main,
  web and network processes, the sandbox's helpers), once the round trips are done; and of the tree
  again once it has settled (the web process keeps growing for some seconds after a page's load
  whatever it does; read until it stops changing, bounded).
- memory, like for like: the reference once more on its starter page, carrying the program's page
  scripts and running the program's own probe (the same calls through the same page API, on its
  bridge scheme); against the reference without them, what the page scripts and their calls cost
  on the bare engine; against the program, what the rest of the program costs. Its later calls
  (page API call against a bare fetch of its request, in blocks taking turns) are what the page
  API costs on this engine whatever shell is behind it: the least the first round trip row can
  come to.

Every launch waits for the machine to be quiet first: a program just stopped goes on working for a
while in its web and network processes.

The reference runs its web content in the engine's sandbox as the program does (--no-sandbox-reference
turns that off to show what the sandbox itself costs). The figures are printed as a table or, with
--rows, as "ROW<TAB>name<TAB>ours<TAB>reference<TAB>ratio<TAB>target<TAB>load" lines for tools/bench.
A paired ratio or a difference is followed by the interval that holds the median of the rounds' own
ratios or differences with about 95% confidence.
Without $DISPLAY an Xvfb is started.
"""

import argparse
import json
import os
import re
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

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
import processes  # noqa: E402
from program_env import start_display, stop_display  # noqa: E402
NAMES = HERE.parent / "shell" / "core" / "names.h"
SERVICE_PAGE = HERE / "pages" / "service_home.html"
INVOKE_KEY_LENGTH = 20  # the bridge's invoke key: 16 random bytes in Z85


class Reports:
    """The probes' reports by name, with the time each came. A report named "cpu-..." carries the
    processor time the program's tree had used when it came: the program is found when its page
    reports its load (`watch`), before that report is answered, so before the page goes on."""

    def __init__(self):
        self.cond = threading.Condition()
        self.items = {}
        self.find_program = None
        self.watched = None  # the pid whose tree a "cpu-..." report reads

    def watch(self, find_program):
        with self.cond:
            self.find_program, self.watched = find_program, None

    def loaded(self, value):
        self.put("loaded", value)
        with self.cond:
            find = self.find_program
        if find:
            try:
                pid = find()
            except RuntimeError:
                pid = None
            with self.cond:
                self.watched = pid

    def wait_program_quiet(self):
        """Before the processor-time loops: the page waits for this answer while its web process
        finishes what it still does after the load (compiling, collecting), which would otherwise
        be counted against the first of them."""
        with self.cond:
            pid = self.watched
        if pid:
            wait_quiet([pid], window=0.5, share=0.05)

    def sample(self, name):
        with self.cond:
            pid = self.watched
        self.put(name, processor_time(pid) if pid else None)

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
            elif self.path.startswith("/cpu-"):
                if self.path == "/cpu-0":
                    reports.wait_program_quiet()
                reports.sample(self.path.strip("/"))
            elif self.path == "/loaded":
                reports.loaded(json.loads(body or b"null"))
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


def fixed_names():
    text = NAMES.read_text()
    return dict(re.findall(r'^inline constexpr std::string_view (k\w+) = "([^"]*)";', text, re.M))


TURN_BLOCK = 25  # calls in one turn of a side by side run


def turn_rounds(calls):
    """Rounds of a side by side run: each program makes about `calls` calls in them."""
    return max(1, calls // TURN_BLOCK)


def probe_text(kind, mode, port, calls, who=None):
    """The probe of program `kind` in `mode`; side by side it takes its turns as `who` (by default
    its own kind)."""
    source = (HERE / "probes" / f"{kind}_probe.js").read_text()
    source = source.replace("@COMMON@", (HERE / "probes" / "common.js").read_text())
    for name, value in fixed_names().items():
        source = source.replace("{{" + name + "}}", value)
    return (source.replace("@PORT@", str(port)).replace("@CALLS@", str(calls)).replace("@MODE@", mode)
            .replace("@KEY_LENGTH@", str(INVOKE_KEY_LENGTH)).replace("@BLOCK@", str(TURN_BLOCK))
            .replace("@ROUNDS@", str(turn_rounds(calls))).replace("@WHO@", who or kind))


def page_scripts(dump):
    """The program's page scripts for this platform, as it installs them, in one script."""
    printed = subprocess.run([str(dump), "--os", "linux", "--key", "x" * INVOKE_KEY_LENGTH, "--pattern", "brownfield"],
                             check=True, stdout=subprocess.PIPE, text=True).stdout
    scripts = json.loads(printed)
    sources = [scripts["shim"]] + [script["source"] for script in scripts["bridge"]] + scripts["globalApi"]
    # Each script stands alone in the program; joined, one must not run into the next.
    return "\n;\n".join(sources) + "\n;\n"


# The reference's modes in which its page carries the program's page scripts: the probe (whose
# kind, None for the reference's own, and mode) each runs. "local-api" runs the program's own probe,
# the same calls through the same page API; "paired-least-scripts" installs the scripts but calls
# through the least page API.
SCRIPTED_MODES = {"local-api": ("meludora", "local"), "paired-api": (None, "paired-api"),
                  "paired-least-scripts": (None, "paired-least"), "remote-api": (None, "remote")}


def launch(kind, mode, args, port, home, probe_mode=None, who=None):
    """Starts one program on one page with a fresh profile under `home`; answers (session, command).
    In the SCRIPTED_MODES the reference carries the program's page scripts and a bridge scheme, in
    "paired-least" the bridge scheme alone; "remote" and "remote-api" are the service's page. The
    probe runs in `mode` unless `probe_mode` names another ("start": it only reports the load); side
    by side it takes its turns as `who` (by default its own kind)."""
    probe = home / "probe.js"
    if mode in SCRIPTED_MODES:
        probe_kind, scripted_mode = SCRIPTED_MODES[mode]
        text = args.page_scripts + probe_text(probe_kind or kind, probe_mode or scripted_mode, port, args.calls, who)
    else:
        text = probe_text(kind, probe_mode or mode, port, args.calls, who)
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
        # On its starter page alone the reference also times calls through the least page API.
        if mode in ("local", "paired-least", *SCRIPTED_MODES):
            names = fixed_names()
            command += ["--bridge", names["kIpcScheme"], names["kResponseHeader"]]
        command += [args.dist, str(home / "data" / "reference"), str(probe)]
        if mode in ("remote", "remote-api"):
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


def thread_time_ns(pid):
    """Processor time of `pid`'s live threads in ns (the scheduler's own count, not clock ticks)."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0
    return sum(task_time_ns(pid, task) for task in tasks)


def task_time_ns(pid, task):
    """Processor time of one thread of `pid` in ns (0 once it is gone); the main thread's task id
    is the pid itself, and it is the one that runs the scheme handler."""
    try:
        return int(Path(f"/proc/{pid}/task/{task}/schedstat").read_text().split()[0])
    except (OSError, IndexError, ValueError):
        return 0


def processor_time(program):
    """Processor time used so far, in ns, by the program's own process, its main thread, its web
    process and its whole tree (the network process, the sandbox's helpers)."""
    children = processes.descendants(program)
    main = thread_time_ns(program)
    web = sum(thread_time_ns(c) for c in children if processes.name(c) == WEB_PROCESS)
    return {"main": main, "main_thread": task_time_ns(program, program), "web": web,
            "tree": main + sum(thread_time_ns(c) for c in children)}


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


def against_program(reference_mode):
    """The two sides of a side by side run of the program against the reference, whose probe runs
    in `reference_mode`: each side's name (a kind of Turns.KINDS) to the program and mode on it."""
    return {"meludora": ("meludora", "paired"), "reference": ("reference", reference_mode)}


# The two sides of the side by side run of the reference against itself: as the program's side, the
# reference calling its bridge through the least page API; as the reference's, its same-shape fetch.
SELF_PAIRED_SIDES = {"meludora": ("reference", "paired-least"), "reference": ("reference", "paired")}


def paired_run(args, turns, port, order, sides):
    """Both programs of `sides` (as against_program answers them) at once on the starter page,
    taking turns at blocks of calls; answers the mean time of one call of each side, over all its
    turns. The sides are started in `order`: the one started second gets the window on top."""
    wait_machine_quiet()
    load = load_average()
    launched = []
    try:
        for side in order:
            kind, mode = sides[side]
            home = Path(tempfile.mkdtemp(prefix=f"bench-{side}-paired-"))
            launched.append((home, *launch(kind, mode, args, port, home, who=side)))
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
    """One launch of one program on one page ("local" or "remote", or for the reference carrying the
    program's page scripts "local-api" or "remote-api"), stopped at its load event; answers
    the time from launch to that event. The probe is the same script as in the full runs, but does
    nothing after reporting the load."""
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


def one_run(kind, mode, args, reports, port):
    """One launch of one program on one page; answers its figures."""
    home = Path(tempfile.mkdtemp(prefix=f"bench-{kind}-"))
    reports.clear()
    waited = wait_machine_quiet()
    load = load_average()
    started = time.monotonic()
    session, command = launch(kind, mode, args, port, home)
    reports.watch(lambda: program_pid(session.pid, command[0]))
    try:
        loaded = reports.wait("loaded", 60)
        if not loaded:
            raise RuntimeError(f"{kind} ({mode}): no load report from the page")
        program = program_pid(session.pid, command[0])
        result = {"start_ms": (loaded[0] - started) * 1000.0, "load": load, "quiet_after_s": round(waited, 1)}
        if mode in ("local", "local-api"):
            roundtrip = reports.wait("roundtrip", 300)
            if not roundtrip:
                raise RuntimeError(f"{kind}: no round-trip report from the page")
            marks = [reports.wait(f"cpu-{n}", 1) for n in range(5)]
            if not all(mark and mark[1] for mark in marks):
                raise RuntimeError(f"{kind}: no processor time around the last loops of calls")
            used = [mark[1] for mark in marks]
            half = -(-args.calls // 2)
            for part in ("main", "main_thread", "web", "tree"):
                call = used[1][part] - used[0][part] + used[4][part] - used[3][part]
                result[f"cpu_{part}_us"] = call / 1000.0 / (2 * half)
                result[f"cpu_other_{part}_us"] = (used[3][part] - used[1][part]) / 1000.0 / (2 * half)
            figures = roundtrip[1]
            result["call_us"] = figures["perCallMs"] * 1000.0
            result["answer"] = figures["answer"]
            if "simpleMs" in figures:
                result["simple_us"] = figures["simpleMs"] * 1000.0
            for part, value in figures.get("split", {}).items():
                result["split_" + part.removesuffix("Ms") + "_us"] = value * 1000.0
            interleaved = figures.get("interleaved", {})
            if "bare" in interleaved:
                result["later_us"] = interleaved["bridge"] * 1000.0
                result["bare_us"] = interleaved["bare"] * 1000.0
                result["split_scripts_us"] = (interleaved["bridge"] - interleaved["bare"]) * 1000.0
            elif "shaped" in interleaved:
                result["later_us"] = interleaved["shaped"] * 1000.0
                result["headers_read_us"] = interleaved["headersRead"] * 1000.0
                if "least" in interleaved:
                    result["least_us"] = interleaved["least"] * 1000.0
        # Memory once the page has settled.
        time.sleep(1.0)
        result.update(memory(program))
        result["processes"] = {f"{processes.name(c) or '?'}:{c}": round((processes.resident_memory_kib(c) or 0) / 1024.0, 1)
                               for c in processes.descendants(program)}
        if mode in ("local", "local-api"):
            settled, seconds = settled_tree(program)
            result["settled_tree_mib"], result["settle_s"] = settled, round(seconds, 1)
        return result
    finally:
        reports.watch(None)
        stop(session, command[0])
        shutil.rmtree(home, ignore_errors=True)


WEB_PROCESS = "WebKitWebProcess"[:15]  # as the kernel keeps the name


def shared_memory_kib(pid):
    """The resident part of the engine's shared-memory mappings of `pid` in KiB. In the UI process
    these are mostly paint buffers of the whole view (444 x 768 x 4 bytes each); one or two of them
    are alive at a given moment, in either program, depending on when the last paints happened."""
    total, shared = 0, False
    try:
        with open(f"/proc/{pid}/smaps") as maps:
            for line in maps:
                if line[:1] in "0123456789abcdef" and "-" in line.split(" ", 1)[0]:
                    shared = "memfd:WebKitSharedMemory" in line
                elif shared and line.startswith("Rss:"):
                    total += int(line.split()[1])
    except OSError:
        return 0
    return total


def memory(program):
    """Resident sets in MiB: the program's own process (also without the engine's shared memory),
    its web process and the whole tree below it."""
    main_rss = processes.resident_memory_kib(program) or 0
    children = processes.descendants(program)
    web = [processes.resident_memory_kib(c) or 0 for c in children if processes.name(c) == WEB_PROCESS]
    return {"main_mib": main_rss / 1024.0, "main_own_mib": (main_rss - shared_memory_kib(program)) / 1024.0,
            "web_mib": sum(web) / 1024.0,
            "tree_mib": (main_rss + sum(processes.resident_memory_kib(c) or 0 for c in children)) / 1024.0}


def settled_tree(program, window=5, tolerance=0.3, limit=30.0):
    """The tree's resident set once `window` readings a second apart stay within `tolerance` MiB
    (at most `limit` seconds); answers (MiB, seconds waited)."""
    start = time.monotonic()
    readings = [memory(program)["tree_mib"]]
    while time.monotonic() - start < limit:
        if len(readings) >= window and max(readings[-window:]) - min(readings[-window:]) < tolerance:
            break
        time.sleep(1.0)
        readings.append(memory(program)["tree_mib"])
    return readings[-1], time.monotonic() - start


# A figure: which program, which workload, which key of its results.
def ours(mode, key):
    return ("meludora", mode, key)


def theirs(mode, key):
    return ("reference", mode, key)


def start_rows(page, mode):
    """The start rows of one page: judged on the start series, then shown three more ways."""
    series = "start_" + mode
    return [
        (f"start to load event, {page} (ms)", ours(series, "start_ms"), theirs(series, "start_ms"), "paired ratio",
         1.05),
        ("  the same, as the ratio of the two medians (ms)", ours(series, "start_ms"), theirs(series, "start_ms"),
         "ratio", None),
        ("  the same, in the full runs (ms)", ours(mode, "start_ms"), theirs(mode, "start_ms"), "ratio", None),
        ("  like for like: vs the reference carrying the same page scripts (ms)", ours(series, "start_ms"),
         theirs(series + "_api", "start_ms"), "paired ratio", None),
        ("  the page scripts alone: the reference with them vs without (ms)", theirs(series + "_api", "start_ms"),
         theirs(series, "start_ms"), "paired ratio", None),
    ]


# name, first figure, second figure, compared as, target (None: shown, not judged). The workloads
# are those of main(); "local_api" and "paired_api" are the reference carrying the program's page
# scripts, "paired_least" the reference's bridge called through the least page API, and
# "paired_least_scripts" the same with the page scripts in the document; in "self_paired" both sides
# are the reference (SELF_PAIRED_SIDES), "meludora" naming the side of the least page API. A "paired
# ratio" is the median of the runs' own ratios, for figures measured in the same run; a "ratio" is
# the ratio of the two medians; a "diff" their difference.
ROWS = [
    *start_rows("starter page", "local"),
    *start_rows("service page", "remote"),
    ("bridge round trip vs same-shape fetch, side by side in turns (us)", ours("paired", "call_us"),
     theirs("paired", "call_us"), "paired ratio", 1.05),
    ("  the same, as the ratio of the two medians (us)", ours("paired", "call_us"), theirs("paired", "call_us"),
     "ratio", None),
    ("  like for like: vs the reference through the same page scripts, side by side (us)",
     ours("paired_api", "call_us"), theirs("paired_api", "call_us"), "paired ratio", None),
    ("  the least bridge: vs the reference's bridge through the least page API, side by side (us)",
     ours("paired_least", "call_us"), theirs("paired_least", "call_us"), "paired ratio", None),
    ("  the least bridge, its document carrying the page scripts, side by side (us)",
     ours("paired_least_scripts", "call_us"), theirs("paired_least_scripts", "call_us"), "paired ratio", None),
    ("  the least bridge vs the same-shape fetch, the reference against itself, side by side (us)",
     ours("self_paired", "call_us"), theirs("self_paired", "call_us"), "paired ratio", None),
    ("bridge round trip vs same-shape fetch, each program alone (us)", ours("local", "call_us"),
     theirs("local", "call_us"), "ratio", None),
    ("bridge round trip vs same-shape fetch, processor time per call, whole process tree (us)",
     ours("local", "cpu_tree_us"), theirs("local", "cpu_tree_us"), "paired ratio", None),
    ("  main process (us)", ours("local", "cpu_main_us"), theirs("local", "cpu_main_us"), "paired ratio", None),
    ("    its main thread, which runs the scheme handler (us)", ours("local", "cpu_main_thread_us"),
     theirs("local", "cpu_main_thread_us"), "paired ratio", None),
    ("  web process (us)", ours("local", "cpu_web_us"), theirs("local", "cpu_web_us"), "paired ratio", None),
    ("  like for like, whole process tree (us)", ours("local", "cpu_tree_us"), theirs("local_api", "cpu_tree_us"),
     "paired ratio", None),
    ("    main process (us)", ours("local", "cpu_main_us"), theirs("local_api", "cpu_main_us"), "paired ratio",
     None),
    ("      its main thread (us)", ours("local", "cpu_main_thread_us"), theirs("local_api", "cpu_main_thread_us"),
     "paired ratio", None),
    ("    web process (us)", ours("local", "cpu_web_us"), theirs("local_api", "cpu_web_us"), "paired ratio", None),
    ("  the page API's processor time: in the program, bridge call vs bare fetch, web process (us)",
     ours("local", "cpu_web_us"), ours("local", "cpu_other_web_us"), "paired ratio", None),
    ("    in the reference carrying the same page scripts (us)", theirs("local_api", "cpu_web_us"),
     theirs("local_api", "cpu_other_web_us"), "paired ratio", None),
    ("main process RSS (MiB)", ours("local", "main_mib"), theirs("local", "main_mib"), "diff", 2.0),
    ("process tree RSS (MiB)", ours("local", "tree_mib"), theirs("local", "tree_mib"), "diff", 3.0),
    ("  the page scripts alone: the reference with them vs without (MiB)", theirs("local_api", "tree_mib"),
     theirs("local", "tree_mib"), "diff", None),
    ("  like for like: vs the reference with the same page scripts and calls (MiB)", ours("local", "tree_mib"),
     theirs("local_api", "tree_mib"), "diff", None),
    ("bridge round trip vs simple fetch (us)", ours("local", "call_us"), theirs("local", "simple_us"), "ratio", None),
    ("process tree RSS, service page (MiB)", ours("remote", "tree_mib"), theirs("remote", "tree_mib"), "diff", None),
    ("bridge round trip vs same-shape fetch, later calls (us)", ours("local", "later_us"), theirs("local", "later_us"),
     "ratio", None),
    ("bare fetch of the bridge's request vs same-shape fetch, later calls (us)", ours("local", "bare_us"),
     theirs("local", "later_us"), "ratio", None),
    ("the page API: in the program, a bridge call vs a bare fetch of its request, later calls (us)",
     ours("local", "later_us"), ours("local", "bare_us"), "paired ratio", None),
    ("  in the reference carrying the same page scripts, the same two (us)", theirs("local_api", "later_us"),
     theirs("local_api", "bare_us"), "paired ratio", None),
    ("reference alone: its fetch answered after reading the request's headers (us)",
     theirs("local", "headers_read_us"), theirs("local", "later_us"), "paired ratio", None),
    ("  the least bridge: a call through the least page API to its bridge scheme, vs its fetch (us)",
     theirs("local", "least_us"), theirs("local", "later_us"), "paired ratio", None),
    ("main process RSS, the engine's shared memory left out (MiB)", ours("local", "main_own_mib"),
     theirs("local", "main_own_mib"), "diff", None),
    ("  like for like (MiB)", ours("local", "main_own_mib"), theirs("local_api", "main_own_mib"), "diff", None),
    ("web process RSS (MiB)", ours("local", "web_mib"), theirs("local", "web_mib"), "diff", None),
    ("  like for like (MiB)", ours("local", "web_mib"), theirs("local_api", "web_mib"), "diff", None),
    ("process tree RSS, settled (MiB)", ours("local", "settled_tree_mib"), theirs("local", "settled_tree_mib"), "diff",
     None),
    ("  like for like (MiB)", ours("local", "settled_tree_mib"), theirs("local_api", "settled_tree_mib"), "diff", None),
]

SPLIT = [("page script before the fetch", "split_before_us"), ("the fetch (engine + shell)", "split_fetch_us"),
         ("page script after the fetch", "split_after_us"),
         ("page scripts, bridge call minus bare fetch", "split_scripts_us")]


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
    """Rows of (name, first, second, ratio text, target text, verdict, load). A paired ratio or a
    difference is followed by the interval of the runs' own ratios or differences that holds their
    median with about 95% confidence: where it holds the target, more runs are needed to tell."""
    rows = []
    for name, first, second, compared, target in ROWS:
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
        elif compared == "paired ratio":
            shown, goal = f"{value:.2f}x [{low:.2f} {high:.2f}]", f"<= {target:.2f}x" if target else "-"
        else:
            shown, goal = f"{value:.2f}x", f"<= {target:.2f}x" if target else "-"
        verdict = "-" if target is None else ("ok" if value <= target else "over")
        rows.append((name, f"{a:.1f}", f"{b:.1f}", shown, goal, verdict, f"{load:.2f}"))
    for name, key in SPLIT if results["meludora"]["local"] else []:
        figure = statistics.median(r[key] for r in results["meludora"]["local"])
        rows.append(("  split: " + name + " (us)", f"{figure:.1f}", "-", "-", "-", "-", "-"))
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
    results = {kind: {"start_local": [], "start_remote": [], "start_local_api": [], "start_remote_api": [],
                      "local": [], "remote": [], "paired": [], "local_api": [], "paired_api": [],
                      "paired_least": [], "paired_least_scripts": [], "self_paired": []}
               for kind in ("meludora", "reference")}
    try:
        # The start rows: launches stopped at their load event cost a few seconds each, so there
        # can be many more of them than of the full runs; a launch's time moves by about a tenth
        # either way from one launch to the next.
        # Each round also launches the reference carrying the program's page scripts; the three
        # launches of a page take turns at each place.
        launches = [("meludora", ""), ("reference", ""), ("reference", "-api")]
        for run in range(args.start_runs):
            order = launches[run % 3:] + launches[:run % 3]
            for mode in ("local", "remote"):
                for kind, variant in order:
                    workload = "start_" + mode + variant.replace("-", "_")
                    results[kind][workload].append(start_run(kind, mode + variant, args, reports, port))
                print(f"start {run + 1} {mode}: " + ", ".join(
                    f"{kind}{variant} {results[kind]['start_' + mode + variant.replace('-', '_')][-1]['start_ms']:.0f} ms"
                    for kind, variant in order), flush=True)
        for run in range(args.runs):
            order = ("meludora", "reference") if run % 2 == 0 else ("reference", "meludora")
            for mode in ("local", "remote"):
                for kind in order:
                    results[kind][mode].append(one_run(kind, mode, args, reports, port))
                    print(f"run {run + 1} {kind} {mode}: " + json.dumps(results[kind][mode][-1]), flush=True)
            results["reference"]["local_api"].append(one_run("reference", "local-api", args, reports, port))
            print(f"run {run + 1} reference local-api: " + json.dumps(results["reference"]["local_api"][-1]),
                  flush=True)
            # The side by side runs take turns at coming first: the second of two ran faster in
            # both programs in one measured set.
            sessions = (("paired", "paired", against_program("paired")),
                        ("paired_api", "paired-api", against_program("paired-api")),
                        ("paired_least", "paired-least", against_program("paired-least")),
                        ("paired_least_scripts", "paired-least-scripts", against_program("paired-least-scripts")),
                        ("self_paired", "self", SELF_PAIRED_SIDES))
            first = run % len(sessions)
            for workload, label, sides in sessions[first:] + sessions[:first]:
                current_turns[0] = Turns(turn_rounds(args.calls))
                paired = paired_run(args, current_turns[0], port, order, sides)
                for kind, figures in paired.items():
                    results[kind][workload].append(figures)
                print(f"run {run + 1} side by side ({label}): " + json.dumps(paired), flush=True)
    finally:
        server.shutdown()
        if display:
            stop_display(display)

    rows = table(results)
    if args.rows:
        for name, ours, theirs, shown, goal, _, load in rows:
            print("ROW\t" + "\t".join((name, ours, theirs, shown, goal, load)))
    else:
        print()
        print(f"{'measure':<62}{'MELUDORA':>10}{'reference':>11}{'ratio':>24}  {'target':<12}{'':<6}load")
        for name, ours, theirs, shown, goal, verdict, load in rows:
            print(f"{name:<62}{ours:>10}{theirs:>11}{shown:>24}  {goal:<12}{verdict:<6}{load}")
    return 1 if any(row[5] == "over" for row in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
