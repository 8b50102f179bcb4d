#include "core/commands/menu_plugin.h"

#include <algorithm>
#include <set>

#include "core/app/shell.h"
#include "core/commands/arguments.h"
#include "core/commands/image_plugin.h"

namespace porthole::commands {
namespace {

using nlohmann::json;

const std::set<std::string_view>& itemCommands() {
    static const std::set<std::string_view> names{
        "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "text", "set_text",
        "is_enabled", "set_enabled", "set_accelerator", "is_checked", "set_checked", "set_icon",
        "set_as_app_menu", "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"};
    return names;
}

Result<bool> boolArgument(const CommandCall& call, std::string_view name) {
    auto value = anyArgument(call, name);
    if (!value) return value.error();
    if (!value->is_boolean()) return fail(argumentError(call, name, "expected a boolean"));
    return value->get<bool>();
}

std::string notApplicable(std::string_view command, const MenuNode& node) {
    return "command `" + std::string(command) + "` does not apply to a menu item of kind " +
           std::string(menuKindName(node.kind));
}

// An optional text/flag member of the options object.
Result<std::optional<std::string>> optionText(const CommandCall& call, const json& options, std::string_view name) {
    auto it = options.find(name);
    if (it == options.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return fail(argumentError(call, "options." + std::string(name), "expected a string"));
    return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<bool>> optionFlag(const CommandCall& call, const json& options, std::string_view name) {
    auto it = options.find(name);
    if (it == options.end() || it->is_null()) return std::optional<bool>{};
    if (!it->is_boolean()) return fail(argumentError(call, "options." + std::string(name), "expected a boolean"));
    return std::optional<bool>(it->get<bool>());
}

// A popup position: { Physical: { x, y } } or { Logical: { x, y } }, in the window's client area.
Result<std::optional<PhysicalPosition>> popupPosition(const CommandCall& call, Shell& shell, const std::string& window) {
    const json& args = call.args();
    auto it = args.find("at");
    if (it == args.end() || it->is_null()) return std::optional<PhysicalPosition>{};
    const char* problem = "expected { Physical: { x, y } } or { Logical: { x, y } }";
    if (!it->is_object() || it->size() != 1) return fail(argumentError(call, "at", problem));
    const std::string kind = it->begin().key();
    const json& point = it->begin().value();
    if ((kind != "Physical" && kind != "Logical") || !point.is_object() || !point.contains("x") ||
        !point.contains("y") || !point["x"].is_number() || !point["y"].is_number())
        return fail(argumentError(call, "at", problem));
    double scale = kind == "Logical" ? shell.backend().windowState(window).scaleFactor : 1.0;
    return std::optional<PhysicalPosition>(PhysicalPosition{
        static_cast<std::int32_t>(point["x"].get<double>() * scale + 0.5),
        static_cast<std::int32_t>(point["y"].get<double>() * scale + 0.5)});
}

Result<std::string> targetWindow(const CommandCall& call, std::string_view name) {
    auto label = optionalStringArgument(call, name);
    if (!label) return label.error();
    return label->value_or(call.windowLabel);
}

}  // namespace

Result<std::shared_ptr<MenuNode>> MenuPlugin::itemOf(const CommandCall& call, const json& value, std::string_view name) {
    // [rid, kind], as the page sends an item.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_unsigned() || !value[1].is_string())
        return fail(argumentError(call, name, "expected a menu item as [rid, kind]"));
    if (value[0].get<std::uint64_t>() > UINT32_MAX) return fail(resourceNotFound(UINT32_MAX));
    auto rid = static_cast<std::uint32_t>(value[0].get<std::uint64_t>());
    auto node = resources_.getAs<MenuNode>(call.webviewLabel, rid, "a menu item");
    if (!node) return node.error();
    if (menuKindName((*node)->kind) != value[1].get<std::string>())
        return fail("resource id " + std::to_string(rid) + " is not a menu item of kind " + value[1].get<std::string>());
    return node;
}

Result<std::vector<std::shared_ptr<MenuNode>>> MenuPlugin::itemsArgument(const CommandCall& call, const MenuNode* into) {
    auto list = anyArgument(call, "items");
    if (!list) return list.error();
    if (!list->is_array()) return fail(argumentError(call, "items", "expected a list of menu items"));
    std::vector<std::shared_ptr<MenuNode>> items;
    for (const auto& value : *list) {
        auto node = itemOf(call, value, "items");
        if (!node) return node.error();
        if ((*node)->kind == MenuKind::Menu) return fail("a menu cannot be an item of another menu; use a submenu");
        if (into && (*node)->contains(*into)) return fail("a menu cannot contain itself");
        items.push_back(*node);
    }
    return items;
}

json MenuPlugin::itemJson(const CommandCall& call, const std::shared_ptr<MenuNode>& node) {
    return json::array({resources_.idFor(call.webviewLabel, node), node->id, menuKindName(node->kind)});
}

json MenuPlugin::previousJson(const CommandCall& call, const std::shared_ptr<MenuNode>& previous) {
    if (!previous) return nullptr;
    return json::array({resources_.idFor(call.webviewLabel, previous), previous->id});
}

CommandResult MenuPlugin::create(const CommandCall& call) {
    auto kindName = stringArgument(call, "kind");
    if (!kindName) return kindName.error();
    auto kind = parseMenuKind(*kindName);
    if (!kind) return fail(argumentError(call, "kind", "unknown menu item kind `" + *kindName + "`"));
    const json& args = call.args();
    json options = args.contains("options") && !args["options"].is_null() ? args["options"] : json::object();
    if (!options.is_object()) return fail(argumentError(call, "options", "expected an object"));

    auto id = optionText(call, options, "id");
    if (!id) return id.error();
    auto text = optionText(call, options, "text");
    if (!text) return text.error();
    auto enabled = optionFlag(call, options, "enabled");
    if (!enabled) return enabled.error();
    auto checked = optionFlag(call, options, "checked");
    if (!checked) return checked.error();
    auto accelerator = optionText(call, options, "accelerator");
    if (!accelerator) return accelerator.error();

    std::optional<PredefinedItem> predefined;
    if (*kind == MenuKind::Predefined) {
        auto it = options.find("item");
        std::string itemName;
        // "Copy", or { "About": { ... } } for items that carry settings.
        if (it != options.end() && it->is_string()) itemName = it->get<std::string>();
        else if (it != options.end() && it->is_object() && it->size() == 1) itemName = it->begin().key();
        else return fail(argumentError(call, "options.item", "expected the name of a predefined item"));
        predefined = findPredefinedItem(itemName);
        if (!predefined) return fail("predefined menu item `" + itemName + "` is not supported on this platform");
    }

    std::vector<std::shared_ptr<MenuNode>> children;
    if ((*kind == MenuKind::Menu || *kind == MenuKind::Submenu) && options.contains("items") &&
        !options["items"].is_null()) {
        json itemsArgs{{"items", options["items"]}};
        bridge::InvokeRequest request;
        request.command = call.request.command;
        request.body = itemsArgs;
        CommandCall inner{call.plugin, call.command, call.windowLabel, call.webviewLabel, request};
        auto items = itemsArgument(inner, nullptr);
        if (!items) return items.error();
        children = std::move(items).value();
    }

    std::shared_ptr<const RgbaImage> icon;
    if (*kind == MenuKind::Icon || *kind == MenuKind::Submenu) {
        auto it = options.find("icon");
        auto image = imageValue(call, "options.icon", it == options.end() ? nullptr : &*it, resources_,
                                desktop_.shell().backend());
        if (!image) return image.error();
        icon = std::move(image).value();
    }

    auto node = desktop_.newNode(*kind, id->value_or(""));
    node->text = text->value_or(predefined ? std::string(predefined->text) : "");
    node->enabled = enabled->value_or(true);
    node->checked = *kind == MenuKind::Check && checked->value_or(false);
    node->accelerator = accelerator->value_or(predefined ? std::string(predefined->accelerator) : "");
    node->icon = std::move(icon);
    node->children = std::move(children);
    if (predefined) {
        node->action = predefined->action;
        node->separator = predefined->name == "Separator";
    }
    node->ownerWebview = call.webviewLabel;
    if (args.contains("handler")) {
        auto callback = bridge::channelCallbackId(args["handler"]);
        if (!callback) return fail(argumentError(call, "handler", "expected a channel"));
        node->channel = desktop_.channels().open(call.webviewLabel, *callback);
    }
    return json::array({resources_.add(call.webviewLabel, node), node->id});
}

CommandResult MenuPlugin::createDefault(const CommandCall& call) {
    auto menu = desktop_.newNode(MenuKind::Menu, "");
    auto submenu = [&](std::string text, std::initializer_list<std::string_view> names) {
        auto sub = desktop_.newNode(MenuKind::Submenu, "");
        sub->text = std::move(text);
        sub->ownerWebview = call.webviewLabel;
        for (auto name : names) {
            auto predefined = *findPredefinedItem(name);
            auto item = desktop_.newNode(MenuKind::Predefined, "");
            item->text = predefined.text;
            item->accelerator = predefined.accelerator;
            item->action = predefined.action;
            item->separator = name == "Separator";
            item->ownerWebview = call.webviewLabel;
            sub->children.push_back(item);
        }
        menu->children.push_back(sub);
    };
    submenu("File", {"CloseWindow", "Separator", "Quit"});
    submenu("Edit", {"Undo", "Redo", "Separator", "Cut", "Copy", "Paste", "Separator", "SelectAll"});
    menu->ownerWebview = call.webviewLabel;
    return json::array({resources_.add(call.webviewLabel, menu), menu->id});
}

CommandResult MenuPlugin::onContainer(const CommandCall& call, MenuNode& node) {
    const std::string_view command = call.command;
    auto changed = [&]() -> CommandResult {
        auto redrawn = desktop_.menusChanged();
        if (!redrawn) return redrawn.error();
        return json(nullptr);
    };
    if (command == "append" || command == "prepend" || command == "insert") {
        auto items = itemsArgument(call, &node);
        if (!items) return items.error();
        std::size_t position = command == "append" ? node.children.size() : 0;
        if (command == "insert") {
            auto at = idArgument(call, "position");
            if (!at) return at.error();
            if (*at > node.children.size())
                return fail("position " + std::to_string(*at) + " is out of range: the menu has " +
                            std::to_string(node.children.size()) + " items");
            position = *at;
        }
        node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(position), items->begin(), items->end());
        return changed();
    }
    if (command == "remove") {
        auto value = anyArgument(call, "item");
        if (!value) return value.error();
        auto item = itemOf(call, *value, "item");
        if (!item) return item.error();
        auto it = std::find(node.children.begin(), node.children.end(), *item);
        if (it == node.children.end()) return fail("the item is not in this menu");
        node.children.erase(it);
        return changed();
    }
    if (command == "remove_at") {
        auto at = idArgument(call, "position");
        if (!at) return at.error();
        if (*at >= node.children.size()) return json(nullptr);
        auto item = node.children[*at];
        node.children.erase(node.children.begin() + *at);
        auto redrawn = desktop_.menusChanged();
        if (!redrawn) return redrawn.error();
        return itemJson(call, item);
    }
    if (command == "items") {
        json list = json::array();
        for (const auto& child : node.children) list.push_back(itemJson(call, child));
        return list;
    }
    if (command == "get") {
        auto id = stringArgument(call, "id");
        if (!id) return id.error();
        auto found = node.find(*id);
        return found ? itemJson(call, found) : json(nullptr);
    }
    // popup
    auto window = targetWindow(call, "window");
    if (!window) return window.error();
    if (!desktop_.shell().findWindow(*window)) return fail("window not found");
    auto at = popupPosition(call, desktop_.shell(), *window);
    if (!at) return at.error();
    auto shown = desktop_.shell().backend().popupMenu(*window, node.menuSnapshot(), *at, desktop_);
    if (!shown) return shown.error();
    return json(nullptr);
}

CommandResult MenuPlugin::onItem(const CommandCall& call, MenuNode& node) {
    const std::string_view command = call.command;
    const MenuKind kind = node.kind;
    auto changed = [&]() -> CommandResult {
        auto redrawn = desktop_.menusChanged();
        if (!redrawn) return redrawn.error();
        return json(nullptr);
    };
    if (command == "text" && kind != MenuKind::Menu) return json(node.text);
    if (command == "set_text" && kind != MenuKind::Menu) {
        auto text = stringArgument(call, "text");
        if (!text) return text.error();
        node.text = *text;
        return changed();
    }
    bool toggles = kind != MenuKind::Menu && kind != MenuKind::Predefined;
    if (command == "is_enabled" && toggles) return json(node.enabled);
    if (command == "set_enabled" && toggles) {
        auto enabled = boolArgument(call, "enabled");
        if (!enabled) return enabled.error();
        node.enabled = *enabled;
        return changed();
    }
    bool hasAccelerator = kind == MenuKind::Normal || kind == MenuKind::Check || kind == MenuKind::Icon;
    if (command == "set_accelerator" && hasAccelerator) {
        auto accelerator = optionalStringArgument(call, "accelerator");
        if (!accelerator) return accelerator.error();
        node.accelerator = accelerator->value_or("");
        return changed();
    }
    if (command == "is_checked" && kind == MenuKind::Check) return json(node.checked);
    if (command == "set_checked" && kind == MenuKind::Check) {
        auto checked = boolArgument(call, "checked");
        if (!checked) return checked.error();
        node.checked = *checked;
        return changed();
    }
    if (command == "set_icon" && (kind == MenuKind::Icon || kind == MenuKind::Submenu)) {
        auto icon = imageArgument(call, "icon", resources_, desktop_.shell().backend());
        if (!icon) return icon.error();
        node.icon = std::move(icon).value();
        return changed();
    }
    if (command == "set_as_windows_menu_for_nsapp" || command == "set_as_help_menu_for_nsapp")
        return fail("Command " + call.request.command + " is not supported on this platform: it exists only on macOS");
    return fail(notApplicable(command, node));
}

std::optional<CommandResult> MenuPlugin::runNow(const CommandCall& call) {
    const std::string_view command = call.command;
    if (command == "new") return create(call);
    if (command == "create_default") return createDefault(call);
    if (!itemCommands().count(command)) return std::nullopt;

    auto rid = idArgument(call, "rid");
    if (!rid) return CommandResult(rid.error());
    auto kind = stringArgument(call, "kind");
    if (!kind) return CommandResult(kind.error());
    auto node = itemOf(call, json::array({*rid, *kind}), "rid");
    if (!node) return CommandResult(node.error());
    MenuNode& item = **node;

    static const std::set<std::string_view> containerCommands{"append", "prepend", "insert", "remove",
                                                              "remove_at", "items", "get", "popup"};
    if (containerCommands.count(command)) {
        if (!item.isContainer()) return CommandResult(fail(notApplicable(command, item)));
        return onContainer(call, item);
    }
    if (command == "set_as_window_menu" || command == "set_as_app_menu") {
        if (item.kind != MenuKind::Menu) return CommandResult(fail(notApplicable(command, item)));
        if (command == "set_as_app_menu") {
            auto previous = desktop_.appMenu();
            auto set = desktop_.setAppMenu(*node);
            if (!set) return CommandResult(set.error());
            return previousJson(call, previous);
        }
        auto window = targetWindow(call, "window");
        if (!window) return CommandResult(window.error());
        auto previous = desktop_.windowMenu(*window);
        auto set = desktop_.setWindowMenu(*window, *node);
        if (!set) return CommandResult(set.error());
        return previousJson(call, previous);
    }
    return onItem(call, item);
}

}  // namespace porthole::commands
