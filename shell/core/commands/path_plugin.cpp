#include "core/commands/path_plugin.h"

#include "core/commands/arguments.h"
#include "core/files.h"

namespace porthole::commands {
namespace {

using nlohmann::json;

CommandResult toJson(Result<std::string> text) {
    if (!text) return text.error();
    return json(std::move(text).value());
}

}  // namespace

PathEnvironment systemPathEnvironment(std::string_view osName, std::string identifier) {
    PathEnvironment environment;
    environment.style = pathStyleFor(osName);
    environment.folders = knownFolder;
    environment.currentDirectory = [] {
        auto current = currentDirectory();
        return current ? std::move(current).value() : std::string();
    };
    environment.identifier = std::move(identifier);
    return environment;
}

std::optional<CommandResult> PathPlugin::runNow(const CommandCall& call) {
    const std::string_view command = call.command;
    const PathStyle style = environment_.style;

    if (command == "join" || command == "resolve") {
        auto paths = stringListArgument(call, "paths");
        if (!paths) return CommandResult(paths.error());
        if (command == "join") return json(joinPaths(style, *paths));
        return json(resolvePaths(style, *paths, environment_.currentDirectory()));
    }
    if (command == "resolve_directory") {
        auto value = anyArgument(call, "directory");
        if (!value) return CommandResult(value.error());
        auto directory = baseDirectoryFrom(*value);
        if (!directory) return CommandResult(fail(argumentError(call, "directory", "unknown base directory")));
        auto path = optionalStringArgument(call, "path");
        if (!path) return CommandResult(path.error());
        auto base = baseDirectoryPath(*directory, style, environment_.folders, environment_.identifier);
        if (!base || !*path || (*path)->empty()) return toJson(std::move(base));
        return json(joinPaths(style, {*base, **path}));
    }
    if (command != "basename" && command != "dirname" && command != "extname" && command != "is_absolute" &&
        command != "normalize")
        return std::nullopt;

    auto path = stringArgument(call, "path");
    if (!path) return CommandResult(path.error());
    if (command == "normalize") return json(normalizePath(style, *path));
    if (command == "is_absolute") return json(isAbsolutePath(style, *path));
    if (command == "dirname") return toJson(pathDirname(style, *path));
    if (command == "extname") return toJson(pathExtname(style, *path));
    auto ext = optionalStringArgument(call, "ext");
    if (!ext) return CommandResult(ext.error());
    return toJson(pathBasename(style, *path, ext->value_or("")));
}

}  // namespace porthole::commands
