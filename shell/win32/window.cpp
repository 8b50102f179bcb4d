#include "win32/window.h"

#include <cmath>
#include <limits>

#include "core/names.h"
#include "win32/dpi.h"
#include "win32/menus.h"
#include "win32/title_bar_theme.h"
#include "win32/wide_text.h"
#include "win32/window_icon.h"

namespace porthole::win32 {
namespace {

NativeWindow* windowOf(HWND handle) {
    return reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

PhysicalSize clientSize(HWND handle) {
    RECT client{};
    GetClientRect(handle, &client);
    return {static_cast<std::uint32_t>(client.right - client.left),
            static_cast<std::uint32_t>(client.bottom - client.top)};
}

void themeChanged(NativeWindow& window) {
    Theme theme = window.fixedTheme.value_or(systemTheme());
    if (theme == window.theme) return;
    window.theme = theme;
    applyTitleBarTheme(window.handle, theme);
    if (GetActiveWindow() == window.handle) {
        // Redraws the caption in the new colours.
        SendMessageW(window.handle, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(window.handle, WM_NCACTIVATE, TRUE, 0);
    }
    window.sink->windowThemeChanged(window.label, theme);
}

void scaleChanged(NativeWindow& window, UINT dpi, const RECT* suggested) {
    double scale = dpi / 96.0;
    if (std::fabs(scale - window.scaleFactor) < std::numeric_limits<double>::epsilon()) return;
    double previous = window.scaleFactor;
    window.scaleFactor = scale;
    if (IsZoomed(window.handle) || window.fullscreen) return;
    PhysicalSize old = clientSize(window.handle);
    PhysicalSize size{static_cast<std::uint32_t>(std::lround(old.width / previous * scale)),
                      static_cast<std::uint32_t>(std::lround(old.height / previous * scale))};
    window.sink->windowScaleChanged(window.label, scale, size);
    RECT outer{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    adjustWindowRect(outer, window.style, window.exStyle, dpi);
    int x = suggested ? suggested->left : 0;
    int y = suggested ? suggested->top : 0;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (suggested ? 0 : SWP_NOMOVE);
    SetWindowPos(window.handle, nullptr, x, y, outer.right - outer.left, outer.bottom - outer.top, flags);
}

LRESULT CALLBACK windowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* window = static_cast<NativeWindow*>(create->lpCreateParams);
        window->handle = handle;
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    NativeWindow* window = windowOf(handle);
    if (!window || !window->sink) return DefWindowProcW(handle, message, wParam, lParam);

    switch (message) {
    case WM_SIZE:
        window->sink->windowResized(window->label, {LOWORD(lParam), HIWORD(lParam)});
        break;
    case WM_MOVE: {
        RECT outer{};
        GetWindowRect(handle, &outer);
        window->sink->windowMoved(window->label, {outer.left, outer.top});
        break;
    }
    case WM_COMMAND:
        // A choice from the menu bar (not an accelerator, not a control).
        if (HIWORD(wParam) == 0 && lParam == 0 && window->menuBar && window->menuSink) {
            auto it = window->menuBar->commands.find(LOWORD(wParam));
            if (it != window->menuBar->commands.end()) {
                window->menuSink->menuItemActivated(it->second);
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        // The core decides; it destroys the window through the backend when nobody vetoes.
        window->sink->windowCloseRequested(window->label);
        return 0;
    case WM_ACTIVATE:
        window->sink->windowFocusChanged(window->label, LOWORD(wParam) != WA_INACTIVE);
        break;
    case WM_DPICHANGED:
        scaleChanged(*window, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SETTINGCHANGE:
        if (lParam && lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0)
            themeChanged(*window);
        break;
    case WM_NCDESTROY: {
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        bool report = !window->destroyedByCore;
        window->handle = nullptr;
        if (report) window->sink->windowDestroyed(window->label);
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

Result<void> registerWindowClass(const std::wstring& name) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name.c_str();
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return fail(errorText(GetLastError()));
    return {};
}

}  // namespace

NativeWindow::~NativeWindow() {
    if (handle) {
        destroyedByCore = true;
        SetMenu(handle, nullptr);  // the bar is destroyed with menuBar, not with the window
        DestroyWindow(handle);
    }
    if (smallIcon) DestroyIcon(smallIcon);
}

Result<std::unique_ptr<NativeWindow>> createNativeWindow(const WindowDefinition& definition, const Icon& icon,
                                                         WindowEventSink& sink) {
    const std::wstring className = widen(definition.windowClassname.value_or(std::string(names::kWindowClassName)));
    if (auto registered = registerWindowClass(className); !registered) return registered.error();

    auto window = std::make_unique<NativeWindow>();
    window->label = definition.label;
    window->sink = &sink;
    window->fixedTheme = definition.theme;

    window->style = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
    if (definition.minimizable) window->style |= WS_MINIMIZEBOX;
    if (definition.maximizable && definition.resizable) window->style |= WS_MAXIMIZEBOX;
    if (definition.resizable) window->style |= WS_SIZEBOX;
    window->exStyle = WS_EX_WINDOWEDGE | WS_EX_APPWINDOW;
    if (definition.dragDropEnabled) window->exStyle |= WS_EX_ACCEPTFILES;

    HICON smallIcon = nullptr;
    if (icon.rgba) {
        auto made = makeIcon(icon);
        if (!made) return made.error();
        smallIcon = *made;
    }
    window->smallIcon = smallIcon;

    const bool positioned = definition.x && definition.y;
    POINT origin{0, 0};
    if (positioned) origin = {static_cast<LONG>(*definition.x), static_cast<LONG>(*definition.y)};
    HMONITOR monitor = positioned ? MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST)
                                  : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    const UINT dpi = monitorDpi(monitor);
    window->scaleFactor = dpi / 96.0;
    PhysicalSize client = toPhysical({definition.width, definition.height}, window->scaleFactor);
    RECT outer{0, 0, static_cast<LONG>(client.width), static_cast<LONG>(client.height)};
    adjustWindowRect(outer, window->style, window->exStyle, dpi);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (positioned) {
        x = static_cast<int>(std::lround(*definition.x * window->scaleFactor));
        y = static_cast<int>(std::lround(*definition.y * window->scaleFactor));
    }

    const std::wstring title =
        widen(definition.title.empty() ? std::string(names::kDefaultWindowTitle) : definition.title);
    HWND handle = CreateWindowExW(window->exStyle, className.c_str(), title.c_str(), window->style, x, y,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), window.get());
    if (!handle) return fail(errorText(GetLastError()));

    window->theme = window->fixedTheme.value_or(systemTheme());
    applyTitleBarTheme(handle, window->theme);
    SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    SendMessageW(handle, WM_SETICON, ICON_BIG, 0);
    EnableMenuItem(GetSystemMenu(handle, FALSE), SC_CLOSE,
                   MF_BYCOMMAND | (definition.closable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
    if (definition.visible) ShowWindow(handle, definition.focus ? SW_SHOW : SW_SHOWNOACTIVATE);
    return window;
}

WindowState nativeWindowState(const NativeWindow& window) {
    WindowState state;
    state.scaleFactor = window.scaleFactor;
    state.theme = window.theme;
    state.fullscreen = window.fullscreen;
    if (!window.handle) return state;
    state.innerSize = clientSize(window.handle);
    RECT outer{};
    GetWindowRect(window.handle, &outer);
    state.outerSize = {static_cast<std::uint32_t>(outer.right - outer.left),
                       static_cast<std::uint32_t>(outer.bottom - outer.top)};
    state.outerPosition = {outer.left, outer.top};
    POINT inner{0, 0};
    ClientToScreen(window.handle, &inner);
    state.innerPosition = {inner.x, inner.y};
    state.focused = GetForegroundWindow() == window.handle;
    state.minimized = IsIconic(window.handle);
    state.maximized = IsZoomed(window.handle);
    state.visible = IsWindowVisible(window.handle);
    return state;
}

void setNativeFullscreen(NativeWindow& window, bool fullscreen) {
    if (!window.handle || fullscreen == window.fullscreen) return;
    if (fullscreen) {
        window.placementBeforeFullscreen.length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(window.handle, &window.placementBeforeFullscreen);
        window.styleBeforeFullscreen = static_cast<DWORD>(GetWindowLongW(window.handle, GWL_STYLE));
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(window.handle, MONITOR_DEFAULTTONEAREST), &info);
        SetWindowLongW(window.handle, GWL_STYLE,
                       static_cast<LONG>((window.styleBeforeFullscreen & ~WS_OVERLAPPEDWINDOW) | WS_POPUP));
        window.fullscreen = true;
        const RECT& area = info.rcMonitor;
        SetWindowPos(window.handle, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
        SetWindowLongW(window.handle, GWL_STYLE, static_cast<LONG>(window.styleBeforeFullscreen));
        window.fullscreen = false;
        SetWindowPlacement(window.handle, &window.placementBeforeFullscreen);
        SetWindowPos(window.handle, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
}

}  // namespace porthole::win32
