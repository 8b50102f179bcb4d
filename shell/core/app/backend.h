// The seam between the portable core and one platform (GTK + WebKitGTK, Win32 + WebView2, or the
// recording test double). A backend translates platform events into calls on the sinks below and
// carries out what the core asks; it holds no policy of its own.
//
// Every call happens on the main thread, except Backend::post, which any thread may call.
// Windows and web views are named by their labels.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/desktop_types.h"
#include "core/app/engine_policy.h"
#include "core/app/navigation_failure.h"
#include "core/app/process_failure.h"
#include "core/app/types.h"
#include "core/app/webview_setup.h"
#include "core/app/window_definition.h"
#include "core/result.h"

namespace porthole {

// Implemented by the core: what a native window reports.
class WindowEventSink {
public:
    virtual void windowResized(const std::string& label, PhysicalSize size) = 0;
    virtual void windowMoved(const std::string& label, PhysicalPosition position) = 0;
    virtual void windowCloseRequested(const std::string& label) = 0;
    virtual void windowDestroyed(const std::string& label) = 0;
    virtual void windowFocusChanged(const std::string& label, bool focused) = 0;
    virtual void windowScaleChanged(const std::string& label, double scaleFactor, PhysicalSize size) = 0;
    virtual void windowThemeChanged(const std::string& label, Theme theme) = 0;
    // File drags over the window (paths, positions relative to the client area).
    virtual void windowDragEvent(const std::string& label, const DragEvent& event) = 0;

protected:
    ~WindowEventSink() = default;
};

// Implemented by the core: what a web view reports.
class WebViewEventSink {
public:
    // A navigation of the web view is about to start; the backend carries the answer out.
    virtual NavigationDecision navigationStarting(const std::string& webviewLabel,
                                                  const NavigationRequest& request) = 0;
    // A page asked for a new window (target=_blank, window.open). Answer true when it is handled,
    // i.e. the backend must open nothing and leave the current page where it is.
    virtual bool newWindowRequested(const std::string& webviewLabel, const std::string& url) = 0;
    // The page ran window.close().
    virtual void pageCloseRequested(const std::string& webviewLabel) = 0;
    virtual void fullscreenElementChanged(const std::string& webviewLabel, bool containsFullscreenElement) = 0;
    virtual void webviewFocusChanged(const std::string& webviewLabel, bool focused) = 0;
    virtual void pageLoad(const std::string& webviewLabel, const std::string& url, bool finished) = 0;
    // A request on one of the custom schemes of the setup. `head` has the method, the address in
    // the canonical form "<scheme>://localhost/<path>" and the headers, and no body: the core asks
    // `body` for it only when the request's head does not already decide the answer, and never
    // after this call has returned. The responder may be called later.
    virtual void schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest head,
                               const BodySource& body, Responder respond) = 0;
    // A string message posted by the page; non-string messages are dropped by the backend.
    virtual void messageReceived(const std::string& webviewLabel, const std::string& sourceUrl,
                                 const std::string& text) = 0;
    // The main frame's navigation to `url` ended without a page from the server (an HTTP answer,
    // whatever its status, is not a failure). Reported before the load's end (pageLoad finished).
    // Answers true when the shell shows a page of its own instead: an engine that can leave out
    // its own error page then does.
    virtual bool navigationFailed(const std::string& webviewLabel, const std::string& url,
                                  NavigationFailure failure) = 0;
    // The engine started a download of `url` from this web view, with its own prompt and folder: the
    // backend only reports it and changes nothing of it. An engine that ends the download's
    // navigation as a failure reports that failure first.
    virtual void downloadStarting(const std::string& webviewLabel, const std::string& url) = 0;
    // One of the engine's processes under the web view failed. Called from inside the engine's
    // event: the core acts on a later turn (a navigation, or destroyWebView then createWebView
    // with the same label in the same window).
    virtual void processFailed(const std::string& webviewLabel, ProcessFailure failure) = 0;

protected:
    ~WebViewEventSink() = default;
};

