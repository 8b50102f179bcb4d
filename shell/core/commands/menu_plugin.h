// The menu plugin: menus and their items as resources, the window menu bar and popups.
//
//   new { kind, options: { id?, text?, enabled?, checked?, accelerator?, icon?, item?, items? },
//         handler: channel } -> [rid, id]      (the channel receives the item's id on activation)
//   create_default -> [rid, id]
//   Every other command names its item by { rid, kind }:
//   append/prepend { items: [[rid, kind]...] }, insert { items, position }, remove { item: [rid, kind] },
//   remove_at { position } -> [rid, id, kind] or null, items -> [[rid, id, kind]...],
//   get { id } -> [rid, id, kind] or null, popup { window?, at? },
//   text / set_text { text }, is_enabled / set_enabled { enabled }, set_accelerator { accelerator },
//   is_checked / set_checked { checked }, set_icon { icon },
//   set_as_window_menu { window? } -> previous [rid, id] or null, set_as_app_menu -> the same.
//   set_as_windows_menu_for_nsapp and set_as_help_menu_for_nsapp belong to another platform.
#pragma once

#include "core/commands/desktop_state.h"
#include "core/commands/plugin.h"

namespace porthole::commands {

class MenuPlugin final : public ImmediatePlugin {
public:
    MenuPlugin(DesktopState& desktop, ResourceTable& resources) : desktop_(desktop), resources_(resources) {}
    std::string_view name() const override { return "menu"; }

protected:
    std::optional<CommandResult> runNow(const CommandCall& call) override;

private:
    CommandResult create(const CommandCall& call);
    CommandResult createDefault(const CommandCall& call);
    CommandResult onItem(const CommandCall& call, MenuNode& node);
    CommandResult onContainer(const CommandCall& call, MenuNode& node);
    Result<std::shared_ptr<MenuNode>> itemOf(const CommandCall& call, const nlohmann::json& value,
                                             std::string_view name);
    Result<std::vector<std::shared_ptr<MenuNode>>> itemsArgument(const CommandCall& call, const MenuNode* into);
    nlohmann::json itemJson(const CommandCall& call, const std::shared_ptr<MenuNode>& node);
    nlohmann::json previousJson(const CommandCall& call, const std::shared_ptr<MenuNode>& previous);

    DesktopState& desktop_;
    ResourceTable& resources_;
};

}  // namespace porthole::commands
