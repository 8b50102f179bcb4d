#include "core/commands/menu_model.h"

#include <array>
#include <utility>

namespace porthole::commands {
namespace {

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKindNames{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::Normal, "MenuItem"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
    {MenuKind::Predefined, "Predefined"},
    {MenuKind::Submenu, "Submenu"},
}};

constexpr std::array<PredefinedItem, 9> kPredefinedItems{{
    {"Separator", ItemAction::None, "", ""},
    {"Copy", ItemAction::Copy, "Copy", "CmdOrCtrl+C"},
    {"Cut", ItemAction::Cut, "Cut", "CmdOrCtrl+X"},
    {"Paste", ItemAction::Paste, "Paste", "CmdOrCtrl+V"},
    {"SelectAll", ItemAction::SelectAll, "Select All", "CmdOrCtrl+A"},
    {"Undo", ItemAction::Undo, "Undo", "CmdOrCtrl+Z"},
    {"Redo", ItemAction::Redo, "Redo", "CmdOrCtrl+Y"},
    {"CloseWindow", ItemAction::CloseWindow, "Close Window", "CmdOrCtrl+W"},
    {"Quit", ItemAction::Quit, "Quit", "CmdOrCtrl+Q"},
}};

}  // namespace

std::string_view menuKindName(MenuKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind) return name;
    return "MenuItem";
}

std::optional<MenuKind> parseMenuKind(std::string_view name) {
    for (const auto& [kind, n] : kKindNames)
        if (n == name) return kind;
    return std::nullopt;
}

std::optional<PredefinedItem> findPredefinedItem(std::string_view name) {
    for (const auto& item : kPredefinedItems)
        if (item.name == name) return item;
    return std::nullopt;
}

bool MenuNode::contains(const MenuNode& node) const {
    if (this == &node) return true;
    for (const auto& child : children)
        if (child->contains(node)) return true;
    return false;
}

std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) const {
    for (const auto& child : children) {
        if (child->id == wanted) return child;
        if (auto below = child->find(wanted)) return below;
    }
    return nullptr;
}

NativeMenuItem MenuNode::snapshot() const {
    NativeMenuItem item;
    item.handle = handle;
    item.text = text;
    item.enabled = enabled;
    item.checked = checked;
    item.accelerator = accelerator;
    item.icon = icon;
    switch (kind) {
        case MenuKind::Check: item.kind = NativeItemKind::Check; break;
        case MenuKind::Predefined: item.kind = separator ? NativeItemKind::Separator : NativeItemKind::Normal; break;
        case MenuKind::Menu:
        case MenuKind::Submenu:
            item.kind = NativeItemKind::Submenu;
            for (const auto& child : children) item.children.push_back(child->snapshot());
            break;
        default: item.kind = NativeItemKind::Normal; break;
    }
    return item;
}

NativeMenu MenuNode::menuSnapshot() const {
    NativeMenu menu;
    for (const auto& child : children) menu.items.push_back(child->snapshot());
    return menu;
}

}  // namespace porthole::commands
