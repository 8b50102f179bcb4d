"""The Linux program as the end-to-end scripts run it: an X display, a private home with its XDG
folders, the probe script the test build loads into every document, the service address it reads
from the environment, and the program's start and close as a user's desktop would do them."""

import argparse
import contextlib
import os
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

from checks import check

# The end-to-end tests' probe scripts, which write_probe() reads by name.
PROBES = Path(__file__).resolve().parent.parent / "e2e"

# The test build loads the script this variable names into every document (tests/e2e/probe_backend.cpp).
PROBE_VARIABLE = "MELUDORA_E2E_PROBE"
# The start of the main window's title, as an xdotool name pattern.
WINDOW_NAME = "^MELUDORA - "


def parse_arguments(**more):
    """The arguments every end-to-end script takes (the test build, the close tool, the name of the
    service address variable, the artefacts folder, which is made) and the options `more` names,
    each with its help text: drag_source="..." is the option --drag-source."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the test build of the program")
    parser.add_argument("--close-window", required=True, help="the tool that closes a window as a window manager does")
    for name, help_text in more.items():
        parser.add_argument("--" + name.replace("_", "-"), required=True, help=help_text)
    parser.add_argument("--address-variable", required=True,
                        help="the environment variable that gives the test build its service address")
    parser.add_argument("--artefacts", required=True, type=Path)
    args = parser.parse_args()
    args.artefacts.mkdir(parents=True, exist_ok=True)
    return args


def run(*args, timeout=30):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def run_tolerant(*args, timeout=30):
    """Runs an X tool; one that hangs (the X server busy) counts as failed, not as the test's end."""
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, None, "", "timed out")


def wait_until(condition, timeout, interval=0.2):
    """The first true value of condition() within timeout seconds, else None."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def display_in_use(number, root=Path("/tmp")):
    """Whether an X server holds display `number`: its lock file names a running process, or, with
    no lock, its socket takes a connection. A server that was killed leaves both behind, and Xvfb
    takes such a display over, so it does not count. `root` is where X keeps them."""
    try:
        pid = int((root / f".X{number}-lock").read_text().strip())
    except FileNotFoundError:
        pid = None
    except (OSError, ValueError):
        return True  # a lock we cannot read: leave that display alone
    if pid is not None:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return False
        except PermissionError:
            pass  # running, under another user
        return True
    try:
        return socket_accepts(root / ".X11-unix" / f"X{number}")
    except OSError:
        return True


def socket_accepts(path):
    """Whether a server listens on the Unix socket at `path` (False where a socket is left with
    nobody behind it, or none is there yet); other errors are raised."""
    with socket.socket(socket.AF_UNIX) as probe:
        try:
            probe.connect(str(path))
        except (ConnectionRefusedError, FileNotFoundError):
            return False
    return True


def start_display():
    """An Xvfb of our own, made $DISPLAY, when no display is given; None when one is. Stop it with
    stop_display."""
    if os.environ.get("DISPLAY"):
        return None
    for number in range(140, 220):
        if display_in_use(number):
            continue
        # -noreset: the server must stay up between one program's exit and the next one's start.
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                   "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Up once its socket takes connections (a killed server's may be there already); gone early
        # when another server took the number meanwhile.
        socket_path = Path(f"/tmp/.X11-unix/X{number}")
        up = wait_until(lambda: server.poll() is not None or socket_accepts(socket_path), 10, 0.05)
        if up and server.poll() is None:
            os.environ["DISPLAY"] = f":{number}"
            return server
        server.kill()
        server.wait()
    raise SystemExit("could not start Xvfb on any display from :140 to :219")


def stop_display(server):
    """Ends an Xvfb from start_display so that it removes its lock and socket (a killed one cannot);
    killed only when it does not end within ten seconds."""
    server.terminate()
    try:
        server.wait(10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


@contextlib.contextmanager
def private_session(prefix):
    """A display (see start_display) and a fresh folder to be the program's home; both go at the end."""
    display_server = start_display()
    home = Path(tempfile.mkdtemp(prefix=prefix))
    try:
        yield home
    finally:
        shutil.rmtree(home, ignore_errors=True)
        if display_server:
            stop_display(display_server)


def home_folders(home):
    """The variables that put the program's home and its XDG data, cache and config folders below `home`."""
    return {
        "HOME": str(home),
        "XDG_DATA_HOME": str(home / "data"),
        "XDG_CACHE_HOME": str(home / "cache"),
        "XDG_CONFIG_HOME": str(home / "config"),
    }


def write_probe(home, template, replacements):
    """The probe script `template` (a file in tests/e2e/) with each placeholder of `replacements`
    replaced in order, saved as home/probe.js; its path."""
    text = (PROBES / template).read_text()
    for placeholder, value in replacements.items():
        text = text.replace(placeholder, str(value))
    probe = home / "probe.js"
    probe.write_text(text)
    return probe


def program_env(home, probe, address_variable, address, **more):
    """This process's environment for a test build: its home below `home`, the probe script, no
    accessibility bus, the service address in `address_variable`, then `more`."""
    env = dict(os.environ)
    env.update(home_folders(home))
    env.update({PROBE_VARIABLE: str(probe), "NO_AT_BRIDGE": "1", address_variable: address})
    env.update(more)
    return env


def launch_command(program):
    """The command that runs `program` inside a session bus of its own, where dbus-run-session is there."""
    if shutil.which("dbus-run-session"):
        return ["dbus-run-session", "--", program]
    return [program]


def start_program(program, env, log_path, session_bus=True):
    """Starts `program` (through launch_command when session_bus) with its standard output and error
    written to log_path; the process."""
    command = launch_command(program) if session_bus else [program]
    with open(log_path, "w") as log:
        return subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)


def find_window(process, timeout):
    """The first visible main window within timeout seconds; None once `process` has ended or on time-out."""
    def visible():
        if process.poll() is not None:
            return "gone"
        found = run_tolerant("xdotool", "search", "--onlyvisible", "--name", WINDOW_NAME).stdout.split()
        return found[0] if found else None
    window = wait_until(visible, timeout, 0.3)
    return None if window == "gone" else window


def close_window(close_tool, window, process, timeout=30):
    """Asks `window` (when there is one) to close the way a window manager does, with the close tool,
    and waits for `process` to end: its exit status, or None when it still runs after timeout seconds."""
    if window:
        run(close_tool, window)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def expect_clean_exit(name, close_tool, window, process, timeout=30):
    """close_window, then the check `name` that the process ended with status 0; the status."""
    status = close_window(close_tool, window, process, timeout)
    check(name, status == 0, f"still running {timeout} s after the close request" if status is None else status)
    return status


def stop(process):
    """Kills `process` if it still runs, and reaps it."""
    if process.poll() is None:
        process.kill()
        process.wait()
