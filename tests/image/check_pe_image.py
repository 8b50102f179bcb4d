#!/usr/bin/python3
"""Checks the Windows image: header, resources, debug record and installer-type marker.

    check_pe_image.py --section .phbndl --built meludora.exe --packaged msi/meludora.exe
                      --icon icons/128x128.png --manifest resources/meludora.manifest

Every value of the packaged image is compared with what the program must carry; the built image
must hold the placeholder marker and differ from the packaged one only in the marker and checksum.
Prints every difference found, then exits non-zero if there was one.
"""

import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

from differences import check, describe, failures  # noqa: E402


def section_index(pe, name):
    names = [s.Name.rstrip(b"\0").decode() for s in pe.sections]
    return names.index(name) if name in names else None


# --- header ---------------------------------------------------------------------------------------


def check_header(pe):
    fh, oh = pe.FILE_HEADER, pe.OPTIONAL_HEADER
    check("machine", hex(fh.Machine), hex(0x8664))
    check("optional header magic (PE32+)", hex(oh.Magic), hex(0x20B))
    check("characteristics: executable image", bool(fh.Characteristics & 0x0002), True)
    check("characteristics: large-address aware", bool(fh.Characteristics & 0x0020), True)
    check("characteristics: not a DLL", bool(fh.Characteristics & 0x2000), False)
    check("subsystem (Windows GUI)", oh.Subsystem, 2)
    check("subsystem version", (oh.MajorSubsystemVersion, oh.MinorSubsystemVersion), (6, 0))
    check("OS version", (oh.MajorOperatingSystemVersion, oh.MinorOperatingSystemVersion), (6, 0))
    # high-entropy VA 0x20, dynamic base 0x40, NX 0x100, terminal-server aware 0x8000, nothing else
    check("DLL characteristics", hex(oh.DllCharacteristics), hex(0x8160))
    check("stack reserve/commit", (oh.SizeOfStackReserve, oh.SizeOfStackCommit), (0x100000, 0x1000))
    check("heap reserve/commit", (oh.SizeOfHeapReserve, oh.SizeOfHeapCommit), (0x100000, 0x1000))
    exports = oh.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]]
    check("export directory (none)", (exports.VirtualAddress, exports.Size), (0, 0))
    check("thread-local storage present", hasattr(pe, "DIRECTORY_ENTRY_TLS"), True)
    if oh.CheckSum != 0:
        check("header checksum", hex(oh.CheckSum), hex(pe.generate_checksum()))

    codeview = [d for d in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []) if d.struct.Type == 2]
    check("CodeView debug entries", len(codeview), 1)
    if codeview:
        entry = codeview[0].entry
        check("CodeView signature", entry.CvSignature, b"RSDS")
        check("program database name", entry.PdbFileName.rstrip(b"\0"), b"meludora.pdb")
        check("program database age", entry.Age, 1)


# --- marker ---------------------------------------------------------------------------------------


def read_marker(pe, section):
    index = section_index(pe, section)
    if index is None:
        failures.append(f"no {section} section")
        return None
    s = pe.sections[index]
    address, length = struct.unpack("<QQ", s.get_data()[:16])
    rva = address - pe.OPTIONAL_HEADER.ImageBase
    return s, address, length, rva


def check_marker_layout(pe, section):
    marker = read_marker(pe, section)
    if marker is None:
        return
    s, address, _, text_rva = marker
    index = section_index(pe, section)
    pdata, rsrc = section_index(pe, ".pdata"), section_index(pe, ".rsrc")
    if pdata is None or rsrc is None or not pdata < index < rsrc:
        names = [x.Name.rstrip(b"\0").decode() for x in pe.sections]
        failures.append(f"section order: {section} must come after .pdata and before .rsrc, got {names}")
    # initialised data, readable, writable; nothing else
    check(f"{section} characteristics", hex(s.Characteristics), hex(0xC0000040))
    check(f"{section} size used / in file", (s.Misc_VirtualSize, s.SizeOfRawData), (16, 512))
    holder = pe.get_section_by_rva(text_rva)
    if holder is None:
        failures.append(f"marker address 0x{address:x} lies in no section")
    else:
        check("section holding the kind text is read-only",
              hex(holder.Characteristics & 0xE0000000), hex(0x40000000))
    relocated = False
    for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
        for entry in block.entries:
            if entry.rva == s.VirtualAddress and entry.type == 10:  # IMAGE_REL_BASED_DIR64
                relocated = True
    check("marker address has a 64-bit base relocation", relocated, True)


