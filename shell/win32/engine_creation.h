// The engine's asynchronous creation steps (environment, controller, document scripts), awaited by
// pumping the main thread's messages. Each completion handler owns its result slot together with the
// waiting step, so a completion that arrives after the step gave up writes into memory still alive.
#pragma once

#include <functional>
#include <string>

#include "core/app/webview_setup.h"
#include "win32/com_ptr.h"

namespace porthole::win32 {

// Asked between messages: false once the window the web view is for has gone.
using StillWanted = std::function<bool()>;

Result<ComPtr<ICoreWebView2Environment>> createEnvironment(const WebViewSetup& setup, const std::wstring& profileFolder,
                                                           const StillWanted& wanted);
Result<ComPtr<ICoreWebView2Controller>> createController(ICoreWebView2Environment* environment, HWND container,
                                                         const WebViewSetup& setup, const StillWanted& wanted);
Result<void> addDocumentScript(ICoreWebView2* webview, const std::string& source, const StillWanted& wanted);

}  // namespace porthole::win32
