// Dispatching a parsed bridge call: origin, invoke key, permission, then the plugin command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/acl/permission_table.h"
#include "core/bridge/channels.h"
#include "core/bridge/invoke.h"
#include "core/bridge/origin.h"
#include "core/commands/plugin.h"

namespace porthole::bridge {

// The calling web view and what makes a page local to it.
struct Caller {
    std::string windowLabel;
    std::string webviewLabel;
    const LocalOrigins* localOrigins = nullptr;  // never null; outlives the call's dispatch
};

// What the dispatcher decides about a call before looking at its arguments.
struct Admission {
    enum class Kind {
        Proceed,  // the call may go on to its command
        Answer,   // refused: `answer` is the refusal
        Drop,     // a wrong invoke key: no answer at all
    };
    Kind kind = Kind::Proceed;
    InvokeResponse answer;
};

class Dispatcher {
public:
    // A missing permission table grants nothing.
    Dispatcher(std::string invokeKey, std::shared_ptr<const acl::PermissionTable> permissions, Channels& channels);

    void addPlugin(std::unique_ptr<commands::Plugin> plugin);

    // In this order: classify the origin; drop a call with a wrong invoke key (one line on
    // standard error, no answer); look the permission up; refuse a plugin command without one
    // ("Command <command> not allowed by ACL") unless it is the channel-data fetch; hand plugin
    // commands to their plugin ("plugin <name> not found", "Command <name> not found"); refuse
    // every application command ("Command <command> not found": the program registers none).
    void dispatch(const Caller& caller, const InvokeRequest& request, const InvokeResponder& respond) const;

    // The steps of dispatch that do not depend on the call's arguments (`request.body` is not
    // read): origin, invoke key, permission, plugin presence, application commands.
    Admission admit(const Caller& caller, const InvokeRequest& request) const;

    // The rest of dispatch, for a call `admit` has let proceed: its command runs.
    void run(const Caller& caller, const InvokeRequest& request, const InvokeResponder& respond) const;

private:
    commands::Plugin* findPlugin(std::string_view name) const;

    std::string invokeKey_;
    std::shared_ptr<const acl::PermissionTable> permissions_;
    Channels& channels_;
    std::vector<std::unique_ptr<commands::Plugin>> plugins_;
};

// "plugin:<plugin>|<command>" split in two; nothing for an application command.
struct PluginCommand {
    std::string_view plugin;
    std::string_view command;
};
std::optional<PluginCommand> splitPluginCommand(std::string_view command);

}  // namespace porthole::bridge
