#!/usr/bin/python3
"""End to end in the real engine: the web process under the program's page is killed.

The test build runs against a loopback stand-in of the service; a probe script in every document
makes a bridge call once the page has loaded and reports the answer. The test kills the program's
WebKitWebProcess with SIGKILL: the page must come back by itself, in a new web process, and the
bridge must still answer (the permission table's refusal). Killed three times within a minute, the
shell stops and shows its stopped page in the offline page's look; its "try again" brings the
service's page back. Artefacts (screenshots, the program's log) go to --artefacts.
"""

import os
import signal
import time
from pathlib import Path

import checks
import processes
from checks import check
from program_env import (expect_clean_exit, find_window, parse_arguments, private_session, program_env,
                         start_program, stop, wait_until, write_probe)
from stand_in import StandIn

WEB_PROCESS = "WebKitWebProcess"
REFUSAL = {"error": "Command plugin:window|title not allowed by ACL"}
STOPPED_PAGE = "porthole://localhost/stopped.html"
TRY_AGAIN = "porthole://localhost/try-again"


def web_processes(program):
    return set(processes.find(program.pid, WEB_PROCESS))


def kill_web_processes(program):
    """SIGKILLs every web process of the program; the pids killed."""
    pids = web_processes(program)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return pids


def take(stand_in, name, timeout):
    """The next report `name` (waiting for it), removed so that the next one is new."""
    report = stand_in.wait_for(name, timeout)
    stand_in.reports.pop(name, None)
    return report


def expect_page_back(name, stand_in, program, killed, port):
    report = take(stand_in, "page", 60)
    check(f"{name}: the service's page comes back by itself", report is not None, "no report after the kill")
    if report is None:
        return False
    check(f"{name}: it is the service's page", report["url"] == f"http://127.0.0.1:{port}/", report["url"])
    check(f"{name}: the bridge still answers (the permission table's refusal)", report["title"] == REFUSAL,
          report["title"])
    now = web_processes(program)
    check(f"{name}: in a new web process", bool(now) and not (now & killed), f"killed {killed}, now {now}")
    check(f"{name}: the program still runs", program.poll() is None, program.poll())
    return True


def main():
    args = parse_arguments()
    with private_session("meludora-process-") as home:
        run_program(args, home, args.artefacts)


def run_program(args, home, artefacts):
    stand_in = StandIn(0)
    port = stand_in.port
    probe = write_probe(home, "process_probe.js", {"@REPORT@": f"http://127.0.0.1:{port}",
                                                    "@STOPPED@": "/stopped.html",
                                                    "@INTERNALS@": "__PORTHOLE_INTERNALS__"})
    env = program_env(home, probe, args.address_variable, f"http://127.0.0.1:{port}/",
                      LANG="pt_BR.UTF-8", LANGUAGE="pt_BR:pt", LC_ALL="pt_BR.UTF-8")
    stand_in.start()
    log_path = artefacts / "program-process-failure.log"
    program = start_program(args.program, env, log_path)
    try:
        window = find_window(program, 60)
        check("the window appears", window is not None, "no window")
        if window is None:
            return
        first = take(stand_in, "page", 90)
        check("the service's page reported", first is not None, "no report")
        check("before any kill the bridge answers", first is not None and first["title"] == REFUSAL,
              first and first["title"])
        if first is None:
            return

        # One kill: the page comes back.
        killed = kill_web_processes(program)
        check("the program has a web process to kill", bool(killed), "none found")
        if not expect_page_back("one kill", stand_in, program, killed, port):
            return
        log = Path(log_path).read_text(errors="replace")
        check("the log tells what happened", "the page's process ended" in log, log[-600:])

        # Two more within the minute: the shell stops trying and shows its stopped page.
        killed = kill_web_processes(program)
        expect_page_back("a second kill", stand_in, program, killed, port)
        kill_web_processes(program)
        stopped = take(stand_in, "stopped", 60)
        check("a third kill within a minute shows the stopped page", stopped is not None, "no report")
        if stopped:
            check("the stopped page is the bundle's", stopped["url"] == STOPPED_PAGE, stopped["url"])
            check("the stopped page says so", stopped["heading"] == "O MELUDORA parou de funcionar",
                  stopped["heading"])
            check("its only link asks the shell to try again", stopped["links"] == [TRY_AGAIN], stopped["links"])
            check("the bridge answers on the stopped page", "error" in stopped["title"] or "ok" in stopped["title"],
                  stopped["title"])
        check("no service page while stopped", "page" not in stand_in.reports, stand_in.reports.get("page"))

        # Try again: the service's page is shown once more.
        stand_in.open_gate("try-again")
        again = take(stand_in, "page", 60)
        check("try again shows the service's page", again is not None, "no report")
        if again:
            check("after try again the bridge answers", again["title"] == REFUSAL, again["title"])

        expect_clean_exit("closing the window ends the process with status 0", args.close_window, window, program)
    finally:
        stop(program)
        stand_in.stop()
    print(f"program log: {log_path}")


if __name__ == "__main__":
    main()
    checks.finish()
