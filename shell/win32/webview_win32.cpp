#include "win32/webview_win32.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "core/names.h"
#include "core/webview2/pseudo_host.h"
#include "core/webview2/web_error_status.h"
#include "win32/drop_target_win32.h"
#include "win32/environment_options_win32.h"
#include "win32/webview2_loader.h"
#include "win32/wide_text.h"

namespace porthole::win32 {
namespace {

Result<void> checked(HRESULT result, const char* step) {
    if (SUCCEEDED(result)) return {};
    return fail(std::string(step) + ": " + hresultText(result));
}

// Runs the main thread's message loop until `done`; a quit message met on the way is put back.
Result<void> pumpUntil(const bool& done) {
    MSG message;
    while (!done) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return fail("the event loop ended before the web view was created");
        }
        if (got == -1) return fail(errorText(GetLastError()));
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return {};
}

LRESULT CALLBACK containerProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS) {
        if (HWND child = GetWindow(handle, GW_CHILD)) SetFocus(child);
        return 0;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

std::string reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "";
    }
}

std::vector<std::uint8_t> readStream(IStream* stream) {
    std::vector<std::uint8_t> bytes;
    if (!stream) return bytes;
    std::uint8_t buffer[16384];
    for (;;) {
        ULONG read = 0;
        HRESULT result = stream->Read(buffer, sizeof buffer, &read);
        if (read) bytes.insert(bytes.end(), buffer, buffer + read);
        if (FAILED(result) || result == S_FALSE || read == 0) break;
    }
    return bytes;
}

}  // namespace

WebView::WebView(NativeWindow& window, const WebViewSetup& setup, WebViewEventSink& sink, PostToMainThread post)
    : window_(window), setup_(setup), sink_(sink), post_(std::move(post)) {}

WebView::~WebView() {
    for (HWND child : dropWindows_) RevokeDragDrop(child);
    if (hooked_ && window_.handle) RemoveWindowSubclass(window_.handle, mainWindowHook, reinterpret_cast<UINT_PTR>(this));
    if (controller_) controller_->Close();
    webview_.reset();
    controller_.reset();
    environment_.reset();
    if (container_ && IsWindow(container_)) DestroyWindow(container_);
}

Result<std::unique_ptr<WebView>> WebView::create(NativeWindow& window, const WebViewSetup& setup,
                                                 const std::wstring& profileFolder, WebViewEventSink& sink,
                                                 PostToMainThread post) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::unique_ptr<WebView> view(new WebView(window, setup, sink, std::move(post)));
    if (auto r = view->createContainer(); !r) return r.error();
    if (auto r = view->createEnvironment(profileFolder); !r) return r.error();
    if (auto r = view->createController(); !r) return r.error();
    if (auto r = checked(view->controller_->get_CoreWebView2(view->webview_.put()), "get_CoreWebView2"); !r)
        return r.error();
    if (!view->webview_) return fail("the engine gave no web view");
    view->setColorScheme(setup.colorScheme);
    if (auto controller2 = view->controller_.as<ICoreWebView2Controller2>()) {
        if (setup.transparent) {
            controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
        } else if (setup.backgroundColor) {
            const Color& c = *setup.backgroundColor;
            controller2->put_DefaultBackgroundColor(
                COREWEBVIEW2_COLOR{static_cast<BYTE>(c.alpha == 0 ? 0 : 255), c.red, c.green, c.blue});
        }
    }
    if (auto r = view->applySettings(); !r) return r.error();
    if (auto r = view->addEventHandlers(); !r) return r.error();
    // The first script is the page's `ipc` object, which the message handler answers.
    if (!setup.startupScripts.empty()) {
        if (auto r = view->addScript(setup.startupScripts.front().source); !r) return r.error();
    }
    if (auto r = view->addMessageHandler(); !r) return r.error();
    if (auto r = view->addCustomSchemes(); !r) return r.error();
    for (std::size_t i = 1; i < setup.startupScripts.size(); ++i) {
        if (auto r = view->addScript(setup.startupScripts[i].source); !r) return r.error();
    }
    if (auto r = view->navigateToStart(); !r) return r.error();
    view->hookMainWindow();
    view->controller_->put_IsVisible(setup.visible ? TRUE : FALSE);
    if (setup.focused) view->controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    if (setup.dragDrop) view->registerDropTarget();
    view->fillMainWindow();
    if (auto r = view->addFocusAndFullscreenHandlers(); !r) return r.error();
    return view;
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
    GetClientRect(window_.handle, &client);
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | (setup_.visible ? WS_VISIBLE : 0);
    container_ = CreateWindowExW(0, className.c_str(), nullptr, style, 0, 0, client.right - client.left,
                                 client.bottom - client.top, window_.handle, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
    if (!container_) return fail(errorText(GetLastError()));
    if (!SetWindowPos(container_, HWND_TOP, 0, 0, 0, 0,
                      SWP_ASYNCWINDOWPOS | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE))
        return fail(errorText(GetLastError()));
    return {};
}

