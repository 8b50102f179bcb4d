// The native top-level window made from a window definition, and what it reports to the core.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "core/app/backend.h"

namespace porthole::win32 {

struct BuiltMenu;

struct NativeWindow {
    std::string label;
    HWND handle = nullptr;
    WindowEventSink* sink = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    double scaleFactor = 1.0;
    std::optional<Theme> fixedTheme;  // the definition's theme; otherwise the system's
    Theme theme = Theme::Light;
    HICON smallIcon = nullptr;
    bool fullscreen = false;
    WINDOWPLACEMENT placementBeforeFullscreen{};
    DWORD styleBeforeFullscreen = 0;
    // Set while the core destroys the window: the core already knows, so no destroyed report.
    bool destroyedByCore = false;
    // The menu bar a page set, and where its choices go.
    std::unique_ptr<BuiltMenu> menuBar;
    DesktopEventSink* menuSink = nullptr;

    ~NativeWindow();
};

// Creates the window hidden, applies the title-bar theme, the small icon (the large one cleared) and
// the Close item's state, then shows it activated when the definition asks for it.
Result<std::unique_ptr<NativeWindow>> createNativeWindow(const WindowDefinition& definition, const Icon& icon,
                                                         WindowEventSink& sink);

WindowState nativeWindowState(const NativeWindow& window);
void setNativeFullscreen(NativeWindow& window, bool fullscreen);

}  // namespace porthole::win32
