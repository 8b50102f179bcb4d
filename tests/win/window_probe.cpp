// Test helper run beside the program under wine: waits for a top-level window with the given title
// and prints what a test checks, one line each:
//   window <class name> <client width>x<client height>   for every top-level window of the class
//   text <window text>                                   for every child window of the titled one
// Usage: window_probe <title> <class name of the main window> [seconds to wait]
//        window_probe --close <class name>   asks every top-level window of the class to close
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

std::wstring textOf(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    std::wstring text = textOf(child);
    if (!text.empty()) {
        for (wchar_t& c : text)
            if (c == L'\r' || c == L'\n') c = L' ';
        std::printf("text %s\n", utf8(text).c_str());
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    if (std::wcscmp(argv[1], L"--close") == 0) {
        int closed = 0;
        for (HWND window = FindWindowExW(nullptr, nullptr, argv[2], nullptr); window;
             window = FindWindowExW(nullptr, window, argv[2], nullptr), ++closed)
            PostMessageW(window, WM_CLOSE, 0, 0);
        std::printf("closed %d\n", closed);
        return closed ? 0 : 1;
    }
    const int seconds = argc > 3 ? _wtoi(argv[3]) : 60;
    HWND titled = nullptr;
    for (int i = 0; i < seconds * 10 && !titled; ++i) {
        titled = FindWindowW(nullptr, argv[1]);
        if (!titled) Sleep(100);
    }
    if (!titled) {
        std::printf("missing %s\n", utf8(argv[1]).c_str());
        return 1;
    }
    Sleep(500);  // let the dialog lay out its controls
    for (HWND main = FindWindowExW(nullptr, nullptr, argv[2], nullptr); main;
         main = FindWindowExW(nullptr, main, argv[2], nullptr)) {
        RECT client{};
        GetClientRect(main, &client);
        std::printf("window %s %ldx%ld %s\n", utf8(argv[2]).c_str(), client.right, client.bottom,
                    IsWindowVisible(main) ? "visible" : "hidden");
    }
    EnumChildWindows(titled, printChild, 0);
    std::fflush(stdout);
    return 0;
}
