// One engine web view inside a native window: its creation in the engine's order, the engine's
// events to the core, and the hook that makes it follow the main window.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <memory>
#include <string>

#include "core/app/backend.h"
#include "win32/com_callback.h"
#include "win32/main_window_win32.h"

namespace porthole::win32 {

// Hands a task to the main thread's event loop (Backend::post).
using PostToMainThread = std::function<void(std::function<void()>)>;

class WebView {
public:
    // Synchronous for the caller: the engine's asynchronous steps are awaited by pumping messages.
    static Result<std::unique_ptr<WebView>> create(NativeWindow& window, const WebViewSetup& setup,
                                                   const std::wstring& profileFolder, WebViewEventSink& sink,
                                                   PostToMainThread post);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void evaluateScript(const std::string& script);
    // Loads an address; custom-scheme addresses are given in their canonical form.
    void navigate(const std::string& url);
    void setColorScheme(Theme theme);

private:
    WebView(NativeWindow& window, const WebViewSetup& setup, WebViewEventSink& sink, PostToMainThread post);

    Result<void> createContainer();
    Result<void> createEnvironment(const std::wstring& profileFolder);
    Result<void> createController();
    Result<void> applySettings();
    Result<void> addEventHandlers();
    Result<void> addScript(const std::string& source);
    Result<void> addMessageHandler();
    Result<void> addCustomSchemes();
    Result<void> navigateToStart();
    void hookMainWindow();
    void registerDropTarget();
    void fillMainWindow();
    Result<void> addFocusAndFullscreenHandlers();

    void answerSchemeRequest(ICoreWebView2WebResourceRequestedEventArgs* args);

    static LRESULT CALLBACK mainWindowHook(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR self);

    NativeWindow& window_;
    const WebViewSetup setup_;
    WebViewEventSink& sink_;
    PostToMainThread post_;
    HWND container_ = nullptr;
    bool hooked_ = false;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webview_;
    std::vector<HWND> dropWindows_;
    ComPtr<IDropTarget> dropTarget_;
};

}  // namespace porthole::win32
