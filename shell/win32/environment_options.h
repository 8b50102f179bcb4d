// Our environment options object: answers ICoreWebView2EnvironmentOptions and each of the separate
// options interfaces 2..8 with its own vtable.
#pragma once

#include <string>

#include "win32/webview2_abi.h"

namespace porthole::win32 {

// The engine version our interface declarations follow (SDK 1.0.3848): the options object's default
// TargetCompatibleBrowserVersion, as the engine's own options object reports it.
inline constexpr const wchar_t* kTargetCompatibleBrowserVersion = L"146.0.3848.0";

struct EnvironmentOptionValues {
    std::wstring additionalBrowserArguments;
    std::wstring language;
    bool browserExtensionsEnabled = false;
    COREWEBVIEW2_SCROLLBAR_STYLE scrollBarStyle = COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
};

// A new options object with one reference, owned by the caller.
ICoreWebView2EnvironmentOptions* makeEnvironmentOptions(const EnvironmentOptionValues& values);

// The user's default interface language as a locale name ("pt-BR").
std::wstring userInterfaceLanguage();

}  // namespace porthole::win32
