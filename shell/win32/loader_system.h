// The runtime search's view of this Windows machine: process environment, registry, files, the
// process's package graph and file version resources.
#pragma once

#include "core/webview2/loader_search.h"

namespace porthole::win32 {

class Win32LoaderSystem final : public webview2::LoaderSystem {
public:
    std::optional<std::wstring> environmentVariable(std::wstring_view name) const override;
    std::optional<std::wstring> registryValue(webview2::RegistryRoot root, std::wstring_view key,
                                              std::wstring_view valueName, webview2::RegistryView view) const override;
    bool fileExists(std::wstring_view path) const override;
    std::wstring appUserModelId() const override;
    std::wstring executablePath() const override;
    std::optional<webview2::PackageLocation> packageInGraph(std::wstring_view familyName) const override;
    std::optional<std::wstring> fileProductVersion(std::wstring_view path) const override;
};

}  // namespace porthole::win32
