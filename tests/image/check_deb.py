#!/usr/bin/python3
"""Checks the Debian package with dpkg-deb: control fields, the file list, the checksums, the
desktop entry, the AppStream record, the manual page, the changelog and copyright, the icons, the
timestamps, and that the installed program is the marked one and its marker reads "DEB" (located
with readelf, independently of the packaging step). Prints every difference, exits non-zero on any."""

import argparse
import email.utils
import gzip
import hashlib
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import time
import xml.etree.ElementTree as ElementTree

from differences import check, describe, failures  # noqa: E402


def output(*command):
    return subprocess.run(command, capture_output=True, check=True, text=True).stdout


def elf_marker(path, section):
    """(text bytes, length) of the marker, found through readelf's section and relocation tables."""
    sections = {}
    for line in output("readelf", "-W", "-S", path).splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
        if m:
            sections[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16), int(m.group(4), 16))
    if section not in sections:
        failures.append(f"no {section} section in the packaged program")
        return None, None
    addr, offset, _ = sections[section]
    with open(path, "rb") as f:
        data = f.read()
    address, length = struct.unpack_from("<QQ", data, offset)
    for line in output("readelf", "-W", "-r", path).splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[2] == "R_X86_64_RELATIVE" and int(fields[0], 16) == addr:
            address = int(fields[3], 16)
    for name, (saddr, soffset, ssize) in sections.items():
        if saddr and saddr <= address < saddr + ssize and name != ".bss":
            return data[soffset + address - saddr:soffset + address - saddr + 3], length
    failures.append(f"marker address 0x{address:x} is in no section")
    return None, length


def last_commit_time(source):
    """The time the package's timestamps must have: SOURCE_DATE_EPOCH, else the last commit's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(output("git", "-C", source, "log", "-1", "--format=%ct").strip())


def package_of(soname):
    """The installed package that holds the 64-bit shared library the loader finds by a soname."""
    paths = re.findall(rf"^\s*{re.escape(soname)} \(libc6,x86-64[^)]*\) => (\S+)$", output("ldconfig", "-p"), re.M)
    for path in paths[:1]:
        # With the merged /usr, the package may name the file under /lib or under /usr/lib.
        for candidate in (path, path[4:] if path.startswith("/usr/") else "/usr" + path):
            found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
            if found.returncode == 0:
                return found.stdout.split(":", 1)[0]
    return None


def check_depends(depends_field, program, runtime_library):
    """Every library the program is linked against, and the one it opens at run time, is depended
    on with a least version; so are the sandbox's programs."""
    depends = {}
    for item in depends_field.split(","):
        m = re.match(r"\s*([a-z0-9.+-]+)\s*(\(.*\))?\s*$", item)
        if not m:
            failures.append(f"Depends item not understood: {item!r}")
            continue
        depends[m.group(1)] = m.group(2)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output("readelf", "-d", program))
    check("the program is linked against shared libraries", bool(needed), True)
    for soname in needed + [runtime_library]:
        package = package_of(soname)
        check(f"package holding {soname} found", package is not None, True)
        if package:
            check(f"depends on {package} (for {soname})", package in depends, True)
    runtime_package = package_of(runtime_library)
    if runtime_package in depends:
        check(f"{runtime_package} depended on with a least version",
              (depends[runtime_package] or "").startswith("(>= "), True)
    for versioned in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libstdc++6"):
        check(f"{versioned} depended on with a least version", (depends.get(versioned) or "").startswith("(>= "), True)
    # bubblewrap: the program checks with it that the web sandbox can be made; the D-Bus proxy:
    # the engine's sandbox runs it.
    for program_package in ("bubblewrap", "xdg-dbus-proxy"):
        check(f"depends on {program_package}", program_package in depends, True)


