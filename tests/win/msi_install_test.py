#!/usr/bin/env python3
"""The signed MSI under wine's msiexec, in one fresh prefix, from a missing runtime to the uninstall:

- no runtime: the silent install is refused and installs nothing; with basic UI the refusal shows
  the program's own words and the download address; SKIP_WEBVIEW2_CHECK=1 installs anyway;
- the install: the exe (still signed, verifying against the test CA), the Start-menu shortcut, the
  product icon and the Add/Remove Programs entry's values;
- the installed program: without a runtime the missing-engine dialog, Return, 101 (its report names
  the source position relative to the source tree); with the stand-in runtime the window, the
  bridge answering "msi" for the bundle type, then the close, 0;
- a rebuild of the same version and a newer version each leave one entry, with the new version and
  product code; an older version is refused, shows the package's message and leaves the entry;
- the uninstall leaves nothing but the per-user profile folder;
- a runtime registered per user is enough, one registered to a folder that is gone is none.
"""
import os
import re
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(os.path.dirname(here), "image"))
import windows_paths_test as paths  # noqa: E402
from missing_engine_test import EXPECTED_TEXTS, dismiss_missing_engine_dialog, profile_folder  # noqa: E402
from throwaway_signing import ThrowawaySigner, package, package_environment, verify  # noqa: E402
from wine_program import (RUNTIME_VERSION, STABLE_CLIENT_STATE, Failure, WinePrefix, program_arguments,  # noqa: E402
                          run_test, run_with_output, windows_path)

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALL_FAILURE = 1603
DOWNGRADE_MESSAGE = "A newer version of MELUDORA is already installed."
INSTALLED_EXE = r"C:\Program Files\MELUDORA\meludora.exe"


def exit_status(code):
    """wine hands a Windows exit status on in its low 8 bits."""
    return code & 0xFF


def msi_property(msi, name):
    rows = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True,
                          check=True).stdout.splitlines()[3:]
    values = dict(row.split("\t", 1) for row in rows if "\t" in row)
    return values.get(name)


