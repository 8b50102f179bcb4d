#include "win32/title_bar_theme.h"

#include <dwmapi.h>

namespace porthole::win32 {
namespace {

struct WindowsVersion {
    DWORD major = 0;
    DWORD build = 0;
};

// RtlGetVersion reports the real version; GetVersionEx is capped by the manifest.
WindowsVersion windowsVersion() {
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    WindowsVersion version;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto getVersion = ntdll ? reinterpret_cast<RtlGetVersion>(reinterpret_cast<void*>(
                                  GetProcAddress(ntdll, "RtlGetVersion")))
                            : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion && getVersion(&info) == 0) {
        version.major = info.dwMajorVersion;
        version.build = info.dwBuildNumber;
    }
    return version;
}

bool highContrast() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

bool appsUseDarkMode() {
    DWORD value = 1;
    DWORD size = sizeof value;
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                  L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value == 0;
}

constexpr DWORD kFirstDarkModeBuild = 17763;
constexpr DWORD kAttribute20Build = 18986;

}  // namespace

Theme systemTheme() {
    WindowsVersion version = windowsVersion();
    if (version.major < 10 || version.build < kFirstDarkModeBuild) return Theme::Light;
    return appsUseDarkMode() && !highContrast() ? Theme::Dark : Theme::Light;
}

void applyTitleBarTheme(HWND window, Theme theme) {
    WindowsVersion version = windowsVersion();
    if (version.major < 10) return;
    BOOL dark = theme == Theme::Dark ? TRUE : FALSE;
    if (version.build >= kFirstDarkModeBuild) {
        DWORD attribute = version.build < kAttribute20Build ? 19 : 20;
        DwmSetWindowAttribute(window, attribute, &dark, sizeof dark);
    } else {
        SetPropW(window, L"UseImmersiveDarkModeColors", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dark)));
    }
}

}  // namespace porthole::win32
