#!/usr/bin/python3
"""Checks the Debian package with dpkg-deb: control fields, the file list, the desktop entry, the
icons, and that the installed program is the marked one and its marker reads "DEB" (located with
readelf, independently of the packaging step). Prints every difference, exits non-zero on any."""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--exe", required=True, help="the marked program the package was built from")
    parser.add_argument("--section", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    deb = args.deb

    info = output("dpkg-deb", "--info", deb)
    fields = dict(re.findall(r"^ ([A-Za-z-]+): (.*)$", info, re.M))
    check("Package", fields.get("Package"), "meludora")
    check("Version", fields.get("Version"), "1.0.0")
    check("Architecture", fields.get("Architecture"), "amd64")
    depends = {d.strip().split(" ")[0] for d in fields.get("Depends", "").split(",")}
    # bubblewrap and the D-Bus proxy: the engine runs web content in its sandbox; the
    # status-notifier library: tray icons.
    for needed in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "bubblewrap", "xdg-dbus-proxy",
                   "libayatana-appindicator3-1"):
        check(f"depends on {needed}", needed in depends, True)

    icon_files = {"32x32": "32x32.png", "128x128": "128x128.png", "256x256": "128x128@2x.png"}
    expected = {"./usr/bin/meludora": "-rwxr-xr-x",
                "./usr/share/applications/com.meludora.app.desktop": "-rw-r--r--"}
    for size in icon_files:
        expected[f"./usr/share/icons/hicolor/{size}/apps/meludora.png"] = "-rw-r--r--"
    listed = {}
    for line in output("dpkg-deb", "--contents", deb).splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        if not mode.startswith("d"):
            listed[path] = mode
        check(f"owner of {path}", owner, "root/root")
    check("files in the package", listed, expected)

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    subprocess.run(["dpkg-deb", "-x", deb, args.work], check=True)
    root = args.work

    program = os.path.join(root, "usr/bin/meludora")
    if os.path.exists(program):
        with open(program, "rb") as a, open(args.exe, "rb") as b:
            check("installed program equals the marked program", a.read() == b.read(), True)
        text, length = elf_marker(program, args.section)
        check("marker length", length, 3)
        check("marker text", text, b"DEB")

    for size, name in icon_files.items():
        installed = os.path.join(root, f"usr/share/icons/hicolor/{size}/apps/meludora.png")
        if os.path.exists(installed):
            with open(installed, "rb") as a, open(os.path.join(args.icons, name), "rb") as b:
                check(f"{size} icon equals icons/{name}", a.read() == b.read(), True)

    desktop = os.path.join(root, "usr/share/applications/com.meludora.app.desktop")
    if os.path.exists(desktop):
        with open(desktop) as f:
            lines = f.read().splitlines()
        check("desktop entry group", lines[0] if lines else None, "[Desktop Entry]")
        entry = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        for key, value in (("Type", "Application"), ("Name", "MELUDORA"), ("Exec", "meludora"),
                           ("Icon", "meludora"), ("Terminal", "false")):
            check(f"desktop entry {key}", entry.get(key), value)

    for failure in failures:
        print(failure)
    print("deb: " + (f"{len(failures)} difference(s)" if failures else "control, files and marker as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
