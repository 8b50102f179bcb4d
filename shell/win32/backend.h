// The Win32 backend: native windows, the message loop, and one engine web view per window.
#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/app/backend.h"
#include "win32/window.h"

namespace porthole::win32 {

class WebView;
class TrayIcons;

class Win32Backend final : public Backend {
public:
    // engineAvailable: the result of the engine check made once at start.
    explicit Win32Backend(bool engineAvailable);
    ~Win32Backend() override;

    std::string_view osName() const override { return "windows"; }
    ForeignLinks foreignLinks() const override { return ForeignLinks::Engine; }
    int run(std::function<void()> ready) override;
    void exit(int code) override;
    void post(std::function<void()> task) override;
    void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
    // Windows' own network-change notifications are not used: the offline page's tries come after
    // their delays only.
    bool watchNetwork(SystemEventSink&) override { return false; }

    Result<void> createWindow(const WindowDefinition& definition, const Icon& icon, WindowEventSink& sink) override;
    void destroyWindow(const std::string& label) override;
    WindowState windowState(const std::string& label) const override;
    void setFullscreen(const std::string& label, bool fullscreen) override;
    void startDragging(const std::string& label) override;
    void toggleMaximize(const std::string& label) override;

    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primaryMonitor() const override;
    PhysicalPosition cursorPosition() const override;

    Result<void> createWebView(const std::string& windowLabel, const WebViewSetup& setup,
                               WebViewEventSink& sink) override;
    void destroyWebView(const std::string& webviewLabel) override;
    void navigate(const std::string& webviewLabel, const std::string& url) override;
    void evaluateScript(const std::string& webviewLabel, const std::string& script) override;
    void setColorScheme(const std::string& webviewLabel, Theme theme) override;

    // Desktop parts (image_decoder.cpp, menus.cpp, tray.cpp).
    Result<RgbaImage> decodeImage(ImageFormat format, const std::vector<std::uint8_t>& bytes) const override;
    Result<void> setWindowMenu(const std::string& windowLabel, const NativeMenu* menu, DesktopEventSink& sink) override;
    Result<void> popupMenu(const std::string& windowLabel, const NativeMenu& menu, std::optional<PhysicalPosition> at,
                           DesktopEventSink& sink) override;
    Result<void> showTrayIcon(const NativeTray& tray, DesktopEventSink& sink) override;
    void removeTrayIcon(const std::string& trayId) override;
    Result<void> runItemAction(const std::string& windowLabel, ItemAction action) override;

    // Runs the queued tasks; called on the main thread when the task message arrives.
    void runPostedTasks();
    // Runs a delayed task whose timer went off.
    void runTimer(UINT_PTR id);
    void firstTurn();

private:
    NativeWindow* findWindow(const std::string& label) const;
    WebView* findWebView(const std::string& label) const;

    bool engineAvailable_;
    HWND messageWindow_ = nullptr;
    std::function<void()> ready_;
    std::mutex tasksLock_;
    std::deque<std::function<void()>> tasks_;
    std::map<UINT_PTR, std::function<void()>> timers_;
    UINT_PTR nextTimer_ = 1;
    std::map<std::string, std::shared_ptr<NativeWindow>> windows_;
    std::map<std::string, std::unique_ptr<WebView>> webviews_;
    std::unique_ptr<TrayIcons> trays_;
};

}  // namespace porthole::win32
