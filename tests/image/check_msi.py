#!/usr/bin/python3
"""Checks the MSI package with msitools: its tables, its icon, and that the program it installs is
byte for byte the packaged (marked) exe. Prints every difference, exits non-zero if there was one."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

UPGRADE_CODE = "{25198482-4D8D-4D57-BE38-D29B4F3234ED}"
STABLE_CLIENT_STATE = r"Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_CONDITION = 'Installed OR WEBVIEW2_MACHINE_RUNTIME OR WEBVIEW2_USER_RUNTIME OR SKIP_WEBVIEW2_CHECK = "1"'
DOWNGRADE_MESSAGE = "A newer version of MELUDORA is already installed."
from differences import check, describe, failures  # noqa: E402


# `msiinfo export` also writes a table's binary columns as files under its working folder
# (Icon/Icon.MeludoraIcon.ico): they go to a scratch folder, not to wherever the test runs.
SCRATCH = tempfile.TemporaryDirectory(prefix="msiinfo-")


def msiinfo(*args, binary=False):
    result = subprocess.run(["msiinfo", *args], capture_output=True, check=True, cwd=SCRATCH.name)
    return result.stdout if binary else result.stdout.decode()


def table(msi, name):
    """Rows of a table as dicts keyed by column name."""
    lines = msiinfo("export", msi, name).split("\r\n")
    columns = lines[0].split("\t")
    # Rows end in CR LF; a value may hold LF line breaks (a message).
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def dialog_words(path):
    """The missing-engine dialog's content as the user reads it: the wide literals of kContent joined,
    the hyperlink reduced to its visible text, white space collapsed."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    definition = source[source.index("kContent ="):]
    definition = definition[:definition.index(";")]
    text = "".join(re.findall(r'L"((?:[^"\\]|\\.)*)"', definition))
    text = text.replace("\\n", "\n").replace('\\"', '"')
    text = re.sub(r"<A HREF=\"[^\"]*\">([^<]*)</A>", r"\1", text)
    return " ".join(text.split())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--msi", required=True)
    parser.add_argument("--exe", required=True, help="the marked exe the package was built from")
    parser.add_argument("--icon", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--service-url", required=True)
    parser.add_argument("--engine-dialog", required=True, help="the missing-engine dialog's source")
    args = parser.parse_args()
    msi = args.msi

    check("package file name", os.path.basename(msi), "MELUDORA-1.0.0-x64.msi")
    suminfo = dict(line.split(": ", 1) for line in msiinfo("suminfo", msi).splitlines() if ": " in line)
    check("summary template (platform;language)", suminfo.get("Template"), "x64;1033")

    tables = set(msiinfo("tables", msi).split())
    for name in ("Property", "Directory", "Component", "File", "Shortcut", "Icon", "Upgrade", "Feature",
                 "FeatureComponents", "Media", "InstallExecuteSequence"):
        if name not in tables:
            failures.append(f"table {name} missing")

    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    for name, value in (("ProductName", "MELUDORA"), ("ProductVersion", "1.0.0"), ("Manufacturer", "meludora"),
                        ("UpgradeCode", UPGRADE_CODE), ("ALLUSERS", "1"), ("ProductLanguage", "1033")):
        check(f"property {name}", properties.get(name), value)

    directories = {row["Directory"]: (row["Directory_Parent"], row["DefaultDir"]) for row in table(msi, "Directory")}
    install_dir = [d for d, (parent, name) in directories.items() if parent == "ProgramFiles64Folder"]
    check("folders under Program Files", [directories[d][1] for d in install_dir], ["MELUDORA"])
    check("Program Files folder parent", directories.get("ProgramFiles64Folder", ("",))[0], "TARGETDIR")

    files = table(msi, "File")
    check("installed files", [f["FileName"] for f in files], ["meludora.exe"])
    components = {row["Component"]: row for row in table(msi, "Component")}
    if files:
        component = components.get(files[0]["Component_"], {})
        check("meludora.exe folder", component.get("Directory_"), install_dir[0] if install_dir else None)
        check("meludora.exe component is 64-bit", int(component.get("Attributes", "0")) & 256, 256)
        check("meludora.exe size", int(files[0]["FileSize"]), os.path.getsize(args.exe))

    shortcuts = table(msi, "Shortcut")
    check("shortcuts", [(s["Directory_"], s["Name"]) for s in shortcuts], [("ProgramMenuFolder", "MELUDORA")])
    icons = [row["Name"] for row in table(msi, "Icon")]
    if shortcuts:
        check("shortcut target", shortcuts[0]["Target"], f"[{install_dir[0] if install_dir else '?'}]meludora.exe")
        check("shortcut icon is in the Icon table", shortcuts[0]["Icon_"] in icons and bool(icons), True)
    check("product icon (ARPPRODUCTICON)", properties.get("ARPPRODUCTICON") in icons, True)
    if icons:
        with open(args.icon, "rb") as f:
            check(f"icon {icons[0]} equals icons/icon.ico", msiinfo("extract", msi, "Icon." + icons[0], binary=True),
                  f.read())

    upgrades = table(msi, "Upgrade")
    check("upgrade rows use the fixed upgrade code", {u["UpgradeCode"] for u in upgrades}, {UPGRADE_CODE})
    older = [u for u in upgrades if u["VersionMax"] == "1.0.0" and not u["VersionMin"]]
    check("older versions are detected for removal", len(older), 1)
    check("a rebuild of the same version is replaced too (include maximum)",
          [int(u["Attributes"]) & 512 for u in older], [512])
    newer = [u for u in upgrades if u["VersionMin"] == "1.0.0" and not u["VersionMax"]]
    check("newer versions are only detected, the same one excluded",
          [(int(u["Attributes"]) & (2 | 256), u["ActionProperty"]) for u in newer], [(2, "WIX_DOWNGRADE_DETECTED")])

    conditions = {row["Condition"]: row["Description"] for row in table(msi, "LaunchCondition")}
    check("an older package is refused", conditions.get("NOT WIX_DOWNGRADE_DETECTED"), DOWNGRADE_MESSAGE)
    check("the runtime condition", RUNTIME_CONDITION in conditions, True)
    check("the runtime refusal in the program's words", " ".join(conditions.get(RUNTIME_CONDITION, "").split()),
          dialog_words(args.engine_dialog))
    searches = {row["Property"]: row["Signature_"] for row in table(msi, "AppSearch")}
    locators = {row["Signature_"]: row for row in table(msi, "RegLocator")}
    for name, root in (("WEBVIEW2_MACHINE_RUNTIME", "2"), ("WEBVIEW2_USER_RUNTIME", "1")):
        locator = locators.get(searches.get(name), {})
        # Type 0: the value names a folder that must exist; no 64-bit flag (16): the 32-bit view.
        check(f"{name} search (root, key, value, type)",
              (locator.get("Root"), locator.get("Key"), locator.get("Name"), locator.get("Type")),
              (root, STABLE_CLIENT_STATE, "EBWebView", "0"))
    for name in ("SKIP_WEBVIEW2_CHECK", "WEBVIEW2_MACHINE_RUNTIME", "WEBVIEW2_USER_RUNTIME"):
        check(f"{name} is secure", name in properties.get("SecureCustomProperties", "").split(";"), True)

    for name, value in (("ARPURLINFOABOUT", args.service_url), ("ARPHELPLINK", args.service_url),
                        ("ARPNOMODIFY", "1")):
        check(f"property {name}", properties.get(name), value)
    sequence = {row["Action"]: int(row["Sequence"]) for row in table(msi, "InstallExecuteSequence")}
    setters = [row for row in table(msi, "CustomAction") if row["Source"] == "ARPINSTALLLOCATION"]
    check("ARPINSTALLLOCATION is set by an immediate property action to the install folder",
          [(int(row["Type"]), row["Target"]) for row in setters], [(51, "[INSTALLDIR]")])
    if setters:
        at = sequence.get(setters[0]["Action"], 0)
        check("ARPINSTALLLOCATION is set after CostFinalize, before the product is registered",
              sequence.get("CostFinalize", 0) < at < sequence.get("InstallValidate", 0), True)

    actions = set(sequence)
    check("major upgrade removes the older product", "RemoveExistingProducts" in actions, True)
    secure = properties.get("SecureCustomProperties", "").split(";")
    if older:
        check("upgrade property is secure", older[0]["ActionProperty"] in secure, True)

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    subprocess.run(["msiextract", "-C", args.work, msi], check=True, capture_output=True)
    extracted = [os.path.relpath(os.path.join(d, f), args.work) for d, _, fs in os.walk(args.work) for f in fs]
    check("extracted files", extracted, ["MELUDORA/meludora.exe"])
    if extracted:
        with open(os.path.join(args.work, extracted[0]), "rb") as a, open(args.exe, "rb") as b:
            check("installed meludora.exe equals the packaged exe", a.read() == b.read(), True)

    for failure in failures:
        print(failure)
    print("MSI: " + (f"{len(failures)} difference(s)" if failures else "tables and contents as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
