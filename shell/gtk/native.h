// The GTK objects behind one window and one web view, and the functions that build them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/app/backend.h"

namespace porthole::gtk {

class GtkBackend;

struct NativeWindow {
    std::string label;
    WindowDefinition definition;
    WindowEventSink* sink = nullptr;
    GtkWidget* window = nullptr;   // null once destroyed
    GtkWidget* content = nullptr;  // holds the web view; keeps the client size when the web view goes
    GdkPixbuf* icon = nullptr;
    double scale = 1.0;
    PhysicalSize size;
    PhysicalPosition position;
    GdkWindowState state = static_cast<GdkWindowState>(0);
    Theme theme = Theme::Light;
    bool focused = false;
    bool destroyedByCore = false;
    gulong preferDarkHandler = 0;
    gulong themeNameHandler = 0;

    ~NativeWindow();
};

Result<std::unique_ptr<NativeWindow>> openWindow(const WindowDefinition& definition, const Icon& icon,
                                                  WindowEventSink& sink);
void closeWindow(NativeWindow& window);
WindowState readWindowState(const NativeWindow& window);
void setWindowFullscreen(NativeWindow& window, bool fullscreen);

// An external file drag in progress over a web view.
struct FileDrag {
    bool active = false;      // files are being dragged over the view
    bool ignored = false;     // the drag carries no files: left to the engine
    bool wantEnter = false;   // waiting for the file list to report the enter
    bool dropping = false;    // waiting for the file list to report the drop
    bool leavePending = false;
    std::vector<std::string> paths;
    double x = 0, y = 0;
};

struct NativeWebView {
    std::string label;
    std::string windowLabel;
    GtkBackend* backend = nullptr;
    WebViewEventSink* sink = nullptr;
    WebKitWebView* view = nullptr;
    // Cleared when the web view goes; scheme requests still in flight check it before answering.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    FileDrag drag;

    ~NativeWebView();
};

Result<std::unique_ptr<NativeWebView>> openWebView(GtkBackend& backend, NativeWindow& window,
                                                    const WebViewSetup& setup, WebViewEventSink& sink);
void closeWebView(NativeWebView& webview);
void navigateWebView(NativeWebView& webview, const std::string& url);
void applyColorScheme(NativeWebView& webview, Theme theme);

// What a load error of the engine means for the shell.
NavigationFailure navigationFailureOf(const GError* error);

// Registers the setup's custom schemes on the web view's context.
void registerSchemes(GtkBackend& backend, NativeWebView& webview, WebKitWebContext* context,
                     const std::vector<std::string>& schemes);

// Takes external file drags at the web view so the engine never navigates to a dropped file, and
// reports them as the window's drag events.
void attachFileDrop(NativeWebView& webview);

}  // namespace porthole::gtk
