#!/usr/bin/python3
"""The time the main process's scheme handler takes for one bridge call, in the running program: the
Linux program's handler against the like-for-like reference's (reference_webview --bridge, which
reads the request's address, headers and body and answers with the program's answer headers), on
the same page and calls as bench/main_process_instructions.py.

Instruction counts say how much work the handler does; this says how long it takes where it runs,
between the engine's own work on every call, with caches and tables as the engine leaves them. The
clock is bench/handler_clock (preloaded, the programs unchanged): per call, the handler's whole
time, the part spent in the engine's calls it makes on the request and its answer, and the rest,
its own code. Each round runs both programs once, taking turns at going first, each making --calls
calls after a few to warm up; figures are medians of the rounds, ratios the rounds' own.

Prints "ROW<TAB>name<TAB>ours<TAB>reference<TAB>ratio<TAB>target<TAB>load" lines with --rows (for
tools/bench), a table otherwise. Without $DISPLAY an Xvfb is started.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE))
from program_env import start_display, stop_display  # noqa: E402
from gtk_process_bench import compare, fixed_names  # noqa: E402
import main_process_instructions as instructions  # noqa: E402

# The clock's file: requests handled, handler nanoseconds, engine nanoseconds (bench/handler_clock).
COUNTERS = struct.Struct("=3Q")
SUBJECTS = ("program", "reference-bridge")


def read_counters(path):
    return COUNTERS.unpack(path.read_bytes()[:COUNTERS.size])


def per_call(begin, end):
    """The handler's figures per request between two readings of the clock's counters, in us."""
    requests = end[0] - begin[0]
    if requests <= 0:
        raise RuntimeError("no request reached the timed handler between the marks")
    handler = (end[1] - begin[1]) / requests / 1000
    engine = (end[2] - begin[2]) / requests / 1000
    return {"requests": requests, "handler_us": handler, "engine_us": engine, "own_us": handler - engine}


class ClockMarks(instructions.Marks):
    """At "begin" and "end" the clock's counters are read."""

    def __init__(self):
        super().__init__()
        self.counters = None
        self.readings = {}

    def at_mark(self, name):
        try:
            self.readings[name] = read_counters(self.counters)
        except (OSError, struct.error) as error:
            return f"cannot read the handler's clock {self.counters}: {error}"
        return None


def clock(subject, args, names, port, marks, logs):
    """Runs one subject with the clock on its bridge scheme; answers its figures per call."""
    home = Path(tempfile.mkdtemp(prefix=f"handler-{subject}-"))
    command, env = instructions.subject_launch(subject, args, names, port, home)
    marks.counters = home / "handler-clock"
    env.update(HANDLER_CLOCK_FILE=str(marks.counters), HANDLER_CLOCK_SCHEME=names["kIpcScheme"])
    # A session bus of its own, as at a desktop: a bus started by an earlier subject would hand
    # this one addresses in that subject's removed profile. The clock is preloaded into the subject
    # alone, not into the bus.
    command = ["dbus-run-session", "--", "env", f"LD_PRELOAD={args.clock}", *command]
    log = logs / f"{subject}.log"
    with open(log, "w") as errors:
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=errors, start_new_session=True)
    marks.pid, marks.seen, marks.failure, marks.readings = process.pid, {}, None, {}
    try:
        instructions.checked_answer(subject, marks.wait("done", args.timeout), args.timeout, log)
        figures = per_call(marks.readings["begin"], marks.readings["end"])
    finally:
        instructions.end_session(process, whole_group=True)
        shutil.rmtree(home, ignore_errors=True)
    # Every call of the loop reaches the handler (a preflight may add one): fewer means the clock
    # timed some other handler, or the calls went another way.
    if not args.calls <= figures["requests"] <= args.calls + 2:
        raise RuntimeError(f"{subject}: the timed handler saw {figures['requests']} requests for {args.calls} calls")
    return figures


ROWS = [
    ("scheme handler's time per call, in situ: the program's vs the like-for-like reference's", "handler_us",
     "paired ratio"),
    ("  its calls into the engine (the same calls in both)", "engine_us", "paired ratio"),
    ("  its own code, the rest: the program's minus the reference's", "own_us", "diff"),
]


def rows(results, load):
    """(name, ours, reference, shown figure, target, load) of each row, the times in us."""
    table = []
    for name, key, compared in ROWS:
        ours = statistics.median(r[key] for r in results["program"])
        theirs = statistics.median(r[key] for r in results["reference-bridge"])
        value, low, high = compare(results["program"], key, results["reference-bridge"], key, compared)
        shown = f"{value:+.1f} us [{low:+.1f} {high:+.1f}]" if compared == "diff" else f"{value:.2f}x [{low:.2f} {high:.2f}]"
        table.append((name, f"{ours:.1f}", f"{theirs:.1f}", shown, "-", f"{load:.2f}"))
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the program built to start on its starter page")
    parser.add_argument("--reference", required=True)
    parser.add_argument("--clock", required=True, help="the preloaded clock (libhandler_clock.so)")
    parser.add_argument("--dist", default=str(HERE.parent / "dist"))
    parser.add_argument("--runs", type=int, default=5, help="rounds, each running both programs once")
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--rows", action="store_true", help="print the figures as ROW lines")
    args = parser.parse_args()

    display = start_display()
    marks = ClockMarks()
    server = instructions.serve(marks)
    names = fixed_names()
    logs = Path(tempfile.mkdtemp(prefix="handler-logs-"))
    results = {subject: [] for subject in SUBJECTS}
    loads = []
    try:
        for round_ in range(args.runs):
            for subject in SUBJECTS if round_ % 2 == 0 else SUBJECTS[::-1]:
                loads.append(os.getloadavg()[0])
                figures = clock(subject, args, names, server.server_address[1], marks, logs)
                results[subject].append(figures)
                print(f"round {round_ + 1} {subject}: handler {figures['handler_us']:.1f} us per call, "
                      f"engine {figures['engine_us']:.1f}, own {figures['own_us']:.1f}", flush=True)
    finally:
        server.shutdown()
        if display:
            stop_display(display)
    shutil.rmtree(logs, ignore_errors=True)

    for name, ours, theirs, shown, target, load in rows(results, statistics.median(loads)):
        if args.rows:
            print("\t".join(("ROW", name, ours, theirs, shown, target, load)))
        else:
            print(f"{name:<90} {ours:>8} {theirs:>8} {shown}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
