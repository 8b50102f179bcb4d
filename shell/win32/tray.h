// Tray icons on Windows: notification-area icons (Shell_NotifyIconW) owned by one hidden
// top-level window, which receives their clicks, shows their menus and adds them again when the
// notification area is made anew.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <string>

#include "core/app/desktop_types.h"
#include "core/result.h"

namespace porthole::win32 {

class TrayIcons {
public:
    TrayIcons() = default;
    ~TrayIcons();
    TrayIcons(const TrayIcons&) = delete;
    TrayIcons& operator=(const TrayIcons&) = delete;

    Result<void> show(const NativeTray& tray, DesktopEventSink& sink);
    void remove(const std::string& trayId);

    // The owner window's messages: clicks on an icon.
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Adds every icon again, as last set ("TaskbarCreated": the notification area restarted).
    void addAgain();

private:
    struct Entry {
        UINT uid = 0;
        HICON icon = nullptr;
        NativeTray state;
        DesktopEventSink* sink = nullptr;
    };
    Result<void> ensureWindow();
    NOTIFYICONDATAW describe(UINT uid, HICON icon, const NativeTray& tray) const;
    Entry* byUid(UINT uid);

    HWND window_ = nullptr;
    std::map<std::string, Entry> entries_;
    UINT nextUid_ = 1;
};

}  // namespace porthole::win32
