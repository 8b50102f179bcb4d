#include "core/bridge/dispatch.h"

#include "core/fatal.h"
#include "core/names.h"

namespace porthole::bridge {
namespace {

// Compares without stopping at the first difference, so timing tells nothing about the key.
bool sameKey(std::string_view expected, std::string_view given) {
    unsigned difference = expected.size() == given.size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        char other = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(expected[i] ^ other);
    }
    return difference == 0;
}

}  // namespace

std::optional<PluginCommand> splitPluginCommand(std::string_view command) {
    constexpr std::string_view kPrefix = "plugin:";
    if (!command.starts_with(kPrefix)) return std::nullopt;
    std::string_view rest = command.substr(kPrefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    return PluginCommand{rest.substr(0, bar), rest.substr(bar + 1)};
}

Dispatcher::Dispatcher(std::string invokeKey, std::shared_ptr<const acl::PermissionTable> permissions,
                       Channels& channels)
    : invokeKey_(std::move(invokeKey)), permissions_(std::move(permissions)), channels_(channels) {}

void Dispatcher::addPlugin(std::unique_ptr<commands::Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

commands::Plugin* Dispatcher::findPlugin(std::string_view name) const {
    for (const auto& plugin : plugins_)
        if (plugin->name() == name) return plugin.get();
    return nullptr;
}

Admission Dispatcher::admit(const Caller& caller, const InvokeRequest& request) const {
    const acl::Origin origin = classifyOrigin(request.pageUrl, *caller.localOrigins);

    if (!sameKey(invokeKey_, request.invokeKey)) {
        // The expected key is a secret of this run: it is never written anywhere.
        writePlatformLine("dropped a bridge request from web view `" + caller.webviewLabel +
                          "`: it carries a wrong invoke key");
        return {Admission::Kind::Drop, {}};
    }

    const bool granted =
        permissions_ && permissions_->allows(request.command, caller.windowLabel, caller.webviewLabel, origin);

    const auto pluginCommand = splitPluginCommand(request.command);
    const bool isChannelFetch = request.command == names::kChannelFetchCommand;
    const bool checked = pluginCommand || (permissions_ && permissions_->coversApplicationCommands());
    if (checked && !isChannelFetch && !granted)
        return {Admission::Kind::Answer, InvokeResponse::failure("Command " + request.command + " not allowed by ACL")};
    if (isChannelFetch) return {};

    if (pluginCommand) {
        if (!findPlugin(pluginCommand->plugin))
            return {Admission::Kind::Answer,
                    InvokeResponse::failure("plugin " + std::string(pluginCommand->plugin) + " not found")};
        return {};
    }
    return {Admission::Kind::Answer, InvokeResponse::failure("Command " + request.command + " not found")};
}

void Dispatcher::dispatch(const Caller& caller, const InvokeRequest& request, const InvokeResponder& respond) const {
    Admission admission = admit(caller, request);
    if (admission.kind == Admission::Kind::Drop) return;
    if (admission.kind == Admission::Kind::Answer) {
        respond(std::move(admission.answer));
        return;
    }
    run(caller, request, respond);
}

void Dispatcher::run(const Caller& caller, const InvokeRequest& request, const InvokeResponder& respond) const {
    if (request.command == names::kChannelFetchCommand) {
        respond(channels_.fetch(caller.webviewLabel, request));
        return;
    }

    const auto pluginCommand = splitPluginCommand(request.command);
    commands::Plugin* plugin = pluginCommand ? findPlugin(pluginCommand->plugin) : nullptr;
    if (!plugin) {
        respond(InvokeResponse::failure("Command " + request.command + " not found"));
        return;
    }
    commands::CommandCall call{pluginCommand->plugin, pluginCommand->command, caller.windowLabel, caller.webviewLabel,
                               request};
    if (!plugin->run(call, respond))
        respond(InvokeResponse::failure("Command " + std::string(pluginCommand->command) + " not found"));
}

}  // namespace porthole::bridge
