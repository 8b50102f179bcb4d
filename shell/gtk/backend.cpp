#include "gtk/backend.h"

#include <cmath>

#include "gtk/native.h"
#include "gtk/tray.h"

namespace porthole::gtk {

namespace {

struct PostedTask {
    std::function<void()> task;
};

gboolean runPosted(gpointer data) {
    auto* posted = static_cast<PostedTask*>(data);
    posted->task();
    return G_SOURCE_REMOVE;
}

void deletePosted(gpointer data) { delete static_cast<PostedTask*>(data); }

}  // namespace

GtkBackend::GtkBackend() : loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkBackend::~GtkBackend() {
    trays_.reset();
    if (networkMonitor_ && networkHandler_) g_signal_handler_disconnect(networkMonitor_, networkHandler_);
    webviews_.clear();
    windows_.clear();
    g_main_loop_unref(loop_);
}

int GtkBackend::run(std::function<void()> ready) {
    post(std::move(ready));
    g_main_loop_run(loop_);
    return exitCode_;
}

void GtkBackend::exit(int code) {
    exitCode_ = code;
    g_main_loop_quit(loop_);
}

void GtkBackend::post(std::function<void()> task) {
    // g_idle_add_full is safe from any thread and always queues, even on the loop's own thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new PostedTask{std::move(task)}, deletePosted);
}

void GtkBackend::postDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), runPosted,
                       new PostedTask{std::move(task)}, deletePosted);
}

bool GtkBackend::watchNetwork(SystemEventSink& sink) {
    networkSink_ = &sink;
    networkMonitor_ = g_network_monitor_get_default();
    if (!networkMonitor_) return false;
    networkAvailable_ = g_network_monitor_get_network_available(networkMonitor_);
    // The monitor repeats "changed" for every route change; only a change from no network to some
    // network is the network coming back.
    networkHandler_ = g_signal_connect(
        networkMonitor_, "network-changed",
        G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
            auto* backend = static_cast<GtkBackend*>(data);
            const bool was = backend->networkAvailable_;
            backend->networkAvailable_ = available;
            if (available && !was && backend->networkSink_) backend->networkSink_->networkAvailable();
        }),
        this);
    return true;
}

NativeWindow* GtkBackend::findWindow(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() || !it->second->window ? nullptr : it->second.get();
}

Result<void> GtkBackend::createWindow(const WindowDefinition& definition, const Icon& icon, WindowEventSink& sink) {
    if (findWindow(definition.label)) return fail("a window with label `" + definition.label + "` already exists");
    auto window = openWindow(definition, icon, sink);
    if (!window) return window.error();
    windows_.insert_or_assign(definition.label, std::move(window).value());
    return {};
}

void GtkBackend::destroyWindow(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    for (auto w = webviews_.begin(); w != webviews_.end();) {
        if (w->second->windowLabel == label) {
            closeWebView(*w->second);
            w = webviews_.erase(w);
        } else {
            ++w;
        }
    }
    closeWindow(*it->second);
    windows_.erase(it);
}

WindowState GtkBackend::windowState(const std::string& label) const {
    const NativeWindow* window = findWindow(label);
    if (!window) return {};
    return readWindowState(*window);
}

void GtkBackend::setFullscreen(const std::string& label, bool fullscreen) {
    if (NativeWindow* window = findWindow(label)) setWindowFullscreen(*window, fullscreen);
}

void GtkBackend::startDragging(const std::string& label) {
    NativeWindow* window = findWindow(label);
    if (!window) return;
    GdkDisplay* display = gtk_widget_get_display(window->window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window->window), 1, x, y, gtk_get_current_event_time());
}

void GtkBackend::toggleMaximize(const std::string& label) {
    NativeWindow* window = findWindow(label);
    if (!window) return;
    if (gtk_window_is_maximized(GTK_WINDOW(window->window)))
        gtk_window_unmaximize(GTK_WINDOW(window->window));
    else
        gtk_window_maximize(GTK_WINDOW(window->window));
}

Result<void> GtkBackend::createWebView(const std::string& windowLabel, const WebViewSetup& setup,
                                       WebViewEventSink& sink) {
    NativeWindow* window = findWindow(windowLabel);
    if (!window) return fail("window `" + windowLabel + "` not found");
    if (webviews_.count(setup.label)) return fail("a webview with label `" + setup.label + "` already exists");
    auto webview = openWebView(*this, *window, setup, sink);
    if (!webview) return webview.error();
    webviews_.insert_or_assign(setup.label, std::move(webview).value());
    return {};
}

void GtkBackend::destroyWebView(const std::string& webviewLabel) {
    auto it = webviews_.find(webviewLabel);
    if (it == webviews_.end()) return;
    // The engine may be inside one of its own signals (window.close()): let it unwind first.
    std::shared_ptr<NativeWebView> doomed(std::move(it->second));
    webviews_.erase(it);
    *doomed->alive = false;
    post([doomed] { closeWebView(*doomed); });
}

void GtkBackend::navigate(const std::string& webviewLabel, const std::string& url) {
    auto it = webviews_.find(webviewLabel);
    if (it != webviews_.end()) navigateWebView(*it->second, url);
}

void GtkBackend::evaluateScript(const std::string& webviewLabel, const std::string& script) {
    auto it = webviews_.find(webviewLabel);
    if (it == webviews_.end() || !it->second->view) return;
    webkit_web_view_evaluate_javascript(it->second->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void GtkBackend::setColorScheme(const std::string& webviewLabel, Theme theme) {
    auto it = webviews_.find(webviewLabel);
    if (it != webviews_.end()) applyColorScheme(*it->second, theme);
}

}  // namespace porthole::gtk
