#include "win32/webview_settings.h"

#include "win32/com_ptr.h"
#include "win32/com_result.h"
#include "win32/webview_link.h"
#include "win32/wide_text.h"

namespace porthole::win32 {

Result<void> applySettings(ICoreWebView2* webview, const WebViewSetup& setup) {
    ComPtr<ICoreWebView2Settings> settings;
    if (auto r = checked(webview->get_Settings(settings.put()), "get_Settings"); !r) return r;
    if (!settings) return fail("get_Settings gave no settings");
    if (auto r = checked(settings->put_IsStatusBarEnabled(FALSE), "IsStatusBarEnabled"); !r) return r;
    if (auto r = checked(settings->put_AreDefaultContextMenusEnabled(setup.defaultContextMenus),
                         "AreDefaultContextMenusEnabled");
        !r)
        return r;
    if (auto r = checked(settings->put_IsZoomControlEnabled(setup.zoomHotkeys), "IsZoomControlEnabled"); !r) return r;
    if (auto r = checked(settings->put_AreDevToolsEnabled(setup.devtools), "AreDevToolsEnabled"); !r) return r;
    if (auto r = checked(settings->put_IsScriptEnabled(!setup.scriptsDisabled), "IsScriptEnabled"); !r) return r;
    if (setup.userAgent) {
        if (auto settings2 = settings.as<ICoreWebView2Settings2>()) {
            const std::wstring agent = widen(*setup.userAgent);
            if (auto r = checked(settings2->put_UserAgent(agent.c_str()), "UserAgent"); !r) return r;
        }
    }
    if (!setup.browserAcceleratorKeys) {
        if (auto settings3 = settings.as<ICoreWebView2Settings3>())
            if (auto r = checked(settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE), "AreBrowserAcceleratorKeysEnabled");
                !r)
                return r;
    }
    if (auto settings5 = settings.as<ICoreWebView2Settings5>())
        if (auto r = checked(settings5->put_IsPinchZoomEnabled(setup.zoomHotkeys), "IsPinchZoomEnabled"); !r) return r;
    if (auto settings6 = settings.as<ICoreWebView2Settings6>())
        if (auto r = checked(settings6->put_IsSwipeNavigationEnabled(setup.swipeGestures), "IsSwipeNavigationEnabled"); !r)
            return r;
    if (auto settings9 = settings.as<ICoreWebView2Settings9>())
        if (auto r = checked(settings9->put_IsNonClientRegionSupportEnabled(TRUE), "IsNonClientRegionSupportEnabled"); !r)
            return r;
    return {};
}

Result<void> applyColorScheme(ICoreWebView2* webview, Theme theme) {
    ComPtr<ICoreWebView2_13> webview13;
    queryInterface(webview, webview13.put());
    if (!webview13) return {};
    ComPtr<ICoreWebView2Profile> profile;
    if (auto r = checked(webview13->get_Profile(profile.put()), "get_Profile"); !r) return r;
    if (!profile) return fail("get_Profile gave no profile");
    return checked(profile->put_PreferredColorScheme(theme == Theme::Dark ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                                                          : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT),
                   "PreferredColorScheme");
}

Result<void> applyBackground(ICoreWebView2Controller* controller, const WebViewSetup& setup) {
    if (!setup.transparent && !setup.backgroundColor) return {};
    ComPtr<ICoreWebView2Controller2> controller2;
    queryInterface(controller, controller2.put());
    if (!controller2) return {};
    COREWEBVIEW2_COLOR color{0, 0, 0, 0};
    if (!setup.transparent) {
        const Color& c = *setup.backgroundColor;
        color = COREWEBVIEW2_COLOR{static_cast<BYTE>(c.alpha == 0 ? 0 : 255), c.red, c.green, c.blue};
    }
    return checked(controller2->put_DefaultBackgroundColor(color), "DefaultBackgroundColor");
}

}  // namespace porthole::win32
