#!/usr/bin/python3
"""Generates the permission tables from config/permissions.json.

The data file lists each plugin's commands and default set; this tool expands the catalogue
(an "allow-" and a "deny-" permission per command, "_" written as "-"), resolves the grants
(following set references across plugins) into command keys, collects the plugin scopes and
writes them as constant C++ tables (shapes in config/permission_records.h).

    generate.py --data permissions.json --names names.json --output permission_data.h
"""

import argparse
import json
import re
import sys

COMMAND_NAME = re.compile(r"^[a-z][a-z0-9_]*$")
PLUGIN_KEY = re.compile(r"^[a-z][a-z0-9-]*(:[a-z][a-z0-9-]*)?$")
IDENTIFIER = re.compile(r"^[a-z][a-z0-9-]*$")

# Commands whose names the shell platform fixes (config/names.json): the data must spell
# them as the constant does.
PLATFORM_COMMANDS = {"core:app": ["kShellVersionCommand"]}


class DataError(Exception):
    pass


def check_keys(where, value, allowed, required=()):
    if not isinstance(value, dict):
        raise DataError(f"{where}: expected an object")
    unknown = sorted(set(value) - set(allowed))
    if unknown:
        raise DataError(f"{where}: unknown key(s) {', '.join(unknown)}")
    for key in required:
        if key not in value:
            raise DataError(f"{where}: missing \"{key}\"")


def string_list(where, value, pattern=None, unique=True):
    if not isinstance(value, list) or not all(isinstance(item, str) for item in value):
        raise DataError(f"{where}: expected a list of strings")
    if pattern is not None:
        for item in value:
            if not pattern.match(item):
                raise DataError(f"{where}: malformed name \"{item}\"")
    if unique and len(set(value)) != len(value):
        raise DataError(f"{where}: repeated entries")
    return value


def platform_names(names_file):
    """The "platform" table of config/names.json as {constant name: value}."""
    with open(names_file, encoding="utf-8") as handle:
        groups = json.load(handle)["platform"]
    return {name: value for group in groups for name, value in group["names"].items()}


def permission_suffix(command):
    return command.replace("_", "-")


def byte_order(text):
    return text.encode("utf-8")


def plugin_name(plugin_key):
    """The plugin name in command keys: "core:window" -> "window", "opener" -> "opener"."""
    return plugin_key[len("core:"):] if plugin_key.startswith("core:") else plugin_key


def build_catalogue(data, names):
    if not isinstance(data, dict):
        raise DataError("plugins: expected an object")
    catalogue = {}
    for key in sorted(data, key=byte_order):
        where = f"plugin \"{key}\""
        if not PLUGIN_KEY.match(key):
            raise DataError(f"{where}: malformed plugin key")
        entry = data[key]
        check_keys(where, entry, ("commands", "permissions", "sets", "default"))
        commands = string_list(f"{where} commands", entry.get("commands", []), COMMAND_NAME)
        for constant in PLATFORM_COMMANDS.get(key, []):
            if constant not in names:
                raise DataError(f"the platform names have no {constant}")
            if names[constant] not in commands:
                raise DataError(f"{where}: commands must include \"{names[constant]}\" ({constant})")

        permissions = {}
        for command in commands:
            suffix = permission_suffix(command)
            for kind in ("allow", "deny"):
                identifier = f"{kind}-{suffix}"
                if identifier in permissions:
                    raise DataError(f"{where}: commands \"{command}\" and another both make {identifier}")
                permissions[identifier] = {
                    "allow": [command] if kind == "allow" else [],
                    "deny": [command] if kind == "deny" else [],
                    "scope_allow": None, "scope_deny": None,
                }
        for identifier, extra in entry.get("permissions", {}).items():
            pwhere = f"{where} permission \"{identifier}\""
            if not IDENTIFIER.match(identifier):
                raise DataError(f"{pwhere}: malformed identifier")
            if identifier in permissions:
                raise DataError(f"{pwhere}: already made from the command list")
            check_keys(pwhere, extra, ("commands", "scope"))
            listed = extra.get("commands", {})
            check_keys(f"{pwhere} commands", listed, ("allow", "deny"))
            scope = extra.get("scope")
            if scope is not None:
                check_keys(f"{pwhere} scope", scope, ("allow", "deny"))
                for side in ("allow", "deny"):
                    if side in scope and not isinstance(scope[side], list):
                        raise DataError(f"{pwhere} scope: \"{side}\" must be a list")
            allow = string_list(f"{pwhere} allow", listed.get("allow", []), COMMAND_NAME)
            deny = string_list(f"{pwhere} deny", listed.get("deny", []), COMMAND_NAME)
            for command in allow + deny:
                if command not in commands:
                    raise DataError(f"{pwhere}: \"{command}\" is not a command of the plugin")
            if scope is not None and (allow or deny):
                raise DataError(f"{pwhere}: scopes on command permissions are not supported")
            permissions[identifier] = {
                "allow": allow, "deny": deny,
                "scope_allow": scope.get("allow") if scope else None,
                "scope_deny": scope.get("deny") if scope else None,
            }

        sets = {}
        for identifier, permission_set in entry.get("sets", {}).items():
            swhere = f"{where} set \"{identifier}\""
            if not IDENTIFIER.match(identifier) or identifier == "default":
                raise DataError(f"{swhere}: malformed identifier")
            check_keys(swhere, permission_set, ("description", "permissions"), ("permissions",))
            if not isinstance(permission_set.get("description", ""), str):
                raise DataError(f"{swhere}: description must be text")
            sets[identifier] = {
                "description": permission_set.get("description", ""),
                "permissions": string_list(swhere, permission_set["permissions"]),
            }
        default = None
        if "default" in entry:
            default = {"description": "", "permissions": string_list(f"{where} default", entry["default"])}
        catalogue[key] = {"commands": commands, "permissions": permissions, "sets": sets, "default": default}
    return catalogue


