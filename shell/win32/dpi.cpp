#include "win32/dpi.h"

namespace porthole::win32 {
namespace {

template <class Function>
Function systemFunction(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    if (!handle) handle = LoadLibraryW(module);
    if (!handle) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// Values of the system's DPI types, spelled out for headers that predate them.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;

}  // namespace

void enableDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    using SetAwareness = HRESULT(WINAPI*)(int);
    using SetAware = BOOL(WINAPI*)();
    if (auto setContext = systemFunction<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (!setContext(kPerMonitorAwareV2)) setContext(kPerMonitorAware);
    } else if (auto setAwareness = systemFunction<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
        setAwareness(kProcessPerMonitorDpiAware);
    } else if (auto setAware = systemFunction<SetAware>(L"user32.dll", "SetProcessDPIAware")) {
        setAware();
    }
}

UINT monitorDpi(HMONITOR monitor) {
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (auto getDpi = systemFunction<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0, y = 0;
        if (monitor && SUCCEEDED(getDpi(monitor, kEffectiveDpi, &x, &y)) && x) return x;
    }
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

double monitorScale(HMONITOR monitor) { return monitorDpi(monitor) / 96.0; }

UINT windowDpi(HWND window) {
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    if (auto getDpi = systemFunction<GetDpiForWindow>(L"user32.dll", "GetDpiForWindow")) {
        if (UINT dpi = getDpi(window)) return dpi;
    }
    return monitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

void adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    if (auto adjust = systemFunction<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi")) {
        if (adjust(&rect, style, FALSE, exStyle, dpi)) return;
    }
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

}  // namespace porthole::win32
