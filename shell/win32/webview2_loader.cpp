#include "win32/webview2_loader.h"

#include <objbase.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/webview2/loader_search.h"
#include "win32/com_object.h"
#include "win32/loader_system.h"
#include "win32/runtime_entry.h"

namespace porthole::win32 {

namespace {

std::optional<std::wstring> optionalText(PCWSTR text) {
    if (!text) return std::nullopt;
    return std::wstring(text);
}

// Channel settings the application put into its options (ICoreWebView2EnvironmentOptions7).
webview2::ApplicationChannelOptions channelOptions(ICoreWebView2EnvironmentOptions* options) {
    webview2::ApplicationChannelOptions channels;
    if (!options) return channels;
    ICoreWebView2EnvironmentOptions7* options7 = nullptr;
    if (FAILED(queryInterface(options, &options7)) || !options7) return channels;
    COREWEBVIEW2_CHANNEL_SEARCH_KIND kind{};
    if (SUCCEEDED(options7->get_ChannelSearchKind(&kind))) channels.channelSearchKind = kind;
    COREWEBVIEW2_RELEASE_CHANNELS mask{};
    if (SUCCEEDED(options7->get_ReleaseChannels(&mask))) channels.releaseChannels = static_cast<std::uint32_t>(mask);
    options7->Release();
    return channels;
}

// Stands between the runtime and the application's handler: retries one failed creation and hands
// on the environment as ICoreWebView2Environment.
class EnvironmentCreation final : public ComObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
public:
    EnvironmentCreation(RuntimeClient client, webview2::RuntimeKind kind, std::optional<std::wstring> userDataFolder,
                        ICoreWebView2EnvironmentOptions* options,
                        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
        : client_(client), kind_(kind), userDataFolder_(std::move(userDataFolder)), options_(options),
          handler_(handler) {
        if (options_) options_->AddRef();
        handler_->AddRef();
    }
    EnvironmentCreation(const EnvironmentCreation&) = delete;
    EnvironmentCreation& operator=(const EnvironmentCreation&) = delete;

    // The first attempt; a synchronous failure uses up the retry at once.
    HRESULT start() {
        HRESULT result = attempt();
        if (FAILED(result) && attemptsLeft_ > 0) result = attempt();
        return result;
    }

    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) override {
        if (FAILED(errorCode) && attemptsLeft_ > 0) {
            HRESULT retried = attempt();
            if (SUCCEEDED(retried)) return S_OK;  // the retry reports through this handler again
            return deliver(retried, nullptr);
        }
        return deliver(errorCode, environment);
    }

private:
    ~EnvironmentCreation() override {
        if (options_) options_->Release();
        handler_->Release();
    }

    HRESULT attempt() {
        --attemptsLeft_;
        return client_.createEnvironment(kind_, userDataFolder_ ? userDataFolder_->c_str() : nullptr, options_, this);
    }

    HRESULT deliver(HRESULT errorCode, ICoreWebView2Environment* environment) {
        if (FAILED(errorCode)) return handler_->Invoke(errorCode, nullptr);
        if (!environment) return handler_->Invoke(E_UNEXPECTED, nullptr);
        ICoreWebView2Environment* asEnvironment = nullptr;
        HRESULT queried = queryInterface(environment, &asEnvironment);
        if (FAILED(queried) || !asEnvironment) {
            return handler_->Invoke(FAILED(queried) ? queried : E_NOINTERFACE, nullptr);
        }
        HRESULT result = handler_->Invoke(S_OK, asEnvironment);
        asEnvironment->Release();
        return result;
    }

    int attemptsLeft_ = 2;
    RuntimeClient client_;
    webview2::RuntimeKind kind_;
    std::optional<std::wstring> userDataFolder_;
    ICoreWebView2EnvironmentOptions* options_;
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler_;
};

}  // namespace

HRESULT getAvailableBrowserVersionString(PCWSTR browserFolder, LPWSTR* version) {
    return getAvailableBrowserVersionStringWithOptions(browserFolder, nullptr, version);
}

HRESULT getAvailableBrowserVersionStringWithOptions(PCWSTR browserFolder, ICoreWebView2EnvironmentOptions* options,
                                                    LPWSTR* version) {
    if (!version) return E_POINTER;
    *version = nullptr;
    Win32LoaderSystem system;
    auto settings =
        webview2::resolveLoaderSettings(system, optionalText(browserFolder), std::nullopt, channelOptions(options));
    webview2::RuntimeSearch found = webview2::findRuntime(system, settings);
    if (found.status != webview2::kSearchOk) return found.status;

    const std::wstring& text = found.location->versionText;
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    *version = copy;
    return S_OK;
}

HRESULT createEnvironmentWithOptions(PCWSTR browserFolder, PCWSTR userDataFolder,
                                     ICoreWebView2EnvironmentOptions* options,
                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (!handler) return E_POINTER;
    Win32LoaderSystem system;
    auto settings = webview2::resolveLoaderSettings(system, optionalText(browserFolder), optionalText(userDataFolder),
                                                    channelOptions(options));
    webview2::RuntimeSearch found = webview2::findRuntime(system, settings);
    if (found.status != webview2::kSearchOk) return found.status;

    RuntimeClient client;
    if (HRESULT loaded = RuntimeClient::load(found.location->clientDll, client); FAILED(loaded)) return loaded;

    auto* creation = new EnvironmentCreation(client, found.location->kind, settings.userDataFolder, options, handler);
    HRESULT started = creation->start();
    creation->Release();
    return started;
}

}  // namespace porthole::win32
