// The plugins this shell registers: app, event, image, menu, path, resources, tray, webview and
// window.
#pragma once

#include <memory>
#include <vector>

#include "core/bridge/events.h"
#include "core/commands/desktop_state.h"
#include "core/commands/plugin.h"
#include "core/commands/resource_table.h"

namespace porthole {
class Shell;
}

namespace porthole::commands {

// What the plugins share with the bridge; it outlives the plugins.
struct PluginServices {
    bridge::EventSystem& events;
    ResourceTable& resources;
    DesktopState& desktop;
};

std::vector<std::unique_ptr<Plugin>> builtinPlugins(Shell& shell, PluginServices services);

}  // namespace porthole::commands
