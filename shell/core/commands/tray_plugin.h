// The tray plugin: icons in the desktop's notification area, each with an optional menu.
//
//   new { options: { id?, icon?, menu?: [rid, kind], tooltip?, title?, tempDirPath?, iconAsTemplate?,
//                    menuOnLeftClick? | showMenuOnLeftClick? }, handler: channel } -> [rid, id]
//   get_by_id { id } -> rid or null, remove_by_id { id } -> null
//   set_icon { rid, icon }, set_menu { rid, menu }, set_tooltip { rid, tooltip }, set_title { rid, title },
//   set_visible { rid, visible }, set_temp_dir_path { rid, path }, set_icon_as_template { rid, asTemplate },
//   set_show_menu_on_left_click { rid, onLeft }
//
// The handler channel receives { type, id, position, button?, buttonState? } for clicks.
#pragma once

#include "core/commands/desktop_state.h"
#include "core/commands/plugin.h"

namespace porthole::commands {

class TrayPlugin final : public ImmediatePlugin {
public:
    TrayPlugin(DesktopState& desktop, ResourceTable& resources) : desktop_(desktop), resources_(resources) {}
    std::string_view name() const override { return "tray"; }

protected:
    std::optional<CommandResult> runNow(const CommandCall& call) override;

private:
    CommandResult create(const CommandCall& call);
    CommandResult update(const CommandCall& call, const std::shared_ptr<TrayNode>& tray);
    Result<std::shared_ptr<MenuNode>> menuValue(const CommandCall& call, const nlohmann::json* value);

    DesktopState& desktop_;
    ResourceTable& resources_;
};

}  // namespace porthole::commands
