#include "core/app/shell.h"

#include <algorithm>

#include "core/app/engine_policy.h"
#include "core/bridge/bridge.h"
#include "core/fatal.h"
#include "core/names.h"

namespace porthole {

using nlohmann::json;

Shell::Shell(Backend& backend, const AppContext& context, std::string invokeKey)
    : backend_(backend),
      context_(context),
      invokeKey_(std::move(invokeKey)),
      recovery_(backend),
      processRecovery_(backend) {
    bridge_ = std::make_unique<bridge::Bridge>(*this);
}

Shell::~Shell() = default;

Result<int> Shell::run() {
    // Without the system's network signal the offline page still retries after its delays.
    backend_.watchNetwork(*this);
    int code = backend_.run([this] {
        for (const auto& definition : context_.config.app.windows) {
            if (!definition.create) continue;
            auto created = createWindow(definition);
            if (!created) {
                setupError_ = created.message();
                backend_.exit(101);
                return;
            }
        }
    });
    if (setupError_) return fail("Failed to setup app: " + *setupError_);
    return code;
}

const Shell::WindowRecord* Shell::findWindow(const std::string& label) const {
    for (const auto& [l, record] : windows_)
        if (l == label) return &record;
    return nullptr;
}

std::vector<std::string> Shell::windowLabels() const {
    std::vector<std::string> labels;
    for (const auto& entry : windows_) labels.push_back(entry.first);
    return labels;
}

std::vector<std::string> Shell::webviewLabels() const {
    std::vector<std::string> labels;
    for (const auto& entry : windows_)
        labels.insert(labels.end(), entry.second.webviews.begin(), entry.second.webviews.end());
    return labels;
}

std::optional<std::string> Shell::windowOfWebview(const std::string& webviewLabel) const {
    for (const auto& [label, record] : windows_)
        if (std::find(record.webviews.begin(), record.webviews.end(), webviewLabel) != record.webviews.end())
            return label;
    return std::nullopt;
}

std::optional<url::Url> Shell::webviewStartAddress(const std::string& webviewLabel) const {
    auto it = webviewStartAddresses_.find(webviewLabel);
    if (it == webviewStartAddresses_.end()) return std::nullopt;
    return it->second;
}

Result<WebViewSetup> Shell::webviewSetup(const WindowDefinition& d, Theme theme) const {
    WebViewSetup setup;
    setup.label = d.label;
    setup.identifier = context_.config.identifier;
    if (d.url.url) {
        setup.startAddress = *d.url.url;
    } else {
        std::string path = d.url.path;
        if (!path.empty() && path.front() == '/') path.erase(0, 1);
        auto local = url::parse(std::string(names::kLocalScheme) + "://localhost/" + path);
        if (!local) return fail("invalid local start address: " + local.message());
        setup.startAddress = std::move(local).value();
    }
    setup.visible = true;
    setup.focused = d.focus;
    setup.transparent = d.transparent;
    setup.backgroundColor = d.backgroundColor;
    setup.zoomHotkeys = d.zoomHotkeysEnabled;
    setup.privateMode = d.incognito;
    setup.scriptsDisabled = d.javascriptDisabled;
    setup.userAgent = d.userAgent;
    if (d.proxyUrl) {
        auto proxy = parseProxy(*d.proxyUrl);
        if (!proxy) return proxy.error();
        setup.proxy = *proxy;
    }
    setup.extraBrowserArguments = d.additionalBrowserArgs;
    setup.browserExtensions = d.browserExtensionsEnabled;
    setup.httpsLocalAddresses = d.useHttpsScheme;
    setup.colorScheme = theme;
    setup.dragDrop = d.dragDropEnabled;
    setup.startupScripts = bridge_->startupScripts(d.label, d.label);
    setup.customSchemes = bridge_->customSchemes();
    return setup;
}

Result<void> Shell::createWindow(const WindowDefinition& definition) {
    if (findWindow(definition.label)) return fail("a window with label `" + definition.label + "` already exists");
    // Recorded first: the native window reports its first activation while it is being shown.
    windows_.emplace_back(definition.label, WindowRecord{definition, {}, std::nullopt, false});
    auto created = backend_.createWindow(definition, context_.defaultWindowIcon, *this);
    if (!created) {
        std::erase_if(windows_, [&](const auto& entry) { return entry.first == definition.label; });
        return created.error();
    }

    auto setup = webviewSetup(definition, backend_.windowState(definition.label).theme);
    if (!setup) return setup.error();
    webviewStartAddresses_.insert_or_assign(setup->label, setup->startAddress);
    for (auto& [label, record] : windows_)
        if (label == definition.label) record.webviews.push_back(setup->label);
    recovery_.watch(setup->label, setup->startAddress);
    processRecovery_.watch(setup->label, setup->startAddress);
    auto webview = backend_.createWebView(definition.label, *setup, *this);
    if (!webview) {
        recovery_.forget(setup->label);
        processRecovery_.forget(setup->label);
    }
    // The user may close the window while its engine is still being created: that ends the program
    // normally, it is no set-up failure.
    if (!webview && findWindow(definition.label)) return webview.error();
    return {};
}

void Shell::forgetWindow(std::string label, bool destroyNative) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& e) { return e.first == label; });
    if (it == windows_.end()) return;
    std::vector<std::string> webviews = it->second.webviews;
    windows_.erase(it);
    for (const auto& webview : webviews) {
        if (destroyNative) backend_.destroyWebView(webview);
        forgetWebview(webview);
    }
    if (destroyNative) backend_.destroyWindow(label);
    bridge_->emitWindowEvent(label, "destroyed", nullptr);
    if (windows_.empty()) requestExit(0);
}

