#!/usr/bin/python3
"""End to end in the real engine: what a page may and may not make the Linux shell do. The program
(built with its service address at the loopback stand-in) runs under X with its web content
sandboxed; a home page driven step by step from here, a local page and a remote frame inside it
try downloads, foreign links, reload keys, an oversized request body and the bridge from a frame.
"""

import json
import os
import signal
import stat
import subprocess
import threading
import urllib.parse
from pathlib import Path

import checks
import processes
import program_env
from checks import check
from program_env import (WINDOW_NAME, expect_clean_exit, parse_arguments, private_session, run,
                         start_program, stop)
from stand_in import StandIn

HERE = Path(__file__).resolve().parent
PAGES = HERE / "pages"
BODY_LIMIT = 64 * 1024 * 1024
DIALOG_TITLE = "Save Download"
SURPRISE = b"[Desktop Entry]\nType=Application\nName=surprise\nExec=sh -c 'echo surprise'\n"


def wait_until(condition, timeout, interval=0.1):
    return program_env.wait_until(condition, timeout, interval)


def visible_windows(pattern, pid=None):
    """Visible windows whose name matches `pattern`, of process `pid` when given."""
    owner = ["--pid", str(pid)] if pid else []
    return run("xdotool", "search", "--all", "--onlyvisible", *owner, "--name", pattern).stdout.split()


class Steps:
    """Steps for the home page: it long-polls GET /step?after=<id> and reports each result."""

    def __init__(self, stand_in):
        self.stand_in = stand_in
        self.queue = []
        self.loads = []
        self.next_id = 1
        self.changed = threading.Condition()

    def ready_route(self, handler):
        """A home page has loaded: keeps its report, answers the last step queued so far."""
        body = handler.rfile.read(int(handler.headers.get("Content-Length", "0")))
        with self.changed:
            self.loads.append(json.loads(body))
            self.changed.notify_all()
            latest = max((s["id"] for s in self.queue), default=0)
        handler.respond(200, json.dumps({"latest": latest}).encode(), "application/json")

    def wait_loaded(self, count, timeout):
        """The report of the `count`-th home page load, or None."""
        with self.changed:
            self.changed.wait_for(lambda: len(self.loads) >= count, timeout)
            return self.loads[count - 1] if len(self.loads) >= count else None

    def route(self, handler):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(handler.path).query)
        after = int(query.get("after", ["0"])[0])
        page = query.get("page", ["home"])[0]

        def pending():
            return [s for s in self.queue if s["id"] > after and s["page"] == page]
        with self.changed:
            self.changed.wait_for(pending, 10)
            waiting = pending()
        handler.respond(200, json.dumps(waiting[0] if waiting else None).encode(), "application/json",
                        {"Access-Control-Allow-Origin": "*"})

    def run(self, name, arg=None, timeout=60, page="home"):
        with self.changed:
            step = {"id": self.next_id, "name": name, "arg": arg, "page": page}
            self.next_id += 1
            self.queue.append(step)
            self.changed.notify_all()
        return self.stand_in.wait_for(f"{name}-{step['id']}", timeout)


