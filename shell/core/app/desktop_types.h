// Value types of the desktop parts a page may drive through the shell: decoded images, menus as
// the backends draw them, and tray icons. The core keeps the models; a backend receives these
// snapshots and reports activations back through DesktopEventSink.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/types.h"

namespace porthole {

// Straight (not premultiplied) RGBA, 4 bytes a pixel, rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The encoded formats the backends decode.
enum class ImageFormat { Png, Ico };

enum class NativeItemKind { Normal, Check, Separator, Submenu };

// What a predefined item does when activated (the shell runs it, not the page).
enum class ItemAction { None, Copy, Cut, Paste, SelectAll, Undo, Redo, CloseWindow, Quit };

struct NativeMenuItem {
    std::uint32_t handle = 0;  // reported back on activation
    NativeItemKind kind = NativeItemKind::Normal;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::string accelerator;  // "CmdOrCtrl+Shift+K" form; empty for none
    std::shared_ptr<const RgbaImage> icon;
    std::vector<NativeMenuItem> children;  // Submenu only
};

struct NativeMenu {
    std::vector<NativeMenuItem> items;
};

struct NativeTray {
    std::string id;
    std::shared_ptr<const RgbaImage> icon;
    std::optional<NativeMenu> menu;
    std::optional<std::string> tooltip;
    std::optional<std::string> title;
    bool visible = true;
    bool menuOnLeftClick = true;
    std::optional<std::string> tempDirPath;  // where a backend may write the icon file it shows
    bool iconAsTemplate = false;
};

enum class TrayEventKind { Click, DoubleClick, Enter, Leave };
enum class MouseButton { Left, Right, Middle };

struct TrayEvent {
    TrayEventKind kind = TrayEventKind::Click;
    MouseButton button = MouseButton::Left;
    bool buttonUp = true;
    PhysicalPosition position;  // pointer on the screen
};

// Implemented by the core: what the user did with a menu or a tray icon.
class DesktopEventSink {
public:
    virtual void menuItemActivated(std::uint32_t handle) = 0;
    virtual void trayEvent(const std::string& trayId, const TrayEvent& event) = 0;

protected:
    ~DesktopEventSink() = default;
};

}  // namespace porthole
