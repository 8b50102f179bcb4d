#!/usr/bin/python3
"""Sets the creation and last-saved times of an MSI package's summary information in place.

    msi_summary_times.py <package.msi> <seconds since 1970>

wixl writes the time of the build there; a package built twice from the same sources should only
differ in its fresh identifiers, so the packaging step writes the time of the last commit instead.
The package is a compound file: this follows the summary stream's sectors (or mini sectors) to the
file's bytes and rewrites the two FILETIME values where they are, leaving every other byte alone.
"""

import struct
import sys

SUMMARY_STREAM = "\x05SummaryInformation"
PID_CREATE_DTM = 12
PID_LASTSAVE_DTM = 13
VT_FILETIME = 64
END_OF_CHAIN = 0xFFFFFFFE
FILETIME_EPOCH_OFFSET = 11644473600  # seconds from 1601-01-01 to 1970-01-01


class CompoundFileError(Exception):
    pass


class CompoundFile:
    def __init__(self, data):
        if data[:8] != bytes.fromhex("d0cf11e0a1b11ae1"):
            raise CompoundFileError("not a compound file")
        self.data = data
        self.sector_size = 1 << struct.unpack_from("<H", data, 0x1E)[0]
        self.mini_sector_size = 1 << struct.unpack_from("<H", data, 0x20)[0]
        (self.first_directory, _, self.mini_cutoff, self.first_mini_fat, mini_fat_count,
         first_difat, difat_count) = struct.unpack_from("<IIIIIII", data, 0x30)
        difat = list(struct.unpack_from("<109I", data, 0x4C))
        sector = first_difat
        for _ in range(difat_count):
            entries = struct.unpack_from("<%dI" % (self.sector_size // 4), data, self._offset(sector))
            difat += entries[:-1]
            sector = entries[-1]
        self.fat = []
        for fat_sector in difat:
            if fat_sector >= 0xFFFFFFFA:
                continue
            self.fat += struct.unpack_from("<%dI" % (self.sector_size // 4), data, self._offset(fat_sector))
        self.mini_fat = []
        for mini_fat_sector in self._chain(self.first_mini_fat) if mini_fat_count else []:
            self.mini_fat += struct.unpack_from("<%dI" % (self.sector_size // 4), data, self._offset(mini_fat_sector))
        self.entries = self._directory()

    def _offset(self, sector):
        return (sector + 1) * self.sector_size

    def _chain(self, first):
        chain, sector = [], first
        while sector != END_OF_CHAIN:
            if sector >= len(self.fat) or len(chain) > len(self.fat):
                raise CompoundFileError("broken sector chain")
            chain.append(sector)
            sector = self.fat[sector]
        return chain

    def _directory(self):
        entries = []
        for sector in self._chain(self.first_directory):
            base = self._offset(sector)
            for i in range(self.sector_size // 128):
                raw = self.data[base + 128 * i:base + 128 * (i + 1)]
                name_bytes = struct.unpack_from("<H", raw, 64)[0]
                name = raw[:max(name_bytes - 2, 0)].decode("utf-16-le", "replace")
                start, size = struct.unpack_from("<IQ", raw, 116)
                entries.append((name, raw[66], start, size))
        return entries

    def stream_offsets(self, name):
        """The file offset of every byte of the named stream, in order."""
        found = [e for e in self.entries if e[0] == name and e[1] == 2]
        if not found:
            raise CompoundFileError("no stream named %r" % name)
        _, _, start, size = found[0]
        if size >= self.mini_cutoff:
            offsets = [self._offset(s) + i for s in self._chain(start) for i in range(self.sector_size)]
            return offsets[:size]
        root_offsets = [self._offset(s) + i for s in self._chain(self.entries[0][2]) for i in range(self.sector_size)]
        offsets, sector = [], start
        while sector != END_OF_CHAIN and len(offsets) < size:
            base = sector * self.mini_sector_size
            offsets += root_offsets[base:base + self.mini_sector_size]
            sector = self.mini_fat[sector]
        if len(offsets) < size:
            raise CompoundFileError("stream %r is shorter than its size" % name)
        return offsets[:size]


def filetime_locations(stream):
    """Offsets in the summary stream of the creation and last-saved FILETIME values."""
    section = struct.unpack_from("<I", stream, 28 + 16)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    found = {}
    for i in range(count):
        pid, offset = struct.unpack_from("<II", stream, section + 8 + 8 * i)
        if pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
            if struct.unpack_from("<I", stream, section + offset)[0] != VT_FILETIME:
                raise CompoundFileError("summary property %d is not a time" % pid)
            found[pid] = section + offset + 4
    return found


def main(argv):
    if len(argv) != 3:
        print("usage: msi_summary_times.py <package.msi> <seconds since 1970>", file=sys.stderr)
        return 2
    path, seconds = argv[1], int(argv[2])
    with open(path, "rb") as f:
        data = bytearray(f.read())
    try:
        package = CompoundFile(bytes(data))
        offsets = package.stream_offsets(SUMMARY_STREAM)
        stream = bytes(data[o] for o in offsets)
        locations = filetime_locations(stream)
    except (CompoundFileError, struct.error, IndexError) as e:
        print("%s: %s" % (path, e), file=sys.stderr)
        return 1
    if set(locations) != {PID_CREATE_DTM, PID_LASTSAVE_DTM}:
        print("%s: the summary information has no creation or last-saved time" % path, file=sys.stderr)
        return 1
    value = struct.pack("<Q", (seconds + FILETIME_EPOCH_OFFSET) * 10_000_000)
    for location in locations.values():
        for i, byte in enumerate(value):
            data[offsets[location + i]] = byte
    with open(path, "r+b") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
