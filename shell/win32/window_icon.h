// The window's small icon from the application's RGBA icon.
#pragma once

#include <windows.h>

#include "core/app/types.h"
#include "core/result.h"

namespace porthole::win32 {

// A native icon of the RGBA pixels (a 32-bit top-down DIB with its alpha, and an empty mask).
// Fails with "invalid icon: <reason>".
Result<HICON> makeIcon(const Icon& icon);

}  // namespace porthole::win32
