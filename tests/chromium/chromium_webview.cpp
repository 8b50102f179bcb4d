#include "chromium/chromium_webview.h"

#include <cstdio>

#include "chromium/scheme_requests.h"
#include "chromium/webview_shim.h"
#include "core/webview2/pseudo_host.h"

namespace porthole::chromium {

using nlohmann::json;

namespace {

json colorSchemeMedia(Theme theme) {
    return {{"features", json::array({{{"name", "prefers-color-scheme"}, {"value", theme == Theme::Dark ? "dark" : "light"}}})}};
}

std::string consoleText(const json& params) {
    std::string text = params.value("type", "log") + ":";
    for (const json& argument : params.value("args", json::array())) {
        text += ' ';
        if (argument.contains("value"))
            text += argument["value"].is_string() ? argument["value"].get<std::string>() : argument["value"].dump();
        else
            text += argument.value("description", argument.value("type", "?"));
    }
    return text;
}

}  // namespace

ChromiumWebView::ChromiumWebView(std::shared_ptr<PageLink> link, WebViewSetup setup)
    : link_(std::move(link)), setup_(std::move(setup)), client_(*link_->client) {}

ChromiumWebView::~ChromiumWebView() {
    link_->alive = false;
    if (!targetId_.empty() && !gone_) {
        closing_ = true;
        client_.call("Target.closeTarget", {{"targetId", targetId_}});
    }
}

std::string ChromiumWebView::engineAddress(const std::string& url) const {
    return webview2::pseudoHostAddress(url, setup_.customSchemes, setup_.httpsLocalAddresses);
}

void ChromiumWebView::open() {
    requestedAddress_ = engineAddress(setup_.startAddress.href());
    client_.call("Target.createTarget", {{"url", requestedAddress_}}, {},
                 [this, link = link_](const json& result, const std::string* error) {
                     if (!link->alive) return;
                     if (error) {
                         std::fprintf(stderr, "[chromium] no page target: %s\n", error->c_str());
                         return;
                     }
                     if (targetId_.empty()) targetId_ = result.value("targetId", "");
                 });
}

bool ChromiumWebView::ours(const std::string& session) const {
    return !session.empty() && (session == pageSession_ || childSessions_.count(session) != 0);
}

void ChromiumWebView::handle(const std::string& method, const json& params, const std::string& session) {
    if (!link_->alive) return;
    if (method == "Target.attachedToTarget") {
        attached(params, session);
        return;
    }
    if (method == "Target.detachedFromTarget") {
        const std::string detached = params.value("sessionId", "");
        childSessions_.erase(detached);
        if (detached == pageSession_ && !pageSession_.empty()) pageGone();
        return;
    }
    if (method == "Target.targetDestroyed") {
        if (!targetId_.empty() && params.value("targetId", "") == targetId_) pageGone();
        return;
    }
    if (!ours(session)) return;
    if (method == "Fetch.requestPaused") {
        requestPaused(params, session);
    } else if (method == "Runtime.bindingCalled") {
        bindingCalled(params, session);
    } else if (method == "Page.windowOpen") {
        // Nothing opens whatever the core answers: the browser blocks new contents, and a page
        // target that comes anyway is closed before it loads.
        const std::string url = params.value("url", "");
        const bool handled = link_->sink->newWindowRequested(link_->label, url);
        std::fprintf(stderr, "[chromium] new window for %s requested%s\n", url.c_str(), handled ? ", handled" : "");
    } else if (method == "Runtime.consoleAPICalled" || method == "Runtime.exceptionThrown") {
        const std::string where = session == pageSession_ ? "page" : "frame";
        const std::string text = method == "Runtime.consoleAPICalled"
                                     ? consoleText(params)
                                     : "exception: " + params["exceptionDetails"].value(
                                                           "text", std::string("?")) +
                                           " " + params["exceptionDetails"].value("exception", json::object()).value(
                                                     "description", std::string());
        std::fprintf(stderr, "[chromium] %s console %s\n", where.c_str(), text.c_str());
    } else if (session != pageSession_) {
        return;
    } else if (method == "Runtime.executionContextCreated") {
        const json& context = params["context"];
        contextFrames_[context.value("id", 0LL)] = context.value("auxData", json::object()).value("frameId", "");
    } else if (method == "Runtime.executionContextDestroyed") {
        contextFrames_.erase(params.value("executionContextId", 0LL));
    } else if (method == "Runtime.executionContextsCleared") {
        contextFrames_.clear();
    } else if (method == "Page.frameNavigated") {
        frameNavigated(params);
    } else if (method == "Page.navigatedWithinDocument") {
        if (params.value("frameId", "") == targetId_) topUrl_ = params.value("url", topUrl_);
    } else if (method == "Page.loadEventFired") {
        loaded();
    } else if (method == "Inspector.targetCrashed") {
        std::fprintf(stderr, "[chromium] the page's renderer is gone\n");
    }
}

void ChromiumWebView::attached(const json& params, const std::string& parent) {
    const std::string session = params.value("sessionId", "");
    const json& info = params["targetInfo"];
    const std::string type = info.value("type", "");
    const std::string targetId = info.value("targetId", "");
    if (ours(parent)) {
        setUpChild(session, type);
        return;
    }
    if (!parent.empty()) return;
    if (type == "page" && info.contains("openerId")) {
        std::fprintf(stderr, "[chromium] a new window was opened anyway; closed\n");
        client_.call("Target.closeTarget", {{"targetId", targetId}});
        return;
    }
    if (type != "page" || !pageSession_.empty()) return;
    // The page target: known by the id createTarget answered, or, when the attachment comes
    // first, as the new page on the requested address.
    const bool mine = targetId_.empty() ? !info.contains("openerId") && info.value("url", "") == requestedAddress_
                                        : targetId == targetId_;
    if (!mine) return;
    targetId_ = targetId;
    setUpPage(session);
}

void ChromiumWebView::addDocumentScripts(const std::string& session) {
    // WebView2 runs every document-created script in every frame: the main-frame mark has no effect.
    client_.call("Page.addScriptToEvaluateOnNewDocument", {{"source", webviewShim()}}, session);
    for (const StartupScript& script : setup_.startupScripts)
        client_.call("Page.addScriptToEvaluateOnNewDocument", {{"source", script.source}}, session);
    client_.call("Runtime.addBinding", {{"name", std::string(kMessageBinding)}}, session);
}

void ChromiumWebView::setUpPage(const std::string& session) {
    pageSession_ = session;
    client_.call("Page.enable", json::object(), session);
    client_.call("Runtime.enable", json::object(), session);
    addDocumentScripts(session);
    json patterns = schemePatterns(setup_.customSchemes, setup_.httpsLocalAddresses);
    // Main-frame documents too, for the navigation-starting decision.
    patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}});
    client_.call("Fetch.enable", {{"patterns", std::move(patterns)}}, session);
    client_.call("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
                 session);
    client_.call("Emulation.setEmulatedMedia", colorSchemeMedia(setup_.colorScheme), session);
    client_.call("Runtime.runIfWaitingForDebugger", json::object(), session);
    for (const std::string& script : waitingScripts_) evaluate(script);
    waitingScripts_.clear();
    if (setup_.focused) link_->sink->webviewFocusChanged(link_->label, true);
}

