#include "core/commands/resources_plugin.h"

#include "core/commands/arguments.h"

namespace porthole::commands {

std::optional<CommandResult> ResourcesPlugin::runNow(const CommandCall& call) {
    if (call.command != "close") return std::nullopt;
    auto rid = idArgument(call, "rid");
    if (!rid) return CommandResult(rid.error());
    auto closed = resources_.close(call.webviewLabel, *rid);
    if (!closed) return CommandResult(closed.error());
    return nlohmann::json(nullptr);
}

}  // namespace porthole::commands
