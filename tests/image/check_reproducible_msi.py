#!/usr/bin/python3
"""Two clean builds of the Windows program in different folders give the same bytes.

The working tree is copied to another folder and built there with the same preset; its linked
meludora.exe must equal this build's byte for byte, and neither names its source or build folder.
Both are then packaged with the same identifiers and time: the marked exes and the MSIs are equal
byte for byte. Packaged twice with fresh identifiers, two MSIs differ only in the identifiers the
installer format wants fresh for every build: the product code (Property table) and the package
code (the summary information's revision number)."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from throwaway_signing import package, package_environment  # noqa: E402

failures = []
PINNED = {"MELUDORA_MSI_PRODUCT_CODE": "{0E0C8A49-6C2B-4E36-9C43-7F1F7C7B6A01}",
          "MELUDORA_MSI_PACKAGE_CODE": "{5B7D0C8E-2E11-4C5A-8E0B-3A9F5D2C4B02}"}


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def same_bytes(what, path_a, path_b):
    with open(path_a, "rb") as f:
        a = f.read()
    with open(path_b, "rb") as f:
        b = f.read()
    if a != b:
        failures.append("%s differ: %d and %d bytes, first difference at offset 0x%x"
                        % (what, len(a), len(b), first_difference(a, b)))


def names_no_folder(what, path, folders):
    with open(path, "rb") as f:
        data = f.read()
    for folder in folders:
        for encoded in (folder.encode(), folder.encode("utf-16-le"), folder.replace("/", "\\").encode("utf-16-le")):
            if encoded in data:
                failures.append("%s names the folder %s" % (what, folder))
                break


# `msiinfo export` also writes a table's binary columns as files under its working folder
# (Icon/Icon.MeludoraIcon.ico): they go to a scratch folder, not to wherever the test runs.
SCRATCH = tempfile.TemporaryDirectory(prefix="msiinfo-")


def msiinfo(*args):
    return subprocess.run(["msiinfo", *args], capture_output=True, check=True, cwd=SCRATCH.name).stdout


def msi_contents(msi):
    """Every table's export and every stream by name, and the summary information lines."""
    contents = {}
    for table in msiinfo("tables", msi).decode().split():
        contents["table " + table] = msiinfo("export", msi, table)
    for stream in msiinfo("streams", msi).decode().split():
        contents["stream " + stream] = msiinfo("extract", msi, stream)
    summary = [line for line in msiinfo("suminfo", msi).decode().splitlines() if line.strip()]
    return contents, summary


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True, help="this build's folder")
    parser.add_argument("--exe", required=True, help="this build's linked meludora.exe")
    parser.add_argument("--preset", required=True)
    parser.add_argument("--service-url", required=True)
    parser.add_argument("--package-script", required=True)
    parser.add_argument("--python", required=True)
    parser.add_argument("--section", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True, help="a folder outside the source tree's copy")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    copy = os.path.join(args.work, "another-source-folder")
    os.makedirs(copy)
    listed = subprocess.run(["git", "-C", args.source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        origin = os.path.join(args.source, name)
        if os.path.isfile(origin) and not os.path.islink(origin):
            os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
            shutil.copy2(origin, os.path.join(copy, name))
        elif os.path.islink(origin):
            os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
            os.symlink(os.readlink(origin), os.path.join(copy, name))

    env = package_environment()
    epoch = subprocess.run(["git", "-C", args.source, "log", "-1", "--format=%ct"], capture_output=True, text=True,
                           check=True).stdout.strip()
    env["SOURCE_DATE_EPOCH"] = epoch
    for command in (["cmake", "--preset", args.preset, "-DMELUDORA_SERVICE_URL=" + args.service_url],
                    ["cmake", "--build", "--preset", args.preset, "--target", "meludora", "-j", "2"]):
        built = subprocess.run(["nice"] + command, cwd=copy, env=env, capture_output=True, text=True)
        if built.returncode != 0:
            print("building the copy failed (%s):\n%s%s" % (" ".join(command), built.stdout[-4000:],
                                                             built.stderr[-4000:]))
            return 1
    copy_build = os.path.join(copy, "build", args.preset)
    copy_exe = os.path.join(copy_build, os.path.basename(args.exe))

    same_bytes("the linked meludora.exe of the two builds", args.exe, copy_exe)
    folders = sorted({form(f) for f in (args.source, args.build, copy, copy_build)
                      for form in (os.path.abspath, os.path.realpath)})
    names_no_folder("this build's meludora.exe", args.exe, folders)
    names_no_folder("the copy's meludora.exe", copy_exe, folders)

    def package_as(name, exe, pinned):
        out = os.path.join(args.work, name + ".msi")
        package(args.package_script, args.python, args.section, exe, args.icon, args.version, args.service_url,
                os.path.join(args.work, name), out, dict(env, **(PINNED if pinned else {})))
        return out, os.path.join(args.work, name, "meludora.exe")

    here_msi, here_marked = package_as("this-build", args.exe, True)
    copy_msi, copy_marked = package_as("the-copy", copy_exe, True)
    same_bytes("the marked meludora.exe of the two builds", here_marked, copy_marked)
    same_bytes("the MSI of the two builds (same identifiers)", here_msi, copy_msi)

    fresh = [package_as("fresh%d" % i, copy_exe, False)[0] for i in (1, 2)]
    (tables_a, summary_a), (tables_b, summary_b) = msi_contents(fresh[0]), msi_contents(fresh[1])
    # The summary information is both a stream and a pseudo-table; its values are compared below.
    differing = sorted(name for name in set(tables_a) | set(tables_b) if tables_a.get(name) != tables_b.get(name))
    expected = ["stream \x05SummaryInformation", "table Property", "table _SummaryInformation"]
    if differing != expected:
        failures.append("fresh packages differ in %r, expected only %r" % (differing, expected))
    for table, key, wanted in (("table Property", "ProductCode", "the product code"),
                               ("table _SummaryInformation", "9", "the revision number (package code)")):
        changed = sorted(line.split(b"\t")[0].decode() for line in
                         set(tables_a.get(table, b"").splitlines()) ^ set(tables_b.get(table, b"").splitlines()))
        if changed != [key, key]:
            failures.append("fresh packages' %s differ in %r, expected only %s" % (table, changed, wanted))
    summary_changed = sorted({line.split(":")[0] for line in set(summary_a) ^ set(summary_b)})
    if summary_changed != ["Revision number (UUID)"]:
        failures.append("fresh packages' summaries differ in %r, expected only the revision number" % summary_changed)

    for failure in failures:
        print(failure)
    print("reproducible: " + (f"{len(failures)} difference(s)" if failures else
                              "same bytes from both builds; fresh packages differ in the product and package codes only"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
