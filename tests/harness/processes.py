"""The program's processes as /proc shows them: its descendants, their names and namespaces."""

import os
from pathlib import Path


def _parent(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The name is in parentheses and may hold spaces: the fields after the last ")" are fixed.
    return int(stat[stat.rindex(")") + 2:].split()[1])


def name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


def descendants(root):
    """Every live process below `root`, as {pid: parent}."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            parent = _parent(int(entry))
            if parent is not None:
                parents[int(entry)] = parent
    found = {}
    frontier = [root]
    while frontier:
        current = frontier.pop()
        for pid, parent in parents.items():
            if parent == current and pid not in found:
                found[pid] = parent
                frontier.append(pid)
    return found


def find(root, comm):
    """The descendants of `root` named `comm` (the kernel keeps 15 characters of a name)."""
    return [pid for pid in descendants(root) if name(pid) == comm[:15]]


def namespace(pid, kind):
    try:
        return os.readlink(f"/proc/{pid}/ns/{kind}")
    except OSError:
        return None


def ancestry(pid):
    """The names of `pid`'s ancestors, nearest first."""
    names = []
    while True:
        pid = _parent(pid)
        if not pid:
            return names
        names.append(name(pid))


def _status_kib(pid, field):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


def peak_memory_kib(pid):
    """The resident-set high-water mark (VmHWM) of `pid` in KiB, or None."""
    return _status_kib(pid, "VmHWM")


def resident_memory_kib(pid):
    """The resident set (VmRSS) of `pid` in KiB, or None."""
    return _status_kib(pid, "VmRSS")
