#!/usr/bin/python3
"""Writes the C++ headers of the fixed names from config/names.json.

The data file holds two tables: "platform", the shell platform's own names (porthole::names in
core/names.h), and "application", the application's (meludora in config/application_names.h).
A table is a list of groups; a group has its "names" (constant name -> value), an optional
"note" written as the comment above them and optional "notes" (constant name -> comment above that
constant). Every constant becomes one `inline constexpr std::string_view kName = "value";` line.

The build runs this at configure time; a header is rewritten only when its text changes, so that
a re-configure does not rebuild everything that includes it.

Usage: write_headers.py --names config/names.json --output-dir <folder>
"""

import argparse
import json
import pathlib
import re
import sys
import textwrap

NAME = re.compile(r"^k[A-Z][A-Za-z0-9_]*$")
TABLES = ("platform", "application")
TOP_KEYS = {"note", *TABLES}
GROUP_KEYS = {"note", "names", "notes"}
WIDTH = 100

# (table, header path under the output folder, namespace, what the header holds)
HEADERS = (
    ("platform", "core/names.h", "porthole::names", "Every fixed name of the porthole shell platform."),
    ("application", "config/application_names.h", "meludora", "The application's fixed names."),
)


class DataError(Exception):
    pass


def refuse_repeated_keys(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise DataError(f"\"{key}\" is written twice in one object")
        seen[key] = value
    return seen


def literal_problem(value):
    """Why `value` cannot stand between the quotes of a plain C++ string literal, or None."""
    for character in value:
        if character in "\"\\":
            return f"contains {character!r}"
        if not " " <= character <= "~":
            return f"contains {character!r} (only printable ASCII is allowed)"
    return None


def comment_problem(text):
    """Why `text` cannot be written as // comment lines, or None."""
    if not isinstance(text, str) or not text.strip():
        return "is not a non-empty string"
    if "\\" in text:
        return "contains a backslash (it would join comment lines)"
    if any(ord(character) < 0x20 or ord(character) == 0x7F for character in text):
        return "contains a control character"
    return None


def check_group(where, group):
    if not isinstance(group, dict):
        raise DataError(f"{where}: expected an object with \"names\"")
    unknown = sorted(set(group) - GROUP_KEYS)
    if unknown:
        raise DataError(f"{where}: unknown key(s) {', '.join(unknown)}")
    if "note" in group and (problem := comment_problem(group["note"])):
        raise DataError(f"{where}: the note {problem}")
    names = group.get("names")
    if not isinstance(names, dict) or not names:
        raise DataError(f"{where}: \"names\" must be an object with at least one name")
    notes = group.get("notes", {})
    if not isinstance(notes, dict):
        raise DataError(f"{where}: \"notes\" must be an object")
    for name, note in notes.items():
        if name not in names:
            raise DataError(f"{where}: a note for {name}, which the group does not name")
        if problem := comment_problem(note):
            raise DataError(f"{where}: the note for {name} {problem}")
    for name, value in names.items():
        if not NAME.match(name):
            raise DataError(f"{where}: \"{name}\" is not a constant name (k, a capital, then letters, digits, _)")
        if not isinstance(value, str):
            raise DataError(f"{where}: the value of {name} is not a string")
        if problem := literal_problem(value):
            raise DataError(f"{where}: the value of {name} {problem}")


def load_tables(path):
    """The checked data file: {table: [group, ...]}. Raises DataError with what is wrong."""
    try:
        data = json.loads(pathlib.Path(path).read_text(encoding="utf-8"), object_pairs_hook=refuse_repeated_keys)
    except (OSError, ValueError) as error:
        raise DataError(str(error)) from None
    if not isinstance(data, dict):
        raise DataError("expected an object with the tables " + ", ".join(f"\"{t}\"" for t in TABLES))
    unknown = sorted(set(data) - TOP_KEYS)
    if unknown:
        raise DataError(f"unknown key(s) {', '.join(unknown)}")
    defined = {}
    for table in TABLES:
        if table not in data:
            raise DataError(f"no table \"{table}\"")
        groups = data[table]
        if not isinstance(groups, list) or not groups:
            raise DataError(f"table \"{table}\": expected a list of groups")
        for number, group in enumerate(groups, 1):
            where = f"table \"{table}\" group {number}"
            check_group(where, group)
            for name in group["names"]:
                if name in defined:
                    raise DataError(f"{where}: {name} is defined twice (also in {defined[name]})")
                defined[name] = where
    return {table: data[table] for table in TABLES}


def names_of(groups):
    """One table's names as {constant name: value}."""
    return {name: value for group in groups for name, value in group["names"].items()}


def comment(text):
    return [f"// {line}" for line in textwrap.wrap(text, WIDTH - 3, break_long_words=False, break_on_hyphens=False)]


def header_text(groups, namespace, summary):
    lines = ["// Generated by tools/names/write_headers.py from config/names.json: edit that file.",
             f"// {summary}", "#pragma once", "", "#include <string_view>", "", f"namespace {namespace} {{", ""]
    for group in groups:
        if "note" in group:
            lines += comment(group["note"])
        notes = group.get("notes", {})
        for name, value in group["names"].items():
            if name in notes:
                lines += comment(notes[name])
            lines.append(f"inline constexpr std::string_view {name} = \"{value}\";")
        lines.append("")
    lines += [f"}}  // namespace {namespace}", ""]
    return "\n".join(lines)


def write_if_changed(path, text):
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--names", required=True, type=pathlib.Path)
    parser.add_argument("--output-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    try:
        tables = load_tables(args.names)
    except DataError as error:
        print(f"{args.names}: {error}", file=sys.stderr)
        return 1
    for table, relative, namespace, summary in HEADERS:
        write_if_changed(args.output_dir / relative, header_text(tables[table], namespace, summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
