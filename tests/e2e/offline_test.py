#!/usr/bin/python3
"""End to end in the real engine: the service cannot be reached.

The program (built with its service address at the loopback stand-in) starts while nothing answers
there: it must show the bundle's offline page, and show the service by itself once the stand-in is
started. A stand-in answering 503 shows its own page; one with a self-signed certificate (made here,
at test time) shows the not-secure text and no way to go on. A probe script in every document
reports what the page shows to an observer on another loopback address, which stays up while the
service's stand-in is down. Artefacts (screenshots, program logs) go to --artefacts.
"""

import json
import re
import socket
import ssl
import subprocess
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

HERE = Path(__file__).resolve().parent
import checks
from checks import check
from program_env import (close_window, find_window, parse_arguments, private_session, program_env,
                         start_program, stop, write_probe)
from program_env import run_tolerant as run
from stand_in import StandIn

OBSERVER_HOST = "127.0.0.2"
INTERNALS = "__PORTHOLE_INTERNALS__"
RETRY_ADDRESS = "porthole://localhost/retry-service"
LONGEST_RETRY_DELAY = 60

class Observer:
    """Takes the probe's reports: one JSON object per loaded top-level document."""

    def __init__(self, port):
        self.reports = []
        self.click = False  # the next poll of the offline page presses its retry link
        self._changed = threading.Condition()
        observer = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _take(self, text):
                try:
                    report = json.loads(text)
                except ValueError:
                    return
                with observer._changed:
                    observer.reports.append(report)
                    observer._changed.notify_all()

            def _answer(self):
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                self._take(self.rfile.read(length).decode("utf-8", "replace"))
                self._answer()

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/click":
                    with observer._changed:
                        click, observer.click = observer.click, False
                    body = json.dumps({"click": click}).encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(body)))
                    self.send_header("Access-Control-Allow-Origin", "*")
                    self.end_headers()
                    self.wfile.write(body)
                    return
                self._take(urllib.parse.parse_qs(url.query).get("data", ["null"])[0])
                self._answer()

        self._server = ThreadingHTTPServer((OBSERVER_HOST, port), Handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        self._server.shutdown()
        self._server.server_close()

    def wait_for(self, predicate, timeout):
        """The first report (from now on or earlier) that satisfies predicate, or None."""
        with self._changed:
            found = []

            def ready():
                found[:] = [r for r in self.reports if predicate(r)]
                return bool(found)

            self._changed.wait_for(ready, timeout)
            return found[0] if found else None


class FixedAnswer:
    """A stand-in that answers every request with one status and page, over HTTP or HTTPS."""

    def __init__(self, port, status, body, certificate=None):
        self.requests = []
        answer = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                answer.requests.append(self.path)
                data = body.encode()
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

        self._server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        self._server.shutdown()
        self._server.server_close()


def free_port():
    """A loopback port nothing listens on now, free on the observer's address too."""
    for _ in range(20):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        with socket.socket() as other:
            try:
                other.bind((OBSERVER_HOST, port))
            except OSError:
                continue
        return port
    raise SystemExit("no free loopback port")


def self_signed_certificate(folder):
    key, cert = folder / "key.pem", folder / "cert.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    return str(cert), str(key)


def backdrop(path):
    """The colour just inside the window's top-left corner of a screenshot, as (r, g, b)."""
    pixel = run("convert", str(path), "-format", "%[fx:int(255*p{8,8}.r)],%[fx:int(255*p{8,8}.g)],"
                "%[fx:int(255*p{8,8}.b)]", "info:").stdout.strip()
    numbers = [float(n) for n in re.findall(r"[\d.]+", pixel)[:3]]
    return tuple(numbers) if len(numbers) == 3 else None


def is_teal(colour):
    return colour is not None and colour[1] > colour[0] + 40 and colour[2] > colour[0] + 40


def screenshot_when(window, path, shows, timeout):
    """Screenshots of the window (as the screen shows it: the engine draws in a window of its own)
    until `shows` holds for the backdrop colour; the last one stays at `path`. Returns the colour
    and every colour seen."""
    deadline = time.monotonic() + timeout
    seen = []
    while True:
        if path.exists():
            path.unlink()
        run("import", "-screen", "-window", window, str(path), timeout=10)
        colour = backdrop(path) if path.exists() else None
        if colour not in seen:
            seen.append(colour)
        if shows(colour) or time.monotonic() > deadline:
            return colour, seen
        time.sleep(0.3)


def is_offline_page(report):
    return report.get("url", "").startswith("porthole://localhost/offline.html")


class Program:
    """One start of the program, with its log, closed again at the end."""

    def __init__(self, args, binary, env, log_path):
        self.args = args
        self.log_path = log_path
        self.process = start_program(binary, env, log_path)
        self.window = find_window(self.process, 60)

    def close(self):
        """The exit status after the close request; None when the program had already ended, had no
        window or is still running (then killed)."""
        status = None
        if self.window and self.process.poll() is None:
            status = close_window(self.args.close_window, self.window, self.process)
        stop(self.process)
        return status

    def log(self):
        return Path(self.log_path).read_text(errors="replace")


def expect_offline_page(name, report, heading, reason, retry, lang):
    check(f"{name}: the offline page is shown", report is not None, "no report from the offline page")
    if report is None:
        return
    check(f"{name}: heading", report["heading"] == heading, report["heading"])
    check(f"{name}: reason in the page", report["reason"] == reason, report["reason"])
    check(f"{name}: language", report["lang"] == lang, report["lang"])
    check(f"{name}: the retry control", report["retry"] == retry, report["retry"])
    check(f"{name}: the only link asks the shell for a try", report["links"] == [RETRY_ADDRESS], report["links"])
    check(f"{name}: the only control is the retry", report["controls"] == [retry], report["controls"])
    check(f"{name}: bridge calls and fetches were watched", report["watching"] is True, report)
    check(f"{name}: no bridge call and no fetch", report["calls"] == [], report["calls"])


def stopped_service(args, env, artefacts):
    """Nothing answers at the service's address; then the stand-in starts."""
    observer = Observer(args.port)
    program = Program(args, args.program, env, artefacts / "program-offline.log")
    stand_in = None
    try:
        check("stopped service: the window appears", program.window is not None, "no window")
        if not program.window:
            return
        report = observer.wait_for(is_offline_page, 60)
        expect_offline_page("stopped service", report, "O MELUDORA não está respondendo", "not-answering",
                            "Tentar novamente", "pt-BR")
        if report:
            check("stopped service: the page explains in Portuguese",
                  "O serviço pode estar fora do ar" in report["bodyText"], report["bodyText"])
        shot = artefacts / "offline.png"
        colour, seen = screenshot_when(program.window, shot, is_teal, 60)
        check(f"offline page screenshot saved to {shot}", shot.exists() and colour is not None, seen)
        # The page's teal backdrop, not the engine's white error page.
        check("the window shows the offline page's backdrop", is_teal(colour), seen)
        check("stopped service: the log tells the failure", "connection refused" in program.log(), program.log())

        stand_in = StandIn(args.port)
        stand_in.start()
        started = time.monotonic()
        remote = stand_in.wait_for("remote", LONGEST_RETRY_DELAY + 30)
        waited = time.monotonic() - started
        check("the service is shown by itself once it answers", remote is not None, "no report from the service page")
        check(f"within the longest retry delay ({waited:.1f} s)", waited <= LONGEST_RETRY_DELAY + 15, waited)
        shown = observer.wait_for(lambda r: r.get("url") == f"http://127.0.0.1:{args.port}/", 30)
        check("the service's page is the window's document", shown is not None and shown["heading"] is None, shown)
        shot = artefacts / "recovered.png"
        colour, seen = screenshot_when(program.window, shot, lambda c: c is not None and not is_teal(c), 30)
        check(f"the window shows the service again ({shot})", colour is not None and not is_teal(colour), seen)
        status = program.close()
        check("stopped service: closing ends the process with status 0", status == 0, status)
    finally:
        program.close()
        observer.stop()
        if stand_in:
            stand_in.stop()


def service_busy(args, env, artefacts):
    """The stand-in answers 503 with its own page: that page is shown, not ours."""
    observer = Observer(args.port)
    busy = FixedAnswer(args.port, 503, "<!doctype html><title>busy</title><h1>Em manutenção</h1>")
    program = Program(args, args.program, env, artefacts / "program-503.log")
    try:
        check("503: the window appears", program.window is not None, "no window")
        report = observer.wait_for(lambda r: r.get("url") == f"http://127.0.0.1:{args.port}/", 60)
        check("503: the stand-in's own page is shown", report is not None and report["heading"] == "Em manutenção",
              report)
        check("503: the offline page is not shown", observer.wait_for(is_offline_page, 0) is None, observer.reports)
        check("503: no failure in the log", "offline page" not in program.log(), program.log())
        check("503: status 0 on close", program.close() == 0)
    finally:
        program.close()
        observer.stop()
        busy.stop()


def untrusted_certificate(args, env, artefacts, home):
    """The service over HTTPS with a self-signed certificate: not secure, no way to go on."""
    observer = Observer(args.port)
    secure = FixedAnswer(args.port, 200, "<!doctype html><title>x</title><h1>Should not be shown</h1>",
                         certificate=self_signed_certificate(home))
    tls = dict(env)
    tls[args.address_variable] = f"https://127.0.0.1:{args.port}/"
    program = Program(args, args.program, tls, artefacts / "program-tls.log")
    try:
        check("TLS: the window appears", program.window is not None, "no window")
        report = observer.wait_for(is_offline_page, 60)
        expect_offline_page("TLS", report, "A conexão não é segura", "not-secure", "Tentar novamente", "pt-BR")
        if report:
            for word in ("continuar", "prosseguir", "ignorar", "mesmo assim"):
                check(f"TLS: nothing offers to '{word}'", word not in report["bodyText"].lower(), report["bodyText"])
        check("TLS: the stand-in never served a page", secure.requests == [], secure.requests)
        check("TLS: the stand-in's page is never shown",
              observer.wait_for(lambda r: r.get("heading") == "Should not be shown", 0) is None, observer.reports)
        if program.window:
            shot = artefacts / "offline-not-secure.png"
            colour, seen = screenshot_when(program.window, shot, is_teal, 60)
            check(f"not-secure screenshot saved to {shot}, showing the page", is_teal(colour), seen)
        check("TLS: status 0 on close", program.close() == 0)
    finally:
        program.close()
        observer.stop()
        secure.stop()


def english_system(args, env, artefacts):
    """The system language is not Portuguese: the page speaks English. Its retry link, pressed once
    the automatic tries are far apart, brings the service at once."""
    observer = Observer(args.port)
    english = dict(env, LANG="en_US.UTF-8", LANGUAGE="en_US:en", LC_ALL="en_US.UTF-8")
    program = Program(args, args.program, english, artefacts / "program-english.log")
    stand_in = None
    try:
        report = observer.wait_for(is_offline_page, 60)
        expect_offline_page("English", report, "MELUDORA is not responding", "not-answering", "Try again", "en")
        # Two automatic tries fail (after 5 s and 10 s): the next one is 20 s away.
        third = observer.wait_for(lambda r: is_offline_page(r) and len(
            [x for x in observer.reports if is_offline_page(x)]) >= 3, 40)
        check("English: the automatic tries came and failed", third is not None,
              [r.get("url") for r in observer.reports])
        if third:
            stand_in = StandIn(args.port)
            stand_in.start()
            pressed = time.monotonic()
            observer.click = True
            service = f"http://127.0.0.1:{args.port}/"
            shown = observer.wait_for(lambda r: r.get("url") == service, 30)
            waited = time.monotonic() - pressed
            check("the retry link brings the service", shown is not None, "the service was not shown")
            check(f"the retry link brings it before the next automatic try ({waited:.1f} s)", waited < 15, waited)
        check("English: status 0 on close", program.close() == 0)
    finally:
        program.close()
        observer.stop()
        if stand_in:
            stand_in.stop()


def main():
    args = parse_arguments()
    args.port = free_port()
    print(f"service address http://127.0.0.1:{args.port}/ (nothing listens there yet)", flush=True)

    artefacts = args.artefacts
    with private_session("meludora-offline-") as home:
        probe = write_probe(home, "offline_probe.js", {"@OBSERVER@": f"http://{OBSERVER_HOST}:{args.port}",
                                                       "@INTERNALS@": INTERNALS})
        env = program_env(home, probe, args.address_variable, f"http://127.0.0.1:{args.port}/",
                          LANG="pt_BR.UTF-8", LANGUAGE="pt_BR:pt", LC_ALL="pt_BR.UTF-8")
        stopped_service(args, env, artefacts)
        service_busy(args, env, artefacts)
        untrusted_certificate(args, env, artefacts, home)
        english_system(args, env, artefacts)


if __name__ == "__main__":
    main()
    checks.finish()
