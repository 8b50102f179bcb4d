// Menus and menu items as the shell keeps them. A page builds them through the menu plugin; the
// window menu bar, popups and tray menus are drawn from snapshots of this model.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/desktop_types.h"
#include "core/commands/resource_table.h"
#include "core/result.h"

namespace porthole::commands {

// The page's names for the kinds: "Menu", "MenuItem", "Check", "Icon", "Predefined", "Submenu".
enum class MenuKind { Menu, Normal, Check, Icon, Predefined, Submenu };

std::string_view menuKindName(MenuKind kind);
std::optional<MenuKind> parseMenuKind(std::string_view name);

struct PredefinedItem {
    std::string_view name;  // "Copy"
    ItemAction action;
    std::string_view text;  // default text
    std::string_view accelerator;
};

// The predefined items this shell offers on every platform, by the page's name; nothing for the
// others (About, Services, Hide... belong to other platforms).
std::optional<PredefinedItem> findPredefinedItem(std::string_view name);

class MenuNode final : public Resource {
public:
    MenuNode(MenuKind nodeKind, std::string nodeId, std::uint32_t nodeHandle)
        : kind(nodeKind), id(std::move(nodeId)), handle(nodeHandle) {}
    std::string_view kindName() const override { return "a menu item"; }

    bool isContainer() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
    bool isSeparator() const { return kind == MenuKind::Predefined && separator; }
    // Whether `node` is this node or lies anywhere below it.
    bool contains(const MenuNode& node) const;
    // The first node with this id below this one (depth first), not counting this node.
    std::shared_ptr<MenuNode> find(std::string_view id) const;

    NativeMenuItem snapshot() const;
    NativeMenu menuSnapshot() const;  // the children, as a menu

    const MenuKind kind;
    const std::string id;
    const std::uint32_t handle;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::string accelerator;
    std::shared_ptr<const RgbaImage> icon;
    ItemAction action = ItemAction::None;
    bool separator = false;
    std::vector<std::shared_ptr<MenuNode>> children;

    // Where activations go: the page's channel, in the web view that made the item.
    std::string ownerWebview;
    std::optional<std::uint32_t> channel;
};

}  // namespace porthole::commands
