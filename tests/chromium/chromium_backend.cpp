#include "chromium/chromium_backend.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <unistd.h>

namespace porthole::chromium {

namespace {

int wakeDescriptor = -1;
volatile std::sig_atomic_t closeSignalled = 0;

void onCloseSignal(int) {
    closeSignalled = 1;
    const std::uint64_t one = 1;
    if (wakeDescriptor >= 0) (void)!write(wakeDescriptor, &one, sizeof one);
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

}  // namespace

ChromiumBackend::ChromiumBackend(BrowserOptions options) : options_(std::move(options)) {
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wakeDescriptor = wake_;
    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

ChromiumBackend::~ChromiumBackend() {
    webviews_.clear();
    for (auto& [label, link] : links_) link->alive = false;
    client_.reset();
    browser_.reset();
    wakeDescriptor = -1;
    if (wake_ >= 0) close(wake_);
}

void ChromiumBackend::exit(int code) {
    if (!exitCode_) exitCode_ = code;
}

void ChromiumBackend::post(std::function<void()> task) {
    {
        std::lock_guard lock(tasksMutex_);
        tasks_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void ChromiumBackend::postDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
    delayed_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
}

int ChromiumBackend::waitMilliseconds() const {
    if (delayed_.empty()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(delayed_.begin()->first -
                                                                            std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
}

void ChromiumBackend::runTasks() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(tasksMutex_);
            if (tasks_.empty()) break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
    const auto now = std::chrono::steady_clock::now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
        auto task = std::move(delayed_.begin()->second);
        delayed_.erase(delayed_.begin());
        task();
    }
}

int ChromiumBackend::run(std::function<void()> ready) {
    post(std::move(ready));
    while (!exitCode_) {
        pollfd waits[2] = {{wake_, POLLIN, 0}, {-1, POLLIN, 0}};
        if (client_ && client_->connected()) waits[1].fd = browser_->pipe().readDescriptor();
        if (poll(waits, 2, waitMilliseconds()) < 0 && errno != EINTR) {
            std::perror("[chromium] poll");
            return 101;
        }
        std::uint64_t count = 0;
        (void)!read(wake_, &count, sizeof count);
        if (closeSignalled) {
            closeSignalled = 0;
            closeRequested();
        }
        if (waits[1].fd >= 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!client_->pump()) browserGone();
        }
        runTasks();
    }
    return *exitCode_;
}

void ChromiumBackend::closeRequested() {
    std::vector<std::pair<std::string, WindowEventSink*>> open;
    for (auto& [label, window] : windows_) open.emplace_back(label, window.sink);
    for (auto& [label, sink] : open) sink->windowCloseRequested(label);
}

void ChromiumBackend::browserGone() {
    std::fprintf(stderr, "[chromium] the browser has gone\n");
    for (auto& [label, link] : links_) link->alive = false;
    std::vector<std::pair<std::string, WindowEventSink*>> open;
    for (auto& [label, window] : windows_) open.emplace_back(label, window.sink);
    for (auto& [label, sink] : open) {
        windows_.erase(label);
        sink->windowDestroyed(label);
    }
}

Result<void> ChromiumBackend::createWindow(const WindowDefinition& definition, const Icon&, WindowEventSink& sink) {
    Window window;
    window.sink = &sink;
    const PhysicalSize size = toPhysical({definition.width, definition.height}, 1.0);
    window.state.innerSize = size;
    window.state.outerSize = size;
    window.state.visible = definition.visible;
    window.state.focused = definition.focus;
    windows_[definition.label] = window;
    return {};
}

void ChromiumBackend::destroyWindow(const std::string& label) { windows_.erase(label); }

WindowState ChromiumBackend::windowState(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? WindowState{} : it->second.state;
}

void ChromiumBackend::setFullscreen(const std::string& label, bool fullscreen) {
    if (auto it = windows_.find(label); it != windows_.end()) it->second.state.fullscreen = fullscreen;
}

void ChromiumBackend::toggleMaximize(const std::string& label) {
    if (auto it = windows_.find(label); it != windows_.end()) it->second.state.maximized = !it->second.state.maximized;
}

std::vector<Monitor> ChromiumBackend::monitors() const {
    Monitor monitor;
    monitor.name = "headless";
    monitor.size = {1920, 1080};
    monitor.workAreaSize = monitor.size;
    return {monitor};
}

std::optional<Monitor> ChromiumBackend::primaryMonitor() const { return monitors().front(); }

Result<void> ChromiumBackend::startBrowser(const WebViewSetup& setup) {
    // The engine's own arguments as the WebView2 backend passes them, then the test's.
    std::vector<std::string> arguments = words(browserArguments(setup));
    arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
    auto started = ChromiumProcess::start(options_.executable, arguments);
    if (!started) return started.error();
    browser_ = std::move(started).value();
    client_ = std::make_unique<DevToolsClient>(browser_->pipe());
    client_->onEvent([this](const std::string& method, const nlohmann::json& params, const std::string& session) {
        for (auto& [label, webview] : webviews_) webview->handle(method, params, session);
        // The browser's own targets (its user interface) are let go at once.
        if (method == "Target.attachedToTarget" && session.empty() &&
            params["targetInfo"].value("type", "") != "page") {
            const std::string attached = params.value("sessionId", "");
            client_->call("Runtime.runIfWaitingForDebugger", nlohmann::json::object(), attached);
            client_->call("Target.detachFromTarget", {{"sessionId", attached}});
        }
    });
    client_->call("Target.setDiscoverTargets", {{"discover", true}});
    client_->call("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
    return {};
}

Result<void> ChromiumBackend::createWebView(const std::string& windowLabel, const WebViewSetup& setup,
                                            WebViewEventSink& sink) {
    if (!windows_.count(windowLabel)) return fail("no window `" + windowLabel + "` for the web view");
    if (!browser_) {
        if (auto started = startBrowser(setup); !started) return started;
    }
    WebViewSetup probed = setup;
    if (!options_.probeScript.empty()) probed.startupScripts.push_back({options_.probeScript, false});
    auto link = std::make_shared<PageLink>();
    link->label = setup.label;
    link->sink = &sink;
    link->post = [this](std::function<void()> task) { post(std::move(task)); };
    link->customSchemes = setup.customSchemes;
    link->httpsLocalAddresses = setup.httpsLocalAddresses;
    link->client = client_.get();
    links_[setup.label] = link;
    auto webview = std::make_unique<ChromiumWebView>(link, std::move(probed));
    webview->open();
    webviews_[setup.label] = std::move(webview);
    return {};
}

void ChromiumBackend::destroyWebView(const std::string& webviewLabel) {
    webviews_.erase(webviewLabel);
    links_.erase(webviewLabel);
}

void ChromiumBackend::navigate(const std::string& webviewLabel, const std::string& url) {
    if (auto it = webviews_.find(webviewLabel); it != webviews_.end()) it->second->navigate(url);
}

void ChromiumBackend::evaluateScript(const std::string& webviewLabel, const std::string& script) {
    if (auto it = webviews_.find(webviewLabel); it != webviews_.end()) it->second->evaluate(script);
}

void ChromiumBackend::setColorScheme(const std::string& webviewLabel, Theme theme) {
    if (auto it = webviews_.find(webviewLabel); it != webviews_.end()) it->second->setColorScheme(theme);
}

}  // namespace porthole::chromium
