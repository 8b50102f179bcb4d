#include "win32/runtime_entry.h"

namespace porthole::win32 {

namespace {

constexpr const char* kEntryName = "CreateWebViewEnvironmentWithOptionsInternal";

// The entry point is not published. Several independent public loaders agree on its parameter list:
// a bool (its meaning is not published; always passed as 1), the runtime kind (installed 0, fixed
// version 1), the user-data folder, the options and the completion handler. This declaration and
// createEnvironment below are the only places that depend on it; keep it that way. The first
// parameter is declared as a 32-bit value, which fills the whole argument slot whether the callee
// reads a bool or an int.
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(
    BOOL alwaysTrue, INT32 runtimeKind, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

}  // namespace

HRESULT RuntimeClient::load(const std::wstring& clientDll, RuntimeClient& client) {
    // The library's own dependencies sit beside it.
    HMODULE module = LoadLibraryExW(clientDll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return HRESULT_FROM_WIN32(GetLastError());
    FARPROC entry = GetProcAddress(module, kEntryName);
    if (!entry) {
        HRESULT error = HRESULT_FROM_WIN32(GetLastError());
        FreeLibrary(module);
        return error;
    }
    client.entry_ = entry;
    return S_OK;
}

HRESULT RuntimeClient::createEnvironment(webview2::RuntimeKind kind, PCWSTR userDataFolder,
                                         ICoreWebView2EnvironmentOptions* options,
                                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
    if (!entry_) return E_UNEXPECTED;
    auto create = reinterpret_cast<CreateEnvironmentEntry>(reinterpret_cast<void*>(entry_));
    return create(TRUE, static_cast<INT32>(kind), userDataFolder, options, handler);
}

}  // namespace porthole::win32
