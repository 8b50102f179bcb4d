#!/usr/bin/env python3
"""The Windows program under wine, driven by the scripted stand-in engine: the service's navigation
fails, and the program must put its own offline page in place of the engine's error page, try the
configured address again after the first delay, and turn the page's retry address into a try of
the configured address. An HTTP error answer (no web error status) and a cancelled navigation leave
the page alone. A navigation the engine turns into a download ends as aborted before the engine
reports the download (as the real engine does): the page stays, and only a real loss of the
service's own navigation still shows the offline page."""
import json
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_program import Failure, WinePrefix, program_arguments, results, run_test  # noqa: E402

LOCAL = "http://porthole.localhost"
FIRST_DELAY_S = 5

# COREWEBVIEW2_WEB_ERROR_STATUS values used here.
UNKNOWN = 0
CONNECTION_ABORTED = 9
OPERATION_CANCELED = 14
HOST_NAME_NOT_RESOLVED = 13
CERTIFICATE_IS_INVALID = 5


def navigations(log):
    return [line[len("Navigate "):] for line in log if line.startswith("Navigate ")]


def run_failure(prefix, args, status, expected_page):
    """One start: the start address fails with `status`; the page shown, then the tries."""
    scenario = [
        {"mode": "extended"},
        # Not failures of the service: an HTTP error answer and a stopped navigation.
        {"event": "navigation_completed", "id": "http-error", "success": False, "web_error_status": UNKNOWN},
        {"event": "navigation_completed", "id": "cancelled", "success": False, "web_error_status": OPERATION_CANCELED},
        {"event": "navigation_completed", "id": "failed", "success": False, "web_error_status": status},
        # Long enough for the first automatic try.
        {"event": "pause", "ms": (FIRST_DELAY_S + 2) * 1000},
        {"event": "navigation_starting", "id": "retry", "uri": LOCAL + "/retry-service?to=https://elsewhere.example/"},
        {"event": "pause", "ms": 500},
    ]
    started = time.time()
    log = prefix.play(args.program, scenario, args.probe, args.main_class)
    seen = navigations(log)
    problems = []
    if not seen or seen[0] != args.start_address:
        problems.append("the first navigation is not the start address: %r" % seen[:1])
    if seen[1:2] != [LOCAL + "/offline.html?reason=" + expected_page]:
        problems.append("after the failure the program navigated to %r, expected the offline page for %s"
                        % (seen[1:2], expected_page))
    tries = seen[2:]
    if len(tries) < 2:
        problems.append("expected a try after the delay and one for the retry address, got %r" % tries)
    if any(address != args.start_address for address in tries):
        problems.append("a try went elsewhere than the configured address: %r" % tries)
    answers = {r.get("id"): r for r in results(log)}
    retry = answers.get("retry", {})
    if retry.get("cancel") is not True:
        problems.append("the retry address was not cancelled in the engine: %r" % retry)
    for ident in ("http-error", "cancelled", "failed"):
        if answers.get(ident, {}).get("handler_result") != 0:
            problems.append("%s: the handler answered %r" % (ident, answers.get(ident)))
    if problems:
        raise Failure("web error status %d:\n  %s\nlog:\n%s" % (status, "\n  ".join(problems), "\n".join(log[-30:])))
    print("ok: web error status %d shows the %s page and tries %s again (%.0f s)"
          % (status, expected_page, args.start_address, time.time() - started))


def main():
    parser = program_arguments()
    parser.add_argument("--start-address", required=True)
    args = parser.parse_args()
    return run_test(lambda: run_failures(args))


def navigation(ident, navigation_id, uri, outcome=None):
    """Navigation starting for `uri`, then (with an outcome: True, or a web error status) its end."""
    events = [{"event": "navigation_starting", "id": ident, "navigation_id": navigation_id, "uri": uri}]
    if outcome is True:
        events += [{"event": "content_loading", "navigation_id": navigation_id},
                   {"event": "navigation_completed", "id": ident + "-end", "navigation_id": navigation_id,
                    "success": True}]
    elif outcome is not None:
        events.append({"event": "navigation_completed", "id": ident + "-end", "navigation_id": navigation_id,
                       "success": False, "web_error_status": outcome})
    return events


