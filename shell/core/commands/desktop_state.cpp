#include "core/commands/desktop_state.h"

#include <cstdio>

#include "core/app/shell.h"

namespace porthole::commands {

void TrayNode::released() { desktop_.removeTray(tray.id); }

DesktopState::~DesktopState() {
    for (const auto& [id, tray] : trays_) shell_.backend().removeTrayIcon(id);
}

std::shared_ptr<MenuNode> DesktopState::newNode(MenuKind kind, std::string id) {
    std::uint32_t handle = nextHandle_++;
    if (id.empty()) id = std::to_string(handle);
    auto node = std::make_shared<MenuNode>(kind, std::move(id), handle);
    // Handles of nodes that are gone are dropped as new ones come.
    for (auto it = nodes_.begin(); it != nodes_.end();) it = it->second.expired() ? nodes_.erase(it) : std::next(it);
    nodes_.emplace(handle, node);
    return node;
}

Result<void> DesktopState::setWindowMenu(const std::string& windowLabel, std::shared_ptr<MenuNode> menu) {
    if (!shell_.findWindow(windowLabel)) return fail("window not found");
    NativeMenu snapshot = menu->menuSnapshot();
    auto shown = shell_.backend().setWindowMenu(windowLabel, &snapshot, *this);
    if (!shown) return shown.error();
    windowMenus_.insert_or_assign(windowLabel, std::move(menu));
    return {};
}

std::shared_ptr<MenuNode> DesktopState::windowMenu(const std::string& windowLabel) const {
    auto it = windowMenus_.find(windowLabel);
    return it == windowMenus_.end() ? nullptr : it->second;
}

Result<void> DesktopState::setAppMenu(std::shared_ptr<MenuNode> menu) {
    // Without a global menu bar, the application menu is the menu bar of every window.
    for (const auto& label : shell_.windowLabels()) {
        auto set = setWindowMenu(label, menu);
        if (!set) return set.error();
    }
    appMenu_ = std::move(menu);
    return {};
}

Result<void> DesktopState::menusChanged() {
    for (auto it = windowMenus_.begin(); it != windowMenus_.end();) {
        if (!shell_.findWindow(it->first)) {
            it = windowMenus_.erase(it);
            continue;
        }
        NativeMenu snapshot = it->second->menuSnapshot();
        auto shown = shell_.backend().setWindowMenu(it->first, &snapshot, *this);
        if (!shown) return shown.error();
        ++it;
    }
    for (const auto& [id, tray] : trays_) {
        if (!tray->menu) continue;
        auto shown = shell_.backend().showTrayIcon(trayState(*tray), *this);
        if (!shown) return shown.error();
    }
    return {};
}

std::shared_ptr<TrayNode> DesktopState::tray(const std::string& id) const {
    auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second;
}

std::string DesktopState::newTrayId() {
    std::string id;
    do id = "tray-" + std::to_string(nextTrayId_++);
    while (trays_.count(id));
    return id;
}

NativeTray DesktopState::trayState(const TrayNode& node) const {
    NativeTray state = node.tray;
    if (node.menu) state.menu = node.menu->menuSnapshot();
    if (!state.icon) {
        // Every tray icon shows a picture: the application's own when the page gave none.
        const Icon& fallback = shell_.context().defaultWindowIcon;
        if (fallback.rgba) {
            auto image = std::make_shared<RgbaImage>();
            image->width = fallback.width;
            image->height = fallback.height;
            image->rgba.assign(fallback.rgba, fallback.rgba + std::size_t{4} * fallback.width * fallback.height);
            state.icon = std::move(image);
        }
    }
    return state;
}

Result<void> DesktopState::showTray(const std::shared_ptr<TrayNode>& node) {
    auto shown = shell_.backend().showTrayIcon(trayState(*node), *this);
    if (!shown) return shown.error();
    trays_.insert_or_assign(node->tray.id, node);
    return {};
}

void DesktopState::removeTray(const std::string& id) {
    auto it = trays_.find(id);
    if (it == trays_.end()) return;
    auto node = std::move(it->second);
    trays_.erase(it);
    if (node->channel) channels_.close(*node->channel);
    shell_.backend().removeTrayIcon(id);
}

void DesktopState::menuItemActivated(std::uint32_t handle) {
    auto it = nodes_.find(handle);
    if (it == nodes_.end()) return;
    auto node = it->second.lock();
    if (!node) return;
    auto window = shell_.windowOfWebview(node->ownerWebview);
    if (node->kind == MenuKind::Check) {
        node->checked = !node->checked;
        // Redrawn once the native menu has finished handling the activation.
        shell_.backend().post([this] {
            auto redrawn = menusChanged();
            if (!redrawn) std::fprintf(stderr, "menu: %s\n", redrawn.message().c_str());
        });
    }
    switch (node->action) {
        case ItemAction::None: break;
        case ItemAction::Quit:
            shell_.backend().post([this] {
                for (const auto& label : shell_.windowLabels()) shell_.destroyWindow(label);
            });
            return;
        case ItemAction::CloseWindow:
            if (window) shell_.backend().post([this, label = *window] { shell_.windowCloseRequested(label); });
            return;
        default:
            if (window) {
                auto ran = shell_.backend().runItemAction(*window, node->action);
                if (!ran) std::fprintf(stderr, "menu: %s\n", ran.message().c_str());
            }
            return;
    }
    if (node->channel) channels_.send(*node->channel, nlohmann::json(node->id));
}

nlohmann::json trayEventJson(const std::string& trayId, const TrayEvent& event) {
    static constexpr const char* kKinds[] = {"Click", "DoubleClick", "Enter", "Leave"};
    static constexpr const char* kButtons[] = {"Left", "Right", "Middle"};
    nlohmann::json value{{"type", kKinds[static_cast<int>(event.kind)]},
                         {"id", trayId},
                         {"position", {{"x", event.position.x}, {"y", event.position.y}}}};
    if (event.kind == TrayEventKind::Click || event.kind == TrayEventKind::DoubleClick) {
        value["button"] = kButtons[static_cast<int>(event.button)];
        value["buttonState"] = event.buttonUp ? "Up" : "Down";
    }
    return value;
}

void DesktopState::trayEvent(const std::string& trayId, const TrayEvent& event) {
    auto node = tray(trayId);
    if (!node || !node->channel) return;
    channels_.send(*node->channel, trayEventJson(trayId, event));
}

}  // namespace porthole::commands
