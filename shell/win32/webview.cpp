#include "win32/webview.h"

#include <commctrl.h>

#include "core/names.h"
#include "core/webview2/pseudo_host.h"
#include "win32/com_result.h"
#include "win32/drop_target.h"
#include "win32/engine_creation.h"
#include "win32/process_failures.h"
#include "win32/scheme_requests.h"
#include "win32/webview_events.h"
#include "win32/webview_settings.h"
#include "win32/wide_text.h"

namespace porthole::win32 {

namespace {

LRESULT CALLBACK containerProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS) {
        if (HWND child = GetWindow(handle, GW_CHILD)) SetFocus(child);
        return 0;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

}  // namespace

WebView::WebView(const std::shared_ptr<NativeWindow>& window, const WebViewSetup& setup, WebViewEventSink& sink,
                 PostToMainThread post)
    : window_(window), mainHandle_(window->handle), setup_(setup), link_(std::make_shared<WebViewLink>()) {
    link_->label = setup.label;
    link_->sink = &sink;
    link_->post = std::move(post);
    link_->customSchemes = setup.customSchemes;
    link_->httpsLocalAddresses = setup.httpsLocalAddresses;
}

WebView::~WebView() {
    // Before the engine closes: completing a deferral after the view's close fails inside the engine.
    answerPendingRequests(*link_);
    link_->alive = false;
    for (HWND child : dropWindows_) RevokeDragDrop(child);
    if (hooked_ && IsWindow(mainHandle_))
        RemoveWindowSubclass(mainHandle_, mainWindowHook, reinterpret_cast<UINT_PTR>(this));
    if (controller_) controller_->Close();
    webview_.reset();
    controller_.reset();
    environment_.reset();
    if (container_ && IsWindow(container_)) DestroyWindow(container_);
}

Result<std::unique_ptr<WebView>> WebView::create(const std::shared_ptr<NativeWindow>& window,
                                                 const WebViewSetup& setup, const std::wstring& profileFolder,
                                                 WebViewEventSink& sink, PostToMainThread post) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::unique_ptr<WebView> view(new WebView(window, setup, sink, std::move(post)));
    if (auto built = view->build(profileFolder); !built) return built.error();
    return view;
}

// The creation steps in the engine's order.
Result<void> WebView::build(const std::wstring& profileFolder) {
    std::weak_ptr<NativeWindow> watched = window_;
    StillWanted wanted = [watched] {
        auto window = watched.lock();
        return window && window->handle != nullptr;
    };
    if (auto r = createContainer(); !r) return r;
    auto environment = createEnvironment(setup_, profileFolder, wanted);
    if (!environment) return environment.error();
    environment_ = *environment;
    link_->environment = environment_;
    auto controller = createController(environment_.get(), container_, setup_, wanted);
    if (!controller) return controller.error();
    controller_ = *controller;
    if (auto r = checked(controller_->get_CoreWebView2(webview_.put()), "get_CoreWebView2"); !r) return r;
    if (!webview_) return fail("the engine gave no web view");
    if (auto r = applyColorScheme(webview_.get(), setup_.colorScheme); !r) return r;
    if (auto r = applyBackground(controller_.get(), setup_); !r) return r;
    if (auto r = applySettings(webview_.get(), setup_); !r) return r;
    if (auto r = addPageEventHandlers(webview_.get(), link_); !r) return r;
    if (auto r = addProcessFailedHandler(webview_.get(), link_); !r) return r;
    // The first script is the page's `ipc` object, which the message handler answers.
    if (!setup_.startupScripts.empty()) {
        if (auto r = addDocumentScript(webview_.get(), setup_.startupScripts.front().source, wanted); !r) return r;
    }
    if (auto r = addMessageHandler(webview_.get(), link_); !r) return r;
    if (auto r = addCustomSchemes(webview_.get(), link_); !r) return r;
    for (std::size_t i = 1; i < setup_.startupScripts.size(); ++i) {
        if (auto r = addDocumentScript(webview_.get(), setup_.startupScripts[i].source, wanted); !r) return r;
    }
    if (setup_.clipboardAccess) {
        if (auto r = addClipboardPermissionHandler(webview_.get()); !r) return r;
    }
    if (auto r = navigate(); !r) return r;
    hookMainWindow();
    if (auto r = checked(controller_->put_IsVisible(setup_.visible ? TRUE : FALSE), "put_IsVisible"); !r) return r;
    if (setup_.focused) {
        if (auto r = checked(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), "MoveFocus"); !r)
            return r;
    }
    if (setup_.browserExtensions && setup_.extensionsFolder)
        return fail("Loading browser extensions from a folder is not supported by this shell");
    if (setup_.dragDrop) {
        if (auto r = registerDropTarget(); !r) return r;
    }
    if (auto r = fillMainWindow(); !r) return r;
    return addFocusAndFullscreenHandlers(controller_.get(), webview_.get(), link_);
}

