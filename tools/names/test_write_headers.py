#!/usr/bin/python3
"""The names writer refuses data it cannot turn into sound headers, and leaves unchanged headers
alone (run by CTest)."""

import copy
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
WRITER = HERE / "write_headers.py"
DATA = HERE.parent.parent / "config" / "names.json"


def small_data():
    return {
        "platform": [
            {"note": "Schemes.", "names": {"kLocalScheme": "porthole", "kIpcScheme": "ipc"}},
            {"names": {"kMarkerSection": ".phbndl"}, "notes": {"kMarkerSection": "The marker's section."}},
        ],
        "application": [{"names": {"kVersion": "1.0.0"}}],
    }


def run(folder, text):
    data_path = folder / "names.json"
    data_path.write_text(text, encoding="utf-8")
    result = subprocess.run([sys.executable, WRITER, "--names", data_path, "--output-dir", folder / "out"],
                            capture_output=True, text=True, check=False)
    return result.returncode, result.stderr


def with_change(change):
    data = small_data()
    change(data)
    return json.dumps(data)


# (case, data file text, what the message must say)
REFUSED = [
    ("the same name in two groups",
     with_change(lambda d: d["platform"][1]["names"].update(kIpcScheme="ipc2")),
     "kIpcScheme is defined twice (also in table \"platform\" group 1)"),
    ("the same name in both tables",
     with_change(lambda d: d["application"][0]["names"].update(kLocalScheme="x")),
     "kLocalScheme is defined twice"),
    ("the same name twice in one group",
     '{"platform": [{"names": {"kA": "a", "kA": "b"}}], "application": [{"names": {"kB": "b"}}]}',
     "\"kA\" is written twice in one object"),
    ("a number as a value",
     with_change(lambda d: d["application"][0]["names"].update(kVersion=1)),
     "the value of kVersion is not a string"),
    ("a list as a value",
     with_change(lambda d: d["platform"][0]["names"].update(kIpcScheme=["ipc"])),
     "the value of kIpcScheme is not a string"),
    ("a quote in a value",
     with_change(lambda d: d["platform"][0]["names"].update(kIpcScheme='ip"c')),
     "the value of kIpcScheme contains '\"'"),
    ("a backslash in a value",
     with_change(lambda d: d["platform"][0]["names"].update(kIpcScheme="ip\\c")),
     "the value of kIpcScheme contains '\\\\'"),
    ("a line break in a value",
     with_change(lambda d: d["platform"][0]["names"].update(kIpcScheme="ip\nc")),
     "the value of kIpcScheme contains '\\n'"),
    ("a non-ASCII value",
     with_change(lambda d: d["platform"][0]["names"].update(kIpcScheme="ípc")),
     "only printable ASCII"),
    ("a name without the k prefix",
     with_change(lambda d: d["platform"][0]["names"].update(ipcScheme="ipc")),
     "\"ipcScheme\" is not a constant name"),
    ("a name that is not an identifier",
     with_change(lambda d: d["platform"][0]["names"].update({"kIpc-Scheme": "ipc"})),
     "\"kIpc-Scheme\" is not a constant name"),
    ("a missing table",
     with_change(lambda d: d.pop("application")),
     "no table \"application\""),
    ("an empty table",
     with_change(lambda d: d.update(platform=[])),
     "table \"platform\": expected a list of groups"),
    ("a group without names",
     with_change(lambda d: d["platform"].append({"note": "Nothing."})),
     "table \"platform\" group 3: \"names\" must be an object with at least one name"),
    ("a misspelt group key",
     with_change(lambda d: d["platform"][0].update(nots={})),
     "table \"platform\" group 1: unknown key(s) nots"),
    ("a note for a name of another group",
     with_change(lambda d: d["platform"][1]["notes"].update(kIpcScheme="Elsewhere.")),
     "group 2: a note for kIpcScheme, which the group does not name"),
    ("a backslash in a note, which would join the next comment line to it",
     with_change(lambda d: d["platform"][0].update(note="Schemes \\")),
     "group 1: the note contains a backslash"),
    ("a line break in a note",
     with_change(lambda d: d["platform"][1]["notes"].update(kMarkerSection="a\nb")),
     "the note for kMarkerSection contains a control character"),
    ("a file that is not JSON", '{"platform": [', "names.json: Expecting value"),
]


class Refused(unittest.TestCase):
    def test_each_fault_is_refused_with_its_message_and_nothing_is_written(self):
        for case, text, message in REFUSED:
            with self.subTest(case), tempfile.TemporaryDirectory() as name:
                folder = pathlib.Path(name)
                status, stderr = run(folder, text)
                self.assertEqual(status, 1, stderr)
                self.assertIn(message, stderr)
                self.assertFalse((folder / "out").exists(), "a header was written from refused data")

    def test_the_small_data_is_accepted(self):
        # The refused cases differ from this one by their fault only.
        with tempfile.TemporaryDirectory() as name:
            status, stderr = run(pathlib.Path(name), json.dumps(small_data()))
            self.assertEqual(status, 0, stderr)


class Written(unittest.TestCase):
    def test_an_unchanged_header_is_not_rewritten_and_a_changed_one_is(self):
        with tempfile.TemporaryDirectory() as name:
            folder = pathlib.Path(name)
            self.assertEqual(run(folder, json.dumps(small_data()))[0], 0)
            platform = folder / "out" / "core" / "names.h"
            application = folder / "out" / "config" / "application_names.h"
            past = 1_000_000_000
            for header in (platform, application):
                os.utime(header, (past, past))

            self.assertEqual(run(folder, json.dumps(small_data(), indent=4))[0], 0)
            self.assertEqual(platform.stat().st_mtime, past)
            self.assertEqual(application.stat().st_mtime, past)

            changed = copy.deepcopy(small_data())
            changed["application"][0]["names"]["kVersion"] = "1.0.1"
            self.assertEqual(run(folder, json.dumps(changed))[0], 0)
            self.assertEqual(platform.stat().st_mtime, past)
            self.assertNotEqual(application.stat().st_mtime, past)
            self.assertIn('inline constexpr std::string_view kVersion = "1.0.1";', application.read_text())

    def test_the_repository_data_keeps_every_note(self):
        # Every note of the data file ends up as a comment of its header, whole (the wrapping only
        # splits it into lines).
        data = json.loads(DATA.read_text(encoding="utf-8"))
        with tempfile.TemporaryDirectory() as name:
            folder = pathlib.Path(name)
            self.assertEqual(run(folder, DATA.read_text(encoding="utf-8")), (0, ""))
            for table, header in (("platform", "core/names.h"), ("application", "config/application_names.h")):
                lines = (folder / "out" / header).read_text().splitlines()
                for group in data[table]:
                    for note in [group.get("note")] + list(group.get("notes", {}).values()):
                        if note is None:
                            continue
                        self.assertIn(note, joined_comments(lines), f"{header}: note {note!r} is not kept")


def joined_comments(lines):
    """Each run of // lines as one text."""
    runs, current = [], []
    for line in lines + [""]:
        if line.startswith("// "):
            current.append(line[3:])
        elif current:
            runs.append(" ".join(current))
            current = []
    return runs


if __name__ == "__main__":
    unittest.main()
