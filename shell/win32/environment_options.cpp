#include "win32/environment_options.h"

#include <cstring>

#include "win32/com_object.h"

namespace porthole::win32 {
namespace {

HRESULT copyOut(const std::wstring& text, LPWSTR* value) {
    if (!value) return E_POINTER;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*value) return E_OUTOFMEMORY;
    std::memcpy(*value, text.c_str(), bytes);
    return S_OK;
}

template <class T>
HRESULT copyOut(T from, T* value) {
    if (!value) return E_POINTER;
    *value = from;
    return S_OK;
}

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions2,
                       ICoreWebView2EnvironmentOptions3, ICoreWebView2EnvironmentOptions4,
                       ICoreWebView2EnvironmentOptions5, ICoreWebView2EnvironmentOptions6,
                       ICoreWebView2EnvironmentOptions7, ICoreWebView2EnvironmentOptions8> {
public:
    explicit EnvironmentOptions(const EnvironmentOptionValues& values)
        : arguments_(values.additionalBrowserArguments), language_(values.language),
          extensions_(values.browserExtensionsEnabled), scrollBarStyle_(values.scrollBarStyle) {}

    // ICoreWebView2EnvironmentOptions
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return copyOut(arguments_, value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return set(arguments_, value); }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copyOut(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return set(language_, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copyOut(targetVersion_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return set(targetVersion_, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        return copyOut(singleSignOn_, allow);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        singleSignOn_ = allow;
        return S_OK;
    }
    // 2
    HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
        return copyOut(exclusiveFolder_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override {
        exclusiveFolder_ = value;
        return S_OK;
    }
    // 3
    HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override {
        return copyOut(customCrashReporting_, value);
    }
    HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override {
        customCrashReporting_ = value;
        return S_OK;
    }
    // 4: the shell registers no custom schemes with the engine (they go through pseudo-hosts).
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
                                                           ICoreWebView2CustomSchemeRegistration*** registrations) override {
        if (!count || !registrations) return E_POINTER;
        *count = 0;
        *registrations = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
        return E_NOTIMPL;
    }
    // 5
    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override {
        return copyOut(trackingPrevention_, value);
    }
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override {
        trackingPrevention_ = value;
        return S_OK;
    }
    // 6
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
        return copyOut(extensions_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
        extensions_ = value;
        return S_OK;
    }
    // 7
    HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override {
        return copyOut(searchKind_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override {
        searchKind_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override {
        return copyOut(releaseChannels_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override {
        releaseChannels_ = value;
        return S_OK;
    }
    // 8
    HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
        return copyOut(scrollBarStyle_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override {
        scrollBarStyle_ = value;
        return S_OK;
    }

private:
    ~EnvironmentOptions() override = default;

    static HRESULT set(std::wstring& field, LPCWSTR value) {
        field = value ? value : L"";
        return S_OK;
    }

    std::wstring arguments_;
    std::wstring language_;
    std::wstring targetVersion_ = kTargetCompatibleBrowserVersion;
    BOOL singleSignOn_ = FALSE;
    BOOL exclusiveFolder_ = FALSE;
    BOOL customCrashReporting_ = FALSE;
    BOOL trackingPrevention_ = TRUE;
    BOOL extensions_ = FALSE;
    COREWEBVIEW2_CHANNEL_SEARCH_KIND searchKind_ = COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
    COREWEBVIEW2_RELEASE_CHANNELS releaseChannels_ = static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(
        COREWEBVIEW2_RELEASE_CHANNELS_STABLE | COREWEBVIEW2_RELEASE_CHANNELS_BETA | COREWEBVIEW2_RELEASE_CHANNELS_DEV |
        COREWEBVIEW2_RELEASE_CHANNELS_CANARY);
    COREWEBVIEW2_SCROLLBAR_STYLE scrollBarStyle_;
};

}  // namespace

ICoreWebView2EnvironmentOptions* makeEnvironmentOptions(const EnvironmentOptionValues& values) {
    return static_cast<ICoreWebView2EnvironmentOptions*>(new EnvironmentOptions(values));
}

std::wstring userInterfaceLanguage() {
    wchar_t name[32] = {};
    if (!LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, 32, LOCALE_ALLOW_NEUTRAL_NAMES))
        return {};
    return name;
}

}  // namespace porthole::win32
