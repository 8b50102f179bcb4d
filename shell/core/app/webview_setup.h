// The options of one web view, assembled from its window definition when it is prepared.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app/types.h"
#include "core/app/window_definition.h"
#include "core/result.h"

namespace porthole {

struct Proxy {
    enum class Kind { Http, Socks5 };
    Kind kind = Kind::Http;
    std::string host;  // as the address gives it (an IPv6 host in brackets)
    std::string port;  // decimal, empty when the address has none
};

struct WebViewSetup {
    std::string label;
    std::string identifier;  // the application identifier: names the engine's profile folder
    url::Url startAddress;
    bool visible = true;
    bool focused = true;
    bool transparent = false;
    std::optional<Color> backgroundColor;
    bool zoomHotkeys = false;
    bool clipboardAccess = false;
    bool devtools = false;
    bool swipeGestures = false;
    bool privateMode = false;
    bool autoplayWithoutGesture = true;
    bool scriptsDisabled = false;
    std::optional<std::string> userAgent;
    std::optional<Proxy> proxy;
    std::optional<std::string> extraBrowserArguments;
    bool browserExtensions = false;
    std::optional<std::string> extensionsFolder;  // extensions to load when enabled
    bool httpsLocalAddresses = false;
    bool defaultContextMenus = true;
    bool browserAcceleratorKeys = true;
    Theme colorScheme = Theme::Light;
    bool dragDrop = true;
    std::vector<StartupScript> startupScripts;
    std::vector<std::string> customSchemes;  // handled through WebViewEventSink::schemeRequest
};

// "Invalid proxy url" unless the scheme is http or socks5.
Result<Proxy> parseProxy(std::string_view proxyUrl);

// The engine's browser arguments (used by the WebView2 backend): the extra arguments unchanged
// when given, otherwise the fixed feature switches, autoplay and proxy.
std::string browserArguments(const WebViewSetup& setup);

}  // namespace porthole
