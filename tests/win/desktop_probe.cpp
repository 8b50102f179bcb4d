// Test helper run beside the program under wine: looks at its menu bar, popup menus and
// notification icons from outside, and acts on them the way a user's input reaches the program.
// Usage, one line of output per fact:
//   desktop_probe menu <class>          client <w>x<h>, origin <x>,<y> (the client area on the screen),
//                                       window <w>x<h>, then "menu none" or "menu <handle>" of its menu bar
//   desktop_probe popups                popup <visible 0|1> <w>x<h>+<x>+<y> for every popup menu window
//   desktop_probe choose <keys>         types into the open popup menu: d (down), u (up), r (return), e (escape)
//   desktop_probe tray <owner class>    tray <visible 0|1> <w>x<h>+<x>+<y> for wine's notification area window,
//                                       icon <visible 0|1> <w>x<h>+<x>+<y> for each icon in it, then
//                                       "owner top-level <visible 0|1>" or "owner message-only" for each
//                                       window of the program's icon owner class
//   desktop_probe forget-icons <class>  removes the notification icons of the owner windows of the class
//                                       and announces "TaskbarCreated", as a restarted notification area
//                                       does; prints deleted <count>
//   desktop_probe tooltips              tooltip <visible 0|1> <w>x<h> <text> for every tooltip window
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

int showMenu(const wchar_t* className) {
    HWND window = FindWindowW(className, nullptr);
    if (!window) {
        std::printf("missing window\n");
        return 1;
    }
    RECT client{}, outer{};
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("client %ldx%ld\norigin %ld,%ld\nwindow %ldx%ld\n", client.right, client.bottom, origin.x, origin.y,
                outer.right - outer.left, outer.bottom - outer.top);
    HMENU menu = GetMenu(window);
    if (!menu) {
        std::printf("menu none\n");
        return 0;
    }
    // Wine keeps a menu's items in the process that made it: only the handle is seen from here.
    std::printf("menu %p\n", static_cast<void*>(menu));
    return 0;
}

BOOL CALLBACK printPopup(HWND window, LPARAM found) {
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    if (std::wcscmp(className, L"#32768") != 0) return TRUE;
    RECT outer{};
    GetWindowRect(window, &outer);
    std::printf("popup %d %ldx%ld+%ld+%ld\n", IsWindowVisible(window) ? 1 : 0, outer.right - outer.left,
                outer.bottom - outer.top, outer.left, outer.top);
    if (IsWindowVisible(window)) *reinterpret_cast<HWND*>(found) = window;
    return TRUE;
}

HWND visiblePopup() {
    HWND found = nullptr;
    EnumWindows(printPopup, reinterpret_cast<LPARAM>(&found));
    return found;
}

int choose(const wchar_t* keys) {
    HWND popup = visiblePopup();
    if (!popup) {
        std::printf("no popup menu\n");
        return 1;
    }
    // The menu's own loop reads the keys from the queue of the thread that shows it.
    for (const wchar_t* key = keys; *key; ++key) {
        WPARAM code = *key == L'd' ? VK_DOWN : *key == L'u' ? VK_UP : *key == L'r' ? VK_RETURN : VK_ESCAPE;
        PostMessageW(popup, WM_KEYDOWN, code, 1);
        PostMessageW(popup, WM_KEYUP, code, 0xC0000001);
    }
    std::printf("typed %s\n", utf8(keys).c_str());
    return 0;
}

// Without a system tray on the X display, wine shows notification icons in a small window of its
// own, one child window per icon.
constexpr const wchar_t* kWineTrayClass = L"__winex11_standalone_tray";

void printPlace(const char* what, HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    std::printf("%s %d %ldx%ld+%ld+%ld\n", what, IsWindowVisible(window) ? 1 : 0, outer.right - outer.left,
                outer.bottom - outer.top, outer.left, outer.top);
}

BOOL CALLBACK printIcon(HWND icon, LPARAM) {
    printPlace("icon", icon);
    return TRUE;
}

int showTray(const wchar_t* ownerClass) {
    if (HWND tray = FindWindowW(kWineTrayClass, nullptr)) {
        printPlace("tray", tray);
        EnumChildWindows(tray, printIcon, 0);
    } else {
        std::printf("tray none\n");
    }
    for (HWND owner = FindWindowExW(nullptr, nullptr, ownerClass, nullptr); owner;
         owner = FindWindowExW(nullptr, owner, ownerClass, nullptr))
        std::printf("owner top-level %d\n", IsWindowVisible(owner) ? 1 : 0);
    for (HWND owner = FindWindowExW(HWND_MESSAGE, nullptr, ownerClass, nullptr); owner;
         owner = FindWindowExW(HWND_MESSAGE, owner, ownerClass, nullptr))
        std::printf("owner message-only\n");
    return 0;
}

// A tooltip answers WM_GETTEXT with the tip it shows. GetWindowText would not ask a window of
// another process; the message itself is carried across.
std::wstring shownText(HWND window) {
    wchar_t text[256] = L"";
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

// What a restarted notification area looks like to a program: its icons are gone, and the
// registered message "TaskbarCreated" is sent to every top-level window.
int forgetIcons(const wchar_t* ownerClass) {
    std::vector<HWND> owners;
    for (HWND parent : {static_cast<HWND>(nullptr), HWND_MESSAGE})
        for (HWND owner = FindWindowExW(parent, nullptr, ownerClass, nullptr); owner;
             owner = FindWindowExW(parent, owner, ownerClass, nullptr))
            owners.push_back(owner);
    int deleted = 0;
    for (HWND owner : owners) {
        for (UINT uid = 0; uid < 64; ++uid) {
            NOTIFYICONDATAW data{};
            data.cbSize = sizeof data;
            data.hWnd = owner;
            data.uID = uid;
            if (Shell_NotifyIconW(NIM_DELETE, &data)) ++deleted;
        }
    }
    std::printf("deleted %d\n", deleted);
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    return deleted ? 0 : 1;
}

int showTooltips() {
    for (HWND tip = FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr); tip;
         tip = FindWindowExW(nullptr, tip, L"tooltips_class32", nullptr))
    {
        RECT outer{};
        GetWindowRect(tip, &outer);
        std::printf("tooltip %d %ldx%ld %s\n", IsWindowVisible(tip) ? 1 : 0, outer.right - outer.left,
                    outer.bottom - outer.top, utf8(shownText(tip)).c_str());
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    int status = 2;
    if (command == L"menu" && argc == 3) status = showMenu(argv[2]);
    else if (command == L"popups") status = (visiblePopup(), 0);
    else if (command == L"choose" && argc == 3) status = choose(argv[2]);
    else if (command == L"tray" && argc == 3) status = showTray(argv[2]);
    else if (command == L"tooltips") status = showTooltips();
    else if (command == L"forget-icons" && argc == 3) status = forgetIcons(argv[2]);
    std::fflush(stdout);
    return status;
}