def find_set(catalogue, plugin_key, identifier):
    entry = catalogue[plugin_key]
    if identifier == "default":
        return entry["default"]
    return entry["sets"].get(identifier)


def resolve_reference(catalogue, reference, owner, trail):
    """Yields (plugin key, permission identifier) for a permission or set reference.

    A reference with a ":" is "plugin key:identifier"; one without names an entry of `owner`.
    """
    if ":" in reference:
        plugin_key, identifier = reference.rsplit(":", 1)
    else:
        plugin_key, identifier = owner, reference
    if plugin_key is None or plugin_key not in catalogue:
        raise DataError(f"\"{reference}\" ({' -> '.join(trail)}): no such plugin")
    node = f"{plugin_key}:{identifier}"
    if node in trail:
        raise DataError(f"set references loop: {' -> '.join(trail + [node])}")
    if identifier in catalogue[plugin_key]["permissions"]:
        yield plugin_key, identifier
        return
    permission_set = find_set(catalogue, plugin_key, identifier)
    if permission_set is None:
        raise DataError(f"\"{reference}\" ({' -> '.join(trail)}): no such permission or set")
    for item in permission_set["permissions"]:
        yield from resolve_reference(catalogue, item, plugin_key, trail + [node])


def check_sets(catalogue):
    for key, entry in catalogue.items():
        named = [("default", entry["default"])] if entry["default"] else []
        named += list(entry["sets"].items())
        for identifier, permission_set in named:
            for item in permission_set["permissions"]:
                list(resolve_reference(catalogue, item, key, [f"{key}:{identifier}"]))


def resolve_grants(grants, catalogue):
    if not isinstance(grants, list):
        raise DataError("grants: expected a list")
    allowed, denied, plugin_scopes = {}, {}, {}
    scoped = set()
    for number, grant in enumerate(grants):
        where = f"grant {number + 1}"
        check_keys(where, grant, ("description", "context", "windows", "webviews", "permissions"),
                   ("context", "windows", "permissions"))
        context = grant["context"]
        if context == "local":
            remote = ""
        elif isinstance(context, dict) and set(context) == {"remote"} and isinstance(context["remote"], str) \
                and context["remote"]:
            remote = context["remote"]
        else:
            raise DataError(f"{where}: context must be \"local\" or {{\"remote\": \"<URL pattern>\"}}")
        record = {
            "remote": remote,
            "windows": string_list(f"{where} windows", grant["windows"]),
            "webviews": string_list(f"{where} webviews", grant.get("webviews", [])),
        }
        if not record["windows"] and not record["webviews"]:
            raise DataError(f"{where}: names no window or web view")
        seen = set()
        for reference in string_list(f"{where} permissions", grant["permissions"]):
            for plugin_key, identifier in resolve_reference(catalogue, reference, None, [where]):
                permission = catalogue[plugin_key]["permissions"][identifier]
                for kind, commands, target in (("allow", permission["allow"], allowed),
                                               ("deny", permission["deny"], denied)):
                    for command in commands:
                        command_key = f"plugin:{plugin_name(plugin_key)}|{command}"
                        if (kind, command_key) not in seen:
                            seen.add((kind, command_key))
                            target.setdefault(command_key, []).append(record)
                if permission["scope_allow"] is not None or permission["scope_deny"] is not None:
                    if (plugin_key, identifier) not in scoped:
                        scoped.add((plugin_key, identifier))
                        scope = plugin_scopes.setdefault(plugin_name(plugin_key), {"allow": [], "deny": []})
                        scope["allow"] += permission["scope_allow"] or []
                        scope["deny"] += permission["scope_deny"] or []
    return allowed, denied, plugin_scopes


def cpp_string(text):
    out = ['"']
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F and char != "?":  # "?" would risk trigraph-looking runs
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    out.append('"')
    return "".join(out)


def json_text(values):
    return json.dumps(values, separators=(",", ":"), ensure_ascii=True)


class Writer:
    def __init__(self):
        self.names = []

    def names_span(self, items):
        if not items:
            return "{}"
        start = len(self.names)
        self.names.extend(items)
        return f"{{kNames + {start}, {len(items)}}}"


