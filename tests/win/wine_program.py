"""The Windows program under wine with the stand-in engine installed as the stable runtime (or with
no engine at all): a private prefix, runs of the program with a scenario, the stand-in's log read
back, the main window closed with WM_CLOSE, and the test's result as the script's exit status."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

STABLE_CLIENT_STATE = r"HKLM\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_VERSION = "125.0.1.2"


class Failure(Exception):
    pass


def program_arguments(engine=True):
    """A parser with the arguments every wine test takes: the wine runner, the program, the window
    probe, the stand-in engine (when `engine`) and the class of the program's main window."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--probe", required=True)
    if engine:
        parser.add_argument("--engine", required=True)
    parser.add_argument("--main-class", required=True)
    return parser


def run_test(test):
    """Runs test(), which raises Failure on a wrong result, and returns the script's exit status: 1
    with the failure on standard error, or without a display to run on."""
    if not os.environ.get("DISPLAY"):
        print("FAIL: no display: run under Xvfb (./test starts one)", file=sys.stderr)
        return 1
    try:
        test()
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    return 0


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
    """A fresh prefix with the stand-in engine registered as the installed stable runtime; with no
    engine (None), a prefix where no engine is installed. Made before the program starts, so its
    start-up time counts against no test's wait; closed by close() or at the end of a with block."""

    def __init__(self, wine_run, engine, prefix_name):
        self.wine_run = wine_run
        self.work = tempfile.mkdtemp(prefix=prefix_name)
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.work, "prefix"),
                        PATH=os.environ.get("PATH", "") + ":/usr/lib/wine")
        try:
            self._make(wine_run, engine)
        except BaseException:
            # A prefix half made is removed too, its wineserver stopped.
            self.close()
            raise
        self.runs = 0

    def _make(self, wine_run, engine):
        made = subprocess.run([wine_run, "cmd", "/c", "exit"], env=self.env, capture_output=True, text=True,
                              timeout=240)
        if made.returncode != 0:
            raise Failure("could not make the private wine prefix: " + made.stdout + made.stderr)
        if engine is not None:
            self.install_engine(engine)

    def install_engine(self, engine):
        """Installs the stand-in engine as the stable runtime, registered per machine."""
        runtime = os.path.join(self.env["WINEPREFIX"], "drive_c", "runtime", RUNTIME_VERSION, "EBWebView", "x64")
        os.makedirs(runtime)
        shutil.copy(engine, os.path.join(runtime, "EmbeddedBrowserWebView.dll"))
        subprocess.run([self.wine_run, "reg", "add", STABLE_CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ",
                        "/d", "C:\\runtime\\" + RUNTIME_VERSION, "/f", "/reg:32"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        """Stops the prefix's wineserver and removes the prefix, whether the test passed or not."""
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=60)
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, program, scenario_lines=None, env=None):
        """Starts the program with this scenario (a list of JSON-able objects; None: the stand-in's
        empty one) and the variables of `env` added; returns a Run."""
        self.runs += 1
        base = os.path.join(self.work, "run%d" % self.runs)
        os.makedirs(base)
        log_path = os.path.join(base, "calls.log")
        run_env = dict(self.env, STAND_IN_LOG=windows_path(log_path))
        if scenario_lines is not None:
            scenario_path = os.path.join(base, "scenario.jsonl")
            with open(scenario_path, "w", encoding="utf-8") as f:
                for line in scenario_lines:
                    f.write(json.dumps(line) + "\n")
            run_env["STAND_IN_SCENARIO"] = windows_path(scenario_path)
        run_env.update(env or {})
        return Run(self, program, run_env, log_path, os.path.join(base, "stderr.txt"))

    def play(self, program, scenario_lines, probe, main_class, before_close=None):
        """Runs the program through the whole scenario, calls before_close(run) while it still runs,
        closes its main window with WM_CLOSE and expects exit status 0; the stand-in's log."""
        run = self.start(program, scenario_lines)
        try:
            run.wait_for_line(lambda line: line == "scenario done", "end of the scenario", timeout=240)
            if before_close:
                before_close(run)
            code = run.close_main_window(probe, main_class)
        finally:
            run.kill()
        if code != 0:
            raise Failure("exit status %d after WM_CLOSE, expected 0; stderr: %s" % (code, run.stderr()))
        return run.log()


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

    def probe(self, probe, *arguments, timeout=120):
        return run_with_output([self.prefix.wine_run, probe] + list(arguments), self.env, timeout)

    def wait(self, timeout=60, after=None):
        """The program's exit status; a Failure when it still runs after timeout seconds (`after`
        says what it should have ended after)."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s%s" % (timeout, " after " + after if after else ""))

    def close_main_window(self, probe, main_class, when=None):
        """Sends WM_CLOSE to the main window (of class `main_class`) with the window probe and waits for
        the program to end; its exit status. A Failure when there is no such window (`when` says at
        which point) or the program does not end."""
        closing = self.probe(probe, "--close", main_class)
        if closing.returncode != 0:
            raise Failure("no main window to close%s: %s" % (" " + when if when else "", closing.stdout))
        return self.wait(after="its window was closed")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def results(log):
    """The stand-in's answers ("result <json>" lines), in order."""
    return [json.loads(line[len("result "):]) for line in log if line.startswith("result ")]
