#!/usr/bin/python3
"""Signing in the packaging step, with a throwaway certificate made now: the marked exe and the MSI
both verify against the test CA (password from the environment or from a file); with a time-stamping
address each signature carries an RFC 3161 time stamp from a loopback time-stamping authority; a
foreign CA does not verify them; without a certificate the step says in one line that it ships
unsigned and neither file has a signature."""
import argparse
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from throwaway_signing import ThrowawaySigner, openssl, package, package_environment, verify  # noqa: E402

failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append("%s%s" % (what, (": " + detail.strip()) if detail else ""))


class TimeStampAuthority:
    """openssl ts -reply behind a loopback HTTP server, its certificate signed by the test CA."""

    def __init__(self, folder, signer):
        self.folder = folder
        with open(os.path.join(folder, "tsa.ext"), "w") as f:
            f.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=critical,timeStamping\n")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key", "-out", "tsa.csr",
                "-subj", "/CN=MELUDORA test time stamps", cwd=folder)
        openssl("x509", "-req", "-in", "tsa.csr", "-CA", signer.ca, "-CAkey", os.path.join(signer.folder, "ca.key"),
                "-CAcreateserial", "-out", "tsa.pem", "-days", "2", "-extfile", "tsa.ext", cwd=folder)
        with open(os.path.join(folder, "tsaserial"), "w") as f:
            f.write("01\n")
        self.config = os.path.join(folder, "tsa.cnf")
        with open(self.config, "w") as f:
            f.write("[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\n"
                    "serial = %(d)s/tsaserial\nsigner_cert = %(d)s/tsa.pem\ncerts = %(ca)s\n"
                    "signer_key = %(d)s/tsa.key\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                    "digests = sha256, sha1\naccuracy = secs:1\ness_cert_id_chain = no\n"
                    % {"d": folder, "ca": signer.ca})
        self.requests = 0
        authority = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                with tempfile.TemporaryDirectory(dir=authority.folder) as work:
                    with open(os.path.join(work, "query"), "wb") as f:
                        f.write(query)
                    made = subprocess.run(["openssl", "ts", "-reply", "-config", authority.config, "-queryfile",
                                           os.path.join(work, "query"), "-out", os.path.join(work, "reply")],
                                          capture_output=True)
                    if made.returncode != 0:
                        self.send_error(500)
                        return
                    with open(os.path.join(work, "reply"), "rb") as f:
                        reply = f.read()
                authority.requests += 1
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--package-script", required=True)
    parser.add_argument("--python", required=True)
    parser.add_argument("--section", required=True)
    parser.add_argument("--exe", required=True, help="the linked, unmarked meludora.exe")
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--service-url", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    signer = ThrowawaySigner(os.path.join(args.work, "signer"))
    foreign = ThrowawaySigner(os.path.join(args.work, "foreign"), name="someone else")
    authority = TimeStampAuthority(os.path.join(args.work, "signer"), signer)

    def build(name, env):
        work = os.path.join(args.work, name)
        out = os.path.join(args.work, name + ".msi")
        output = package(args.package_script, args.python, args.section, args.exe, args.icon, args.version,
                         args.service_url, work, out, env)
        return os.path.join(work, "meludora.exe"), out, output

    try:
        cases = (("password from the environment", package_environment(signer), False),
                 ("password from a file", package_environment(signer, password_in_file=True), False),
                 ("time-stamped", package_environment(signer, timestamp_url=authority.url,
                                                      no_proxy="127.0.0.1", NO_PROXY="127.0.0.1"), True))
        for index, (case, env, stamped) in enumerate(cases):
            before = authority.requests
            exe, msi, output = build("signed%d" % index, env)
            check(case + ": no unsigned notice", "unsigned" not in output, output)
            for path in (exe, msi):
                name = os.path.basename(path)
                code, text = verify(path, signer.ca, ["-TSA-CAfile", signer.ca] if stamped else [])
                check("%s: %s verifies against the test CA" % (case, name), code == 0, text)
                check("%s: %s is signed by the test signer" % (case, name), "CN=" + signer.name in text, text)
                if stamped:
                    check("%s: %s carries the authority's time stamp" % (case, name),
                          "CN=MELUDORA test time stamps" in text and "Timestamp Server Signature verification: ok"
                          in text, text)
                else:
                    check("%s: %s carries no time stamp" % (case, name), "Timestamp Server" not in text, text)
                if path == msi:
                    check("%s: the MSI's extended signature covers its storage metadata" % case,
                          "MsiDigitalSignatureEx stream doesn't exist" not in text, text)
                code, text = verify(path, foreign.ca)
                check("%s: %s does not verify against a foreign CA" % (case, name), code != 0, text)
            if stamped:
                check("time-stamped: one time stamp per signed file", authority.requests - before == 2,
                      "%d requests" % (authority.requests - before))

        exe, msi, output = build("unsigned", package_environment())
        lines = [line for line in output.splitlines() if line.strip()]
        check("unsigned: one line says so", len(lines) == 1 and "ship unsigned" in lines[0], output)
        for path in (exe, msi):
            code, text = verify(path, signer.ca)
            check("unsigned: %s has no signature" % os.path.basename(path),
                  code != 0 and ("No signature found" in text or "has no signature" in text), text)
    finally:
        authority.close()

    for failure in failures:
        print(failure)
    print("signing: " + (f"{len(failures)} difference(s)" if failures else "both files signed and verified"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
