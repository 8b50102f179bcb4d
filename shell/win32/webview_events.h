// The engine's page events of one web view, reported to the core through the link's sink.
#pragma once

#include <memory>

#include "win32/webview_link.h"

namespace porthole::win32 {

// Window close requested, content loading, navigation completed, navigation starting, new window, and
// download starting where the engine has it (reported only).
Result<void> addPageEventHandlers(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link);
// Messages posted by the page (strings only).
Result<void> addMessageHandler(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link);
// Allows the page to read the clipboard.
Result<void> addClipboardPermissionHandler(ICoreWebView2* webview);
// Controller focus, and fullscreen elements of the page.
Result<void> addFocusAndFullscreenHandlers(ICoreWebView2Controller* controller, ICoreWebView2* webview,
                                           const std::shared_ptr<WebViewLink>& link);

}  // namespace porthole::win32
