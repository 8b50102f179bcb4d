#include "core/app/run.h"
#include "win32/backend.h"
#include "win32/com_ptr.h"
#include "win32/environment_options.h"
#include "win32/webview2_loader.h"

namespace porthole {

Result<std::unique_ptr<Backend>> makeBackend(const std::string& /*applicationId*/) {
    // The check searches the same channels as the creation, which passes these options.
    win32::ComPtr<ICoreWebView2EnvironmentOptions> options(win32::makeEnvironmentOptions({}));
    LPWSTR version = nullptr;
    const bool engineAvailable =
        SUCCEEDED(win32::getAvailableBrowserVersionStringWithOptions(nullptr, options.get(), &version));
    CoTaskMemFree(version);
    return std::unique_ptr<Backend>(std::make_unique<win32::Win32Backend>(engineAvailable));
}

}  // namespace porthole