Result<void> WebView::createEnvironment(const std::wstring& profileFolder) {
    EnvironmentOptionValues values;
    values.additionalBrowserArguments = widen(browserArguments(setup_));
    values.language = userInterfaceLanguage();
    values.browserExtensionsEnabled = setup_.browserExtensions;
    ComPtr<ICoreWebView2EnvironmentOptions> options(makeEnvironmentOptions(values));

    bool done = false;
    HRESULT outcome = E_FAIL;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(
        makeCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
            [this, &done, &outcome](HRESULT result, ICoreWebView2Environment* environment) {
                outcome = environment ? result : (FAILED(result) ? result : E_POINTER);
                if (SUCCEEDED(outcome)) environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
                done = true;
                return S_OK;
            }));
    HRESULT started = createEnvironmentWithOptions(nullptr, profileFolder.c_str(), options.get(), handler.get());
    if (auto r = checked(started, "CreateCoreWebView2EnvironmentWithOptions"); !r) return r;
    if (auto r = pumpUntil(done); !r) return r;
    return checked(outcome, "CreateCoreWebView2EnvironmentWithOptions");
}

Result<void> WebView::createController() {
    bool done = false;
    HRESULT outcome = E_FAIL;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(
        makeCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
            [this, &done, &outcome](HRESULT result, ICoreWebView2Controller* controller) {
                outcome = controller ? result : (FAILED(result) ? result : E_POINTER);
                if (SUCCEEDED(outcome)) controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
                done = true;
                return S_OK;
            }));
    HRESULT started = E_FAIL;
    if (auto environment10 = environment_.as<ICoreWebView2Environment10>()) {
        ComPtr<ICoreWebView2ControllerOptions> options;
        if (auto r = checked(environment10->CreateCoreWebView2ControllerOptions(options.put()),
                             "CreateCoreWebView2ControllerOptions");
            !r)
            return r;
        if (!options) return fail("CreateCoreWebView2ControllerOptions gave no options");
        if (auto r = checked(options->put_IsInPrivateModeEnabled(setup_.privateMode ? TRUE : FALSE),
                             "put_IsInPrivateModeEnabled");
            !r)
            return r;
        started = environment10->CreateCoreWebView2ControllerWithOptions(container_, options.get(), handler.get());
    } else {
        started = environment_->CreateCoreWebView2Controller(container_, handler.get());
    }
    if (auto r = checked(started, "CreateCoreWebView2Controller"); !r) return r;
    if (auto r = pumpUntil(done); !r) return r;
    return checked(outcome, "CreateCoreWebView2Controller");
}

