#include "core/commands/app_plugin.h"

#include "core/marker/installer_marker.h"
#include "core/names.h"

namespace porthole::commands {

AppPlugin::AppPlugin(const AppContext& context, BundleTypeSource bundleType)
    : context_(context),
      bundleType_(bundleType ? std::move(bundleType) : BundleTypeSource(installedBundleType)),
      versionText_(context.package.version.text()) {}

std::optional<CommandResult> AppPlugin::runNow(const CommandCall& call) {
    const std::string_view command = call.command;
    if (command == "version") return nlohmann::json(versionText_);
    if (command == "name") return nlohmann::json(context_.package.name);
    if (command == "identifier") return nlohmann::json(context_.config.identifier);
    if (command == names::kShellVersionCommand) return nlohmann::json(names::kPlatformVersion);
    if (command == "bundle_type") {
        auto kind = bundleType_();
        return kind ? nlohmann::json(*kind) : nlohmann::json(nullptr);
    }
    return std::nullopt;
}

}  // namespace porthole::commands
