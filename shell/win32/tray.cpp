#include "win32/tray.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>

#include "win32/backend.h"
#include "win32/menus.h"
#include "win32/wide_text.h"
#include "win32/window_icon.h"

namespace porthole::win32 {
namespace {

constexpr UINT kTrayMessage = WM_APP + 0x54;
constexpr const wchar_t* kTrayClass = L"PortholeTray";

// Sent to every top-level window when the notification area is made anew (its process restarted):
// it then knows none of the icons.
UINT taskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

LRESULT CALLBACK trayProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* icons = reinterpret_cast<TrayIcons*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (icons && message == kTrayMessage) return icons->handle(message, wParam, lParam);
    if (icons && message != 0 && message == taskbarCreatedMessage()) {
        icons->addAgain();
        return 0;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

void copyText(wchar_t* target, std::size_t capacity, const std::optional<std::string>& text) {
    std::wstring wide = widen(text.value_or(""));
    lstrcpynW(target, wide.c_str(), static_cast<int>(capacity));
}

}  // namespace

TrayIcons::~TrayIcons() {
    while (!entries_.empty()) remove(entries_.begin()->first);
    if (window_) DestroyWindow(window_);
}

Result<void> TrayIcons::ensureWindow() {
    if (window_) return {};
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = trayProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTrayClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return fail("cannot register the tray window class: " + errorText(GetLastError()));
    // A hidden top-level window, not a message-only one: those get no broadcast ("TaskbarCreated")
    // and cannot take the foreground, which an icon's menu needs to close on a click elsewhere.
    taskbarCreatedMessage();
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!window_) return fail("cannot create the tray window: " + errorText(GetLastError()));
    return {};
}

TrayIcons::Entry* TrayIcons::byUid(UINT uid) {
    for (auto& [id, entry] : entries_)
        if (entry.uid == uid) return &entry;
    return nullptr;
}

Result<void> TrayIcons::show(const NativeTray& tray, DesktopEventSink& sink) {
    if (!tray.icon) return fail("a tray icon needs a picture");
    if (auto made = ensureWindow(); !made) return made.error();
    auto icon = makeIcon(Icon{tray.icon->rgba.data(), tray.icon->width, tray.icon->height});
    if (!icon) return icon.error();

    auto it = entries_.find(tray.id);
    bool creating = it == entries_.end();
    NOTIFYICONDATAW data = describe(creating ? nextUid_ : it->second.uid, *icon, tray);
    if (!Shell_NotifyIconW(creating ? NIM_ADD : NIM_MODIFY, &data)) {
        DestroyIcon(*icon);
        return fail(creating ? "cannot add the notification icon" : "cannot update the notification icon");
    }
    if (creating) {
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
        it = entries_.emplace(tray.id, Entry{nextUid_++, nullptr, {}, nullptr}).first;
    }
    if (it->second.icon) DestroyIcon(it->second.icon);
    it->second.icon = *icon;
    it->second.state = tray;
    it->second.sink = &sink;
    return {};
}

NOTIFYICONDATAW TrayIcons::describe(UINT uid, HICON icon, const NativeTray& tray) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = uid;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_STATE | NIF_SHOWTIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon;
    copyText(data.szTip, std::size(data.szTip), tray.tooltip);
    data.dwStateMask = NIS_HIDDEN;
    data.dwState = tray.visible ? 0 : NIS_HIDDEN;
    return data;
}

void TrayIcons::addAgain() {
    for (auto& [id, entry] : entries_) {
        NOTIFYICONDATAW data = describe(entry.uid, entry.icon, entry.state);
        if (!Shell_NotifyIconW(NIM_ADD, &data)) {
            std::fprintf(stderr, "tray: cannot add notification icon `%s` again\n", id.c_str());
            continue;
        }
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
    }
}

void TrayIcons::remove(const std::string& trayId) {
    auto it = entries_.find(trayId);
    if (it == entries_.end()) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = it->second.uid;
    Shell_NotifyIconW(NIM_DELETE, &data);
    if (it->second.icon) DestroyIcon(it->second.icon);
    entries_.erase(it);
}

LRESULT TrayIcons::handle(UINT, WPARAM wParam, LPARAM lParam) {
    // Version 4: the event in the low word of lParam, the icon in the high word, the point in wParam.
    Entry* entry = byUid(HIWORD(lParam));
    if (!entry || !entry->sink) return 0;
    const UINT event = LOWORD(lParam);
    TrayEvent click;
    click.position = {GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)};
    bool showMenu = false;
    switch (event) {
        case WM_LBUTTONUP:
            click.button = MouseButton::Left;
            showMenu = entry->state.menuOnLeftClick;
            break;
        case WM_RBUTTONUP: click.button = MouseButton::Right; break;
        case WM_MBUTTONUP: click.button = MouseButton::Middle; break;
        case WM_LBUTTONDBLCLK: click.kind = TrayEventKind::DoubleClick; break;
        case WM_CONTEXTMENU: showMenu = true; break;
        default: return 0;
    }
    const std::string id = entry->state.id;
    DesktopEventSink& sink = *entry->sink;
    if (event != WM_CONTEXTMENU) sink.trayEvent(id, click);
    // The entry may be gone once the page has handled the click.
    entry = entries_.count(id) ? &entries_.at(id) : nullptr;
    if (showMenu && entry && entry->state.menu)
        trackPopup(window_, *entry->state.menu, POINT{click.position.x, click.position.y}, sink);
    return 0;
}

Result<void> Win32Backend::showTrayIcon(const NativeTray& tray, DesktopEventSink& sink) {
    if (!trays_) trays_ = std::make_unique<TrayIcons>();
    return trays_->show(tray, sink);
}

void Win32Backend::removeTrayIcon(const std::string& trayId) {
    if (trays_) trays_->remove(trayId);
}

}  // namespace porthole::win32
