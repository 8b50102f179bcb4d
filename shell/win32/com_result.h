// An HRESULT read as the shell's result.
#pragma once

#include <windows.h>

#include "core/result.h"

namespace porthole::win32 {

// `result` as an error naming the engine call, or success.
Result<void> checked(HRESULT result, const char* step);

}  // namespace porthole::win32
