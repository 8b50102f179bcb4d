#!/usr/bin/python3
"""Runs a platform's own checker on one file of the Debian package, as the package holds it:
   check_deb_member.py --deb <file.deb> --member <path in the package> -- <checker> [args...]
The member is extracted to a fresh folder and its path appended to the checker's arguments. Exits
with the checker's status (non-zero when the member is missing)."""

import argparse
import os
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--member", required=True, help="e.g. usr/bin/meludora")
    parser.add_argument("checker", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    checker = args.checker[1:] if args.checker[:1] == ["--"] else args.checker
    if not checker:
        parser.error("no checker given")

    with tempfile.TemporaryDirectory(prefix="deb-member-") as folder:
        tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", args.deb], capture_output=True, check=True).stdout
        subprocess.run(["tar", "-x", "-C", folder, f"./{args.member}"], input=tar, check=False)
        path = os.path.join(folder, args.member)
        if not os.path.isfile(path):
            print(f"{args.deb} holds no {args.member}")
            return 1
        command = checker + [path]
        print("$ " + " ".join(command[:-1] + [args.member]), flush=True)
        status = subprocess.run(command).returncode
        print(f"{checker[0]} on {args.member}: " + ("passed" if status == 0 else f"failed with status {status}"))
        return status


if __name__ == "__main__":
    sys.exit(main())
