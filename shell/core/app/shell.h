// The shell: the portable run loop over one backend. It creates the configured windows on the
// first ready turn, keeps the window table, turns platform events into page events, applies the
// close veto and ends the loop when the last window is gone.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/app_context.h"
#include "core/app/backend.h"
#include "core/app/process_recovery.h"
#include "core/app/service_recovery.h"
#include "core/result.h"

namespace porthole {

namespace bridge {
class Bridge;
}

class Shell final : public WindowEventSink, public WebViewEventSink, public SystemEventSink {
public:
    Shell(Backend& backend, const AppContext& context, std::string invokeKey);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Runs the event loop until an exit is decided and returns the exit code. A window that cannot
    // be created at set-up ends the loop with the error "Failed to setup app: <reason>".
    Result<int> run();

    struct WindowRecord {
        WindowDefinition definition;
        std::vector<std::string> webviews;  // labels, creation order
        std::optional<std::string> focusedWebview;
        bool focused = false;
    };

    Backend& backend() { return backend_; }
    const AppContext& context() const { return context_; }
    const std::string& invokeKey() const { return invokeKey_; }
    bridge::Bridge& bridge() { return *bridge_; }
    const ServiceRecovery& recovery() const { return recovery_; }
    const ProcessRecovery& processRecovery() const { return processRecovery_; }

    const WindowRecord* findWindow(const std::string& label) const;
    std::vector<std::string> windowLabels() const;  // creation order
    std::vector<std::string> webviewLabels() const;
    std::optional<std::string> windowOfWebview(const std::string& webviewLabel) const;
    // The start address a web view was created with.
    std::optional<url::Url> webviewStartAddress(const std::string& webviewLabel) const;

    // Creates the native window and its web view.
    Result<void> createWindow(const WindowDefinition& definition);
    // Destroys a window with its web views; the last one ends the loop with status 0.
    // Labels are taken by value: a backend's own record of the label dies with its window.
    void destroyWindow(std::string label);
    void requestExit(int code);

    // The web view options for a window definition (fails on an invalid proxy address).
    Result<WebViewSetup> webviewSetup(const WindowDefinition& definition, Theme theme) const;

    // WindowEventSink
    void windowResized(const std::string& label, PhysicalSize size) override;
    void windowMoved(const std::string& label, PhysicalPosition position) override;
    void windowCloseRequested(const std::string& label) override;
    void windowDestroyed(const std::string& label) override;
    void windowFocusChanged(const std::string& label, bool focused) override;
    void windowScaleChanged(const std::string& label, double scaleFactor, PhysicalSize size) override;
    void windowThemeChanged(const std::string& label, Theme theme) override;
    void windowDragEvent(const std::string& label, const DragEvent& event) override;

    // WebViewEventSink
    NavigationDecision navigationStarting(const std::string& webviewLabel, const NavigationRequest& request) override;
    bool newWindowRequested(const std::string& webviewLabel, const std::string& url) override;
    void pageCloseRequested(const std::string& webviewLabel) override;
    void fullscreenElementChanged(const std::string& webviewLabel, bool containsFullscreenElement) override;
    void webviewFocusChanged(const std::string& webviewLabel, bool focused) override;
    void pageLoad(const std::string& webviewLabel, const std::string& url, bool finished) override;
    void schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest head,
                       const BodySource& body, Responder respond) override;
    // A request whose body is already at hand.
    void schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest request,
                       Responder respond);
    void messageReceived(const std::string& webviewLabel, const std::string& sourceUrl,
                         const std::string& text) override;
    bool navigationFailed(const std::string& webviewLabel, const std::string& url,
                          NavigationFailure failure) override;
    void downloadStarting(const std::string& webviewLabel, const std::string& url) override;
    void processFailed(const std::string& webviewLabel, ProcessFailure failure) override;

    // SystemEventSink
    void networkAvailable() override;

private:
    void setWindowFocus(const std::string& label, bool focused);
    void forgetWindow(std::string label, bool destroyNative);
    void forgetWebview(const std::string& webviewLabel);
    // Replaces a web view whose engine is gone by a new one made as at start, showing `address`.
    void recreateWebview(const std::string& webviewLabel, const std::string& address);

    Backend& backend_;
    const AppContext& context_;
    std::string invokeKey_;
    std::unique_ptr<bridge::Bridge> bridge_;
    ServiceRecovery recovery_;
    ProcessRecovery processRecovery_;
    std::vector<std::pair<std::string, WindowRecord>> windows_;  // creation order
    std::map<std::string, url::Url> webviewStartAddresses_;
    std::optional<std::string> setupError_;
    bool exitRequested_ = false;
};

}  // namespace porthole
