#include "win32/loader_system.h"

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <cwchar>
#include <vector>

namespace porthole::win32 {

namespace {

using webview2::PackageLocation;
using webview2::RegistryRoot;
using webview2::RegistryView;
using webview2::RuntimeVersion;

// The package-graph API (appmodel.h, Windows 8 and later), looked up at run time.
struct PackageVersionParts {
    USHORT revision;
    USHORT build;
    USHORT minor;
    USHORT major;
};
struct PackageId {
    UINT32 reserved;
    UINT32 processorArchitecture;
    union {
        UINT64 version;
        PackageVersionParts parts;
    };
    PWSTR name;
    PWSTR publisher;
    PWSTR resourceId;
    PWSTR publisherId;
};
struct PackageInfo {
    UINT32 reserved;
    UINT32 flags;
    PWSTR path;
    PWSTR packageFullName;
    PWSTR packageFamilyName;
    PackageId packageId;
};
constexpr UINT32 kPackageFilterHead = 0x00000010;
constexpr UINT32 kPackageFilterDirect = 0x00000020;
constexpr UINT32 kPackageInformationFull = 0x00000100;
using GetCurrentPackageInfoFn = LONG(WINAPI*)(UINT32 flags, UINT32* bufferLength, BYTE* buffer, UINT32* count);
using GetCurrentApplicationUserModelIdFn = LONG(WINAPI*)(UINT32* length, PWSTR id);

template <class Function>
Function kernelFunction(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

class KeyHandle {
public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::optional<std::wstring> readStringValue(HKEY key, const std::wstring& valueName) {
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_RT_REG_DWORD | RRF_NOEXPAND;
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegGetValueW(key, nullptr, valueName.c_str(), kFlags, &type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        if (type == REG_DWORD) {
            DWORD number = 0;
            size = sizeof number;
            if (RegGetValueW(key, nullptr, valueName.c_str(), kFlags, &type, &number, &size) != ERROR_SUCCESS) {
                return std::nullopt;
            }
            return std::to_wstring(number);
        }
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        LSTATUS status = RegGetValueW(key, nullptr, valueName.c_str(), kFlags, &type, text.data(), &size);
        if (status == ERROR_MORE_DATA) continue;  // grew in between
        if (status != ERROR_SUCCESS) return std::nullopt;
        text.resize(std::wcslen(text.c_str()));
        if (type != REG_EXPAND_SZ) return text;
        DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        if (needed == 0) return text;
        std::wstring expanded(needed, L'\0');
        if (ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed) == 0) return text;
        expanded.resize(std::wcslen(expanded.c_str()));
        return expanded;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> Win32LoaderSystem::environmentVariable(std::wstring_view name) const {
    const std::wstring variable(name);
    std::wstring value(64, L'\0');
    while (true) {
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetEnvironmentVariableW(variable.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::wstring();
        }
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);  // length includes the terminator when the buffer was too small
    }
}

std::optional<std::wstring> Win32LoaderSystem::registryValue(RegistryRoot root, std::wstring_view key,
                                                             std::wstring_view valueName, RegistryView view) const {
    HKEY rootKey = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    REGSAM access = KEY_QUERY_VALUE | (view == RegistryView::Wow32 ? KEY_WOW64_32KEY : 0);
    KeyHandle opened;
    if (RegOpenKeyExW(rootKey, std::wstring(key).c_str(), 0, access, opened.out()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return readStringValue(opened.get(), std::wstring(valueName));
}

bool Win32LoaderSystem::fileExists(std::wstring_view path) const {
    DWORD attributes = GetFileAttributesW(std::wstring(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring Win32LoaderSystem::appUserModelId() const {
    PWSTR explicitId = nullptr;
    if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&explicitId)) && explicitId) {
        std::wstring id(explicitId);
        CoTaskMemFree(explicitId);
        if (!id.empty()) return id;
    }
    // A packaged process has the ID of its package's application.
    static const auto packagedId =
        kernelFunction<GetCurrentApplicationUserModelIdFn>("GetCurrentApplicationUserModelId");
    if (!packagedId) return {};
    UINT32 length = 0;
    if (packagedId(&length, nullptr) != ERROR_INSUFFICIENT_BUFFER || length == 0) return {};
    std::wstring id(length, L'\0');
    if (packagedId(&length, id.data()) != ERROR_SUCCESS) return {};
    id.resize(std::wcslen(id.c_str()));
    return id;
}

std::wstring Win32LoaderSystem::executablePath() const {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::optional<PackageLocation> Win32LoaderSystem::packageInGraph(std::wstring_view familyName) const {
    static const auto currentPackageInfo = kernelFunction<GetCurrentPackageInfoFn>("GetCurrentPackageInfo");
    if (!currentPackageInfo) return std::nullopt;
    constexpr UINT32 kFlags = kPackageFilterHead | kPackageFilterDirect | kPackageInformationFull;

    std::vector<BYTE> buffer;
    UINT32 count = 0;
    UINT32 length = 0;
    LONG status = currentPackageInfo(kFlags, &length, nullptr, &count);
    if (status != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;  // not packaged, or nothing in the graph
    buffer.resize(length);
    if (currentPackageInfo(kFlags, &length, buffer.data(), &count) != ERROR_SUCCESS) return std::nullopt;

    const auto* packages = reinterpret_cast<const PackageInfo*>(buffer.data());
    for (UINT32 i = 0; i < count; ++i) {
        const PackageInfo& package = packages[i];
        if (!package.packageFamilyName || !package.path) continue;
        if (CompareStringOrdinal(package.packageFamilyName, -1, std::wstring(familyName).c_str(), -1, TRUE) !=
            CSTR_EQUAL) {
            continue;
        }
        const PackageVersionParts& v = package.packageId.parts;
        return PackageLocation{package.path, RuntimeVersion{{v.major, v.minor, v.build, v.revision}}};
    }
    return std::nullopt;
}

std::optional<std::wstring> Win32LoaderSystem::fileProductVersion(std::wstring_view path) const {
    const std::wstring file(path);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return std::nullopt;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value, &length) || !value) {
        return std::nullopt;
    }
    return std::wstring(static_cast<const wchar_t*>(value), wcsnlen(static_cast<const wchar_t*>(value), length));
}

}  // namespace porthole::win32
