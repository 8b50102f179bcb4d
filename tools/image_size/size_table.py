#!/usr/bin/python3
"""Where the bytes of the Windows executable go: a table by section and by object.

    size_table.py meludora.exe [--map meludora.map] [--top 40]

The section table comes from the image itself (pefile): each section's size in the file and in
memory. The object table comes from the linker's map file (the windows-cross build writes
meludora.map beside the executable): the bytes each input object, or each member of a static
library, puts into the sections the image keeps, summed by object and by library. Padding
between inputs is listed as "(fill)". Sections the image no longer carries (debug sections the
link strips) are left out.
"""

import argparse
import collections
import os
import re
import sys

import pefile

# An input section with its address, size and object on one line, or the object alone when a long
# section name took the line before.
INPUT_LINE = re.compile(r"^ +(?:(\S+)\s+)?0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
INPUT_NAME_ONLY = re.compile(r"^ (\S+)$")
OUTPUT_LINE = re.compile(r"^(\.\S+|\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)")
FILL_LINE = re.compile(r"^ \*fill\*\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)")


def section_table(pe):
    rows = []
    for s in pe.sections:
        rows.append((s.Name.rstrip(b"\0").decode(), s.SizeOfRawData, s.Misc_VirtualSize))
    return rows


def short_object(path):
    """"libfoo.a(bar.o)" stays as it is, "/long/path/CMakeFiles/x.dir/a/b.cpp.obj" becomes "x: a/b.cpp"."""
    path = path.strip()
    match = re.search(r"CMakeFiles/([^/]+)\.dir/(.+?)(?:\.obj|\.o)$", path)
    if match:
        return f"{match.group(1)}: {match.group(2)}"
    return os.path.basename(path) if "(" not in path else os.path.basename(path.split("(")[0]) + "(" + path.split("(", 1)[1]


def library_of(name):
    if "(" in name:
        return name.split("(")[0]
    if ": " in name:
        return name.split(": ")[0]
    return name


def object_table(map_path, kept_sections):
    """Bytes by (object, output section), from the map's memory map."""
    sizes = collections.Counter()
    current = None
    pending_name = None
    in_memory_map = False
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Linker script and memory map"):
                in_memory_map = True
                continue
            if not in_memory_map:
                continue
            output = OUTPUT_LINE.match(line)
            if output:
                current = output.group(1) if output.group(1) in kept_sections else None
                pending_name = None
                continue
            if not line.startswith(" "):
                # an output section whose name took its own line
                name = line.split()[0] if line.split() else ""
                current = name if name in kept_sections else None
                continue
            if current is None:
                continue
            fill = FILL_LINE.match(line)
            if fill:
                sizes[("(fill)", current)] += int(fill.group(2), 16)
                continue
            only_name = INPUT_NAME_ONLY.match(line)
            if only_name and not only_name.group(1).startswith("*"):
                pending_name = only_name.group(1)
                continue
            entry = INPUT_LINE.match(line)
            if entry and not (entry.group(1) or pending_name or "").startswith("*"):
                size = int(entry.group(3), 16)
                if size:
                    sizes[(short_object(entry.group(4)), current)] += size
            pending_name = None
    return sizes


def print_table(title, header, rows):
    print(title)
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    fmt = "  ".join(("{:<%d}" if i == 0 else "{:>%d}") % w for i, w in enumerate(widths))
    print("  " + fmt.format(*header))
    for r in rows:
        print("  " + fmt.format(*r))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe")
    parser.add_argument("--map", help="the linker's map file (default: the exe's name with .map)")
    parser.add_argument("--top", type=int, default=40, help="objects listed (the rest are summed)")
    args = parser.parse_args()

    pe = pefile.PE(args.exe, fast_load=True)
    sections = section_table(pe)
    total = os.path.getsize(args.exe)
    rows = [(name, raw, virtual, f"{100 * raw / total:.1f}%") for name, raw, virtual in sections]
    headers = pe.OPTIONAL_HEADER.SizeOfHeaders
    rows.append(("(headers)", headers, headers, f"{100 * headers / total:.1f}%"))
    rows.append(("total (file)", total, "", ""))
    print_table(f"{os.path.basename(args.exe)}: {total} bytes, by section", ("section", "in file", "in memory", "share"),
                rows)

    map_path = args.map or os.path.splitext(args.exe)[0] + ".map"
    if not os.path.exists(map_path):
        print(f"no map file {map_path}: the object table needs the linker's map", file=sys.stderr)
        return 1
    kept = {name for name, _, _ in sections}
    sizes = object_table(map_path, kept)
    section_names = [name for name, _, _ in sections if any(s == name for _, s in sizes)]

    by_object = collections.defaultdict(collections.Counter)
    for (obj, section), size in sizes.items():
        by_object[obj][section] += size
    ordered = sorted(by_object.items(), key=lambda item: -sum(item[1].values()))
    rows = []
    for obj, counts in ordered[:args.top]:
        rows.append((obj, sum(counts.values()), *[counts.get(s, 0) for s in section_names]))
    rest = collections.Counter()
    for _, counts in ordered[args.top:]:
        rest.update(counts)
    if rest:
        rows.append((f"({len(ordered) - args.top} more objects)", sum(rest.values()),
                     *[rest.get(s, 0) for s in section_names]))
    print_table("by object (bytes in memory)", ("object", "total", *section_names), rows)

    by_library = collections.defaultdict(collections.Counter)
    for obj, counts in by_object.items():
        by_library[library_of(obj)].update(counts)
    rows = [(lib, sum(c.values()), *[c.get(s, 0) for s in section_names])
            for lib, c in sorted(by_library.items(), key=lambda item: -sum(item[1].values()))]
    print_table("by library or target (bytes in memory)", ("library", "total", *section_names), rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