void WebView::setColorScheme(Theme theme) {
    auto webview13 = webview_.as<ICoreWebView2_13>();
    if (!webview13) return;
    ComPtr<ICoreWebView2Profile> profile;
    if (FAILED(webview13->get_Profile(profile.put())) || !profile) return;
    profile->put_PreferredColorScheme(theme == Theme::Dark ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                                           : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
}

Result<void> WebView::applySettings() {
    ComPtr<ICoreWebView2Settings> settings;
    if (auto r = checked(webview_->get_Settings(settings.put()), "get_Settings"); !r) return r;
    if (!settings) return fail("get_Settings gave no settings");
    const struct {
        HRESULT result;
        const char* name;
    } steps[] = {
        {settings->put_IsStatusBarEnabled(FALSE), "IsStatusBarEnabled"},
        {settings->put_AreDefaultContextMenusEnabled(setup_.defaultContextMenus), "AreDefaultContextMenusEnabled"},
        {settings->put_IsZoomControlEnabled(setup_.zoomHotkeys), "IsZoomControlEnabled"},
        {settings->put_AreDevToolsEnabled(setup_.devtools), "AreDevToolsEnabled"},
        {settings->put_IsScriptEnabled(!setup_.scriptsDisabled), "IsScriptEnabled"},
    };
    for (const auto& step : steps)
        if (auto r = checked(step.result, step.name); !r) return r;
    if (setup_.userAgent) {
        if (auto settings2 = settings.as<ICoreWebView2Settings2>()) {
            const std::wstring agent = widen(*setup_.userAgent);
            if (auto r = checked(settings2->put_UserAgent(agent.c_str()), "UserAgent"); !r) return r;
        }
    }
    if (!setup_.browserAcceleratorKeys) {
        if (auto settings3 = settings.as<ICoreWebView2Settings3>())
            if (auto r = checked(settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE), "AreBrowserAcceleratorKeysEnabled"); !r)
                return r;
    }
    if (auto settings5 = settings.as<ICoreWebView2Settings5>())
        if (auto r = checked(settings5->put_IsPinchZoomEnabled(setup_.zoomHotkeys), "IsPinchZoomEnabled"); !r) return r;
    if (auto settings6 = settings.as<ICoreWebView2Settings6>())
        if (auto r = checked(settings6->put_IsSwipeNavigationEnabled(setup_.swipeGestures), "IsSwipeNavigationEnabled"); !r)
            return r;
    if (auto settings9 = settings.as<ICoreWebView2Settings9>())
        if (auto r = checked(settings9->put_IsNonClientRegionSupportEnabled(TRUE), "IsNonClientRegionSupportEnabled"); !r)
            return r;
    return {};
}

Result<void> WebView::addEventHandlers() {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> closeRequested(
        makeCallback<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>(
            [this](ICoreWebView2*, IUnknown*) {
                sink_.pageCloseRequested(setup_.label);
                return S_OK;
            }));
    if (auto r = checked(webview_->add_WindowCloseRequested(closeRequested.get(), &token), "add_WindowCloseRequested"); !r)
        return r;

    ComPtr<ICoreWebView2ContentLoadingEventHandler> contentLoading(
        makeCallback<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>(
            [this](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                LPWSTR source = nullptr;
                if (sender) sender->get_Source(&source);
                sink_.pageLoad(setup_.label, takeCoTaskString(source), false);
                return S_OK;
            }));
    if (auto r = checked(webview_->add_ContentLoading(contentLoading.get(), &token), "add_ContentLoading"); !r) return r;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted(
        makeCallback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                     ICoreWebView2NavigationCompletedEventArgs*>(
            [this](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
                LPWSTR source = nullptr;
                if (sender) sender->get_Source(&source);
                const std::string address = takeCoTaskString(source);
                BOOL success = TRUE;
                if (args && SUCCEEDED(args->get_IsSuccess(&success)) && !success) {
                    COREWEBVIEW2_WEB_ERROR_STATUS status{};  // 0: unknown
                    args->get_WebErrorStatus(&status);
                    // The engine has already shown its error page; the shell's own page replaces it.
                    sink_.navigationFailed(setup_.label, address,
                                           webview2::navigationFailureOf(static_cast<int>(status)));
                }
                sink_.pageLoad(setup_.label, address, true);
                return S_OK;
            }));
    if (auto r = checked(webview_->add_NavigationCompleted(navigationCompleted.get(), &token), "add_NavigationCompleted"); !r)
        return r;

    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting(
        makeCallback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                     ICoreWebView2NavigationStartingEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                if (!args) return E_POINTER;
                LPWSTR uri = nullptr;
                if (HRESULT result = args->get_Uri(&uri); FAILED(result)) return result;
                if (!sink_.navigationStarting(setup_.label, takeCoTaskString(uri))) return args->put_Cancel(TRUE);
                return S_OK;
            }));
    if (auto r = checked(webview_->add_NavigationStarting(navigationStarting.get(), &token), "add_NavigationStarting"); !r)
        return r;

    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindow(
        makeCallback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                     ICoreWebView2NewWindowRequestedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                if (!args) return E_POINTER;
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                if (sink_.newWindowRequested(setup_.label, takeCoTaskString(uri))) return args->put_Handled(TRUE);
                return S_OK;
            }));
    return checked(webview_->add_NewWindowRequested(newWindow.get(), &token), "add_NewWindowRequested");
}

