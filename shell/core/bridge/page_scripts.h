// The scripts the shell installs into every document of a web view: the post-message shim, the
// bridge's own scripts and the global script API. Their text lives in shell/scripts/ and is
// embedded at build time with the platform's names filled in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app/types.h"

namespace porthole::bridge {

struct PageScriptOptions {
    std::string invokeKey;
    std::string osName;  // "windows" or "linux"
    std::string windowLabel;
    std::string webviewLabel;
    bool freezePrototype = false;
    std::string pattern;  // by name: the configuration's (patternName), or any other to see it refused
    // Local schemes as https://<scheme>.localhost (WebView2 only; WebKitGTK serves <scheme>://).
    bool useHttpsScheme = false;
};

// In install order: shell flag and internals object, invoke script (transport, key, OS name),
// metadata (window and web view labels), core script, then the path, event and window plugin
// scripts. Every one is main-frame only.
std::vector<StartupScript> bridgeScripts(const PageScriptOptions& options);

// Defines a frozen window.ipc whose postMessage(s) hands a string to the engine: the WebView2 host
// object for "windows"; for any other OS name, a message to the page's own window that the
// relay below passes to the engine. Installed before the bridge scripts.
std::string ipcShim(std::string_view osName);

// WebKitGTK's relay, run in the script world that alone holds the engine's message handler: a
// message the page posted to its own window under the relayed-message member goes to the shell
// with the address of the frame that posted it and whether that frame is the top document. The
// engine says neither itself, and the page cannot change what this world reads.
std::string webkitMessageRelay();

// The global script API (window.__PORTHOLE__ and its namespaces), then the opener's part of it.
// Static text, valid for the life of the program.
std::vector<std::string_view> globalApiScripts();

}  // namespace porthole::bridge
