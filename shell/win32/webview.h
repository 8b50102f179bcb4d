// One engine web view inside a native window: its creation in the engine's order, and the hook that
// makes it follow the main window. The engine's events are in webview_events, the custom
// schemes in scheme_requests, the asynchronous creation steps in engine_creation.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/backend.h"
#include "win32/com_ptr.h"
#include "win32/webview_link.h"
#include "win32/window.h"

namespace porthole::win32 {

class WebView {
public:
    // Synchronous for the caller: the engine's asynchronous steps are awaited by pumping messages.
    // Fails when the window goes while the engine is being created.
    static Result<std::unique_ptr<WebView>> create(const std::shared_ptr<NativeWindow>& window,
                                                   const WebViewSetup& setup, const std::wstring& profileFolder,
                                                   WebViewEventSink& sink, PostToMainThread post);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void evaluateScript(const std::string& script);
    // Loads an address; custom-scheme addresses are given in their canonical form.
    void navigate(const std::string& url);
    void setColorScheme(Theme theme);

private:
    WebView(const std::shared_ptr<NativeWindow>& window, const WebViewSetup& setup, WebViewEventSink& sink,
            PostToMainThread post);

    Result<void> build(const std::wstring& profileFolder);
    Result<void> createContainer();
    Result<void> navigate();
    void hookMainWindow();
    Result<void> registerDropTarget();
    Result<void> fillMainWindow();

    static LRESULT CALLBACK mainWindowHook(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR self);

    std::weak_ptr<NativeWindow> window_;
    HWND mainHandle_ = nullptr;
    const WebViewSetup setup_;
    std::shared_ptr<WebViewLink> link_;
    HWND container_ = nullptr;
    bool hooked_ = false;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webview_;
    std::vector<HWND> dropWindows_;
};

}  // namespace porthole::win32
