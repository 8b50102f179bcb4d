// The page side of WebView2's message channel in Chromium: `window.chrome.webview.postMessage`
// over a protocol binding. The binding is taken out of the page's reach before any page script
// runs; what it carries is the message's JSON form, as WebView2 carries it.
#pragma once

#include <string>
#include <string_view>

namespace porthole::chromium {

// The binding's name (Runtime.addBinding) in every document.
inline constexpr std::string_view kMessageBinding = "__meludoraChromiumWebMessage";

// The document-created script that installs window.chrome.webview.
std::string webviewShim();

}  // namespace porthole::chromium
