// What the handlers of one web view share: its label and sink, the way to the main thread and the
// protocol client. Held by shared ownership; a responder that runs after the web view is gone finds
// `alive` false and touches nothing else.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chromium/devtools_client.h"
#include "core/app/backend.h"

namespace porthole::chromium {

using PostToMainThread = std::function<void(std::function<void()>)>;

struct PageLink {
    std::string label;
    WebViewEventSink* sink = nullptr;
    PostToMainThread post;
    std::vector<std::string> customSchemes;
    bool httpsLocalAddresses = false;
    DevToolsClient* client = nullptr;
    bool alive = true;
};

}  // namespace porthole::chromium