def render(catalogue, allowed, denied, plugin_scopes):
    writer = Writer()
    permission_rows, set_rows, plugin_rows = [], [], []
    for key, entry in catalogue.items():
        first_permission = len(permission_rows)
        for identifier in sorted(entry["permissions"], key=byte_order):
            permission = entry["permissions"][identifier]
            scope_allow = "" if permission["scope_allow"] is None else json_text(permission["scope_allow"])
            scope_deny = "" if permission["scope_deny"] is None else json_text(permission["scope_deny"])
            permission_rows.append(
                f"    {{{cpp_string(identifier)}, {writer.names_span(permission['allow'])}, "
                f"{writer.names_span(permission['deny'])}, {cpp_string(scope_allow)}, {cpp_string(scope_deny)}}},")
        permissions_span = (f"{{kPermissions + {first_permission}, {len(permission_rows) - first_permission}}}"
                            if len(permission_rows) > first_permission else "{}")
        default_ref = "nullptr"
        if entry["default"] is not None:
            default_ref = f"&kSets[{len(set_rows)}]"
            set_rows.append(f"    {{\"default\", {cpp_string(entry['default']['description'])}, "
                            f"{writer.names_span(entry['default']['permissions'])}}},")
        first_set = len(set_rows)
        for identifier in sorted(entry["sets"], key=byte_order):
            permission_set = entry["sets"][identifier]
            set_rows.append(f"    {{{cpp_string(identifier)}, {cpp_string(permission_set['description'])}, "
                            f"{writer.names_span(permission_set['permissions'])}}},")
        sets_span = f"{{kSets + {first_set}, {len(set_rows) - first_set}}}" if len(set_rows) > first_set else "{}"
        plugin_rows.append(f"    {{{cpp_string(key)}, {default_ref}, {permissions_span}, {sets_span}}},")

    # Each distinct list of grants is written once; every command that has it points at the same
    # rows, so the program builds the list once and shares it.
    grant_rows, allowed_rows, denied_rows = [], [], []
    grant_lists = {}
    for table, rows in ((allowed, allowed_rows), (denied, denied_rows)):
        for command_key in sorted(table, key=byte_order):
            grants = table[command_key]
            shape = json.dumps(grants, sort_keys=True)
            if shape not in grant_lists:
                grant_lists[shape] = len(grant_rows)
                for grant in grants:
                    grant_rows.append(f"    {{{cpp_string(grant['remote'])}, {writer.names_span(grant['windows'])}, "
                                      f"{writer.names_span(grant['webviews'])}}},")
            rows.append(f"    {{{cpp_string(command_key)}, {{kGrants + {grant_lists[shape]}, {len(grants)}}}}},")
    scope_rows = [f"    {{{cpp_string(name)}, {cpp_string(json_text(scope['allow']))}, "
                  f"{cpp_string(json_text(scope['deny']))}}},"
                  for name, scope in sorted(plugin_scopes.items(), key=lambda item: byte_order(item[0]))]

    out = [
        "// Generated by tools/acl_tables/generate.py from config/permissions.json. Do not edit.",
        "#pragma once",
        "",
        "#include \"config/permission_records.h\"",
        "",
        "namespace meludora::permission_data {",
        "",
    ]

    def array(kind, name, rows):
        if not rows:
            return
        out.append(f"inline constexpr {kind} {name}[] = {{")
        out.extend(rows)
        out.append("};")
        out.append("")

    array("std::string_view", "kNames", [f"    {cpp_string(name)}," for name in writer.names])
    array("PermissionRecord", "kPermissions", permission_rows)
    array("PermissionSetRecord", "kSets", set_rows)
    array("GrantRecord", "kGrants", grant_rows)
    array("PluginRecord", "kPluginRows", plugin_rows)
    array("CommandRecord", "kAllowedRows", allowed_rows)
    array("CommandRecord", "kDeniedRows", denied_rows)
    array("PluginScopeRecord", "kPluginScopeRows", scope_rows)

    def span(kind, name, storage, rows):
        value = f"{{{storage}}}" if rows else "{}"
        out.append(f"inline constexpr std::span<const {kind}> {name}{value};")

    span("PluginRecord", "kPlugins", "kPluginRows", plugin_rows)
    span("CommandRecord", "kAllowedCommands", "kAllowedRows", allowed_rows)
    span("CommandRecord", "kDeniedCommands", "kDeniedRows", denied_rows)
    span("PluginScopeRecord", "kPluginScopes", "kPluginScopeRows", scope_rows)
    out += ["", "}  // namespace meludora::permission_data", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    try:
        with open(args.data, encoding="utf-8") as handle:
            data = json.load(handle)
        check_keys(args.data, data, ("plugins", "grants"), ("plugins", "grants"))
        catalogue = build_catalogue(data["plugins"], platform_names(args.names))
        check_sets(catalogue)
        allowed, denied, plugin_scopes = resolve_grants(data["grants"], catalogue)
    except (OSError, ValueError, DataError) as error:
        print(f"{args.data}: {error}", file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="utf-8") as handle:
        handle.write(render(catalogue, allowed, denied, plugin_scopes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
