// The Linux backend: GTK 3 windows hosting WebKitGTK 4.1 web views, run on GLib's main loop.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "core/app/backend.h"

namespace porthole::gtk {

struct NativeWindow;
struct NativeWebView;
class TrayIcons;

class GtkBackend : public Backend {
public:
    GtkBackend();
    ~GtkBackend() override;

    std::string_view osName() const override { return "linux"; }
    ForeignLinks foreignLinks() const override { return ForeignLinks::Shell; }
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

    Result<void> createWebView(const std::string& windowLabel, const WebViewSetup& setup,
                               WebViewEventSink& sink) override;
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

    NativeWindow* findWindow(const std::string& label) const;

private:
    GMainLoop* loop_ = nullptr;
    int exitCode_ = 0;
    std::map<std::string, std::unique_ptr<NativeWindow>> windows_;
    std::map<std::string, std::unique_ptr<NativeWebView>> webviews_;
    std::unique_ptr<TrayIcons> trays_;
    SystemEventSink* networkSink_ = nullptr;
    GNetworkMonitor* networkMonitor_ = nullptr;
    gulong networkHandler_ = 0;
    bool networkAvailable_ = true;
};

// The desktop's light/dark preference as GTK reports it.
Theme systemTheme();

}  // namespace porthole::gtk
