#include "core/commands/tray_plugin.h"

#include "core/app/shell.h"
#include <algorithm>
#include <set>

#include "core/commands/arguments.h"
#include "core/commands/image_plugin.h"

namespace porthole::commands {
namespace {

using nlohmann::json;

// A text or null member: null clears it.
Result<std::optional<std::string>> textOrNull(const CommandCall& call, const json* value, std::string_view name) {
    if (!value || value->is_null()) return std::optional<std::string>{};
    if (!value->is_string()) return fail(argumentError(call, name, "expected a string or null"));
    return std::optional<std::string>(value->get<std::string>());
}

Result<bool> flag(const CommandCall& call, const json* value, std::string_view name) {
    if (!value || !value->is_boolean()) return fail(argumentError(call, name, "expected a boolean"));
    return value->get<bool>();
}

const json* member(const json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

Result<std::shared_ptr<MenuNode>> TrayPlugin::menuValue(const CommandCall& call, const json* value) {
    if (!value || value->is_null()) return std::shared_ptr<MenuNode>();
    if (!value->is_array() || value->size() != 2 || !(*value)[0].is_number_unsigned())
        return fail(argumentError(call, "menu", "expected a menu as [rid, kind] or null"));
    auto rid = static_cast<std::uint32_t>(std::min<std::uint64_t>((*value)[0].get<std::uint64_t>(), UINT32_MAX));
    auto node = resources_.getAs<MenuNode>(call.webviewLabel, rid, "a menu");
    if (!node) return node.error();
    if (!(*node)->isContainer()) return fail("resource id " + std::to_string(rid) + " is not a menu");
    return node;
}

CommandResult TrayPlugin::create(const CommandCall& call) {
    const json& args = call.args();
    const json* optionsValue = member(args, "options");
    json options = optionsValue && !optionsValue->is_null() ? *optionsValue : json::object();
    if (!options.is_object()) return fail(argumentError(call, "options", "expected an object"));

    auto id = textOrNull(call, member(options, "id"), "options.id");
    if (!id) return id.error();
    if (*id && id->value().empty()) return fail(argumentError(call, "options.id", "must not be empty"));
    if (*id && desktop_.tray(**id)) return fail("a tray icon with id `" + **id + "` already exists");

    NativeTray state;
    state.id = id->value_or(desktop_.newTrayId());
    auto icon = imageValue(call, "options.icon", member(options, "icon"), resources_, desktop_.shell().backend());
    if (!icon) return icon.error();
    state.icon = std::move(icon).value();
    auto tooltip = textOrNull(call, member(options, "tooltip"), "options.tooltip");
    if (!tooltip) return tooltip.error();
    state.tooltip = std::move(tooltip).value();
    auto title = textOrNull(call, member(options, "title"), "options.title");
    if (!title) return title.error();
    state.title = std::move(title).value();
    auto tempDir = textOrNull(call, member(options, "tempDirPath"), "options.tempDirPath");
    if (!tempDir) return tempDir.error();
    state.tempDirPath = std::move(tempDir).value();
    for (const char* name : {"iconAsTemplate", "menuOnLeftClick", "showMenuOnLeftClick"}) {
        const json* value = member(options, name);
        if (!value || value->is_null()) continue;
        auto set = flag(call, value, std::string("options.") + name);
        if (!set) return set.error();
        (std::string_view(name) == "iconAsTemplate" ? state.iconAsTemplate : state.menuOnLeftClick) = *set;
    }
    auto menu = menuValue(call, member(options, "menu"));
    if (!menu) return menu.error();

    auto node = std::make_shared<TrayNode>(desktop_, std::move(state));
    node->menu = std::move(menu).value();
    node->ownerWebview = call.webviewLabel;
    if (const json* handler = member(args, "handler")) {
        auto callback = bridge::channelCallbackId(*handler);
        if (!callback) return fail(argumentError(call, "handler", "expected a channel"));
        node->channel = desktop_.channels().open(call.webviewLabel, *callback);
    }
    auto shown = desktop_.showTray(node);
    if (!shown) {
        if (node->channel) desktop_.channels().close(*node->channel);
        return shown.error();
    }
    return json::array({resources_.add(call.webviewLabel, node), node->tray.id});
}

CommandResult TrayPlugin::update(const CommandCall& call, const std::shared_ptr<TrayNode>& tray) {
    const std::string_view command = call.command;
    const json& args = call.args();
    TrayNode changed = *tray;  // applied only when the backend accepts it
    if (command == "set_icon") {
        auto icon = imageArgument(call, "icon", resources_, desktop_.shell().backend());
        if (!icon) return icon.error();
        changed.tray.icon = std::move(icon).value();
    } else if (command == "set_menu") {
        auto menu = menuValue(call, member(args, "menu"));
        if (!menu) return menu.error();
        changed.menu = std::move(menu).value();
    } else if (command == "set_tooltip" || command == "set_title" || command == "set_temp_dir_path") {
        std::string_view name = command == "set_tooltip" ? "tooltip" : command == "set_title" ? "title" : "path";
        auto text = textOrNull(call, member(args, name), name);
        if (!text) return text.error();
        (command == "set_tooltip" ? changed.tray.tooltip
         : command == "set_title" ? changed.tray.title
                                  : changed.tray.tempDirPath) = std::move(text).value();
    } else {
        std::string_view name = command == "set_visible" ? "visible" : command == "set_icon_as_template" ? "asTemplate" : "onLeft";
        auto set = flag(call, member(args, name), name);
        if (!set) return set.error();
        (command == "set_visible" ? changed.tray.visible
         : command == "set_icon_as_template" ? changed.tray.iconAsTemplate
                                             : changed.tray.menuOnLeftClick) = *set;
    }
    auto previous = std::move(tray->tray);
    auto previousMenu = tray->menu;
    tray->tray = std::move(changed.tray);
    tray->menu = std::move(changed.menu);
    auto shown = desktop_.showTray(tray);
    if (!shown) {
        tray->tray = std::move(previous);
        tray->menu = std::move(previousMenu);
        return shown.error();
    }
    return json(nullptr);
}

std::optional<CommandResult> TrayPlugin::runNow(const CommandCall& call) {
    const std::string_view command = call.command;
    if (command == "new") return create(call);
    if (command == "get_by_id" || command == "remove_by_id") {
        auto id = stringArgument(call, "id");
        if (!id) return CommandResult(id.error());
        auto tray = desktop_.tray(*id);
        // Another page's tray icon is not this page's to see.
        if (tray && tray->ownerWebview != call.webviewLabel) tray = nullptr;
        if (command == "get_by_id") return tray ? json(resources_.idFor(call.webviewLabel, tray)) : json(nullptr);
        if (!tray) return CommandResult(fail("tray icon `" + *id + "` not found"));
        desktop_.removeTray(*id);
        return json(nullptr);
    }
    static const std::set<std::string_view> setters{"set_icon", "set_menu", "set_tooltip", "set_title",
                                                    "set_visible", "set_temp_dir_path", "set_icon_as_template",
                                                    "set_show_menu_on_left_click"};
    if (!setters.count(command)) return std::nullopt;
    auto rid = idArgument(call, "rid");
    if (!rid) return CommandResult(rid.error());
    auto tray = resources_.getAs<TrayNode>(call.webviewLabel, *rid, "a tray icon");
    if (!tray) return CommandResult(tray.error());
    if (!desktop_.tray((*tray)->tray.id)) return CommandResult(fail("tray icon `" + (*tray)->tray.id + "` was removed"));
    return update(call, *tray);
}

}  // namespace porthole::commands
