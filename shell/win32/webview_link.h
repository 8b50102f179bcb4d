// What the engine's event and completion handlers of one web view share with it. Handlers hold it by
// shared ownership: a handler the engine calls after the web view is gone finds `alive` false and
// touches nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/backend.h"
#include "win32/com_ptr.h"

namespace porthole::win32 {

// Hands a task to the main thread's event loop (Backend::post).
using PostToMainThread = std::function<void(std::function<void()>)>;

// A custom-scheme request whose deferral the shell holds: completed once, with a response set.
struct PendingSchemeRequest {
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
    bool completed = false;
};

struct WebViewLink {
    std::string label;
    WebViewEventSink* sink = nullptr;
    PostToMainThread post;
    std::vector<std::string> customSchemes;
    bool httpsLocalAddresses = false;
    ComPtr<ICoreWebView2Environment> environment;
    // The address of each navigation under way, by its id, as navigation starting last reported it
    // (a redirect reports the same id again): a navigation's end is told with its own address, not
    // with the one the view still shows.
    std::map<std::uint64_t, std::string> navigations;
    // Every deferral taken and not yet completed; the web view completes them before it closes.
    std::vector<std::shared_ptr<PendingSchemeRequest>> pendingRequests;
    bool alive = true;
};

}  // namespace porthole::win32
