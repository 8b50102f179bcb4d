#!/usr/bin/python3
"""Builds the program and the Debian package twice, each time from nothing in a folder of its own,
and checks that both builds, and the build this test belongs to, made the same bytes: the linked
program, the packaged (stripped, marked) program and the .deb. Prints, for each file that differs,
where (the ELF section, or the package member) and exits non-zero."""

import argparse
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

from differences import check, failures  # noqa: E402

OUTPUTS = {"program": "meludora", "packaged program": "package/deb/meludora",
           "package": "package/meludora_{version}_amd64.deb"}


def build(source, folder, jobs, cache):
    """Configures the linux preset in `folder` and builds the package; returns the seconds taken."""
    start = time.monotonic()
    configure = ["cmake", "--preset", "linux", "-S", source, "-B", folder] + [f"-D{k}={v}" for k, v in cache.items()]
    for command in (configure, ["cmake", "--build", folder, "-j", str(jobs), "--target", "meludora_deb"]):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            print(done.stdout[-6000:] + done.stderr[-6000:])
            raise SystemExit(f"building in {folder} failed: {' '.join(command)}")
    return time.monotonic() - start


def elf_section_at(path, offset):
    """The section of an ELF file that holds a file offset, for the report."""
    listing = subprocess.run(["readelf", "-W", "-S", path], capture_output=True, text=True).stdout
    for m in re.finditer(r"\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+)", listing):
        start, size = int(m.group(2), 16), int(m.group(3), 16)
        if start <= offset < start + size:
            return m.group(1)
    return "no section"


def deb_members(path):
    """{member name: bytes} of a .deb's control and data archives, for the report."""
    members = {}
    for option, prefix in (("--ctrl-tarfile", "DEBIAN/"), ("--fsys-tarfile", "")):
        tar = subprocess.run(["dpkg-deb", option, path], capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tar)) as archive:
            for member in archive.getmembers():
                data = archive.extractfile(member).read() if member.isfile() else b""
                members[prefix + member.name] = (member.mode, member.mtime, member.uname, data)
    return members


def compare(what, first, second, names):
    with open(first, "rb") as a, open(second, "rb") as b:
        one, other = a.read(), b.read()
    if one == other:
        return
    at = next((i for i, (x, y) in enumerate(zip(one, other)) if x != y), min(len(one), len(other)))
    if what == "package":
        left, right = deb_members(first), deb_members(second)
        aspects = ("mode", "time", "owner", "content")
        differing = []
        for name in sorted(left.keys() | right.keys()):
            if name not in left or name not in right:
                differing.append(f"{name} (only in one)")
            elif left[name] != right[name]:
                differing.append(f"{name} ({', '.join(a for a, x, y in zip(aspects, left[name], right[name]) if x != y)})")
        where = ", ".join(differing) or "the ar framing"
    else:
        where = f"section {elf_section_at(first, at)}"
    check(f"{what} of {names}: first difference at byte {at} ({where})", True, False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--this-build", required=True, help="the build folder of the test's own build")
    parser.add_argument("--version", required=True)
    parser.add_argument("--service-url", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()

    # Two folders that differ in name and depth, neither inside the source tree.
    base = tempfile.mkdtemp(prefix="meludora-reproducible-")
    folders = [os.path.join(base, "a"), os.path.join(base, "second", "build-folder")]
    try:
        for folder in folders:
            seconds = build(args.source, folder, args.jobs, {"MELUDORA_SERVICE_URL": args.service_url,
                                                              "MELUDORA_BUILD_BENCH": "OFF"})
            print(f"built in {folder} ({seconds:.0f} s)", flush=True)
        for what, relative in OUTPUTS.items():
            relative = relative.format(version=args.version)
            paths = [os.path.join(f, relative) for f in folders + [args.this_build]]
            compare(what, paths[0], paths[1], "the two clean builds")
            compare(what, paths[0], paths[2], "a clean build and this build")
    finally:
        shutil.rmtree(base, ignore_errors=True)

    for failure in failures:
        print(failure)
    print("reproducible: " + (f"{len(failures)} difference(s)" if failures else
                              "the program, the packaged program and the package are the same in every build"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