def check_gzip(what, path):
    """A compressed member: no file name or time in its header (so that it is reproducible)."""
    with open(path, "rb") as f:
        header = f.read(10)
    check(f"{what} is gzip", header[:2], b"\x1f\x8b")
    check(f"{what} gzip header time", struct.unpack_from("<I", header, 4)[0] if len(header) == 10 else None, 0)
    check(f"{what} gzip header keeps no file name", bool(header[3] & 0x08) if len(header) == 10 else None, False)
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--exe", required=True, help="the marked program the package was built from")
    parser.add_argument("--section", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", required=True, help="the source tree, for the last commit's time")
    parser.add_argument("--identifier", required=True, help="the application identifier")
    parser.add_argument("--sandbox-variable", required=True, help="the variable that turns the web sandbox off")
    parser.add_argument("--runtime-library", required=True, help="soname of the library opened at run time")
    args = parser.parse_args()
    epoch = last_commit_time(args.source)
    deb = args.deb

    info = output("dpkg-deb", "--info", deb)
    fields = dict(re.findall(r"^ ([A-Za-z-]+): (.*)$", info, re.M))
    check("Package", fields.get("Package"), "meludora")
    check("Version", fields.get("Version"), "1.0.0")
    check("Architecture", fields.get("Architecture"), "amd64")
    maintainer = fields.get("Maintainer", "")
    address = re.fullmatch(r"[^<>]+ <([^<>@\s]+)@([a-z0-9-]+(\.[a-z0-9-]+)+)>", maintainer)
    check(f"maintainer {maintainer!r} has a mail address with a domain", address is not None, True)
    if address:
        check("maintainer's domain is not local", address.group(2) in ("localhost", "localdomain"), False)
    description = re.search(r"^ Description: (.*)\n((?:  .*\n)*)", info, re.M)
    synopsis, extended = (description.group(1), description.group(2)) if description else ("", "")
    check("synopsis says more than the name", len(synopsis.split()) >= 4, True)
    check("extended description has several lines", len(extended.splitlines()) >= 3, True)
    check("Homepage", fields.get("Homepage", "").startswith("https://"), True)

    icon_files = {"32x32": "32x32.png", "128x128": "128x128.png", "256x256": "128x128@2x.png"}
    desktop_path = f"usr/share/applications/{args.identifier}.desktop"
    metainfo_path = f"usr/share/metainfo/{args.identifier}.metainfo.xml"
    expected = {"./usr/bin/meludora": "-rwxr-xr-x", f"./{desktop_path}": "-rw-r--r--",
                f"./{metainfo_path}": "-rw-r--r--",
                "./usr/share/man/man1/meludora.1.gz": "-rw-r--r--",
                "./usr/share/doc/meludora/copyright": "-rw-r--r--",
                "./usr/share/doc/meludora/changelog.gz": "-rw-r--r--",
                "./usr/share/lintian/overrides/meludora": "-rw-r--r--"}
    for size in icon_files:
        expected[f"./usr/share/icons/hicolor/{size}/apps/meludora.png"] = "-rw-r--r--"
    listed = {}
    for line in output("dpkg-deb", "--contents", deb).splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        if not mode.startswith("d"):
            listed[path] = mode
        check(f"owner of {path}", owner, "root/root")
    check("files in the package", listed, expected)

    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar)) as members:
        for member in members.getmembers():
            check(f"time of {member.name}", member.mtime, epoch)

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    subprocess.run(["dpkg-deb", "-x", deb, args.work], check=True)
    subprocess.run(["dpkg-deb", "-e", deb, os.path.join(args.work, "DEBIAN")], check=True)
    root = args.work

    # The checksums: one line per file, every file, each right.
    sums = {}
    md5sums = os.path.join(root, "DEBIAN/md5sums")
    check("the package has md5sums", os.path.isfile(md5sums), True)
    if os.path.isfile(md5sums):
        with open(md5sums) as f:
            for line in f.read().splitlines():
                digest, _, path = line.partition("  ")
                sums[path] = digest
    check("files with a checksum", sorted(sums), sorted(p[2:] for p in listed))
    for path, digest in sums.items():
        if os.path.isfile(os.path.join(root, path)):
            with open(os.path.join(root, path), "rb") as f:
                check(f"checksum of {path}", digest, hashlib.md5(f.read()).hexdigest())

    program = os.path.join(root, "usr/bin/meludora")
    if os.path.exists(program):
        with open(program, "rb") as a, open(args.exe, "rb") as b:
            check("installed program equals the marked program", a.read() == b.read(), True)
        text, length = elf_marker(program, args.section)
        check("marker length", length, 3)
        check("marker text", text, b"DEB")
        check_depends(fields.get("Depends", ""), program, args.runtime_library)

    for size, name in icon_files.items():
        installed = os.path.join(root, f"usr/share/icons/hicolor/{size}/apps/meludora.png")
        if os.path.exists(installed):
            with open(installed, "rb") as a, open(os.path.join(args.icons, name), "rb") as b:
                check(f"{size} icon equals icons/{name}", a.read() == b.read(), True)

    # The desktop entry is named after the application identifier, and the window's class it names
    # is that identifier too (the program takes it from the same place).
    desktop = os.path.join(root, desktop_path)
    if os.path.exists(desktop):
        with open(desktop) as f:
            lines = f.read().splitlines()
        check("desktop entry group", lines[0] if lines else None, "[Desktop Entry]")
        entry = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        for key, value in (("Type", "Application"), ("Name", "MELUDORA"), ("Exec", "meludora"),
                           ("Icon", "meludora"), ("Terminal", "false"), ("StartupWMClass", args.identifier)):
            check(f"desktop entry {key}", entry.get(key), value)
        for key in ("Comment", "Categories", "Keywords"):
            check(f"desktop entry has {key}", bool(entry.get(key)), True)

    metainfo = os.path.join(root, metainfo_path)
    if os.path.exists(metainfo):
        component = ElementTree.parse(metainfo).getroot()
        check("metainfo id", component.findtext("id"), args.identifier)
        check("metainfo launchable", component.findtext("launchable"), f"{args.identifier}.desktop")
        release = component.find("releases/release")
        check("metainfo release", None if release is None else release.get("version"), "1.0.0")
        check("metainfo release date", None if release is None else release.get("date"),
              time.strftime("%Y-%m-%d", time.gmtime(epoch)))

    # The manual page: what the program is, no options, its exit statuses, the profile folder and
    # the variable that turns the web sandbox off.
    manual = os.path.join(root, "usr/share/man/man1/meludora.1.gz")
    if os.path.exists(manual):
        page = check_gzip("manual page", manual)
        check("manual page title", page.split("\n.TH ", 1)[1].split()[:2] if "\n.TH " in page else None,
              ["MELUDORA", "1"])
        sections = re.findall(r"^\.SH (.+)$", page, re.M)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES"):
            check(f"manual page section {section}", section in sections, True)
        exit_status = page.split(".SH EXIT STATUS", 1)[-1].split("\n.SH ", 1)[0]
        for status in ("0", "101"):
            check(f"manual page exit status {status}", f"\n.B {status}\n" in exit_status, True)
        check("manual page names the sandbox variable", f".B {args.sandbox_variable}\n" in page, True)
        check("manual page names the profile folder", f"$XDG_DATA_HOME/{args.identifier}/" in page, True)

    changelog = os.path.join(root, "usr/share/doc/meludora/changelog.gz")
    if os.path.exists(changelog):
        text = check_gzip("changelog", changelog)
        check("changelog's first line", text.splitlines()[0].split(";")[0] if text else None,
              "meludora (1.0.0) stable")
        trailer = re.search(r"^ -- (.+ <[^>]+>)  (.+)$", text, re.M)
        check("changelog's maintainer", trailer.group(1) if trailer else None, maintainer)
        check("changelog's date is the last commit's", trailer.group(2) if trailer else None,
              email.utils.formatdate(epoch, usegmt=False).replace("-0000", "+0000"))

    copyright_file = os.path.join(root, "usr/share/doc/meludora/copyright")
    if os.path.exists(copyright_file):
        with open(copyright_file) as f:
            first = f.readline().strip()
        check("copyright format", first, "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")

    for failure in failures:
        print(failure)
    print("deb: " + (f"{len(failures)} difference(s)" if failures else "control, files, documents and marker as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