void ChromiumWebView::setUpChild(const std::string& session, const std::string& type) {
    childSessions_.insert(session);
    if (type == "iframe") {
        client_.call("Page.enable", json::object(), session);
        client_.call("Runtime.enable", json::object(), session);
        addDocumentScripts(session);
        client_.call("Target.setAutoAttach",
                     {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, session);
    }
    client_.call("Fetch.enable", {{"patterns", schemePatterns(setup_.customSchemes, setup_.httpsLocalAddresses)}},
                 session);
    client_.call("Runtime.runIfWaitingForDebugger", json::object(), session);
}

void ChromiumWebView::requestPaused(const json& params, const std::string& session) {
    const std::string requestId = params.value("requestId", "");
    if (!params.contains("request")) return;
    const std::string url = params["request"].value("url", "");
    const bool mainDocument = session == pageSession_ && params.value("resourceType", "") == "Document" &&
                              params.value("frameId", "") == targetId_;
    // The protocol does not say whether the user started the navigation.
    if (mainDocument && link_->sink->navigationStarting(link_->label, {url, false}) != NavigationDecision::Allow) {
        std::fprintf(stderr, "[chromium] navigation to %s cancelled\n", url.c_str());
        client_.call("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, session);
        return;
    }
    if (!link_->alive) return;
    const std::string scheme = schemeOf(*link_, url);
    if (scheme.empty()) {
        client_.call("Fetch.continueRequest", {{"requestId", requestId}}, session);
        return;
    }
    answerSchemeRequest(link_, session, scheme, params);
}

void ChromiumWebView::bindingCalled(const json& params, const std::string& session) {
    if (params.value("name", "") != kMessageBinding) return;
    // As with WebView2's WebMessageReceived, only the top document is heard.
    const bool top = session == pageSession_ && contextFrames_[params.value("executionContextId", 0LL)] == targetId_;
    if (!top) {
        std::fprintf(stderr, "[chromium] message dropped: not from the top document\n");
        return;
    }
    json message = json::parse(params.value("payload", ""), nullptr, false);
    if (!message.is_string()) {
        std::fprintf(stderr, "[chromium] message dropped: not a string\n");
        return;
    }
    link_->sink->messageReceived(link_->label, topUrl_, message.get<std::string>());
}

void ChromiumWebView::frameNavigated(const json& params) {
    const json& frame = params["frame"];
    if (frame.contains("parentId") || frame.value("id", "") != targetId_) return;
    topUrl_ = frame.value("url", "") + frame.value("urlFragment", "");
    unreachableUrl_ = frame.value("unreachableUrl", "");
    link_->sink->pageLoad(link_->label, topUrl_, false);
}

void ChromiumWebView::loaded() {
    if (!unreachableUrl_.empty()) {
        const std::string failed = unreachableUrl_;
        unreachableUrl_.clear();
        link_->sink->navigationFailed(link_->label, failed, NavigationFailure::Other);
        if (!link_->alive) return;
    }
    link_->sink->pageLoad(link_->label, topUrl_, true);
}

void ChromiumWebView::pageGone() {
    if (gone_) return;
    gone_ = true;
    if (closing_) return;
    std::fprintf(stderr, "[chromium] the page is gone\n");
    // The page ran window.close(): the core removes the web view once this event has returned.
    link_->post([link = link_] {
        if (link->alive) link->sink->pageCloseRequested(link->label);
    });
}

void ChromiumWebView::navigate(const std::string& url) {
    if (pageSession_.empty() || gone_) return;
    client_.call("Page.navigate", {{"url", engineAddress(url)}}, pageSession_);
}

void ChromiumWebView::evaluate(const std::string& script) {
    if (gone_) return;
    if (pageSession_.empty()) {
        waitingScripts_.push_back(script);
        return;
    }
    client_.call("Runtime.evaluate", {{"expression", script}}, pageSession_);
}

void ChromiumWebView::setColorScheme(Theme theme) {
    setup_.colorScheme = theme;
    if (!pageSession_.empty() && !gone_) client_.call("Emulation.setEmulatedMedia", colorSchemeMedia(theme), pageSession_);
}

}  // namespace porthole::chromium
