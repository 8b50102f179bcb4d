#include "core/bridge/page_scripts.h"

#include <nlohmann/json.hpp>

#include <map>

#include "core/bridge/page_script_sources.h"
#include "core/names.h"

namespace porthole::bridge {

namespace {

// A script value as a JSON string literal. Non-ASCII is escaped so that no line or paragraph
// separator can end up raw in the script.
std::string jsonString(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Replaces each @@name@@ of the template by its value. The build step guarantees the markers are
// well formed; a name without a value is left as it is, which the tests would catch.
std::string fill(std::string_view tmpl, const std::map<std::string_view, std::string>& values) {
    constexpr std::string_view kMarker = "@@";
    std::string out;
    out.reserve(tmpl.size() + 256);
    std::size_t at = 0;
    while (true) {
        const auto open = tmpl.find(kMarker, at);
        const auto close = open == std::string_view::npos ? open : tmpl.find(kMarker, open + kMarker.size());
        if (close == std::string_view::npos) {
            out.append(tmpl.substr(at));
            return out;
        }
        const auto name = tmpl.substr(open + kMarker.size(), close - open - kMarker.size());
        out.append(tmpl.substr(at, open - at));
        if (const auto found = values.find(name); found != values.end()) {
            out.append(found->second);
        } else {
            out.append(tmpl.substr(open, close + kMarker.size() - open));
        }
        at = close + kMarker.size();
    }
}

}  // namespace

std::vector<StartupScript> bridgeScripts(const PageScriptOptions& options) {
    const std::map<std::string_view, std::string> values{
        {"invokeKey", jsonString(options.invokeKey)},
        {"osName", jsonString(options.osName)},
        {"windowLabel", jsonString(options.windowLabel)},
        {"webviewLabel", jsonString(options.webviewLabel)},
        {"freezePrototype", options.freezePrototype ? "Object.freeze(Object.prototype);" : ""},
        {"pattern", jsonString(options.pattern)},
        {"useHttpsScheme", options.useHttpsScheme ? "true" : "false"},
    };
    std::vector<StartupScript> scripts;
    for (const std::string_view source : {sources::kInit, sources::kInvoke, sources::kMetadata, sources::kCore,
                                          sources::kPluginPath, sources::kPluginEvent, sources::kPluginWindow}) {
        scripts.push_back(StartupScript{fill(source, values), true});
    }
    return scripts;
}

std::string ipcShim(std::string_view osName) {
    const std::string target = osName == "windows"
        ? std::string("window.chrome.webview.postMessage(s)")
        : "window.postMessage({ " + std::string(names::kRelayedMessageMember) + ": String(s) }, '*')";
    return "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> " + target + " }) });";
}

std::string webkitMessageRelay() {
    const std::string member(names::kRelayedMessageMember);
    return "(function () {\n"
           "  'use strict';\n"
           "  const handler = window.webkit.messageHandlers." + std::string(names::kMessageHandler) + ";\n"
           "  const top = window === window.top;\n"
           "  window.addEventListener('message', (event) => {\n"
           "    if (event.source !== window || event.data === null || typeof event.data !== 'object') return;\n"
           "    const text = event.data." + member + ";\n"
           "    if (typeof text !== 'string') return;\n"
           "    event.stopImmediatePropagation();\n"
           "    handler.postMessage({ source: location.href, top, text });\n"
           "  }, true);\n"
           "})();\n";
}

std::vector<std::string_view> globalApiScripts() {
    return {sources::kGlobalApi, sources::kOpenerApi};
}

}  // namespace porthole::bridge
