// Prints the page scripts exactly as the shell installs them, as one JSON object, so that the
// script tests run what ships:
//   { "shim": "...", "bridge": [{ "source": "...", "mainFrameOnly": true }, ...], "globalApi": ["...", ...] }
// Options: --os NAME --key KEY --window-label L --webview-label L --pattern P --freeze --https
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app/app_context.h"
#include "core/bridge/page_scripts.h"

int main(int argc, char** argv) {
    porthole::bridge::PageScriptOptions options;
    options.invokeKey = "test-invoke-key";
    options.osName = "windows";
    options.windowLabel = "main";
    options.webviewLabel = "main";
    options.pattern = std::string(porthole::patternName(porthole::Pattern::Brownfield));

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--freeze") {
            options.freezePrototype = true;
        } else if (arg == "--https") {
            options.useHttpsScheme = true;
        } else if (arg == "--os" && hasValue) {
            options.osName = argv[++i];
        } else if (arg == "--key" && hasValue) {
            options.invokeKey = argv[++i];
        } else if (arg == "--window-label" && hasValue) {
            options.windowLabel = argv[++i];
        } else if (arg == "--webview-label" && hasValue) {
            options.webviewLabel = argv[++i];
        } else if (arg == "--pattern" && hasValue) {
            options.pattern = argv[++i];
        } else {
            std::fprintf(stderr, "dump_page_scripts: unknown or incomplete option %s\n", argv[i]);
            return 2;
        }
    }

    nlohmann::json out;
    out["shim"] = porthole::bridge::ipcShim(options.osName);
    out["relay"] = porthole::bridge::webkitMessageRelay();
    out["bridge"] = nlohmann::json::array();
    for (const auto& script : porthole::bridge::bridgeScripts(options)) {
        out["bridge"].push_back({{"source", script.source}, {"mainFrameOnly", script.mainFrameOnly}});
    }
    out["globalApi"] = nlohmann::json::array();
    for (const auto script : porthole::bridge::globalApiScripts()) {
        out["globalApi"].push_back(std::string(script));
    }
    std::cout << out.dump() << '\n';
    return 0;
}
