// The engine settings, colour scheme and default background of a web view. A step on a newer engine
// interface is skipped when the engine lacks that interface; a failing call fails with its HRESULT.
#pragma once

#include "core/app/webview_setup.h"
#include "win32/webview2_abi.h"

namespace porthole::win32 {

Result<void> applySettings(ICoreWebView2* webview, const WebViewSetup& setup);
Result<void> applyColorScheme(ICoreWebView2* webview, Theme theme);
Result<void> applyBackground(ICoreWebView2Controller* controller, const WebViewSetup& setup);

}  // namespace porthole::win32