Result<void> WebView::addScript(const std::string& source) {
    bool done = false;
    HRESULT outcome = E_FAIL;
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(
        makeCallback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
            [&done, &outcome](HRESULT result, LPCWSTR) {
                outcome = result;
                done = true;
                return S_OK;
            }));
    const std::wstring script = widen(source);
    if (auto r = checked(webview_->AddScriptToExecuteOnDocumentCreated(script.c_str(), handler.get()),
                         "AddScriptToExecuteOnDocumentCreated");
        !r)
        return r;
    if (auto r = pumpUntil(done); !r) return r;
    return checked(outcome, "AddScriptToExecuteOnDocumentCreated");
}

Result<void> WebView::addMessageHandler() {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> handler(
        makeCallback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                     ICoreWebView2WebMessageReceivedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                if (!args) return E_POINTER;
                LPWSTR source = nullptr;
                args->get_Source(&source);
                std::string sourceUrl = takeCoTaskString(source);
                LPWSTR message = nullptr;
                // Not a string: dropped without an answer.
                if (FAILED(args->TryGetWebMessageAsString(&message)) || !message) return S_OK;
                sink_.messageReceived(setup_.label, sourceUrl, takeCoTaskString(message));
                return S_OK;
            }));
    return checked(webview_->add_WebMessageReceived(handler.get(), &token), "add_WebMessageReceived");
}

Result<void> WebView::addCustomSchemes() {
    if (setup_.customSchemes.empty()) return {};
    auto webview22 = webview_.as<ICoreWebView2_22>();
    for (const std::string& scheme : setup_.customSchemes) {
        const std::wstring filter = widen(webview2::pseudoHostFilter(scheme, setup_.httpsLocalAddresses));
        HRESULT result = webview22 ? webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                                         filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                                         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                                   : webview_->AddWebResourceRequestedFilter(filter.c_str(),
                                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        if (auto r = checked(result, "AddWebResourceRequestedFilter"); !r) return r;
    }
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> handler(
        makeCallback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                     ICoreWebView2WebResourceRequestedEventArgs*>(
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                if (!args) return E_POINTER;
                answerSchemeRequest(args);
                return S_OK;
            }));
    return checked(webview_->add_WebResourceRequested(handler.get(), &token), "add_WebResourceRequested");
}

namespace {

// What answering one deferred scheme request needs; shared by the responder, which may run later.
struct PendingResponse {
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
    DWORD mainThread = 0;

    void answer(const HttpResponse& response) {
        ComPtr<IStream> body(SHCreateMemStream(response.body.empty() ? nullptr : response.body.data(),
                                               static_cast<UINT>(response.body.size())));
        std::string headers;
        for (const HttpHeader& header : response.headers) {
            if (!headers.empty()) headers += "\r\n";
            headers += header.name + ": " + header.value;
        }
        const std::wstring reason = widen(reasonPhrase(response.status));
        const std::wstring headerText = widen(headers);
        ComPtr<ICoreWebView2WebResourceResponse> answer;
        if (SUCCEEDED(environment->CreateWebResourceResponse(body.get(), response.status, reason.c_str(),
                                                             headerText.c_str(), answer.put())))
            args->put_Response(answer.get());
        deferral->Complete();
    }
};

}  // namespace

void WebView::answerSchemeRequest(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    const std::string pseudoHostUrl = takeCoTaskString(uri);

    const std::string* scheme = nullptr;
    HttpRequest httpRequest;
    for (const std::string& candidate : setup_.customSchemes) {
        httpRequest.url = webview2::canonicalSchemeAddress(pseudoHostUrl, candidate);
        if (!httpRequest.url.empty()) {
            scheme = &candidate;
            break;
        }
    }
    if (!scheme) return;

    LPWSTR method = nullptr;
    request->get_Method(&method);
    httpRequest.method = takeCoTaskString(method);
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (SUCCEEDED(request->get_Headers(headers.put())) && headers && SUCCEEDED(headers->GetIterator(iterator.put())) &&
        iterator) {
        BOOL hasCurrent = FALSE;
        while (SUCCEEDED(iterator->get_HasCurrentHeader(&hasCurrent)) && hasCurrent) {
            LPWSTR name = nullptr;
            LPWSTR value = nullptr;
            if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value)))
                httpRequest.headers.push_back({takeCoTaskString(name), takeCoTaskString(value)});
            BOOL hasNext = FALSE;
            if (FAILED(iterator->MoveNext(&hasNext)) || !hasNext) break;
        }
    }
    ComPtr<IStream> content;
    if (SUCCEEDED(request->get_Content(content.put()))) httpRequest.body = readStream(content.get());

    auto pending = std::make_shared<PendingResponse>();
    pending->environment = environment_;
    pending->args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::share(args);
    pending->mainThread = GetCurrentThreadId();
    if (FAILED(args->GetDeferral(pending->deferral.put())) || !pending->deferral) return;

    Responder respond = [pending, post = post_](HttpResponse response) {
        if (GetCurrentThreadId() == pending->mainThread) {
            pending->answer(response);
            return;
        }
        post([pending, response = std::move(response)] { pending->answer(response); });
    };
    sink_.schemeRequest(setup_.label, *scheme, std::move(httpRequest), std::move(respond));
}

