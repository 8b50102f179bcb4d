#include "core/commands/builtin_plugins.h"

#include "core/app/shell.h"
#include "core/commands/app_plugin.h"
#include "core/commands/event_plugin.h"
#include "core/commands/image_plugin.h"
#include "core/commands/menu_plugin.h"
#include "core/commands/path_plugin.h"
#include "core/commands/resources_plugin.h"
#include "core/commands/tray_plugin.h"
#include "core/commands/webview_plugin.h"
#include "core/commands/window_plugin.h"

namespace porthole::commands {

std::vector<std::unique_ptr<Plugin>> builtinPlugins(Shell& shell, PluginServices services) {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<AppPlugin>(shell.context()));
    plugins.push_back(std::make_unique<EventPlugin>(services.events));
    plugins.push_back(std::make_unique<PathPlugin>(
        systemPathEnvironment(shell.backend().osName(), shell.context().config.identifier)));
    plugins.push_back(std::make_unique<ResourcesPlugin>(services.resources));
    plugins.push_back(std::make_unique<WebviewPlugin>(shell));
    plugins.push_back(std::make_unique<WindowPlugin>(shell));
    plugins.push_back(std::make_unique<ImagePlugin>(services.resources, shell.backend()));
    plugins.push_back(std::make_unique<MenuPlugin>(services.desktop, services.resources));
    plugins.push_back(std::make_unique<TrayPlugin>(services.desktop, services.resources));
    return plugins;
}

}  // namespace porthole::commands
