#include "win32/com_result.h"

#include <string>

#include "win32/wide_text.h"

namespace porthole::win32 {

Result<void> checked(HRESULT result, const char* step) {
    if (SUCCEEDED(result)) return {};
    return fail(std::string(step) + ": " + hresultText(result));
}

}  // namespace porthole::win32
