#include "win32/menus.h"

#include <algorithm>
#include <string>

#include "win32/backend.h"
#include "win32/wide_text.h"

namespace porthole::win32 {
namespace {

constexpr UINT kFirstCommand = 0x100;
constexpr UINT kLastCommand = 0xEFFF;

// "CmdOrCtrl+Shift+K" as Windows writes it in menus: "Ctrl+Shift+K".
std::string acceleratorText(const std::string& accelerator) {
    std::string text;
    std::size_t start = 0;
    while (start < accelerator.size()) {
        std::size_t plus = accelerator.find('+', start + 1);
        std::string part = accelerator.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        std::string lower = part;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "cmd" || lower == "command" ||
            lower == "control")
            part = "Ctrl";
        else if (lower == "option") part = "Alt";
        else if (lower == "super" || lower == "meta") part = "Win";
        if (!text.empty()) text += "+";
        text += part;
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return text;
}

void addItems(BuiltMenu& built, HMENU target, const std::vector<NativeMenuItem>& items, UINT& next) {
    for (const auto& item : items) {
        if (item.kind == NativeItemKind::Separator) {
            AppendMenuW(target, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::string label = item.text;
        if (!item.accelerator.empty()) label += "\t" + acceleratorText(item.accelerator);
        std::wstring text = widen(label);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_FTYPE;
        info.fType = MFT_STRING;
        info.dwTypeData = text.data();
        info.fState = (item.enabled ? MFS_ENABLED : MFS_DISABLED) | (item.checked ? MFS_CHECKED : MFS_UNCHECKED);
        if (item.kind == NativeItemKind::Submenu) {
            HMENU sub = CreatePopupMenu();
            addItems(built, sub, item.children, next);
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = sub;
        } else {
            if (next > kLastCommand) continue;  // more items than Windows can number
            info.wID = next++;
            built.commands.emplace(info.wID, item.handle);
        }
        if (item.icon) {
            if (HBITMAP bitmap = makeBitmap(*item.icon, GetSystemMetrics(SM_CXSMICON))) {
                built.bitmaps.push_back(bitmap);
                info.fMask |= MIIM_BITMAP;
                info.hbmpItem = bitmap;
            }
        }
        InsertMenuItemW(target, GetMenuItemCount(target), TRUE, &info);
    }
}

}  // namespace

BuiltMenu::BuiltMenu(BuiltMenu&& other) noexcept { *this = std::move(other); }

BuiltMenu& BuiltMenu::operator=(BuiltMenu&& other) noexcept {
    std::swap(menu, other.menu);
    std::swap(commands, other.commands);
    std::swap(bitmaps, other.bitmaps);
    return *this;
}

BuiltMenu::~BuiltMenu() {
    if (menu) DestroyMenu(menu);  // submenus go with it
    for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
}

HBITMAP makeBitmap(const RgbaImage& image, int size) {
    const int width = size > 0 ? size : static_cast<int>(image.width);
    const int height = size > 0 ? size : static_cast<int>(image.height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Nearest pixel of the source; premultiplied BGRA.
            std::size_t sx = std::size_t(x) * image.width / width, sy = std::size_t(y) * image.height / height;
            const std::uint8_t* p = &image.rgba[(sy * image.width + sx) * 4];
            std::uint8_t* q = out + (std::size_t(y) * width + x) * 4;
            q[0] = static_cast<std::uint8_t>(p[2] * p[3] / 255);
            q[1] = static_cast<std::uint8_t>(p[1] * p[3] / 255);
            q[2] = static_cast<std::uint8_t>(p[0] * p[3] / 255);
            q[3] = p[3];
        }
    }
    return bitmap;
}

BuiltMenu buildMenu(const NativeMenu& menu, bool bar) {
    BuiltMenu built;
    built.menu = bar ? CreateMenu() : CreatePopupMenu();
    UINT next = kFirstCommand;
    addItems(built, built.menu, menu.items, next);
    return built;
}

void trackPopup(HWND owner, const NativeMenu& menu, POINT screen, DesktopEventSink& sink) {
    BuiltMenu built = buildMenu(menu, false);
    // Without this the menu does not close when the user clicks elsewhere.
    SetForegroundWindow(owner);
    UINT chosen = static_cast<UINT>(TrackPopupMenuEx(built.menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN |
                                                                    TPM_TOPALIGN | TPM_RIGHTBUTTON,
                                                     screen.x, screen.y, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    auto it = built.commands.find(chosen);
    if (it != built.commands.end()) sink.menuItemActivated(it->second);
}

Result<void> Win32Backend::setWindowMenu(const std::string& windowLabel, const NativeMenu* menu,
                                         DesktopEventSink& sink) {
    NativeWindow* window = findWindow(windowLabel);
    if (!window || !window->handle) return fail("window not found");
    RECT before{};
    GetClientRect(window->handle, &before);
    auto built = std::make_unique<BuiltMenu>(menu ? buildMenu(*menu, true) : BuiltMenu{});
    if (!SetMenu(window->handle, built->menu)) return fail("cannot set the window menu: " + errorText(GetLastError()));
    window->menuBar = std::move(built);  // the previous bar is destroyed only now, after SetMenu
    window->menuSink = &sink;
    // The menu bar lies outside the client area: grow the window until the client area is the
    // size it had before (twice at most, for a bar that wraps onto a second line).
    for (int pass = 0; pass < 2; ++pass) {
        RECT now{}, outer{};
        GetClientRect(window->handle, &now);
        int missing = (before.bottom - before.top) - (now.bottom - now.top);
        if (missing == 0) break;
        GetWindowRect(window->handle, &outer);
        SetWindowPos(window->handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + missing,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return {};
}

Result<void> Win32Backend::popupMenu(const std::string& windowLabel, const NativeMenu& menu,
                                     std::optional<PhysicalPosition> at, DesktopEventSink& sink) {
    NativeWindow* window = findWindow(windowLabel);
    if (!window || !window->handle) return fail("window not found");
    POINT point{};
    if (at) {
        point = {at->x, at->y};
        ClientToScreen(window->handle, &point);
    } else {
        GetCursorPos(&point);
    }
    // TrackPopupMenu runs its own loop: the page gets its answer first, the choice afterwards.
    HWND owner = window->handle;
    post([owner, menu, point, &sink] {
        if (IsWindow(owner)) trackPopup(owner, menu, point, sink);
    });
    return {};
}

Result<void> Win32Backend::runItemAction(const std::string& windowLabel, ItemAction action) {
    NativeWindow* window = findWindow(windowLabel);
    if (!window || !window->handle) return fail("window not found");
    WORD key = 0;
    bool shift = false;
    switch (action) {
        case ItemAction::Copy: key = 'C'; break;
        case ItemAction::Cut: key = 'X'; break;
        case ItemAction::Paste: key = 'V'; break;
        case ItemAction::SelectAll: key = 'A'; break;
        case ItemAction::Undo: key = 'Z'; break;
        case ItemAction::Redo: key = 'Z'; shift = true; break;
        default: return fail("this menu action is run by the shell, not by the web view");
    }
    // The engine runs in other processes and takes no editing command from the host: the action
    // reaches it as its keyboard shortcut, sent to the web view once it has the focus back.
    if (HWND container = GetWindow(window->handle, GW_CHILD)) SetFocus(container);
    std::vector<INPUT> inputs;
    auto press = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    press(VK_CONTROL, false);
    if (shift) press(VK_SHIFT, false);
    press(key, false);
    press(key, true);
    if (shift) press(VK_SHIFT, true);
    press(VK_CONTROL, true);
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
        return fail("cannot send the editing shortcut: " + errorText(GetLastError()));
    return {};
}

}  // namespace porthole::win32
