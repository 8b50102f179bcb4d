// What the menu and tray plugins share: every menu node by handle, the window menus, the tray
// icons, and the way back to the page when the user activates an item or clicks a tray icon.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app/desktop_types.h"
#include "core/bridge/channels.h"
#include "core/commands/menu_model.h"

namespace porthole {
class Shell;
}

namespace porthole::commands {

class DesktopState;

class TrayNode final : public Resource {
public:
    TrayNode(DesktopState& desktop, NativeTray state) : tray(std::move(state)), desktop_(desktop) {}
    std::string_view kindName() const override { return "a tray icon"; }
    // A tray icon lives as long as the page's id for it: closing the id removes the icon.
    void released() override;

    NativeTray tray;
    std::shared_ptr<MenuNode> menu;
    std::string ownerWebview;
    std::optional<std::uint32_t> channel;

private:
    DesktopState& desktop_;
};

class DesktopState final : public DesktopEventSink {
public:
    DesktopState(Shell& shell, bridge::Channels& channels) : shell_(shell), channels_(channels) {}
    ~DesktopState();
    DesktopState(const DesktopState&) = delete;
    DesktopState& operator=(const DesktopState&) = delete;

    Shell& shell() { return shell_; }
    bridge::Channels& channels() { return channels_; }

    // A new node with a fresh handle; an empty id gets a generated one.
    std::shared_ptr<MenuNode> newNode(MenuKind kind, std::string id);

    // Window menus: set, read, and redrawn after any change of the model.
    Result<void> setWindowMenu(const std::string& windowLabel, std::shared_ptr<MenuNode> menu);
    std::shared_ptr<MenuNode> windowMenu(const std::string& windowLabel) const;
    std::shared_ptr<MenuNode> appMenu() const { return appMenu_; }
    Result<void> setAppMenu(std::shared_ptr<MenuNode> menu);
    // Redraws every window menu and tray menu (after the model changed).
    Result<void> menusChanged();

    // Tray icons by id.
    std::shared_ptr<TrayNode> tray(const std::string& id) const;
    std::string newTrayId();
    Result<void> showTray(const std::shared_ptr<TrayNode>& tray);
    void removeTray(const std::string& id);

    // DesktopEventSink
    void menuItemActivated(std::uint32_t handle) override;
    void trayEvent(const std::string& trayId, const TrayEvent& event) override;

private:
    NativeTray trayState(const TrayNode& tray) const;

    Shell& shell_;
    bridge::Channels& channels_;
    std::map<std::uint32_t, std::weak_ptr<MenuNode>> nodes_;
    std::map<std::string, std::shared_ptr<MenuNode>> windowMenus_;
    std::shared_ptr<MenuNode> appMenu_;
    std::map<std::string, std::shared_ptr<TrayNode>> trays_;
    std::uint32_t nextHandle_ = 1;
    std::uint32_t nextTrayId_ = 1;
};

// The page's event object for a tray event:
// { type, id, position: { x, y }, button, buttonState }.
nlohmann::json trayEventJson(const std::string& trayId, const TrayEvent& event);

}  // namespace porthole::commands
