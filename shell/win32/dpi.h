// Per-monitor DPI: the process awareness and the scale of monitors and windows. Each system
// function is looked up at run time, since older systems lack it.
#pragma once

#include <windows.h>

namespace porthole::win32 {

// Per-monitor v2, else per-monitor v1, else per-monitor through shcore, else system DPI aware.
// Once per process, before the first window; failing calls are ignored.
void enableDpiAwareness();

UINT monitorDpi(HMONITOR monitor);
double monitorScale(HMONITOR monitor);
UINT windowDpi(HWND window);

// The outer rectangle for a client rectangle, with the system's frame sizes at `dpi`.
void adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace porthole::win32