// Implemented by the core: what the system reports outside any window.
class SystemEventSink {
public:
    // The system says a network is available again (it may say so more than once in a row).
    virtual void networkAvailable() = 0;

protected:
    ~SystemEventSink() = default;
};

// What a window looks like right now, as the platform reports it.
struct WindowState {
    PhysicalSize innerSize;
    PhysicalSize outerSize;
    PhysicalPosition innerPosition;
    PhysicalPosition outerPosition;
    double scaleFactor = 1.0;
    bool focused = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool visible = false;
    Theme theme = Theme::Light;
};

class Backend {
public:
    virtual ~Backend() = default;

    // "linux" or "windows": the operating-system name the page scripts receive.
    virtual std::string_view osName() const = 0;
    // Whether the engine itself deals with addresses of schemes it cannot show.
    virtual ForeignLinks foreignLinks() const = 0;

    // Runs the event loop on the calling thread. `ready` is called once, on the loop's first turn.
    // Returns the code given to exit().
    virtual int run(std::function<void()> ready) = 0;
    virtual void exit(int code) = 0;
    // Queues a task for the main thread. Safe to call from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs a task on the main thread once `delay` has passed. Main thread only.
    virtual void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Starts reporting the system's network changes to the sink. False when the platform has no
    // such signal (nothing will be reported).
    virtual bool watchNetwork(SystemEventSink& sink) = 0;

    virtual Result<void> createWindow(const WindowDefinition& definition, const Icon& icon,
                                      WindowEventSink& sink) = 0;
    virtual void destroyWindow(const std::string& label) = 0;
    virtual WindowState windowState(const std::string& label) const = 0;
    virtual void setFullscreen(const std::string& label, bool fullscreen) = 0;
    virtual void startDragging(const std::string& label) = 0;
    virtual void toggleMaximize(const std::string& label) = 0;

    virtual std::vector<Monitor> monitors() const = 0;
    virtual std::optional<Monitor> primaryMonitor() const = 0;
    virtual PhysicalPosition cursorPosition() const = 0;

    // Creates the web view inside the window and navigates to the setup's start address.
    virtual Result<void> createWebView(const std::string& windowLabel, const WebViewSetup& setup,
                                       WebViewEventSink& sink) = 0;
    virtual void destroyWebView(const std::string& webviewLabel) = 0;
    // Loads an address in the web view's main frame; custom-scheme addresses come in their
    // canonical "<scheme>://localhost/<path>" form.
    virtual void navigate(const std::string& webviewLabel, const std::string& url) = 0;
    virtual void evaluateScript(const std::string& webviewLabel, const std::string& script) = 0;
    virtual void setColorScheme(const std::string& webviewLabel, Theme theme) = 0;

    // Desktop parts. A backend without one of them keeps the default, which answers that it is
    // not supported on this platform.

    // Decodes one PNG or ICO image (an ICO gives its largest picture). The core has already
    // checked the declared dimensions against its limits.
    virtual Result<RgbaImage> decodeImage(ImageFormat format, const std::vector<std::uint8_t>& bytes) const;
    // Shows `menu` as the window's menu bar (nothing removes it) while keeping the client area's
    // size; activations go to `sink`.
    virtual Result<void> setWindowMenu(const std::string& windowLabel, const NativeMenu* menu, DesktopEventSink& sink);
    // Pops `menu` up over the window, at a position of the client area or under the pointer.
    virtual Result<void> popupMenu(const std::string& windowLabel, const NativeMenu& menu,
                                   std::optional<PhysicalPosition> at, DesktopEventSink& sink);
    // Creates the tray icon with this id, or brings the existing one up to date.
    virtual Result<void> showTrayIcon(const NativeTray& tray, DesktopEventSink& sink);
    virtual void removeTrayIcon(const std::string& trayId);
    // Runs an editing command (copy, paste...) or a window action of a predefined menu item.
    virtual Result<void> runItemAction(const std::string& windowLabel, ItemAction action);
};

}  // namespace porthole
