"""The Windows program under wine with the stand-in engine installed as the stable runtime: a private
prefix, one run of the program with a scenario, and the stand-in's log read back."""
import json
import os
import shutil
import subprocess
import tempfile
import time

STABLE_CLIENT_STATE = r"HKLM\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_VERSION = "125.0.1.2"


class Failure(Exception):
    pass


def run_with_output(command, env, timeout):
    """Runs a wine helper to its end and returns (exit status, its output). The output goes through a
    file, not a pipe: wine processes the helper happens to start (the server, services, devices)
    inherit its output and outlive it, and a pipe would stay open for as long as they run."""
    with tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="replace") as out:
        finished = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout)
        out.seek(0)
        return subprocess.CompletedProcess(command, finished.returncode, out.read(), "")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class WinePrefix:
    """A fresh prefix with the stand-in engine registered as the installed stable runtime."""

    def __init__(self, wine_run, engine, prefix_name):
        self.wine_run = wine_run
        self.work = tempfile.mkdtemp(prefix=prefix_name)
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.work, "prefix"),
                        PATH=os.environ.get("PATH", "") + ":/usr/lib/wine")
        subprocess.run([wine_run, "cmd", "/c", "exit"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=240)
        runtime = os.path.join(self.env["WINEPREFIX"], "drive_c", "runtime", RUNTIME_VERSION, "EBWebView", "x64")
        os.makedirs(runtime)
        shutil.copy(engine, os.path.join(runtime, "EmbeddedBrowserWebView.dll"))
        subprocess.run([wine_run, "reg", "add", STABLE_CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ",
                        "/d", "C:\\runtime\\" + RUNTIME_VERSION, "/f", "/reg:32"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.runs = 0

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=60)
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, program, scenario_lines):
        """Starts the program with this scenario (a list of JSON-able objects); returns a Run."""
        self.runs += 1
        base = os.path.join(self.work, "run%d" % self.runs)
        os.makedirs(base)
        scenario_path = os.path.join(base, "scenario.jsonl")
        with open(scenario_path, "w", encoding="utf-8") as f:
            for line in scenario_lines:
                f.write(json.dumps(line) + "\n")
        log_path = os.path.join(base, "calls.log")
        env = dict(self.env, STAND_IN_LOG=windows_path(log_path), STAND_IN_SCENARIO=windows_path(scenario_path))
        return Run(self, program, env, log_path, os.path.join(base, "stderr.txt"))


class Run:
    def __init__(self, prefix, program, env, log_path, stderr_path):
        self.prefix = prefix
        self.env = env
        self.log_path = log_path
        self.stderr_path = stderr_path
        with open(stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([prefix.wine_run, program], env=env, stdout=subprocess.DEVNULL,
                                            stderr=stderr)

    def log(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_line(self, predicate, what, timeout=120):
        """Waits until a log line satisfies `predicate` while the program runs; fails on time-out."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            log = self.log()
            if any(predicate(line) for line in log):
                return log
            if self.process.poll() is not None:
                raise Failure("the program ended (%d) before %s; stderr: %s\nlog:\n%s"
                              % (self.process.returncode, what, self.stderr(), "\n".join(log[-40:])))
            time.sleep(0.2)
        raise Failure("no %s within %d s; log:\n%s" % (what, timeout, "\n".join(self.log()[-40:])))

    def probe(self, probe, *arguments):
        return run_with_output([self.prefix.wine_run, probe] + list(arguments), self.env, 120)

    def wait(self, timeout=60):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def results(log):
    """The stand-in's answers ("result <json>" lines), in order."""
    return [json.loads(line[len("result "):]) for line in log if line.startswith("result ")]