class DesktopTheme:
    """The desktop's GTK theme, served over XSETTINGS by xsettingsd and switched while it runs."""

    def __init__(self, config):
        self.config = config
        self.daemon = None
        self.output = ""

    def _write(self, name):
        self.config.write_text(f'Net/ThemeName "{name}"\n')

    def start(self, name):
        self._write(name)
        self.daemon = subprocess.Popen(["xsettingsd", "-c", str(self.config)], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
        lines = []

        def read():
            for line in self.daemon.stderr:
                lines.append(line)
        threading.Thread(target=read, daemon=True).start()
        # It says so once it owns the settings selection of the screen.
        up = wait_until(lambda: any("Created window" in line for line in lines) or self.daemon.poll() is not None, 10)
        self.output = "".join(lines)
        return up and self.daemon.poll() is None

    def switch(self, name):
        self._write(name)
        self.daemon.send_signal(signal.SIGHUP)

    def stop(self):
        if self.daemon and self.daemon.poll() is None:
            self.daemon.terminate()
            self.daemon.wait()


def serve_download(handler):
    handler.respond(200, SURPRISE, "application/x-desktop",
                    {"Content-Disposition": 'attachment; filename="../.surprise.desktop"'})


def main():
    args = parse_arguments(drag_source="the drag source helper")
    with private_session("meludora-hardening-") as home:
        run_program(args, home, args.artefacts)


def run_program(args, home, artefacts):
    downloads = home / "Baixados"
    downloads.mkdir()
    (home / "config").mkdir()
    (home / "config" / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{downloads}"\n')

    # A handler of mailto: links, registered only in this run's XDG data folder.
    received = home / "mailto-received"
    catcher = home / "mail-catcher.sh"
    catcher.write_text(f'#!/bin/sh\nprintf "%s" "$1" > "{received}"\n')
    catcher.chmod(0o755)
    applications = home / "data" / "applications"
    applications.mkdir(parents=True)
    (applications / "mail-catcher.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Mail catcher\nNoDisplay=true\n"
        f"Exec={catcher} %u\nMimeType=x-scheme-handler/mailto;\n")
    (home / "config" / "mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/mailto=mail-catcher.desktop\n")

    # Port 0: the system picks a free one, so runs side by side do not collide.
    stand_in = StandIn(0)
    port = stand_in.port
    probe = program_env.write_probe(home, "hardening_probe.js", {"@PORT@": port, "@LIMIT@": BODY_LIMIT})
    env = program_env.program_env(home, probe, args.address_variable, f"http://127.0.0.1:{port}/")
    env.pop("PORTHOLE_DISABLE_WEB_SANDBOX", None)

    steps = Steps(stand_in)

    def home_page(handler):
        handler.respond(200, (PAGES / "hardening.html").read_bytes())

    stand_in.routes.update({
        "/": home_page,
        "/step": steps.route,
        "/ready": steps.ready_route,
        "/download/surprise": serve_download,
        "/frame": lambda handler: handler.respond(200, (PAGES / "frame.html").read_bytes()),
    })
    stand_in.start()
    sandbox_unavailable(args.program, env, home, artefacts)
    desktop = DesktopTheme(home / "xsettingsd.conf")
    if not check("a desktop settings daemon runs (xsettingsd)", desktop.start("Adwaita-dark"), desktop.output):
        stand_in.stop()
        return
    log_path = artefacts / "program-hardening.log"
    program = start_program(args.program, env, log_path)
    shell_pid = None
    try:
        shell = wait_until(lambda: processes.find(program.pid, Path(args.program).name), 30)
        shell_pid = shell[0] if shell else None
        found = wait_until(lambda: program.poll() is None and visible_windows(WINDOW_NAME, shell_pid), 60)
        if not check("the window appears", shell_pid and found, "no window"):
            return
        window = found[0]
        ready = steps.wait_loaded(1, 90)
        if not check("the home page reported", ready is not None, "no report"):
            return

        sandbox(program, shell_pid)
        foreign_link(steps, window, received, log_path)
        download(steps, home, downloads, shell_pid)
        drops(steps, stand_in, window, args.drag_source, port)
        reload_keys(steps, window)
        if oversized(steps, stand_in, shell_pid):
            theme(steps, desktop)
    finally:
        desktop.stop()
        if program.poll() is None:
            windows = visible_windows(WINDOW_NAME, shell_pid) if shell_pid else []
            expect_clean_exit("closing the window ends the program with status 0", args.close_window,
                              windows[0] if windows else None, program)
            for pid in [shell_pid] if shell_pid else []:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            stop(program)
        stand_in.stop()
    print(f"program log: {log_path}")


def sandbox_unavailable(program, env, home, artefacts):
    """Where bubblewrap cannot create its sandbox the program refuses to start, unless told to."""
    # The check runs while the program starts: a bubblewrap that answers late must still be waited for.
    for when, delay in (("at once", ""), ("three seconds late", "sleep 3\n")):
        fake = home / f"fake-bin-{len(delay)}"
        fake.mkdir()
        (fake / "bwrap").write_text(
            f"#!/bin/sh\n{delay}echo 'bwrap: No permissions to creating new namespace' >&2\nexit 1\n")
        (fake / "bwrap").chmod(0o755)
        broken = dict(env, PATH=f"{fake}:{env.get('PATH', '/usr/bin:/bin')}")
        refused = subprocess.run([program], env=broken, capture_output=True, text=True, timeout=120)
        lines = refused.stderr.splitlines()
        check(f"without a usable sandbox (refused {when}) the program exits with status 101",
              refused.returncode == 101, refused.returncode)
        check("and says why in one line on standard error",
              len(lines) == 1 and "sandbox" in lines[0] and "No permissions" in lines[0]
              and "PORTHOLE_DISABLE_WEB_SANDBOX" in lines[0], refused.stderr)

    opted = dict(broken, PORTHOLE_DISABLE_WEB_SANDBOX="1")
    # Not in a session bus of its own: the window and the content process are looked up by its id.
    program_run = start_program(program, opted, artefacts / "program-unsandboxed.log", session_bus=False)
    try:
        found = wait_until(lambda: program_run.poll() is None and visible_windows(WINDOW_NAME, program_run.pid), 60)
        check("the opt-out variable lets it run without the sandbox", found, program_run.poll())
        web = wait_until(lambda: processes.find(program_run.pid, "WebKitWebProcess"), 30)
        check("unsandboxed, the content process shares the shell's namespaces",
              web and processes.namespace(web[0], "pid") == processes.namespace(program_run.pid, "pid"), web)
    finally:
        program_run.terminate()
        program_run.wait(timeout=30)
    said = (artefacts / "program-unsandboxed.log").read_text()
    check("running unsandboxed is said on standard error", "runs without its sandbox" in said, said[-500:])


def sandbox(program, shell_pid):
    web = wait_until(lambda: processes.find(program.pid, "WebKitWebProcess"), 30)
    if not check("the engine's content process runs", web, "no WebKitWebProcess below the program"):
        return
    pid = web[0]
    check("the content process is started through bubblewrap", "bwrap" in processes.ancestry(pid),
          processes.ancestry(pid))
    # The engine shares System V IPC with its content process; these it does not.
    for kind in ("pid", "net", "uts"):
        mine, theirs = processes.namespace(shell_pid, kind), processes.namespace(pid, kind)
        check(f"the content process has its own {kind} namespace", mine and theirs and mine != theirs,
              f"shell {mine}, content {theirs}")


def click(window, x, y):
    run("xdotool", "mousemove", "--window", window, str(x), str(y))
    run("xdotool", "click", "1")


def foreign_link(steps, window, received, log_path):
    before = steps.run("where")
    click(window, 200, 100)  # on the mailto: link filling the top of the page
    got = wait_until(lambda: received.exists() and received.read_text(), 30)
    check("a clicked mailto: link reaches the desktop's handler", got == "mailto:suporte@example.org?subject=bilhete",
          got)
    after = steps.run("where")
    check("the page stays where it was after a mailto: link", after and before and after["href"] == before["href"]
          and after["loads"] == before["loads"], f"{before} -> {after}")

    # Not clicked by the user: the page's own navigation to a foreign scheme goes nowhere.
    received.unlink(missing_ok=True)
    steps.run("goto", "mailto:scripted@example.org")
    after = steps.run("where")
    check("a scripted mailto: navigation keeps the page", after and after["href"] == before["href"], after)
    check("a scripted mailto: navigation is not handed to the desktop", not received.exists(),
          received.exists() and received.read_text())

    # A scheme no application of this desktop opens: the page stays and standard error says so.
    steps.run("link", "tel:+5511999999999")
    click(window, 200, 100)
    said = wait_until(lambda: "no application opens tel: links" in log_path.read_text(), 30)
    check("a link no application opens is reported on standard error", said, log_path.read_text()[-400:])
    after = steps.run("where")
    check("the page stays where it was after a tel: link", after and after["href"] == before["href"]
          and after["loads"] == before["loads"], after)


def files_named(root, part):
    return [str(p) for p in Path(root).rglob("*") if part in p.name]


def answer_dialog(key, shell_pid):
    dialog = wait_until(lambda: visible_windows(f"^{DIALOG_TITLE}$", shell_pid), 30)
    if not dialog:
        return False
    run("xdotool", "windowfocus", "--sync", dialog[0])
    run("xdotool", "key", "--clearmodifiers", key)
    return wait_until(lambda: not visible_windows(f"^{DIALOG_TITLE}$", shell_pid), 30)


def download(steps, home, downloads, shell_pid):
    before = steps.run("where")
    steps.run("goto", "/download/surprise")
    check("an attachment opens the save dialog; Escape closes it", answer_dialog("Escape", shell_pid), "no dialog or still open")
    check("a cancelled download writes no file", not files_named(home, "surprise"), files_named(home, "surprise"))
    after = steps.run("where")
    check("the page stays where it was during a download", after and after["href"] == before["href"], after)

    steps.run("goto", "/download/surprise")
    check("the save dialog comes again; Enter saves", answer_dialog("Return", shell_pid), "no dialog or still open")
    saved = downloads / "surprise.desktop"
    done = wait_until(lambda: saved.exists() and saved.read_bytes() == SURPRISE, 30)
    check("the file is saved in the download folder under its plain name", done, files_named(home, "surprise"))
    check("nothing else was written under the suggested name",
          files_named(home, "surprise") == [str(saved)], files_named(home, "surprise"))
    if saved.exists():
        mode = stat.S_IMODE(saved.stat().st_mode)
        check("the saved file is not executable", mode & 0o111 == 0, oct(mode))


def drag(source, target, to_x, to_y):
    """Drags with the mouse from the middle of window `source` to (to_x, to_y) in window `target`."""
    geometry = run("xdotool", "getwindowgeometry", "--shell", target).stdout
    where = dict(line.split("=", 1) for line in geometry.split())
    x, y = int(where["X"]) + to_x, int(where["Y"]) + to_y
    run("xdotool", "mousemove", "--window", source, "100", "100", "mousedown", "1")
    # Enough small moves for the toolkit to start a drag and for the target to see it arrive; each
    # xdotool call returns once the server has the event.
    for i in range(1, 11):
        run("xdotool", "mousemove", "--window", source, str(100 + 4 * i), str(100 + 4 * i))
    for i in range(1, 21):
        run("xdotool", "mousemove", str(x - 40 + 2 * i), str(y))
    run("xdotool", "mouseup", "1")


def drops(steps, stand_in, window, drag_source, port):
    link = f"http://127.0.0.1:{port}/dropped-link"
    for kind, value in (("link", link), ("text", "texto arrastado")):
        before = steps.run("where")
        source = subprocess.Popen([drag_source, kind, value, "800", "100"], stdout=subprocess.PIPE, text=True)
        said = []

        def listen(stream=source.stdout, lines=said):
            for line in stream:
                lines.append(line.strip())
        threading.Thread(target=listen, daemon=True).start()
        try:
            found = wait_until(lambda: visible_windows("^drag source$", source.pid), 20)
            if not check(f"the drag source for a {kind} is up", found, "no window"):
                continue
            drag(found[0], window, 200, 600)  # onto the page's drop area
            ended = wait_until(lambda: "drag-end" in said, 20)
            check(f"the dragged {kind} was dropped on the window", ended, "the drag did not end")
            after = steps.run("where")
            check(f"a dropped {kind} does not navigate the web view", after and after["href"] == before["href"]
                  and after["loads"] == before["loads"], f"{before} -> {after}")
            seen = steps.run("drops")
            check(f"a dropped {kind} does not reach the page as a drop", seen and seen["drops"] == [], seen)
        finally:
            source.kill()
            source.wait()
    check("nothing requested the dropped link", "/dropped-link" not in stand_in.hits, stand_in.hits)


def reload_keys(steps, window):
    for keys in ("F5", "ctrl+r", "ctrl+shift+r"):
        before = steps.run("where")
        count = len(steps.loads)
        run("xdotool", "windowfocus", "--sync", window)
        run("xdotool", "key", "--clearmodifiers", keys)
        after = steps.wait_loaded(count + 1, 30)
        check(f"{keys} reloads the page", after and before and after["href"] == before["href"]
              and after["loads"] == before["loads"] + 1, f"{before} -> {after}")


def oversized(steps, stand_in, shell_pid):
    peak_start = processes.peak_memory_kib(shell_pid)
    refused = steps.run("hugeRefused", BODY_LIMIT + 1, timeout=120)
    check("a remote page's refused call is refused before its body is read (no 413)",
          refused == {"error": "Command plugin:window|title not allowed by ACL"}, refused)
    peak_before = processes.peak_memory_kib(shell_pid)
    steps.run("goto", "porthole://localhost/")
    local = stand_in.wait_for("local", 120)
    if not check("the local page reported", local is not None, "no report"):
        return False
    peak_after = processes.peak_memory_kib(shell_pid)
    print(f"shell memory peak (VmHWM): {peak_start} KiB at first, {peak_before} KiB after a refused call with a "
          f"body over the limit, {peak_after} KiB after a local call with a body over the limit")
    check("a body over the limit is answered 413 Payload Too Large", local["oversized"] == {"error": "Payload Too Large"},
          local["oversized"])
    check("a body under the limit goes through", local["atLimit"] == {"ok": "1.0.0"}, local["atLimit"])
    check("the shell stays responsive after an oversized body", local["afterwards"] == {"ok": "1.0.0"},
          local["afterwards"])
    frame = local["frame"]
    check("a remote frame's call over the IPC scheme is refused",
          frame.get("overScheme") == {"error": "Command plugin:app|version not allowed by ACL"}, frame)
    check("a remote frame's post-message never reaches the shell's commands", local["heardFromFrame"] is None,
          local["heardFromFrame"])
    check("the page starts with the desktop's dark scheme", local.get("dark") is True, local.get("dark"))
    return True


def theme(steps, desktop):
    """The page's scheme is set through GTK's dark preference; the desktop's switches still arrive."""
    for name, dark, event in (("Adwaita", False, "light"), ("Adwaita-dark", True, "dark"), ("Adwaita", False, "light")):
        desktop.switch(name)
        state = {}

        def arrived():
            state["last"] = steps.run("theme", page="local")
            last = state["last"]
            return last and last["dark"] is dark and last["events"] and last["events"][-1] == event
        check(f"the desktop switching to {event} reaches the page and the window's theme event",
              wait_until(arrived, 30, interval=0.3), state.get("last"))


if __name__ == "__main__":
    main()
    checks.finish()
