// Win32 menus drawn from the core's menu snapshots. Command ids are 16 bits on Windows, so each
// built menu numbers its items itself and maps the ids back to the core's item handles.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

#include "core/app/desktop_types.h"

namespace porthole::win32 {

struct BuiltMenu {
    HMENU menu = nullptr;
    std::map<UINT, std::uint32_t> commands;  // command id -> item handle
    std::vector<HBITMAP> bitmaps;            // item icons, owned

    BuiltMenu() = default;
    BuiltMenu(const BuiltMenu&) = delete;
    BuiltMenu& operator=(const BuiltMenu&) = delete;
    BuiltMenu(BuiltMenu&& other) noexcept;
    BuiltMenu& operator=(BuiltMenu&& other) noexcept;
    ~BuiltMenu();
};

// A menu bar (CreateMenu) or a popup menu (CreatePopupMenu) with the snapshot's items.
BuiltMenu buildMenu(const NativeMenu& menu, bool bar);

// Shows `menu` at a screen point and waits for the choice; reports it to `sink`.
void trackPopup(HWND owner, const NativeMenu& menu, POINT screen, DesktopEventSink& sink);

// A 32-bit premultiplied top-down bitmap of the picture, scaled to `size` pixels a side (0: as is).
HBITMAP makeBitmap(const RgbaImage& image, int size);

}  // namespace porthole::win32
