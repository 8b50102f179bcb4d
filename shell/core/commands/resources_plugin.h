// The resources plugin: closing a resource that another command handed to the page by id.
//
//   close { rid } -> null
#pragma once

#include "core/commands/plugin.h"
#include "core/commands/resource_table.h"

namespace porthole::commands {

class ResourcesPlugin final : public ImmediatePlugin {
public:
    explicit ResourcesPlugin(ResourceTable& resources) : resources_(resources) {}
    std::string_view name() const override { return "resources"; }

protected:
    std::optional<CommandResult> runNow(const CommandCall& call) override;

private:
    ResourceTable& resources_;
};

}  // namespace porthole::commands
