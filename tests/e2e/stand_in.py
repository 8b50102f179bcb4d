"""A loopback stand-in of the service for the end-to-end test.

It serves the home page the program starts on, records every request path, and takes the reports
the pages send back (POST /report/<name>, or GET /report-local?data=... when a local page navigates
back here). Reports and hits are read by the test through StandIn.wait_for / StandIn.hits.
"""

import json
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

PAGES = Path(__file__).resolve().parent / "pages"


class StandIn:
    """Listens on 127.0.0.1:port; port 0 lets the system choose one, read back from .port."""

    def __init__(self, port):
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

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                stand_in._hit(url.path)
                if url.path == "/":
                    self._send(200, (PAGES / "remote.html").read_bytes())
                elif url.path == "/report-local":
                    data = urllib.parse.parse_qs(url.query).get("data", ["null"])[0]
                    stand_in._report("local", json.loads(data))
                    self._send(200, (PAGES / "after_local.html").read_bytes())
                elif url.path == "/proceed":
                    body = json.dumps({"go": stand_in.proceed.is_set()}).encode()
                    self._send(200, body, "application/json")
                else:
                    self._send(200, b"<!doctype html><title>elsewhere</title><p>elsewhere</p>")

            def do_POST(self):
                url = urllib.parse.urlsplit(self.path)
                stand_in._hit(url.path)
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if url.path.startswith("/report/"):
                    stand_in._report(url.path[len("/report/"):], json.loads(body or b"null"))
                    self._send(204)
                else:
                    self._send(404)

        self._server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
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

    def wait_for(self, name, timeout):
        with self._changed:
            self._changed.wait_for(lambda: name in self.reports, timeout)
            return self.reports.get(name)
