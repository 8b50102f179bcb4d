// The light or dark title bar, following the system's app mode.
#pragma once

#include <windows.h>

#include "core/app/types.h"

namespace porthole::win32 {

// Dark when the system's app mode is dark and high contrast is off.
Theme systemTheme();

// Sets the window's dark flag: the window manager's immersive-dark-mode attribute (19 before build
// 18986, 20 from it) from build 17763, the "UseImmersiveDarkModeColors" property before that; a
// failing call is ignored.
void applyTitleBarTheme(HWND window, Theme theme);

}  // namespace porthole::win32
