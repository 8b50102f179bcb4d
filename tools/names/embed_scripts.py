#!/usr/bin/python3
"""Embeds the page scripts into a generated C++ header.

Each script template (shell/scripts/*.js) may name a fixed platform name as {{kName}}; the value
comes from shell/core/names.h, so the scripts and the shell can never disagree. Values filled in
per web view at run time are written @@name@@ and left for the C++ side (core/bridge/page_scripts).
Whole-line // comments and /* */ blocks that stand on their own lines are developer notes and are
not shipped.

A script kept in parts is named by a list instead (global_api.parts): one part per line, relative to
the list's folder, '#' lines and blank lines ignored. The parts are joined in that order and the
result is embedded as the script of the list's stem (global_api.js). Every .js file in the parts'
folder must be listed exactly once, so a part cannot be left out by mistake.

Usage: embed_scripts.py --names names.h --output page_script_sources.h (script.js | list.parts)...
The header defines porthole::bridge::sources::k<Stem> for every script (plugin_window.js ->
kPluginWindow).
"""

import argparse
import pathlib
import re
import sys

NAME_LINE = re.compile(r'^\s*inline constexpr std::string_view (k\w+) = "([^"\\]*)";\s*(//.*)?$')
PLACEHOLDER = re.compile(r"\{\{\s*(\w+)\s*\}\}")
RUNTIME_PLACEHOLDER = re.compile(r"@@(\w*)@@")
# A name ends up inside JavaScript string literals, identifiers and CSS attribute selectors.
SAFE_VALUE = re.compile(r"^[A-Za-z0-9_.:\-]+$")
RAW_DELIMITER = "PHJS"
CHUNK = 8000


def read_names(path):
    names = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.lstrip().startswith("inline constexpr"):
            continue
        match = NAME_LINE.match(line)
        if not match:
            raise SystemExit(f"{path}:{number}: not of the form "
                             f'`inline constexpr std::string_view kName = "value";`')
        names[match.group(1)] = match.group(2)
    if not names:
        raise SystemExit(f"{path}: no names found")
    return names


def strip_notes(text):
    kept = []
    in_block = False
    for line in text.splitlines():
        stripped = line.strip()
        if in_block:
            if stripped.endswith("*/"):
                in_block = False
            continue
        if stripped.startswith("/*"):
            in_block = not stripped.endswith("*/") or stripped == "/*"
            continue
        if stripped.startswith("//"):
            continue
        kept.append(line.rstrip())
    if in_block:
        raise ValueError("unterminated /* comment")
    return "\n".join(kept) + "\n"


def fill_names(text, names, where):
    def substitute(match):
        key = match.group(1)
        if key not in names:
            raise SystemExit(f"{where}: unknown name {{{{{key}}}}} (not in names.h)")
        value = names[key]
        if not SAFE_VALUE.match(value):
            raise SystemExit(f"{where}: the value of {key} ({value!r}) cannot be used in a script")
        return value

    filled = PLACEHOLDER.sub(substitute, text)
    if "{{" in filled or "}}" in filled:
        raise SystemExit(f"{where}: malformed {{{{...}}}} placeholder")
    if filled.count("@@") % 2 or any(not m.group(1) for m in RUNTIME_PLACEHOLDER.finditer(filled)):
        raise SystemExit(f"{where}: malformed @@...@@ placeholder")
    return filled


def read_parts(listing):
    parts = []
    for line in listing.read_text(encoding="utf-8").splitlines():
        entry = line.strip()
        if entry and not entry.startswith("#"):
            parts.append(listing.parent / entry)
    if not parts:
        raise SystemExit(f"{listing}: lists no parts")
    if len(set(parts)) != len(parts):
        raise SystemExit(f"{listing}: a part is listed twice")
    for folder in {part.parent for part in parts}:
        unlisted = sorted(set(folder.glob("*.js")) - set(parts))
        if unlisted:
            raise SystemExit(f"{listing}: {unlisted[0]} is not listed")
    for part in parts:
        if not part.is_file():
            raise SystemExit(f"{listing}: no part {part}")
        text = part.read_text(encoding="utf-8")
        if text and not text.endswith("\n"):
            raise SystemExit(f"{part}: does not end with a line break")
    return parts


def read_script(path):
    """The script's text as written: a .parts list gives its parts joined in order."""
    if path.suffix == ".parts":
        return "".join(part.read_text(encoding="utf-8") for part in read_parts(path))
    return path.read_text(encoding="utf-8")


def symbol_for(path):
    return "k" + "".join(part.capitalize() for part in path.stem.split("_"))


def cpp_literal(text):
    if ")" + RAW_DELIMITER + '"' in text:
        raise SystemExit("a script contains the raw-string delimiter")
    chunks = [text[i:i + CHUNK] for i in range(0, len(text), CHUNK)] or [""]
    return "\n".join(f'R"{RAW_DELIMITER}({chunk}){RAW_DELIMITER}"' for chunk in chunks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--names", required=True, type=pathlib.Path)
    parser.add_argument("--output", required=True, type=pathlib.Path)
    parser.add_argument("scripts", nargs="+", type=pathlib.Path)
    args = parser.parse_args()

    names = read_names(args.names)
    out = [
        "// Generated by tools/names/embed_scripts.py from shell/scripts and shell/core/names.h.",
        "// Do not edit.",
        "#pragma once",
        "",
        "#include <string_view>",
        "",
        "namespace porthole::bridge::sources {",
        "",
    ]
    seen = set()
    for script in sorted(args.scripts):
        symbol = symbol_for(script)
        if symbol in seen:
            raise SystemExit(f"{script}: two scripts map to {symbol}")
        seen.add(symbol)
        try:
            text = strip_notes(read_script(script))
        except ValueError as error:
            raise SystemExit(f"{script}: {error}")
        text = fill_names(text, names, script)
        out.append(f"// {script.stem}.js")
        out.append(f"inline constexpr std::string_view {symbol} =\n{cpp_literal(text)};")
        out.append("")
    out.append("}  // namespace porthole::bridge::sources")
    out.append("")

    content = "\n".join(out)
    args.output.parent.mkdir(parents=True, exist_ok=True)
    if not args.output.exists() or args.output.read_text(encoding="utf-8") != content:
        args.output.write_text(content, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
