"""The shell platform's fixed names as the program is built with them (config/names.json)."""

import json
from pathlib import Path

NAMES_FILE = Path(__file__).resolve().parent.parent.parent / "config" / "names.json"


def platform_names(path=NAMES_FILE):
    """The "platform" table as {constant name: value}, e.g. {"kIpcScheme": "ipc", ...}."""
    groups = json.loads(Path(path).read_text(encoding="utf-8"))["platform"]
    return {name: value for group in groups for name, value in group["names"].items()}
