#!/usr/bin/env python3
"""The Windows program under wine, driven by the scripted stand-in engine: the service's navigation
fails, and the program must put its own offline page in place of the engine's error page, try the
configured address again after the first delay, and turn the page's retry address into a try of
the configured address. An HTTP error answer (no web error status) and a cancelled navigation leave
the page alone."""
import os
import sys
import time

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


def run_failures(args):
    with WinePrefix(args.wine_run, args.engine, "meludora-offline-") as prefix:
        run_failure(prefix, args, HOST_NAME_NOT_RESOLVED, "no-connection")
        run_failure(prefix, args, CONNECTION_ABORTED, "not-answering")
        run_failure(prefix, args, CERTIFICATE_IS_INVALID, "not-secure")


if __name__ == "__main__":
    sys.exit(main())
