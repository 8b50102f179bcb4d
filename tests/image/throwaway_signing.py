"""A throwaway code-signing certificate made with openssl at test time (a test CA and a leaf signed by
it, in a password-protected PKCS#12 file), the packaging script run with or without it, and
`osslsigncode verify` against the test CA."""
import os
import subprocess

PASSWORD = "throwaway-password"


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


class ThrowawaySigner:
    """Files in `folder`: ca.pem (the test CA), signer.p12 (key and chain, PASSWORD), password.txt."""

    def __init__(self, folder, name="MELUDORA test signer"):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        with open(os.path.join(folder, "leaf.ext"), "w") as f:
            f.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=codeSigning\n")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                "-subj", "/CN=MELUDORA test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out", "leaf.csr",
                "-subj", "/CN=" + name, cwd=folder)
        openssl("x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", "leaf.pem", "-days", "2", "-extfile", "leaf.ext", cwd=folder)
        openssl("pkcs12", "-export", "-inkey", "leaf.key", "-in", "leaf.pem", "-certfile", "ca.pem",
                "-out", "signer.p12", "-passout", "pass:" + PASSWORD, cwd=folder)
        self.ca = os.path.join(folder, "ca.pem")
        self.pkcs12 = os.path.join(folder, "signer.p12")
        self.password_file = os.path.join(folder, "password.txt")
        with open(self.password_file, "w") as f:
            f.write(PASSWORD + "\n")
        self.name = name


def package_environment(signer=None, password_in_file=False, timestamp_url=None, **extra):
    """The environment for package_msi.sh: no signing settings but the ones given."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("MELUDORA_SIGN_")}
    if signer:
        env["MELUDORA_SIGN_PKCS12"] = signer.pkcs12
        if password_in_file:
            env["MELUDORA_SIGN_PASSWORD_FILE"] = signer.password_file
        else:
            env["MELUDORA_SIGN_PASSWORD"] = PASSWORD
    if timestamp_url:
        env["MELUDORA_SIGN_TIMESTAMP_URL"] = timestamp_url
    env.update(extra)
    return env


def package(script, python, section, exe, icon, version, service_url, work, out, env):
    """Runs package_msi.sh; its output (a failure raises with it)."""
    result = subprocess.run(["sh", script, python, section, exe, icon, version, service_url, work, out], env=env,
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise RuntimeError("package_msi.sh exited with %d: %s%s" % (result.returncode, result.stdout, result.stderr))
    return result.stdout


def verify(path, ca, extra=()):
    """(exit status, output) of osslsigncode verify against the CA file."""
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", ca, *extra, "-in", path], capture_output=True,
                            text=True, timeout=120)
    return result.returncode, result.stdout + result.stderr
