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
    GtkWidget* layout = nullptr;   // the menu bar (if any) above the content
    GtkWidget* menuBar = nullptr;
    GtkAccelGroup* menuAccelerators = nullptr;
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

// The window's menu bar: drawn from `menu` (or removed when it is null). The content box keeps its
// size request, so the client area the page sees stays the same and the window grows by the bar.
void setMenuBar(NativeWindow& window, const NativeMenu* menu, DesktopEventSink& sink);
// A GTK menu for `menu`; activations are reported to `sink`. Accelerators are bound in `group`
// when one is given, otherwise only shown.
GtkWidget* buildMenu(const NativeMenu& menu, DesktopEventSink& sink, GtkAccelGroup* group);

// An external file drag in progress over a web view.
struct FileDrag {
    bool active = false;      // files are being dragged over the view
    bool ignored = false;     // the drag carries no files: refused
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

// Sets GTK's dark preference, which the engine reads for prefers-color-scheme, without taking it
// for a change of the desktop's preference.
void setEnginePreferDark(bool dark);

// What a load error of the engine means for the shell.
NavigationFailure navigationFailureOf(const GError* error);
// Why the web process of a web view ended, as the core reads it (process_failures.cpp).
ProcessFailure processFailureOf(WebKitWebProcessTerminationReason reason);

// Registers the setup's custom schemes on the web view's context.
void registerSchemes(GtkBackend& backend, NativeWebView& webview, WebKitWebContext* context,
                     const std::vector<std::string>& schemes);

// Asks the user where to save each download started in the web view's context.
void attachDownloads(NativeWebView& webview, WebKitWebContext* context);

// F5 and Ctrl+R reload the page; Ctrl+Shift+R and Ctrl+F5 reload it from the network.
void attachReloadKeys(NativeWebView& webview);

// Names the program after the application identifier and starts GTK. The desktop matches a
// window to its desktop entry (com.meludora.app.desktop, and so its icon and name) by the window's
// class on X11 (WM_CLASS, both its instance and class parts) and by its application id on Wayland;
// GTK takes both from the program name and class set here, before any window exists.
Result<void> startGtk(const std::string& applicationId);

// Starts checking, in a child process, that this machine can create the content process sandbox,
// unless the user opted out. Called before GTK starts, so the check runs meanwhile.
void startSandboxCheck();

// Turns the content process sandbox on, once the check has answered (started here if it was not
// yet). Where the machine cannot create it, writes one line to standard error and ends the process
// with the fatal status, unless the user opted out.
void enableSandbox(WebKitWebContext* context);

// Takes external drags at the web view so the engine never navigates to anything dropped: files
// become the window's drag events, links and text are refused.
void attachFileDrop(NativeWebView& webview);

}  // namespace porthole::gtk
