// A backend without a display: it records what the core asks for and lets a test raise the
// platform's events. Its loop runs the ready callback and the posted tasks, then returns.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app/backend.h"

namespace porthole::testing {

class RecordingBackend final : public Backend {
public:
    // The loop's answer when it ran out of work without an exit request.
    static constexpr int kIdle = -1;

    struct WindowEntry {
        WindowDefinition definition;
        WindowState state;
        WindowEventSink* sink = nullptr;
    };
    struct WebViewEntry {
        std::string windowLabel;
        WebViewSetup setup;
        WebViewEventSink* sink = nullptr;
        std::vector<std::string> evaluatedScripts;
        std::vector<std::string> navigations;  // addresses given to navigate(), in order
        Theme colorScheme = Theme::Light;
    };

    std::string_view osName() const override { return osName_; }
    ForeignLinks foreignLinks() const override { return foreignLinks_; }
    int run(std::function<void()> ready) override;
    void exit(int code) override;
    void post(std::function<void()> task) override;
    void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
    bool watchNetwork(SystemEventSink& sink) override;

    Result<void> createWindow(const WindowDefinition& definition, const Icon& icon, WindowEventSink& sink) override;
    void destroyWindow(const std::string& label) override;
    WindowState windowState(const std::string& label) const override;
    void setFullscreen(const std::string& label, bool fullscreen) override;
    void startDragging(const std::string& label) override;
    void toggleMaximize(const std::string& label) override;
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primaryMonitor() const override;
    PhysicalPosition cursorPosition() const override;
    Result<void> createWebView(const std::string& windowLabel, const WebViewSetup& setup, WebViewEventSink& sink) override;
    void destroyWebView(const std::string& webviewLabel) override;
    void navigate(const std::string& webviewLabel, const std::string& url) override;
    void evaluateScript(const std::string& webviewLabel, const std::string& script) override;
    void setColorScheme(const std::string& webviewLabel, Theme theme) override;
    Result<RgbaImage> decodeImage(ImageFormat format, const std::vector<std::uint8_t>& bytes) const override;
    Result<void> setWindowMenu(const std::string& windowLabel, const NativeMenu* menu, DesktopEventSink& sink) override;
    Result<void> popupMenu(const std::string& windowLabel, const NativeMenu& menu, std::optional<PhysicalPosition> at,
                           DesktopEventSink& sink) override;
    Result<void> showTrayIcon(const NativeTray& tray, DesktopEventSink& sink) override;
    void removeTrayIcon(const std::string& trayId) override;
    Result<void> runItemAction(const std::string& windowLabel, ItemAction action) override;

    // Test controls.
    void setOsName(std::string name) { osName_ = std::move(name); }
    void setForeignLinks(ForeignLinks foreignLinks) { foreignLinks_ = foreignLinks; }
    void setScaleFactor(double scale) { scaleFactor_ = scale; }
    void setSystemTheme(Theme theme) { systemTheme_ = theme; }
    void failWindowCreation(std::string message) { windowFailure_ = std::move(message); }
    void failWebViewCreation(std::string message) { webviewFailure_ = std::move(message); }
    // Run inside createWindow once the window exists (a native window reports its first activation
    // while it is shown), and inside createWebView before the web view exists (a native engine pumps
    // the window's messages while it is created). A web view whose window is gone by then fails.
    void whileCreatingWindow(std::function<void(WindowEventSink&, const std::string&)> step) {
        whileCreatingWindow_ = std::move(step);
    }
    void whileCreatingWebView(std::function<void()> step) { whileCreatingWebView_ = std::move(step); }
    // When set, the loop asks every window to close once it is idle, like a user would.
    void closeWindowsWhenIdle(bool enabled) { closeWhenIdle_ = enabled; }
    // Stands in for the platform's image decoder (PNG and ICO); without one, decoding fails
    // like on a platform that has none.
    using ImageDecoder = std::function<Result<RgbaImage>(ImageFormat, const std::vector<std::uint8_t>&)>;
    void setImageDecoder(ImageDecoder decoder) { imageDecoder_ = std::move(decoder); }
    // Tray icons fail with this message until it is cleared with nothing.
    void failTrayIcons(std::optional<std::string> message) { trayFailure_ = std::move(message); }
    // Runs queued tasks (what the event loop would do between platform events).
    void drain();
    // Moves the loop's clock on: every delayed task that falls due runs, in the order of its due
    // time, with the queued tasks drained after each.
    void advance(std::chrono::milliseconds by);
    // The delays, from now, of the delayed tasks still waiting.
    std::vector<std::chrono::milliseconds> pendingDelays() const;
    // Whether watchNetwork answers that the platform reports network changes.
    void setNetworkSignal(bool available) { networkSignal_ = available; }
    SystemEventSink* networkSink() const { return networkSink_; }

    // Raise platform events as the native window or the web view would.
    WindowEventSink& windowSink(const std::string& label);
    WebViewEventSink& webviewSink(const std::string& label);

    const std::vector<std::string>& calls() const { return calls_; }
    bool hasWindow(const std::string& label) const { return windows_.count(label) != 0; }
    bool hasWebView(const std::string& label) const { return webviews_.count(label) != 0; }
    const WindowEntry& window(const std::string& label) const { return windows_.at(label); }
    const WebViewEntry& webview(const std::string& label) const { return webviews_.at(label); }
    std::optional<int> exitCode() const { return exitCode_; }

    // Menus and tray icons as the platform would show them, and the user acting on them.
    const std::map<std::string, NativeMenu>& windowMenus() const { return windowMenus_; }
    struct Popup {
        std::string windowLabel;
        NativeMenu menu;
        std::optional<PhysicalPosition> at;
    };
    const std::vector<Popup>& popups() const { return popups_; }
    const std::map<std::string, NativeTray>& trayIcons() const { return trayIcons_; }
    // Clicks the item with this handle (in any menu shown) or the tray icon.
    void activateMenuItem(std::uint32_t handle);
    void clickTrayIcon(const std::string& trayId, TrayEvent event);

private:
    std::string osName_ = "linux";
    ForeignLinks foreignLinks_ = ForeignLinks::Engine;
    double scaleFactor_ = 1.0;
    Theme systemTheme_ = Theme::Light;
    std::optional<std::string> windowFailure_;
    std::optional<std::string> webviewFailure_;
    bool closeWhenIdle_ = false;
    std::function<void(WindowEventSink&, const std::string&)> whileCreatingWindow_;
    std::function<void()> whileCreatingWebView_;
    std::map<std::string, WindowEntry> windows_;
    std::map<std::string, WebViewEntry> webviews_;
    mutable std::vector<std::string> calls_;
    std::optional<int> exitCode_;
    ImageDecoder imageDecoder_;
    std::optional<std::string> trayFailure_;
    std::map<std::string, NativeMenu> windowMenus_;
    std::vector<Popup> popups_;
    std::map<std::string, NativeTray> trayIcons_;
    DesktopEventSink* desktopSink_ = nullptr;
    std::mutex tasksMutex_;
    std::deque<std::function<void()>> tasks_;
    struct DelayedTask {
        std::chrono::milliseconds due;
        unsigned long order;
        std::function<void()> task;
    };
    std::chrono::milliseconds now_{0};
    unsigned long delayedOrder_ = 0;
    std::vector<DelayedTask> delayed_;
    bool networkSignal_ = true;
    SystemEventSink* networkSink_ = nullptr;
};

}  // namespace porthole::testing