def check_marker_text(pe, section, text):
    marker = read_marker(pe, section)
    if marker is None:
        return
    _, _, length, rva = marker
    check("marker length", length, len(text))
    if text:
        check("marker text", pe.get_data(rva, 3), text.encode())


def without_signature(packaged, pe):
    """A signed release's image without its Authenticode signature (the certificate table appended at
    the end, named by the security data directory), and the directory entry's file offsets."""
    security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    entry = security.get_file_offset()
    if not security.VirtualAddress:
        return packaged, set()
    check("signature at the end of the image", security.VirtualAddress + security.Size, len(packaged))
    return packaged[:security.VirtualAddress], set(range(entry, entry + 8))


def check_only_marker_differs(built, packaged, pe_built, section, allowed_extra=()):
    if len(built) != len(packaged):
        failures.append(f"packaged image size {len(packaged)} differs from the built {len(built)}")
        return
    marker = read_marker(pe_built, section)
    if marker is None:
        return
    s, _, _, rva = marker
    allowed = set(range(s.PointerToRawData + 8, s.PointerToRawData + 16))
    text = pe_built.get_offset_from_rva(rva)
    allowed |= set(range(text, text + 3))
    checksum = pe_built.OPTIONAL_HEADER.get_file_offset() + 64
    allowed |= set(range(checksum, checksum + 4))
    allowed |= set(allowed_extra)
    stray = []
    for block in range(0, len(built), 4096):
        if built[block:block + 4096] != packaged[block:block + 4096]:
            stray += [i for i in range(block, min(block + 4096, len(built)))
                      if built[i] != packaged[i] and i not in allowed]
    if stray:
        failures.append(f"packaging changed {len(stray)} bytes outside the marker, first at 0x{stray[0]:x}")


# --- resources ------------------------------------------------------------------------------------


def resources(pe):
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in rtype.directory.entries:
            for lang in name.directory.entries:
                key = (rtype.id, name.id if name.id is not None else str(name.name))
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                found.setdefault(key, []).append((lang.id, data))
    return found