class Installer:
    def __init__(self, prefix, artefacts, probe):
        self.prefix = prefix
        self.artefacts = artefacts
        self.probe = probe
        self.runs = 0

    def msiexec(self, *arguments):
        self.runs += 1
        log = os.path.join(self.artefacts, "msiexec%d.log" % self.runs)
        result = run_with_output([self.prefix.wine_run, "msiexec", *arguments, "/l*v", windows_path(log)],
                                 self.prefix.env, 300)
        return exit_status(result.returncode)

    def install(self, msi, *properties):
        return self.msiexec("/i", windows_path(msi), "/qn", *properties)

    def refused_with_message(self, msi, texts):
        """Installs with basic UI, expects the refusal's message box to hold every text, dismisses it
        and expects the installer to fail."""
        self.runs += 1
        process = subprocess.Popen([self.prefix.wine_run, "msiexec", "/i", windows_path(msi), "/qb"],
                                   env=self.prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            probe = run_with_output([self.prefix.wine_run, self.probe, "Install Failed", "NoSuchClass", "90"],
                                    self.prefix.env, 180)
            shown = " ".join(line[len("text "):] for line in probe.stdout.splitlines() if line.startswith("text "))
            for text in texts:
                if text not in shown:
                    raise Failure("the refusal's message lacks %r: %r" % (text, probe.stdout))
            deadline = time.time() + 60
            while process.poll() is None and time.time() < deadline:
                for window in subprocess.run(["xdotool", "search", "--name", "^Install Failed$"], capture_output=True,
                                             text=True).stdout.split():
                    subprocess.run(["xdotool", "windowfocus", window], check=False, timeout=10)
                    subprocess.run(["xdotool", "key", "Return"], check=False, timeout=10)
                time.sleep(0.5)
            code = process.wait(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        if exit_status(code) != exit_status(INSTALL_FAILURE):
            raise Failure("the refused install (basic UI) ended with %d, expected %d" % (code, INSTALL_FAILURE))

    def entries(self):
        """The Add/Remove Programs entries named MELUDORA: {key name: {value name: value}}."""
        listed = run_with_output([self.prefix.wine_run, "reg", "query", UNINSTALL_KEY, "/s"], self.prefix.env, 120)
        entries, current = {}, None
        for line in listed.stdout.splitlines():
            if line.startswith("HKEY_"):
                current = entries.setdefault(line.strip().rsplit("\\", 1)[-1], {})
            elif current is not None:
                match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s*(.*)$", line)
                if match:
                    current[match.group(1)] = match.group(3).strip()
        return {key: values for key, values in entries.items() if values.get("DisplayName") == "MELUDORA"}

    def registry_key_exists(self, key):
        return run_with_output([self.prefix.wine_run, "reg", "query", key], self.prefix.env, 120).returncode == 0


def drive_c_files(prefix):
    root = os.path.join(prefix.env["WINEPREFIX"], "drive_c")
    found = set()
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def main():
    parser = program_arguments()
    for option in ("--package-script", "--python", "--section", "--icon", "--version", "--service-url", "--names",
                   "--identifier", "--artefacts"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    return run_test(lambda: check_lifecycle(args))


def check_lifecycle(args):
    shutil.rmtree(args.artefacts, ignore_errors=True)
    os.makedirs(args.artefacts)
    signer = ThrowawaySigner(os.path.join(args.artefacts, "signer"))
    newer = ".".join(args.version.split(".")[:-1] + [str(int(args.version.split(".")[-1]) + 1)])

    def build(name, version):
        out = os.path.join(args.artefacts, name + ".msi")
        package(args.package_script, args.python, args.section, args.program, args.icon, version, args.service_url,
                os.path.join(args.artefacts, name), out, package_environment(signer))
        return out, os.path.join(args.artefacts, name, "meludora.exe")

    first, signed_exe = build("first", args.version)
    rebuild, _ = build("rebuild", args.version)
    upgrade, _ = build("upgrade", newer)

    with WinePrefix(args.wine_run, None, "meludora-msi-") as prefix:
        installer = Installer(prefix, args.artefacts, args.probe)
        drive_c = os.path.join(prefix.env["WINEPREFIX"], "drive_c")
        installed_exe = os.path.join(drive_c, "Program Files", "MELUDORA", "meludora.exe")
        before = drive_c_files(prefix)

        # No runtime: refused, silently and with the program's words.
        code = installer.install(first)
        if code != exit_status(INSTALL_FAILURE) or os.path.exists(installed_exe) or installer.entries():
            raise Failure("without a runtime the silent install ended with %d and installed %r"
                          % (code, sorted(drive_c_files(prefix) - before)))
        installer.refused_with_message(first, EXPECTED_TEXTS)
        print("ok: without a runtime the install is refused with the program's words")

        code = installer.install(first, "SKIP_WEBVIEW2_CHECK=1")
        if code != 0:
            raise Failure("the install with SKIP_WEBVIEW2_CHECK=1 ended with %d" % code)
        check_installed(installer, args, first, signed_exe, signer, drive_c, args.version)
        print("ok: installed silently: the exe verifies, the shortcut, the icon and the entry")

        report = dismiss_missing_engine_dialog(prefix, INSTALLED_EXE, args.probe, args.main_class,
                                               os.path.join(args.artefacts, "installed_missing_engine.png"))
        position = re.search(r"failed at (\S+):\d+:\d+:", report)
        if not position or not re.match(r"^[a-z]+/[\w/]+\.cpp$", position.group(1)):
            raise Failure("the report does not name a source position relative to the source tree: %r" % report)
        print("ok: the installed program without a runtime: the dialog, 101, the report at %s" % position.group(1))

        prefix.install_engine(args.engine)
        check_bundle_type(prefix, args)
        print("ok: the installed program with the stand-in runtime answers \"msi\" and closes with 0")

        for msi, version, what in ((rebuild, args.version, "a rebuild of the same version"),
                                   (upgrade, newer, "a newer version")):
            code = installer.install(msi)
            if code != 0:
                raise Failure("installing %s ended with %d" % (what, code))
            check_one_entry(installer, msi, version, what)
        print("ok: a rebuild and a newer version each leave one entry")

        code = installer.install(first)
        if code != exit_status(INSTALL_FAILURE):
            raise Failure("installing the older version ended with %d, expected %d" % (code, INSTALL_FAILURE))
        check_one_entry(installer, upgrade, newer, "the refused downgrade")
        installer.refused_with_message(first, [DOWNGRADE_MESSAGE])
        print("ok: an older version is refused with the package's message")

        code = installer.msiexec("/x", windows_path(upgrade), "/qn")
        if code != 0:
            raise Failure("the uninstall ended with %d" % code)
        if installer.entries():
            raise Failure("an entry is left after the uninstall: %r" % installer.entries())
        if installer.registry_key_exists(r"HKLM\Software\meludora"):
            raise Failure("HKLM\\Software\\meludora is left after the uninstall")
        profile = os.path.relpath(profile_folder(prefix, args.identifier), drive_c)
        left = sorted(path for path in drive_c_files(prefix) - before
                      if not path.startswith(profile + os.sep) and path != profile
                      and not path.startswith("runtime")  # the stand-in runtime this test installed
                      and path != os.path.join("windows", "Installer"))  # the installer's own cache folder
        if left:
            raise Failure("the uninstall left %r" % left)
        if not os.path.isdir(os.path.join(drive_c, profile)):
            raise Failure("the uninstall removed the profile folder")
        cache = os.path.join(drive_c, "windows", "Installer")
        if os.path.isdir(cache) and os.listdir(cache):
            raise Failure("the installer's cache still holds %r" % os.listdir(cache))
        print("ok: the uninstall leaves nothing but the profile folder")

        # Where the runtime is registered counts as the loader counts it: per user is enough, a
        # registration whose folder is gone is none.
        state = paths_of_registration()
        for case, root, folder, expected in (
                ("registered per user only", "HKCU", "C:\\runtime\\" + RUNTIME_VERSION, 0),
                ("registered to a missing folder", "HKLM", "C:\\runtime\\1.0.0.0", INSTALL_FAILURE)):
            for key in state:
                run_with_output([prefix.wine_run, "reg", "delete", key, "/f", "/reg:32"], prefix.env, 120)
                if run_with_output([prefix.wine_run, "reg", "query", key, "/reg:32"], prefix.env, 120).returncode == 0:
                    raise Failure("could not remove the runtime's registration %s" % key)
            run_with_output([prefix.wine_run, "reg", "add", root + state[0][4:], "/v", "EBWebView", "/t", "REG_SZ",
                             "/d", folder, "/f", "/reg:32"], prefix.env, 120)
            code = installer.install(first)
            if code != exit_status(expected):
                raise Failure("runtime %s: the install ended with %d, expected %d" % (case, code, expected))
            if code == 0 and installer.msiexec("/x", windows_path(first), "/qn") != 0:
                raise Failure("runtime %s: the uninstall failed" % case)
        print("ok: a runtime registered per user is found, one registered to a missing folder is not")


def paths_of_registration():
    """The stable runtime's registration key, per machine and per user."""
    return [STABLE_CLIENT_STATE, "HKCU" + STABLE_CLIENT_STATE[4:]]


def check_installed(installer, args, msi, signed_exe, signer, drive_c, version):
    installed_exe = os.path.join(drive_c, "Program Files", "MELUDORA", "meludora.exe")
    if not os.path.isfile(installed_exe):
        raise Failure("no %s after the install" % INSTALLED_EXE)
    with open(installed_exe, "rb") as a, open(signed_exe, "rb") as b:
        if a.read() != b.read():
            raise Failure("the installed exe is not the signed, marked exe of the package")
    code, text = verify(installed_exe, signer.ca)
    if code != 0:
        raise Failure("the installed exe does not verify against the test CA: " + text)

    shortcuts = [os.path.join(drive_c, base, "Microsoft", "Windows", "Start Menu", "Programs", "MELUDORA.lnk")
                 for base in ("ProgramData", os.path.join("users", os.environ.get("USER", "root"), "AppData",
                                                          "Roaming"))]
    found = [s for s in shortcuts if os.path.isfile(s)]
    if len(found) != 1:
        raise Failure("expected one Start-menu shortcut MELUDORA.lnk, found %r" % found)
    with open(found[0], "rb") as f:
        link = f.read()
    if b"meludora.exe" not in link and "meludora.exe".encode("utf-16-le") not in link:
        raise Failure("the shortcut does not point at meludora.exe")

    entries = installer.entries()
    product_code = msi_property(msi, "ProductCode")
    if list(entries) != [product_code]:
        raise Failure("expected one entry %s, got %r" % (product_code, entries))
    values = entries[product_code]
    expected = {"DisplayVersion": version, "Publisher": "meludora", "InstallLocation": "C:\\Program Files\\MELUDORA\\",
                "URLInfoAbout": args.service_url, "HelpLink": args.service_url, "NoModify": "0x1"}
    wrong = {name: values.get(name) for name, value in expected.items() if values.get(name) != value}
    if wrong:
        raise Failure("entry values %r, expected %r" % (wrong, {name: expected[name] for name in wrong}))
    icon = os.path.join(drive_c, "windows", "Installer", product_code, "MeludoraIcon.ico")
    with open(args.icon, "rb") as f:
        if not os.path.isfile(icon) or open(icon, "rb").read() != f.read():
            raise Failure("the product icon was not published as %s" % icon)


def check_one_entry(installer, msi, version, what):
    entries = installer.entries()
    product_code = msi_property(msi, "ProductCode")
    if list(entries) != [product_code] or entries[product_code].get("DisplayVersion") != version:
        raise Failure("after %s: expected the one entry %s with version %s, got %r"
                      % (what, product_code, version, {k: v.get("DisplayVersion") for k, v in entries.items()}))


def check_bundle_type(prefix, args):
    paths.NAMES.update(paths.read_names(args.names))
    scenario = paths.Scenario(paths.NAMES, "base")
    scenario.event("navigation_starting", id="nav", uri=paths.REMOTE + "/")
    scenario.event("content_loading")
    bundle_type = scenario.invoke("plugin:app|bundle_type", paths.LOCAL)
    checks = paths.Checks(prefix.play(INSTALLED_EXE, scenario.lines, args.probe, args.main_class))
    checks.bridge_answer(bundle_type, "ok", "msi")
    if checks.failures:
        raise Failure("the installed program: " + "; ".join(checks.failures))


if __name__ == "__main__":
    sys.exit(main())