void Shell::forgetWebview(const std::string& webviewLabel) {
    bridge_->webviewDestroyed(webviewLabel);
    webviewStartAddresses_.erase(webviewLabel);
    recovery_.forget(webviewLabel);
    processRecovery_.forget(webviewLabel);
}

void Shell::destroyWindow(std::string label) { forgetWindow(std::move(label), true); }

void Shell::requestExit(int code) {
    // Nothing in this program vetoes an exit request.
    if (exitRequested_) return;
    exitRequested_ = true;
    backend_.exit(code);
}

void Shell::windowResized(const std::string& label, PhysicalSize size) {
    bridge_->emitWindowEvent(label, "resize", json{{"width", size.width}, {"height", size.height}});
}

void Shell::windowMoved(const std::string& label, PhysicalPosition position) {
    bridge_->emitWindowEvent(label, "move", json{{"x", position.x}, {"y", position.y}});
}

void Shell::windowCloseRequested(const std::string& label) {
    if (!findWindow(label)) return;
    // A page listening for the close request vetoes it and becomes responsible for closing.
    bool vetoed = bridge_->windowHasListener(label, "close-requested");
    bridge_->emitWindowEvent(label, "close-requested", nullptr);
    if (!vetoed) destroyWindow(std::string(label));
}

void Shell::windowDestroyed(const std::string& label) { forgetWindow(std::string(label), false); }

void Shell::setWindowFocus(const std::string& label, bool focused) {
    for (auto& [l, record] : windows_) {
        if (l != label) continue;
        if (record.focused == focused) return;
        record.focused = focused;
        bridge_->emitWindowEvent(label, focused ? "focus" : "blur", nullptr);
    }
}

void Shell::windowFocusChanged(const std::string& label, bool focused) { setWindowFocus(label, focused); }

void Shell::windowScaleChanged(const std::string& label, double scaleFactor, PhysicalSize size) {
    bridge_->emitWindowEvent(label, "scale-change",
                             json{{"scaleFactor", scaleFactor}, {"size", {{"width", size.width}, {"height", size.height}}}});
}