void WebView::navigate(const std::string& url) {
    if (!webview_) return;
    const std::wstring target = widen(webview2::pseudoHostAddress(url, setup_.customSchemes, setup_.httpsLocalAddresses));
    webview_->Navigate(target.c_str());
}

Result<void> WebView::navigateToStart() {
    const std::string start = setup_.startAddress.href();
    if (start == "about:blank") return {};
    const std::string address = webview2::pseudoHostAddress(start, setup_.customSchemes, setup_.httpsLocalAddresses);
    const std::wstring target = widen(address);
    return checked(webview_->Navigate(target.c_str()), "Navigate");
}

void WebView::hookMainWindow() {
    hooked_ = SetWindowSubclass(window_.handle, mainWindowHook, reinterpret_cast<UINT_PTR>(this),
                                reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK WebView::mainWindowHook(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self) {
    auto* view = reinterpret_cast<WebView*>(self);
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) view->fillMainWindow();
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

void WebView::registerDropTarget() {
    if (auto controller4 = controller_.as<ICoreWebView2Controller4>()) controller4->put_AllowExternalDrop(FALSE);
    OleInitialize(nullptr);
    dropTarget_ = ComPtr<IDropTarget>(makeFileDropTarget(
        container_, [this](const DragEvent& event) { window_.sink->windowDragEvent(window_.label, event); }));
    EnumChildWindows(
        container_,
        [](HWND child, LPARAM self) -> BOOL {
            auto* view = reinterpret_cast<WebView*>(self);
            RevokeDragDrop(child);
            if (SUCCEEDED(RegisterDragDrop(child, view->dropTarget_.get()))) view->dropWindows_.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}

void WebView::fillMainWindow() {
    RECT client{};
    GetClientRect(window_.handle, &client);
    const RECT bounds{0, 0, client.right - client.left, client.bottom - client.top};
    if (controller_) controller_->put_Bounds(bounds);
    SetWindowPos(container_, nullptr, 0, 0, bounds.right, bounds.bottom,
                 SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE | SWP_NOZORDER);
}

Result<void> WebView::addFocusAndFullscreenHandlers() {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2FocusChangedEventHandler> gotFocus(
        makeCallback<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>(
            [this](ICoreWebView2Controller*, IUnknown*) {
                sink_.webviewFocusChanged(setup_.label, true);
                return S_OK;
            }));
    if (auto r = checked(controller_->add_GotFocus(gotFocus.get(), &token), "add_GotFocus"); !r) return r;
    ComPtr<ICoreWebView2FocusChangedEventHandler> lostFocus(
        makeCallback<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>(
            [this](ICoreWebView2Controller*, IUnknown*) {
                sink_.webviewFocusChanged(setup_.label, false);
                return S_OK;
            }));
    if (auto r = checked(controller_->add_LostFocus(lostFocus.get(), &token), "add_LostFocus"); !r) return r;
    ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullscreen(
        makeCallback<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*, IUnknown*>(
            [this](ICoreWebView2* sender, IUnknown*) {
                BOOL contains = FALSE;
                if (sender) sender->get_ContainsFullScreenElement(&contains);
                sink_.fullscreenElementChanged(setup_.label, contains != FALSE);
                return S_OK;
            }));
    return checked(webview_->add_ContainsFullScreenElementChanged(fullscreen.get(), &token),
                   "add_ContainsFullScreenElementChanged");
}

void WebView::evaluateScript(const std::string& script) {
    if (!webview_) return;
    const std::wstring text = widen(script);
    webview_->ExecuteScript(text.c_str(), nullptr);
}

}  // namespace porthole::win32
