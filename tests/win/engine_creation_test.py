#!/usr/bin/env python3
"""The Windows program under wine with the stand-in engine installed as the stable runtime: the web
view is created in the engine's order with this program's values, and closing the window ends the
process with status 0."""
import argparse
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import run_with_output  # noqa: E402

STABLE_CLIENT_STATE = r"HKLM\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_VERSION = "125.0.1.2"
ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
             "--autoplay-policy=no-user-gesture-required")
IPC_SHIM = ("Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
            "window.chrome.webview.postMessage(s) }) });")


def remove_prefix(env, work):
    """Stops the private prefix's wineserver and removes the prefix, whether the test passed or not."""
    subprocess.run(["wineserver", "-k"], env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=60)
    shutil.rmtree(work, ignore_errors=True)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def expect_order(log, expected):
    """Each expected line, in this order, each matched by the start of a log line."""
    at = 0
    for want in expected:
        while at < len(log) and not log[at].startswith(want):
            at += 1
        if at == len(log):
            fail("%r missing or out of order in the recorded calls:\n%s" % (want, "\n".join(log)))
        at += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--main-class", required=True)
    parser.add_argument("--start-address", required=True)
    parser.add_argument("--local-scheme", required=True)
    parser.add_argument("--ipc-scheme", required=True)
    parser.add_argument("--identifier", required=True)
    parser.add_argument("--address-variable", required=True,
                        help="the variable test builds read their service address from; the shipped program must not")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        fail("no display: run under Xvfb (./test starts one)")

    work = tempfile.mkdtemp(prefix="meludora-engine-creation-")
    log_path = os.path.join(work, "calls.log")
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"),
               PATH=os.environ.get("PATH", "") + ":/usr/lib/wine", STAND_IN_LOG="Z:" + log_path.replace("/", "\\"))
    env[args.address_variable] = "http://127.0.0.1:9/not-the-service/"
    atexit.register(remove_prefix, env, work)
    made = subprocess.run([args.wine_run, "cmd", "/c", "exit"], env=env, capture_output=True, text=True, timeout=240)
    if made.returncode != 0:
        fail("could not make the private wine prefix: " + made.stdout + made.stderr)
    runtime = os.path.join(env["WINEPREFIX"], "drive_c", "runtime", RUNTIME_VERSION, "EBWebView", "x64")
    os.makedirs(runtime)
    shutil.copy(args.engine, os.path.join(runtime, "EmbeddedBrowserWebView.dll"))
    subprocess.run([args.wine_run, "reg", "add", STABLE_CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ",
                    "/d", "C:\\runtime\\" + RUNTIME_VERSION, "/f", "/reg:32"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    stderr_path = os.path.join(work, "stderr.txt")
    with open(stderr_path, "wb") as stderr:
        program = subprocess.Popen([args.wine_run, args.program], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        deadline = time.time() + 120
        log = []
        while time.time() < deadline and program.poll() is None:
            if os.path.exists(log_path):
                with open(log_path, encoding="utf-8") as f:
                    log = f.read().splitlines()
                if any(line.startswith("add_ContainsFullScreenElementChanged") for line in log):
                    break
            time.sleep(0.5)
        if program.poll() is not None:
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                fail("the program ended early with %d: %s\n%s" % (program.returncode, f.read(), "\n".join(log)))
        if not log:
            fail("the stand-in engine recorded nothing")
        closed = run_with_output([args.wine_run, args.probe, "--close", args.main_class], env, 120)
        if closed.returncode != 0:
            fail("no main window to close: " + closed.stdout)
        try:
            code = program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("the program did not end after its window was closed")
    finally:
        if program.poll() is None:
            program.kill()
    with open(log_path, encoding="utf-8") as f:
        log = f.read().splitlines()
    print("\n".join(log))
    if code != 0:
        fail("exit status %d after the window closed, expected 0" % code)

    scripts = [line for line in log if line.startswith("AddScriptToExecuteOnDocumentCreated ")]
    if not scripts or scripts[0] != "AddScriptToExecuteOnDocumentCreated " + IPC_SHIM:
        fail("the first document script is not the ipc object: %r" % scripts[:1])
    filters = [line for line in log if line.startswith("AddWebResourceRequestedFilter ")]
    expected_filters = sorted("AddWebResourceRequestedFilter http://%s.* 0" % scheme
                              for scheme in (args.local_scheme, args.ipc_scheme))
    if sorted(filters) != expected_filters:
        fail("resource filters %r, expected %r" % (filters, expected_filters))
    navigations = [line for line in log if line.startswith("Navigate ")]
    if navigations != ["Navigate " + args.start_address]:
        fail("navigations %r, expected the start address %r" % (navigations, args.start_address))

    folders = [line for line in log if line.startswith("userDataFolder ")]
    if len(folders) != 1 or not folders[0].endswith("\\AppData\\Local\\" + args.identifier):
        fail("the engine was not given the profile folder: %r" % folders)
    expect_order(log, [
        "userDataFolder ",
        "options.AdditionalBrowserArguments " + ARGUMENTS,
        # The SDK default our declarations follow, never an empty text.
        "options.TargetCompatibleBrowserVersion 146.0.3848.0",
        "options.AreBrowserExtensionsEnabled 0",
        "options.ScrollBarStyle 0",
        "CreateCoreWebView2Controller window",
        "get_CoreWebView2",
        "get_Settings",
        "Settings.IsStatusBarEnabled 0",
        "Settings.AreDefaultContextMenusEnabled 1",
        "Settings.IsZoomControlEnabled 0",
        "Settings.AreDevToolsEnabled 0",
        "Settings.IsScriptEnabled 1",
        "add_WindowCloseRequested",
        "add_ContentLoading",
        "add_NavigationCompleted",
        "add_NavigationStarting",
        "add_NewWindowRequested",
        "AddScriptToExecuteOnDocumentCreated " + IPC_SHIM,
        "add_WebMessageReceived",
        "AddWebResourceRequestedFilter",
        "add_WebResourceRequested",
        "AddScriptToExecuteOnDocumentCreated",
        "Navigate " + args.start_address,
        "put_IsVisible 1",
        "MoveFocus 0",
        "put_Bounds 0,0,444,768",
        "add_GotFocus",
        "add_LostFocus",
        "add_ContainsFullScreenElementChanged",
        "Close",
    ])
    if len(scripts) < 2:
        fail("only the ipc object was installed; the bridge's scripts are missing")
    print("ok: created in order with the program's values, closed with status 0")


if __name__ == "__main__":
    main()
