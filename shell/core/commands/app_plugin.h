// The app plugin: the application's identity as pages may read it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/app/app_context.h"
#include "core/commands/plugin.h"

namespace porthole::commands {

class AppPlugin final : public ImmediatePlugin {
public:
    using BundleTypeSource = std::function<std::optional<std::string>()>;

    // `bundleType` reads the installer marker (the executable's own, by default).
    explicit AppPlugin(const AppContext& context, BundleTypeSource bundleType = {});
    std::string_view name() const override { return "app"; }

protected:
    // version, name, identifier, bundle_type (null when the marker names no installer) and the
    // platform version; the other commands of the group are not offered by this shell.
    std::optional<CommandResult> runNow(const CommandCall& call) override;

private:
    const AppContext& context_;
    BundleTypeSource bundleType_;
    std::string versionText_;  // the package's version never changes in a run
};

}  // namespace porthole::commands
