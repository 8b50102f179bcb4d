#!/usr/bin/python3
"""Checks that the Windows image links none of the C++ library's stream, locale or path code.

    check_linked_members.py --map meludora.map

Those members of libstdc++ (file and string streams, the locale facets instantiated for every
character type, std::filesystem) are most of a megabyte, and any one reference brings in the rest:
the program reads files, finds its directories and creates folders through shell/platform instead.
The linker's map says which archive members it took and which object referenced each first; for a
member that must not be there, the chain back to our own object is printed.
"""

import argparse
import re
import sys

UNWANTED = re.compile(
    r"^(?:cow-|cxx11-)?(?:fstream|sstream|istream|ostream|iostream)-inst\.o$"
    r"|^(?:cxx11-)?w?locale-inst\.o$"
    r"|^(?:cow-)?fs_\w+\.o$"
    r"|^(?:globals_io|ios_init)\.o$"
)
MEMBER = re.compile(r"^(\S*?)([^/\s]+\.a)\(([^)]+)\)\s*$")
REFERENCE = re.compile(r"^\s+(\S+)\s+\((.*)\)\s*$")


def included_members(map_path):
    """{(library, member): (referring object, symbol)} from the map's list of archive members."""
    members = {}
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        in_list = False
        pending = None
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                in_list = True
                continue
            if not in_list:
                continue
            if line and not line.startswith(" ") and not MEMBER.match(line):
                break  # the next part of the map
            member = MEMBER.match(line)
            if member:
                pending = (member.group(2), member.group(3))
                continue
            reference = REFERENCE.match(line)
            if reference and pending:
                members[pending] = (reference.group(1), reference.group(2))
                pending = None
    return members


def chain(members, key):
    """The referrers from `key` back to the first object that is not the C++ library's own."""
    steps = []
    seen = set()
    while key in members and key not in seen:
        seen.add(key)
        referrer, symbol = members[key]
        steps.append(f"{referrer} ({symbol})")
        member = MEMBER.match(referrer)
        if not member or member.group(2) != "libstdc++.a":
            break
        key = (member.group(2), member.group(3))
    return steps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", required=True)
    args = parser.parse_args()
    members = included_members(args.map)
    if not any(library == "libstdc++.a" for library, _ in members):
        print(f"{args.map}: no libstdc++ member listed; is this the map of a static link?")
        return 1
    unwanted = sorted(key for key in members if key[0] == "libstdc++.a" and UNWANTED.match(key[1]))
    for library, member in unwanted:
        print(f"linked {library}({member}), referenced by:")
        for step in chain(members, (library, member)):
            print(f"    {step}")
    if unwanted:
        return 1
    print(f"ok: {len(members)} archive members, none of the stream, locale or path code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