void Shell::windowThemeChanged(const std::string& label, Theme theme) {
    if (const WindowRecord* record = findWindow(label)) {
        for (const auto& webview : record->webviews) backend_.setColorScheme(webview, theme);
    }
    bridge_->emitWindowEvent(label, "theme-changed", theme == Theme::Dark ? "dark" : "light");
}

void Shell::windowDragEvent(const std::string& label, const DragEvent& event) {
    const WindowRecord* record = findWindow(label);
    if (!record || record->webviews.empty()) return;
    json position{{"x", event.x}, {"y", event.y}};
    const std::string& webview = record->webviews.front();
    switch (event.kind) {
        case DragKind::Enter:
            bridge_->emitWebviewEvent(webview, "drag-enter", json{{"paths", event.paths}, {"position", position}});
            break;
        case DragKind::Over:
            bridge_->emitWebviewEvent(webview, "drag-over", json{{"position", position}});
            break;
        case DragKind::Drop:
            bridge_->emitWebviewEvent(webview, "drag-drop", json{{"paths", event.paths}, {"position", position}});
            break;
        case DragKind::Leave:
            bridge_->emitWebviewEvent(webview, "drag-leave", nullptr);
            break;
    }
}

NavigationDecision Shell::navigationStarting(const std::string& webviewLabel, const NavigationRequest& request) {
    // No navigation hook refuses anything, except that the offline page's request for another try
    // becomes a load of the service's own address, and the stopped page's a load of the page it
    // replaced. What is left follows the shell's rule for the engine's foreign links.
    const std::string& url = request.url;
    if (isTryAgainRequest(url)) {
        std::string address = processRecovery_.tryAgain(webviewLabel);
        if (!address.empty()) {
            backend_.post([this, webviewLabel, address = std::move(address)] {
                if (processRecovery_.status(webviewLabel)) backend_.navigate(webviewLabel, address);
            });
        }
        return NavigationDecision::Cancel;
    }
    if (!recovery_.navigationStarting(webviewLabel, url)) return NavigationDecision::Cancel;
    const NavigationDecision decision = navigationDecision(request, backend_.foreignLinks());
    if (decision == NavigationDecision::Cancel && navigationTarget(url) == NavigationTarget::Desktop)
        writePlatformLine("ignored a " + urlScheme(url) + ": link the page opened without the user clicking it");
    return decision;
}

bool Shell::newWindowRequested(const std::string&, const std::string&) {
    // No new-window hook: the request is handled by opening nothing.
    return true;
}

void Shell::pageCloseRequested(const std::string& reportedLabel) {
    // window.close() from a page removes only the web view; the window stays, empty.
    // The label may belong to the backend's record of the web view, which is about to go.
    const std::string webviewLabel = reportedLabel;
    for (auto& [label, record] : windows_) {
        auto it = std::find(record.webviews.begin(), record.webviews.end(), webviewLabel);
        if (it == record.webviews.end()) continue;
        record.webviews.erase(it);
        if (record.focusedWebview == webviewLabel) record.focusedWebview.reset();
        backend_.destroyWebView(webviewLabel);
        forgetWebview(webviewLabel);
        return;
    }
}

void Shell::fullscreenElementChanged(const std::string& webviewLabel, bool containsFullscreenElement) {
    auto window = windowOfWebview(webviewLabel);
    if (!window) return;
    backend_.post([this, label = *window, containsFullscreenElement] {
        if (findWindow(label)) backend_.setFullscreen(label, containsFullscreenElement);
    });
}

void Shell::webviewFocusChanged(const std::string& webviewLabel, bool focused) {
    for (auto& [label, record] : windows_) {
        if (std::find(record.webviews.begin(), record.webviews.end(), webviewLabel) == record.webviews.end()) continue;
        if (focused) {
            bool wasNone = !record.focusedWebview;
            record.focusedWebview = webviewLabel;
            if (wasNone) setWindowFocus(label, true);
        } else if (!record.focusedWebview || record.focusedWebview == webviewLabel) {
            record.focusedWebview.reset();
            setWindowFocus(label, false);
        }
        return;
    }
}