Result<void> WebView::createContainer() {
    const std::wstring className = widen(names::kWebViewClassName);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = containerProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW(&windowClass);  // a repeated registration is harmless

    RECT client{};
    GetClientRect(mainHandle_, &client);
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | (setup_.visible ? WS_VISIBLE : 0);
    container_ = CreateWindowExW(0, className.c_str(), nullptr, style, 0, 0, client.right - client.left,
                                 client.bottom - client.top, mainHandle_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!container_) return fail(errorText(GetLastError()));
    if (!SetWindowPos(container_, HWND_TOP, 0, 0, 0, 0,
                      SWP_ASYNCWINDOWPOS | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE))
        return fail(errorText(GetLastError()));
    return {};
}

void WebView::setColorScheme(Theme theme) {
    // A later theme change that the engine refuses leaves the page in its old scheme; nothing to undo.
    if (webview_) (void)applyColorScheme(webview_.get(), theme);
}

Result<void> WebView::navigate() {
    const std::string start = setup_.startAddress.href();
    if (start == "about:blank") return {};
    const std::string address = webview2::pseudoHostAddress(start, setup_.customSchemes, setup_.httpsLocalAddresses);
    const std::wstring target = widen(address);
    return checked(webview_->Navigate(target.c_str()), "Navigate");
}

void WebView::navigate(const std::string& url) {
    if (!webview_) return;
    const std::wstring target = widen(webview2::pseudoHostAddress(url, setup_.customSchemes, setup_.httpsLocalAddresses));
    webview_->Navigate(target.c_str());
}

void WebView::hookMainWindow() {
    hooked_ = SetWindowSubclass(mainHandle_, mainWindowHook, reinterpret_cast<UINT_PTR>(this),
                                reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK WebView::mainWindowHook(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self) {
    auto* view = reinterpret_cast<WebView*>(self);
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) (void)view->fillMainWindow();  // the engine keeps its old bounds
        break;
    case WM_MOVE:
    case WM_MOVING:
        if (view->controller_) view->controller_->NotifyParentWindowPositionChanged();
        break;
    case WM_SETFOCUS:
    case WM_ENTERSIZEMOVE:
        if (view->controller_) view->controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(handle, mainWindowHook, id);
        view->hooked_ = false;
        break;
    default:
        break;
    }
    return DefSubclassProc(handle, message, wParam, lParam);
}

Result<void> WebView::registerDropTarget() {
    if (auto controller4 = controller_.as<ICoreWebView2Controller4>()) {
        if (auto r = checked(controller4->put_AllowExternalDrop(FALSE), "AllowExternalDrop"); !r) return r;
    }
    OleInitialize(nullptr);
    std::weak_ptr<NativeWindow> watched = window_;
    struct Takeover {
        WebView* view;
        DragReport report;
    } takeover{this, [watched](const DragEvent& event) {
                   if (auto window = watched.lock(); window && window->sink)
                       window->sink->windowDragEvent(window->label, event);
               }};
    EnumChildWindows(
        container_,
        [](HWND child, LPARAM context) -> BOOL {
            auto* state = reinterpret_cast<Takeover*>(context);
            if (replaceDropTarget(child, state->view->container_, state->report))
                state->view->dropWindows_.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&takeover));
    return {};
}

Result<void> WebView::fillMainWindow() {
    RECT client{};
    GetClientRect(mainHandle_, &client);
    const RECT bounds{0, 0, client.right - client.left, client.bottom - client.top};
    if (controller_) {
        if (auto r = checked(controller_->put_Bounds(bounds), "put_Bounds"); !r) return r;
    }
    SetWindowPos(container_, nullptr, 0, 0, bounds.right, bounds.bottom,
                 SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE | SWP_NOZORDER);
    return {};
}

void WebView::evaluateScript(const std::string& script) {
    if (!webview_) return;
    const std::wstring text = widen(script);
    webview_->ExecuteScript(text.c_str(), nullptr);
}

}  // namespace porthole::win32