def png_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None, None
    chunks, pos = [], 8
    while pos + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.append((tag.decode("latin-1"), data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return [c[0] for c in chunks], (chunks[0][1] if chunks else None)


def version_node(data, pos):
    """One VS_VERSIONINFO node: (key, type, value bytes, value length field, children, node length)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = data.index(b"\0\0", pos + 6)
    while (end - pos - 6) % 2:
        end = data.index(b"\0\0", end + 1)
    key = data[pos + 6:end].decode("utf-16-le")
    cursor = (end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[cursor:cursor + value_bytes]
    cursor = (cursor + value_bytes + 3) & ~3
    children = []
    while cursor < pos + length:
        child = version_node(data, cursor)
        children.append(child)
        cursor = (cursor + child[5] + 3) & ~3
    return key, kind, value, value_length, children, length


STRINGS = [("CompanyName", "meludora"), ("FileDescription", "MELUDORA"), ("FileVersion", "0.1.0"),
           ("ProductName", "MELUDORA"), ("ProductVersion", "0.1.0")]


def check_version(data):
    check("VERSION size", len(data), 476)
    key, kind, value, _, children, length = version_node(data, 0)
    check("VERSION root key", key, "VS_VERSION_INFO")
    check("VERSION root length", length, len(data))
    check("VS_FIXEDFILEINFO size", len(value), 52)
    fixed = struct.unpack("<13I", value.ljust(52, b"\0"))
    names = ["signature", "structure version", "file version MS", "file version LS", "product version MS",
             "product version LS", "file flags mask", "file flags", "file OS", "file type", "file subtype",
             "file date MS", "file date LS"]
    expected = [0xFEEF04BD, 0x00010000, 0x00010000, 0, 0x00010000, 0, 0x3F, 0, 0x00040004, 1, 0, 0, 0]
    for name, actual, wanted in zip(names, fixed, expected):
        check(f"fixed file info {name}", hex(actual), hex(wanted))
    check("VERSION blocks", [c[0] for c in children], ["StringFileInfo", "VarFileInfo"])
    if len(children) != 2:
        return
    tables = children[0][4]
    check("string tables", [t[0] for t in tables], ["000004b0"])
    if tables:
        entries = tables[0][4]
        check("string keys in order", [e[0] for e in entries], [k for k, _ in STRINGS])
        for (name, wanted), entry in zip(STRINGS, entries):
            _, etype, evalue, evalue_length, _, _ = entry
            check(f"{name} type (text)", etype, 1)
            check(f"{name} value", evalue, (wanted + "\0").encode("utf-16-le"))
            check(f"{name} value length (counts the terminating zero)", evalue_length, len(wanted) + 1)
    variables = children[1][4]
    check("VarFileInfo values", [v[0] for v in variables], ["Translation"])
    if variables:
        check("Translation", variables[0][2], struct.pack("<HH", 0x0000, 0x04B0))


def check_manifest(data, expected_file):
    check("MANIFEST size", len(data), 334)
    with open(expected_file, "rb") as f:
        check("MANIFEST text equals resources/meludora.manifest", data, f.read())
    asm = "{urn:schemas-microsoft-com:asm.v1}"
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as e:
        failures.append(f"MANIFEST is not well-formed XML: {e}")
        return
    check("manifest root", (root.tag, root.get("manifestVersion")), (asm + "assembly", "1.0"))
    tags = [element.tag for element in root.iter()]
    check("manifest elements", tags, [asm + "assembly", asm + "dependency", asm + "dependentAssembly",
                                      asm + "assemblyIdentity"])
    identity = root.find(f"{asm}dependency/{asm}dependentAssembly/{asm}assemblyIdentity")
    if identity is not None:
        check("common-controls dependency", dict(identity.attrib), {
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"})


def check_resources(pe, icon_file, manifest_file):
    found = resources(pe)
    check("resources (type, name)", sorted(found), [(3, 1), (14, 32512), (16, 1), (24, 1)])
    for key, entries in found.items():
        check(f"languages of resource {key}", [lang for lang, _ in entries], [1033])
    with open(icon_file, "rb") as f:
        png = f.read()
    group = found.get((14, 32512), [(0, b"")])[0][1]
    check("GROUP_ICON 32512 bytes", group.hex(),
          struct.pack("<HHHBBBBHHIH", 0, 1, 1, 128, 128, 0, 0, 1, 32, len(png), 1).hex())
    icon = found.get((3, 1), [(0, b"")])[0][1]
    check("ICON 1 equals icons/128x128.png", icon == png, True)
    chunks, header = png_chunks(icon)
    check("ICON 1 PNG chunks", chunks, ["IHDR", "IDAT", "IEND"])
    if header:
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
        check("ICON 1 IHDR (width, height, depth, colour type, interlace)",
              (width, height, depth, colour, interlace), (128, 128, 8, 6, 0))
    if (16, 1) in found:
        check_version(found[(16, 1)][0][1])
    if (24, 1) in found:
        check_manifest(found[(24, 1)][0][1], manifest_file)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--section", required=True)
    parser.add_argument("--built", required=True)
    parser.add_argument("--packaged", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--manifest", required=True)
    args = parser.parse_args()

    with open(args.built, "rb") as f:
        built = f.read()
    with open(args.packaged, "rb") as f:
        packaged = f.read()
    pe = pefile.PE(data=packaged)
    pe_built = pefile.PE(data=built)

    check_header(pe)
    check_resources(pe, args.icon, args.manifest)
    check_marker_layout(pe, args.section)
    check_marker_text(pe, args.section, "MSI")
    check_marker_text(pe_built, args.section, "")
    unsigned, signature_entry = without_signature(packaged, pe)
    check_only_marker_differs(built, unsigned, pe_built, args.section, signature_entry)

    for failure in failures:
        print(failure)
    print("PE image: " + (f"{len(failures)} difference(s)" if failures else "every value as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
