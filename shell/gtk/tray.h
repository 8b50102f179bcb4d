// Tray icons on Linux: status-notifier items through libayatana-appindicator, which falls back to
// an XEmbed tray icon when the desktop runs no status-notifier host.
#pragma once

#include <map>
#include <string>

#include <gtk/gtk.h>

#include "core/app/desktop_types.h"
#include "core/result.h"

typedef struct _AppIndicator AppIndicator;

namespace porthole::gtk {

class TrayIcons {
public:
    TrayIcons() = default;
    ~TrayIcons();
    TrayIcons(const TrayIcons&) = delete;
    TrayIcons& operator=(const TrayIcons&) = delete;

    Result<void> show(const NativeTray& tray, DesktopEventSink& sink);
    void remove(const std::string& trayId);

private:
    struct Entry {
        AppIndicator* indicator = nullptr;
        std::string iconFile;
    };
    // The icon as a PNG file in the shell's own private folder (the indicator shows files only).
    Result<std::string> writeIcon(const RgbaImage& image);

    std::map<std::string, Entry> entries_;
    std::string folder_;
    GDBusConnection* bus_ = nullptr;
    unsigned next_ = 1;
};

}  // namespace porthole::gtk