void Shell::pageLoad(const std::string& webviewLabel, const std::string& url, bool finished) {
    // A new document starts with fresh callback registries: the old document's listeners are gone.
    if (!finished) {
        bridge_->documentStarted(webviewLabel);
        recovery_.loadStarted(webviewLabel, url);
        processRecovery_.loadStarted(webviewLabel, url);
    } else {
        recovery_.loadFinished(webviewLabel, url);
    }
}

void Shell::schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest head,
                          const BodySource& body, Responder respond) {
    bridge_->schemeRequest(webviewLabel, scheme, std::move(head), body, std::move(respond));
}

void Shell::schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest request,
                          Responder respond) {
    std::vector<std::uint8_t> bytes = std::move(request.body);  // leaves the request's body empty
    BodySource body = [&bytes](const Responder&) -> std::optional<std::vector<std::uint8_t>> {
        return std::move(bytes);
    };
    bridge_->schemeRequest(webviewLabel, scheme, std::move(request), body, std::move(respond));
}

void Shell::messageReceived(const std::string& webviewLabel, const std::string& sourceUrl, const std::string& text) {
    bridge_->messageReceived(webviewLabel, sourceUrl, text);
}

bool Shell::navigationFailed(const std::string& webviewLabel, const std::string& url, NavigationFailure failure) {
    return recovery_.navigationFailed(webviewLabel, url, failure);
}

void Shell::downloadStarting(const std::string& webviewLabel, const std::string& url) {
    recovery_.downloadStarting(webviewLabel, url);
}

void Shell::processFailed(const std::string& webviewLabel, ProcessFailure failure) {
    auto decision = processRecovery_.failed(webviewLabel, failure);
    if (decision.action == ProcessRecovery::Action::None) return;
    // The engine is still inside its own event: the web view is replaced or reloaded on a later turn.
    backend_.post([this, webviewLabel, decision = std::move(decision)] {
        if (!processRecovery_.status(webviewLabel)) return;  // the web view went meanwhile
        if (decision.action == ProcessRecovery::Action::Reload) backend_.navigate(webviewLabel, decision.address);
        else recreateWebview(webviewLabel, decision.address);
    });
}

void Shell::recreateWebview(const std::string& webviewLabel, const std::string& address) {
    auto window = windowOfWebview(webviewLabel);
    if (!window) return;
    const WindowDefinition definition = findWindow(*window)->definition;
    // The lost view goes the usual way: what it still holds is settled or dropped, and nothing of
    // it is touched afterwards. The page's listeners and resources went with its document.
    backend_.destroyWebView(webviewLabel);
    bridge_->webviewDestroyed(webviewLabel);
    auto setup = webviewSetup(definition, backend_.windowState(*window).theme);
    if (!setup) {
        writeErrorLine("cannot make the web view `" + webviewLabel + "` again: " + setup.message());
        return;
    }
    setup->label = webviewLabel;
    if (auto shown = url::parse(address)) setup->startAddress = std::move(shown).value();
    auto created = backend_.createWebView(*window, *setup, *this);
    if (created) return;
    // The user may close the window while the engine starts again: nothing is left to show.
    if (!findWindow(*window) || !processRecovery_.status(webviewLabel)) return;
    writeErrorLine("cannot make the web view `" + webviewLabel + "` again: " + created.message());
    // Counted like another loss of the engine, so that the tries stay bounded.
    backend_.postDelayed(std::chrono::milliseconds(2000), [this, webviewLabel] {
        if (processRecovery_.status(webviewLabel)) processFailed(webviewLabel, ProcessFailure::EngineExited);
    });
}

void Shell::networkAvailable() { recovery_.networkAvailable(); }

}  // namespace porthole
