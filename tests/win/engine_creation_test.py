#!/usr/bin/env python3
"""The Windows program under wine with the stand-in engine installed as the stable runtime: the web
view is created in the engine's order with this program's values, and closing the window ends the
process with status 0."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import Failure, WinePrefix, program_arguments, run_test  # noqa: E402

ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
             "--autoplay-policy=no-user-gesture-required")
IPC_SHIM = ("Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
            "window.chrome.webview.postMessage(s) }) });")


def expect_order(log, expected):
    """Each expected line, in this order, each matched by the start of a log line."""
    at = 0
    for want in expected:
        while at < len(log) and not log[at].startswith(want):
            at += 1
        if at == len(log):
            raise Failure("%r missing or out of order in the recorded calls:\n%s" % (want, "\n".join(log)))
        at += 1


def main():
    parser = program_arguments()
    parser.add_argument("--start-address", required=True)
    parser.add_argument("--local-scheme", required=True)
    parser.add_argument("--ipc-scheme", required=True)
    parser.add_argument("--identifier", required=True)
    parser.add_argument("--address-variable", required=True,
                        help="the variable test builds read their service address from; the shipped program must not")
    args = parser.parse_args()
    return run_test(lambda: check_creation(args))


def check_creation(args):
    with WinePrefix(args.wine_run, args.engine, "meludora-engine-creation-") as prefix:
        run = prefix.start(args.program, env={args.address_variable: "http://127.0.0.1:9/not-the-service/"})
        try:
            run.wait_for_line(lambda line: line.startswith("add_ContainsFullScreenElementChanged"),
                              "the web view's last handler", timeout=120)
            code = run.close_main_window(args.probe, args.main_class)
        finally:
            run.kill()
        log = run.log()
    print("\n".join(log))
    if code != 0:
        raise Failure("exit status %d after the window closed, expected 0" % code)

    scripts = [line for line in log if line.startswith("AddScriptToExecuteOnDocumentCreated ")]
    if not scripts or scripts[0] != "AddScriptToExecuteOnDocumentCreated " + IPC_SHIM:
        raise Failure("the first document script is not the ipc object: %r" % scripts[:1])
    filters = [line for line in log if line.startswith("AddWebResourceRequestedFilter ")]
    expected_filters = sorted("AddWebResourceRequestedFilter http://%s.* 0" % scheme
                              for scheme in (args.local_scheme, args.ipc_scheme))
    if sorted(filters) != expected_filters:
        raise Failure("resource filters %r, expected %r" % (filters, expected_filters))
    navigations = [line for line in log if line.startswith("Navigate ")]
    if navigations != ["Navigate " + args.start_address]:
        raise Failure("navigations %r, expected the start address %r" % (navigations, args.start_address))

    folders = [line for line in log if line.startswith("userDataFolder ")]
    if len(folders) != 1 or not folders[0].endswith("\\AppData\\Local\\" + args.identifier):
        raise Failure("the engine was not given the profile folder: %r" % folders)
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
        raise Failure("only the ipc object was installed; the bridge's scripts are missing")
    print("ok: created in order with the program's values, closed with status 0")


if __name__ == "__main__":
    sys.exit(main())
