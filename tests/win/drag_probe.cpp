// Test helper run beside the program under wine: drags text or files from outside its main window
// into the window's client area and drops them there, as a user dragging from another program does.
// Usage: drag_probe text <class name of the main window> <text>
//        drag_probe files <class name of the main window> <path>...
// Prints, one line each:
//   drop <x>,<y>                                   where it drops, in the window's client pixels
//   result <DoDragDrop's HRESULT, hex> effect <final effect> timed_out <0|1>
// Exit status 0 when the drag got to its end (the target may still have refused it), 1 otherwise.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "drag_driver.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const bool files = std::wcscmp(argv[1], L"files") == 0;
    if (!files && std::wcscmp(argv[1], L"text") != 0) return 2;
    HWND window = FindWindowW(argv[2], nullptr);
    if (!window) {
        std::printf("missing window\n");
        return 1;
    }
    if (FAILED(OleInitialize(nullptr))) return 1;
    RECT client{};
    GetClientRect(window, &client);
    RECT outer{};
    GetWindowRect(window, &outer);
    // From beside the window, into its middle, then a little further, where it drops.
    const POINT inside{client.right / 2, client.bottom / 2};
    const POINT drop{inside.x + 12, inside.y + 20};
    POINT first = inside, last = drop;
    ClientToScreen(window, &first);
    ClientToScreen(window, &last);
    const POINT beside{outer.left > 40 ? outer.left - 30 : outer.right + 30, first.y};
    SetCursorPos(beside.x, beside.y);

    IDataObject* data = nullptr;
    if (files) {
        std::vector<std::wstring> paths;
        for (int i = 3; i < argc; ++i) paths.push_back(argv[i]);
        data = drag_driver::DragData::files(paths);
    } else {
        data = drag_driver::DragData::text(argv[3]);
    }
    const drag_driver::Outcome outcome = drag_driver::drag(data, {beside, first, last});
    data->Release();
    std::printf("drop %ld,%ld\nresult %lx effect %lu timed_out %d\n", drop.x, drop.y,
                static_cast<unsigned long>(outcome.result), outcome.effect, outcome.timedOut ? 1 : 0);
    std::fflush(stdout);
    OleUninitialize();
    return outcome.timedOut ? 1 : 0;
}
