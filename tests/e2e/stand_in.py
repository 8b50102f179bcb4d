"""A loopback stand-in of the service for the end-to-end test.

It serves the home page the program starts on, records every request path, and takes the reports
the pages send back (POST /report/<name>, or GET /report-local?data=... when a local page navigates
back here). Reports and hits are read by the test through StandIn.wait_for / StandIn.hits.
"""

import json
import ssl
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

PAGES = Path(__file__).resolve().parent / "pages"


class StandIn:
    """Listens on 127.0.0.1:port; port 0 lets the system choose one, read back from .port."""

    def __init__(self, port, home_page="remote.html", routes=None, tls=None):
        """`routes` maps a path to a function taking the request handler; it answers that path
        (any method) in place of the pages below, e.g. with handler.respond(...). `tls`, a pair
        (certificate file, key file), makes it serve HTTPS."""
        self.routes = routes or {}
        # Named gates a page may poll (GET /gate?name=...) to wait for the test.
        self.gates = set()
        self.reports = {}
        self.hits = []
        self.proceed = threading.Event()
        self._changed = threading.Condition()
        stand_in = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _send(self, status, body=b"", content_type="text/html; charset=utf-8"):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def respond(self, status, body=b"", content_type="text/html; charset=utf-8", headers=None):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in (headers or {}).items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                stand_in._hit(url.path)
                if url.path in stand_in.routes:
                    stand_in.routes[url.path](self)
                elif url.path == "/":
                    self._send(200, (PAGES / home_page).read_bytes())
                elif url.path == "/report-local":
                    data = urllib.parse.parse_qs(url.query).get("data", ["null"])[0]
                    stand_in._report("local", json.loads(data))
                    self._send(200, (PAGES / "after_local.html").read_bytes())
                elif url.path == "/gate":
                    name = urllib.parse.parse_qs(url.query).get("name", [""])[0]
                    self._send(200, json.dumps({"open": name in stand_in.gates}).encode(), "application/json")
                elif url.path == "/proceed":
                    body = json.dumps({"go": stand_in.proceed.is_set()}).encode()
                    self._send(200, body, "application/json")
                else:
                    self._send(200, b"<!doctype html><title>elsewhere</title><p>elsewhere</p>")

            def do_POST(self):
                url = urllib.parse.urlsplit(self.path)
                stand_in._hit(url.path)
                if url.path in stand_in.routes:
                    stand_in.routes[url.path](self)
                    return
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if url.path.startswith("/report/"):
                    stand_in._report(url.path[len("/report/"):], json.loads(body or b"null"))
                    self._send(204)
                else:
                    self._send(404)

        self._server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def start(self):
        self._thread.start()

    def stop(self):
        self._server.shutdown()
        self._server.server_close()

    def _hit(self, path):
        with self._changed:
            self.hits.append(path)
            self._changed.notify_all()

    def _report(self, name, value):
        with self._changed:
            self.reports[name] = value
            self._changed.notify_all()

    def open_gate(self, name):
        with self._changed:
            self.gates.add(name)

    def wait_for(self, name, timeout):
        with self._changed:
            self._changed.wait_for(lambda: name in self.reports, timeout)
            return self.reports.get(name)