def run_downloads(prefix, args, mode):
    """Downloads from the service's page, then a real loss of the service's own navigation."""
    start = args.start_address
    receipt = urllib.parse.urljoin(start, "comprovante.pdf")
    elsewhere = "https://arquivos.example/bilhete-7.zip"
    scenario = [{"mode": mode}]
    scenario += navigation("page", 1, start, True)
    # A link to a file of the service: the engine aborts the navigation, then starts the download.
    scenario += navigation("receipt", 2, receipt, CONNECTION_ABORTED)
    scenario.append({"event": "download_starting", "id": "receipt-download", "uri": receipt})
    # A link of the service that redirects to a file elsewhere; its download is reported a little later.
    scenario += navigation("ticket", 3, urllib.parse.urljoin(start, "baixar?bilhete=7"))
    scenario += navigation("ticket-redirect", 3, elsewhere, CONNECTION_ABORTED)
    scenario += [{"event": "pause", "ms": 300},
                 {"event": "download_starting", "id": "ticket-download", "uri": elsewhere},
                 # Past the wait for a download's report and past the first try's delay.
                 {"event": "pause", "ms": (FIRST_DELAY_S + 3) * 1000}]
    # The service's own navigation loses its connection: no download follows.
    scenario += navigation("lost", 4, start, CONNECTION_ABORTED)
    scenario.append({"event": "pause", "ms": 4000})
    log = prefix.play(args.program, scenario, args.probe, args.main_class)

    problems = []
    answers = {r.get("id"): r for r in results(log)}
    registered = "add_DownloadStarting" in log
    if registered != (mode == "extended"):
        problems.append("DownloadStarting registered: %s, expected it exactly where the engine has it" % registered)
    lost_at = next((i for i, line in enumerate(log)
                    if line.startswith("result ") and json.loads(line[len("result "):]).get("id") == "lost-end"), None)
    if lost_at is None:
        problems.append("the scenario did not reach the lost navigation")
        lost_at = len(log)
    before = navigations(log[:lost_at])
    after = navigations(log[lost_at:])
    if mode == "extended":
        if before != [start]:
            problems.append("the downloads replaced the page: navigations %r before the lost one, expected only %r"
                            % (before, [start]))
        for ident in ("receipt-download", "ticket-download"):
            got = answers.get(ident, {})
            untouched = {"cancel": False, "handled": False, "result_file_path_changed": False, "deferral": False,
                         "handler_result": 0}
            if any(got.get(key) != value for key, value in untouched.items()):
                problems.append("%s: the shell changed the engine's own download: %r" % (ident, got))
    offline = LOCAL + "/offline.html?reason=not-answering"
    # Without the engine's download report (base mode) the downloads cannot be told from a loss, so
    # the tries they led to may come first there.
    shown = after[:1] == [offline] if mode == "extended" else offline in after
    if not shown:
        problems.append("the lost navigation of the service led to %r, expected the offline page" % after)
    if problems:
        events = [line for line in log if line.startswith(("Navigate ", "result ", "add_DownloadStarting"))]
        raise Failure("%s mode, downloads:\n  %s\nnavigations and events:\n%s"
                      % (mode, "\n  ".join(problems), "\n".join(events)))
    print("ok: %s mode, %s; the lost service shows the offline page"
          % (mode, "downloads leave the page" if mode == "extended" else "no download report to wait for"))


def run_failures(args):
    with WinePrefix(args.wine_run, args.engine, "meludora-offline-") as prefix:
        run_downloads(prefix, args, "extended")
        run_downloads(prefix, args, "base")
        run_failure(prefix, args, HOST_NAME_NOT_RESOLVED, "no-connection")
        run_failure(prefix, args, CONNECTION_ABORTED, "not-answering")
        run_failure(prefix, args, CERTIFICATE_IS_INVALID, "not-secure")


if __name__ == "__main__":
    sys.exit(main())
