#!/usr/bin/python3
"""End to end in the real engine: the main window is closed while a download's save dialog is open.
The home page served by the loopback stand-in navigates to an attachment whose body is still
arriving; once the save dialog is up, the main window gets a window manager's close request. The
program must end with status 0 and no warnings, the download cancelled: nothing in the download
folder, no file of that name anywhere in the program's home.
"""

import os
import re
import signal
import threading
from pathlib import Path

import checks
import processes
from checks import check
from program_env import (WINDOW_NAME, close_window, parse_arguments, private_session, program_env, run,
                         start_program, stop, wait_until)
from stand_in import StandIn

DIALOG_TITLE = "^Save Download$"
FILE_NAME = "extrato-da-rodada.bin"
BODY_SIZE = 4 * 1024 * 1024
FIRST_PART = 256 * 1024
CLOSE_BOUND = 20
# GLib's log lines for a warning or a critical (a signal on a destroyed object, a failed assertion).
GLIB_WARNING = re.compile(r"-(WARNING|CRITICAL) \*\*")

HOME_PAGE = (b"<!doctype html><meta charset=utf-8><title>save dialog</title><p>a download starts</p>"
             b"<script>location.href = '/download/" + FILE_NAME.encode() + b"';</script>")


class SlowAttachment:
    """An attachment that sends its headers and a first part of its body, then holds the rest back
    until released, so that the download is still under way while the save dialog is open."""

    def __init__(self):
        self.requests = 0
        self.release = threading.Event()

    def route(self, handler):
        self.requests += 1
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(BODY_SIZE))
        handler.send_header("Content-Disposition", f'attachment; filename="{FILE_NAME}"')
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        try:
            handler.wfile.write(b"\x5a" * FIRST_PART)
            handler.wfile.flush()
            self.release.wait(120)
            handler.wfile.write(b"\x5a" * (BODY_SIZE - FIRST_PART))
        except OSError:
            pass  # the download was cancelled: its connection is gone


def visible_windows(pattern, pid):
    return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", pattern).stdout.split()


def files_named(root, part):
    return [str(p) for p in Path(root).rglob("*") if part in p.name]


def main():
    args = parse_arguments()
    with private_session("meludora-save-dialog-") as home:
        run_program(args, home)
    checks.finish()


def run_program(args, home):
    downloads = home / "Transferencias"
    downloads.mkdir()
    (home / "config").mkdir()
    (home / "config" / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{downloads}"\n')

    attachment = SlowAttachment()
    stand_in = StandIn(0, routes={
        "/": lambda handler: handler.respond(200, HOME_PAGE),
        f"/download/{FILE_NAME}": attachment.route,
    })
    probe = home / "probe.js"
    probe.write_text("")
    env = program_env(home, probe, args.address_variable, f"http://127.0.0.1:{stand_in.port}/")
    stand_in.start()
    log_path = args.artefacts / "program-save-dialog.log"
    program = start_program(args.program, env, log_path)
    shell_pid = None
    try:
        shell = wait_until(lambda: program.poll() is None and processes.find(program.pid, Path(args.program).name), 30)
        shell_pid = shell[0] if shell else None
        if not check("the program starts", shell_pid, program.poll()):
            return
        window = wait_until(lambda: visible_windows(WINDOW_NAME, shell_pid), 60)
        if not check("the main window appears", window, "no window"):
            return
        dialog = wait_until(lambda: visible_windows(DIALOG_TITLE, shell_pid), 60)
        if not check("the attachment opens the save dialog", dialog, f"no dialog; requests: {stand_in.hits}"):
            return
        check("the main window is still there with the dialog open", visible_windows(WINDOW_NAME, shell_pid),
              "no main window")

        status = close_window(args.close_window, window[0], program, CLOSE_BOUND)
        check("closing the main window with the save dialog open ends the program with status 0", status == 0,
              f"still running {CLOSE_BOUND} s after the close request" if status is None else status)
        # Whatever the engine would still have received must find no file to go to.
        attachment.release.set()
        check("the attachment was asked for once", attachment.requests == 1, attachment.requests)
        check("nothing was written in the download folder", not list(downloads.iterdir()),
              [p.name for p in downloads.iterdir()])
        check("no file or partial file of the download anywhere in the home", not files_named(home, FILE_NAME),
              files_named(home, FILE_NAME))
        said = log_path.read_text(errors="replace")
        warnings = [line for line in said.splitlines() if GLIB_WARNING.search(line) or "download of" in line]
        check("no warnings on the way out", not warnings, warnings)
    finally:
        attachment.release.set()
        if program.poll() is None and shell_pid:
            try:
                os.kill(shell_pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        stop(program)
        stand_in.stop()
    print(f"program log: {log_path}")


if __name__ == "__main__":
    main()
