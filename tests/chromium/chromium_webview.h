// One web view as a Chromium page target, set up the way WebView2 sets up its documents: the
// start-up scripts in every document (cross-site frames included, each a target of its own that
// waits until it is set up), the custom schemes' requests paused and answered by the core, the
// message channel heard from the top document only, and the page's navigation, new-window, close
// and load events carried to the core's sink.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chromium/page_link.h"
#include "core/app/webview_setup.h"

namespace porthole::chromium {

class ChromiumWebView {
public:
    ChromiumWebView(std::shared_ptr<PageLink> link, WebViewSetup setup);
    ~ChromiumWebView();

    // Opens the page target on the start address; it waits for its set-up before it loads.
    void open();
    // Handles one protocol event when it concerns this web view.
    void handle(const std::string& method, const nlohmann::json& params, const std::string& session);

    void navigate(const std::string& url);
    void evaluate(const std::string& script);
    void setColorScheme(Theme theme);

private:
    void attached(const nlohmann::json& params, const std::string& parent);
    void setUpPage(const std::string& session);
    void setUpChild(const std::string& session, const std::string& type);
    void addDocumentScripts(const std::string& session);
    void requestPaused(const nlohmann::json& params, const std::string& session);
    void bindingCalled(const nlohmann::json& params, const std::string& session);
    void frameNavigated(const nlohmann::json& params);
    void loaded();
    void pageGone();
    bool ours(const std::string& session) const;
    std::string engineAddress(const std::string& url) const;

    std::shared_ptr<PageLink> link_;
    WebViewSetup setup_;
    DevToolsClient& client_;
    std::string requestedAddress_;
    std::string targetId_;
    std::string pageSession_;
    std::set<std::string> childSessions_;
    std::map<long long, std::string> contextFrames_;  // execution context id -> frame id, in the page target
    std::vector<std::string> waitingScripts_;         // evaluated once the page is set up
    std::string topUrl_;
    std::string unreachableUrl_;
    bool closing_ = false;
    bool gone_ = false;
};

}  // namespace porthole::chromium
