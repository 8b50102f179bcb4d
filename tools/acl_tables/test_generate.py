#!/usr/bin/python3
"""The generator refuses data it cannot turn into a sound table (run by CTest)."""

import copy
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
GENERATOR = os.path.join(HERE, "generate.py")
DATA = os.path.join(SOURCE, "config", "permissions.json")
NAMES = os.path.join(SOURCE, "config", "names.json")


def run(data, keep=None):
    with tempfile.TemporaryDirectory() as folder:
        data_path = os.path.join(folder, "permissions.json")
        with open(data_path, "w", encoding="utf-8") as handle:
            json.dump(data, handle)
        output = os.path.join(folder, "out.h")
        result = subprocess.run([sys.executable, GENERATOR, "--data", data_path, "--names", NAMES,
                                 "--output", output], capture_output=True, text=True, check=False)
        if keep is not None and os.path.exists(output):
            with open(output, encoding="utf-8") as handle:
                keep.append(handle.read())
        return result.returncode, result.stderr, os.path.exists(output)


def array_rows(header, name):
    body = re.search(r"inline constexpr [\w:]+ " + name + r"\[\] = \{\n(.*?)\n\};", header, re.S)
    return [line.strip() for line in body.group(1).splitlines()] if body else []


def command_grants(header):
    """Each command's grants as the program reads them back: (remote pattern, windows, web views)."""
    names = [json.loads(row.rstrip(",")) for row in array_rows(header, "kNames")]

    def labels(span):
        if span == "{}":
            return ()
        start, count = re.fullmatch(r"\{kNames \+ (\d+), (\d+)\}", span).groups()
        return tuple(names[int(start):int(start) + int(count)])

    grants = []
    for row in array_rows(header, "kGrants"):
        remote, windows, webviews = re.fullmatch(r'\{("[^"]*"), (\{[^}]*\}), (\{[^}]*\})\},', row).groups()
        grants.append((json.loads(remote), labels(windows), labels(webviews)))
    commands = {}
    for row in array_rows(header, "kAllowedRows"):
        key, start, count = re.fullmatch(r'\{"([^"]+)", \{kGrants \+ (\d+), (\d+)\}\},', row).groups()
        commands[key] = grants[int(start):int(start) + int(count)]
    return commands, grants


class GeneratorRefusals(unittest.TestCase):
    def setUp(self):
        with open(DATA, encoding="utf-8") as handle:
            self.data = json.load(handle)

    def refused(self, data, message):
        code, stderr, wrote = run(data)
        self.assertNotEqual(code, 0)
        self.assertIn(message, stderr)
        self.assertFalse(wrote)

    def test_shipped_data_generates(self):
        code, stderr, wrote = run(self.data)
        self.assertEqual((code, stderr, wrote), (0, "", True))

    def test_shell_version_command_must_be_the_platforms_name(self):
        data = copy.deepcopy(self.data)
        commands = data["plugins"]["core:app"]["commands"]
        commands[commands.index("porthole_version")] = "shell_version"
        self.refused(data, "kShellVersionCommand")

    def test_unknown_permission_in_a_default_set(self):
        data = copy.deepcopy(self.data)
        data["plugins"]["core:event"]["default"].append("allow-emit-all")
        self.refused(data, "no such permission or set")

    def test_set_reference_loop(self):
        data = copy.deepcopy(self.data)
        data["plugins"]["core:event"]["default"].append("core:default")
        self.refused(data, "loop")

    def test_unknown_keys(self):
        data = copy.deepcopy(self.data)
        data["plugins"]["opener"]["platforms"] = ["windows"]
        self.refused(data, "unknown key(s) platforms")

    def test_scope_on_a_command_permission(self):
        data = copy.deepcopy(self.data)
        data["plugins"]["opener"]["permissions"]["allow-open-some"] = {
            "commands": {"allow": ["open_url"]}, "scope": {"allow": [{"url": "https://*"}]}}
        self.refused(data, "scopes on command permissions are not supported")

    def test_repeated_command(self):
        data = copy.deepcopy(self.data)
        data["plugins"]["core:resources"]["commands"].append("close")
        self.refused(data, "repeated entries")



class GeneratedGrants(unittest.TestCase):
    def test_commands_with_the_same_grants_share_their_rows_and_keep_their_own(self):
        with open(DATA, encoding="utf-8") as handle:
            data = json.load(handle)
        data["grants"].append({"context": {"remote": "https://play.example/*"}, "windows": ["main"],
                               "webviews": ["side"], "permissions": ["core:app:default"]})
        headers = []
        code, stderr, _ = run(data, keep=headers)
        self.assertEqual((code, stderr), (0, ""))
        commands, grants = command_grants(headers[0])

        local = ("", ("main",), ())
        remote = ("https://play.example/*", ("main",), ("side",))
        app_commands = {"plugin:app|" + name for name in
                        ("version", "name", "porthole_version", "identifier", "bundle_type")}
        self.assertEqual(set(key for key in commands if key.startswith("plugin:app|")), app_commands)
        for key, listed in commands.items():
            self.assertEqual(listed, [local, remote] if key in app_commands else [local], key)
        # Two distinct lists, [local] and [local, remote], written once each.
        self.assertEqual(len(grants), 3)


if __name__ == "__main__":
    unittest.main()
