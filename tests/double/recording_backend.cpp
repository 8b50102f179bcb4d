#include "double/recording_backend.h"

#include <algorithm>
#include <cmath>

namespace porthole::testing {

int RecordingBackend::run(std::function<void()> ready) {
    calls_.push_back("run");
    exitCode_.reset();
    ready();
    drain();
    if (closeWhenIdle_ && !exitCode_) {
        std::vector<std::string> labels;
        for (const auto& entry : windows_) labels.push_back(entry.first);
        for (const auto& label : labels) {
            if (exitCode_) break;
            auto it = windows_.find(label);
            if (it != windows_.end()) it->second.sink->windowCloseRequested(label);
            drain();
        }
    }
    return exitCode_.value_or(kIdle);
}

void RecordingBackend::exit(int code) {
    calls_.push_back("exit " + std::to_string(code));
    if (!exitCode_) exitCode_ = code;
}

void RecordingBackend::post(std::function<void()> task) {
    std::lock_guard lock(tasksMutex_);
    tasks_.push_back(std::move(task));
}

void RecordingBackend::postDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
    calls_.push_back("postDelayed " + std::to_string(delay.count()) + " ms");
    delayed_.push_back({now_ + delay, delayedOrder_++, std::move(task)});
}

bool RecordingBackend::watchNetwork(SystemEventSink& sink) {
    calls_.push_back("watchNetwork");
    if (!networkSignal_) return false;
    networkSink_ = &sink;
    return true;
}

void RecordingBackend::advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    for (;;) {
        auto next = std::min_element(delayed_.begin(), delayed_.end(), [](const DelayedTask& a, const DelayedTask& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == delayed_.end() || next->due > until) break;
        now_ = next->due;
        auto task = std::move(next->task);
        delayed_.erase(next);
        task();
        drain();
    }
    now_ = until;
}

std::vector<std::chrono::milliseconds> RecordingBackend::pendingDelays() const {
    std::vector<std::chrono::milliseconds> delays;
    for (const DelayedTask& task : delayed_) delays.push_back(task.due - now_);
    std::sort(delays.begin(), delays.end());
    return delays;
}

void RecordingBackend::drain() {
    while (true) {
        std::function<void()> task;
        {
            std::lock_guard lock(tasksMutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

Result<void> RecordingBackend::createWindow(const WindowDefinition& definition, const Icon& icon, WindowEventSink& sink) {
    calls_.push_back("createWindow " + definition.label);
    if (windowFailure_) return fail(*windowFailure_);
    if (!icon.rgba || icon.width == 0) return fail("invalid icon: empty image");
    WindowEntry entry;
    entry.definition = definition;
    entry.sink = &sink;
    entry.state.scaleFactor = scaleFactor_;
    entry.state.innerSize = toPhysical({definition.width, definition.height}, scaleFactor_);
    entry.state.outerSize = entry.state.innerSize;
    entry.state.visible = definition.visible;
    entry.state.focused = definition.focus;
    entry.state.theme = definition.theme.value_or(systemTheme_);
    windows_.insert_or_assign(definition.label, std::move(entry));
    if (whileCreatingWindow_) whileCreatingWindow_(sink, definition.label);
    return {};
}

void RecordingBackend::destroyWindow(const std::string& label) {
    calls_.push_back("destroyWindow " + label);
    windows_.erase(label);
}

WindowState RecordingBackend::windowState(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? WindowState{} : it->second.state;
}

void RecordingBackend::setFullscreen(const std::string& label, bool fullscreen) {
    calls_.push_back("setFullscreen " + label + (fullscreen ? " on" : " off"));
    if (auto it = windows_.find(label); it != windows_.end()) it->second.state.fullscreen = fullscreen;
}

void RecordingBackend::startDragging(const std::string& label) { calls_.push_back("startDragging " + label); }

void RecordingBackend::toggleMaximize(const std::string& label) { calls_.push_back("toggleMaximize " + label); }

std::vector<Monitor> RecordingBackend::monitors() const { return {*primaryMonitor()}; }

std::optional<Monitor> RecordingBackend::primaryMonitor() const {
    Monitor m;
    m.name = "test-monitor";
    m.size = toPhysical({1920, 1080}, scaleFactor_);
    m.workAreaSize = m.size;
    m.scaleFactor = scaleFactor_;
    return m;
}

PhysicalPosition RecordingBackend::cursorPosition() const { return {10, 20}; }

Result<void> RecordingBackend::createWebView(const std::string& windowLabel, const WebViewSetup& setup,
                                             WebViewEventSink& sink) {
    calls_.push_back("createWebView " + setup.label + " in " + windowLabel + " -> " + setup.startAddress.href());
    if (webviewFailure_) return fail(*webviewFailure_);
    if (whileCreatingWebView_) {
        whileCreatingWebView_();
        if (!windows_.count(windowLabel)) return fail("the window was closed while its web view was being created");
    }
    WebViewEntry entry;
    entry.windowLabel = windowLabel;
    entry.setup = setup;
    entry.sink = &sink;
    entry.colorScheme = setup.colorScheme;
    webviews_.insert_or_assign(setup.label, std::move(entry));
    return {};
}

void RecordingBackend::destroyWebView(const std::string& webviewLabel) {
    calls_.push_back("destroyWebView " + webviewLabel);
    webviews_.erase(webviewLabel);
}

void RecordingBackend::navigate(const std::string& webviewLabel, const std::string& url) {
    calls_.push_back("navigate " + webviewLabel + " -> " + url);
    if (auto it = webviews_.find(webviewLabel); it != webviews_.end()) it->second.navigations.push_back(url);
}

void RecordingBackend::evaluateScript(const std::string& webviewLabel, const std::string& script) {
    if (auto it = webviews_.find(webviewLabel); it != webviews_.end()) it->second.evaluatedScripts.push_back(script);
}

void RecordingBackend::setColorScheme(const std::string& webviewLabel, Theme theme) {
    calls_.push_back("setColorScheme " + webviewLabel + (theme == Theme::Dark ? " dark" : " light"));
    if (auto it = webviews_.find(webviewLabel); it != webviews_.end()) it->second.colorScheme = theme;
}

WindowEventSink& RecordingBackend::windowSink(const std::string& label) { return *windows_.at(label).sink; }

WebViewEventSink& RecordingBackend::webviewSink(const std::string& label) { return *webviews_.at(label).sink; }

}  // namespace porthole::testing
