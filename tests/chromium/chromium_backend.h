// The backend of the Chromium test build: the core's windows are records of this process (the
// browser runs headless), each web view a Chromium page driven over the DevTools pipe as WebView2
// would drive its engine, and the loop waits on the pipe, on posted tasks and on their timers.
// SIGTERM or SIGINT is the user closing every window; the browser going away destroys them.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chromium/chromium_process.h"
#include "chromium/chromium_webview.h"
#include "chromium/devtools_client.h"
#include "core/app/backend.h"

namespace porthole::chromium {

struct BrowserOptions {
    std::string executable = "chromium";
    std::vector<std::string> arguments;  // after the fixed switches
    std::string probeScript;             // appended to every web view's start-up scripts when set
};

class ChromiumBackend final : public Backend {
public:
    explicit ChromiumBackend(BrowserOptions options);
    ~ChromiumBackend() override;

    std::string_view osName() const override { return "windows"; }
    ForeignLinks foreignLinks() const override { return ForeignLinks::Engine; }
    int run(std::function<void()> ready) override;
    void exit(int code) override;
    void post(std::function<void()> task) override;
    void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
    bool watchNetwork(SystemEventSink&) override { return false; }

    Result<void> createWindow(const WindowDefinition& definition, const Icon& icon, WindowEventSink& sink) override;
    void destroyWindow(const std::string& label) override;
    WindowState windowState(const std::string& label) const override;
    void setFullscreen(const std::string& label, bool fullscreen) override;
    void startDragging(const std::string&) override {}
    void toggleMaximize(const std::string& label) override;
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primaryMonitor() const override;
    PhysicalPosition cursorPosition() const override { return {}; }

    Result<void> createWebView(const std::string& windowLabel, const WebViewSetup& setup, WebViewEventSink& sink) override;
    void destroyWebView(const std::string& webviewLabel) override;
    void navigate(const std::string& webviewLabel, const std::string& url) override;
    void evaluateScript(const std::string& webviewLabel, const std::string& script) override;
    void setColorScheme(const std::string& webviewLabel, Theme theme) override;

private:
    struct Window {
        WindowState state;
        WindowEventSink* sink = nullptr;
    };
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::function<void()> task;
    };

    Result<void> startBrowser(const WebViewSetup& setup);
    void runTasks();
    void browserGone();
    void closeRequested();
    int waitMilliseconds() const;

    BrowserOptions options_;
    int wake_ = -1;  // eventfd: posted tasks and signals
    std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> delayed_;
    std::optional<int> exitCode_;
    std::map<std::string, Window> windows_;
    std::unique_ptr<ChromiumProcess> browser_;
    std::unique_ptr<DevToolsClient> client_;
    std::map<std::string, std::unique_ptr<ChromiumWebView>> webviews_;
    std::map<std::string, std::shared_ptr<PageLink>> links_;
};

}  // namespace porthole::chromium
