#include "win32/webview_events.h"

#include <optional>

#include "core/webview2/web_error_status.h"
#include "core/webview2/web_message.h"
#include "win32/com_callback.h"
#include "win32/com_result.h"
#include "win32/wide_text.h"

namespace porthole::win32 {

namespace {

// The address of the navigation that ended, as its navigation starting reported it; the view's own
// address when the engine gave no id or none was seen.
std::string navigationAddress(WebViewLink& link, ICoreWebView2* sender,
                              ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 id = 0;
    if (args && SUCCEEDED(args->get_NavigationId(&id))) {
        if (auto found = link.navigations.find(id); found != link.navigations.end()) {
            std::string address = std::move(found->second);
            link.navigations.erase(found);
            return address;
        }
    }
    LPWSTR source = nullptr;
    if (sender) sender->get_Source(&source);
    return takeCoTaskString(source);
}

// Learns of the downloads the engine starts, for engines that report them. The arguments are only
// read: the engine's own download prompt and folder apply, and an error reading them leaves the
// download as it is.
Result<void> addDownloadReport(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link) {
    ComPtr<ICoreWebView2_4> webview4;
    queryInterface(webview, webview4.put());
    if (!webview4) return {};
    ComPtr<ICoreWebView2DownloadStartingEventHandler> downloadStarting(
        makeCallback<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                     ICoreWebView2DownloadStartingEventArgs*>(
            [link](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                if (!link->alive || !args) return S_OK;
                ComPtr<ICoreWebView2DownloadOperation> download;
                if (FAILED(args->get_DownloadOperation(download.put())) || !download) return S_OK;
                LPWSTR uri = nullptr;
                if (FAILED(download->get_Uri(&uri))) {
                    CoTaskMemFree(uri);
                    return S_OK;
                }
                link->sink->downloadStarting(link->label, takeCoTaskString(uri));
                return S_OK;
            }));
    EventRegistrationToken token{};
    return checked(webview4->add_DownloadStarting(downloadStarting.get(), &token), "add_DownloadStarting");
}

}  // namespace

Result<void> addPageEventHandlers(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link) {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> closeRequested(
        makeCallback<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>(
            [link](ICoreWebView2*, IUnknown*) {
                // Destroying the web view inside the engine's own callback would pull the engine
                // out from under its caller: it goes once the callback has returned.
                link->post([link] {
                    if (link->alive) link->sink->pageCloseRequested(link->label);
                });
                return S_OK;
            }));
    if (auto r = checked(webview->add_WindowCloseRequested(closeRequested.get(), &token), "add_WindowCloseRequested"); !r)
        return r;

    ComPtr<ICoreWebView2ContentLoadingEventHandler> contentLoading(
        makeCallback<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>(
            [link](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                if (!link->alive) return S_OK;
                LPWSTR source = nullptr;
                if (sender) sender->get_Source(&source);
                link->sink->pageLoad(link->label, takeCoTaskString(source), false);
                return S_OK;
            }));
    if (auto r = checked(webview->add_ContentLoading(contentLoading.get(), &token), "add_ContentLoading"); !r) return r;

    ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted(
        makeCallback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                     ICoreWebView2NavigationCompletedEventArgs*>(
            [link](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
                if (!link->alive) return S_OK;
                const std::string address = navigationAddress(*link, sender, args);
                BOOL success = TRUE;
                if (args && SUCCEEDED(args->get_IsSuccess(&success)) && !success) {
                    COREWEBVIEW2_WEB_ERROR_STATUS status{};  // 0: unknown
                    args->get_WebErrorStatus(&status);
                    // The engine has already shown its error page; the shell's own page replaces it.
                    link->sink->navigationFailed(link->label, address,
                                                 webview2::navigationFailureOf(static_cast<int>(status)));
                    if (!link->alive) return S_OK;
                }
                link->sink->pageLoad(link->label, address, true);
                return S_OK;
            }));
    if (auto r = checked(webview->add_NavigationCompleted(navigationCompleted.get(), &token), "add_NavigationCompleted");
        !r)
        return r;

    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting(
        makeCallback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                     ICoreWebView2NavigationStartingEventArgs*>(
            [link](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                if (!link->alive) return S_OK;
                if (!args) return E_POINTER;
                LPWSTR uri = nullptr;
                if (HRESULT result = args->get_Uri(&uri); FAILED(result)) return result;
                std::string address = takeCoTaskString(uri);
                UINT64 id = 0;
                if (SUCCEEDED(args->get_NavigationId(&id))) link->navigations.insert_or_assign(id, address);
                BOOL userInitiated = FALSE;
                if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = FALSE;
                const NavigationDecision decision =
                    link->sink->navigationStarting(link->label, {std::move(address), userInitiated != FALSE});
                // OpenOnDesktop is never the answer for this engine, which hands such addresses out
                // itself; were it given, the navigation would only be cancelled.
                if (decision == NavigationDecision::Allow) return S_OK;
                return args->put_Cancel(TRUE);
            }));
    if (auto r = checked(webview->add_NavigationStarting(navigationStarting.get(), &token), "add_NavigationStarting"); !r)
        return r;

    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindow(
        makeCallback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                     ICoreWebView2NewWindowRequestedEventArgs*>(
            [link](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                if (!args) return E_POINTER;
                // A web view that is going away opens nothing either.
                if (!link->alive) return args->put_Handled(TRUE);
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                if (link->sink->newWindowRequested(link->label, takeCoTaskString(uri))) return args->put_Handled(TRUE);
                return S_OK;
            }));
    if (auto r = checked(webview->add_NewWindowRequested(newWindow.get(), &token), "add_NewWindowRequested"); !r)
        return r;
    return addDownloadReport(webview, link);
}

Result<void> addMessageHandler(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link) {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> handler(
        makeCallback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                     ICoreWebView2WebMessageReceivedEventArgs*>(
            [link](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                if (!link->alive) return S_OK;
                if (!args) return E_POINTER;
                LPWSTR source = nullptr;
                args->get_Source(&source);
                std::string sourceUrl = takeCoTaskString(source);
                // The JSON form carries a string message whole; the plain string ends at a NUL.
                LPWSTR json = nullptr;
                std::optional<std::string> text;
                if (SUCCEEDED(args->get_WebMessageAsJson(&json)) && json) {
                    text = webview2::webMessageText(takeCoTaskString(json));
                } else {
                    CoTaskMemFree(json);
                }
                if (!text) {
                    LPWSTR message = nullptr;
                    // Not a string: dropped without an answer.
                    if (FAILED(args->TryGetWebMessageAsString(&message)) || !message) {
                        CoTaskMemFree(message);
                        return S_OK;
                    }
                    text = takeCoTaskString(message);
                }
                link->sink->messageReceived(link->label, sourceUrl, *text);
                return S_OK;
            }));
    return checked(webview->add_WebMessageReceived(handler.get(), &token), "add_WebMessageReceived");
}

Result<void> addClipboardPermissionHandler(ICoreWebView2* webview) {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2PermissionRequestedEventHandler> handler(
        makeCallback<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                     ICoreWebView2PermissionRequestedEventArgs*>(
            [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                if (!args) return E_POINTER;
                COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
                if (HRESULT result = args->get_PermissionKind(&kind); FAILED(result)) return result;
                if (kind == COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ)
                    return args->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
                return S_OK;
            }));
    return checked(webview->add_PermissionRequested(handler.get(), &token), "add_PermissionRequested");
}

Result<void> addFocusAndFullscreenHandlers(ICoreWebView2Controller* controller, ICoreWebView2* webview,
                                           const std::shared_ptr<WebViewLink>& link) {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2FocusChangedEventHandler> gotFocus(
        makeCallback<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>(
            [link](ICoreWebView2Controller*, IUnknown*) {
                if (link->alive) link->sink->webviewFocusChanged(link->label, true);
                return S_OK;
            }));
    if (auto r = checked(controller->add_GotFocus(gotFocus.get(), &token), "add_GotFocus"); !r) return r;
    ComPtr<ICoreWebView2FocusChangedEventHandler> lostFocus(
        makeCallback<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>(
            [link](ICoreWebView2Controller*, IUnknown*) {
                if (link->alive) link->sink->webviewFocusChanged(link->label, false);
                return S_OK;
            }));
    if (auto r = checked(controller->add_LostFocus(lostFocus.get(), &token), "add_LostFocus"); !r) return r;
    ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullscreen(
        makeCallback<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*, IUnknown*>(
            [link](ICoreWebView2* sender, IUnknown*) {
                if (!link->alive) return S_OK;
                BOOL contains = FALSE;
                if (sender) {
                    if (HRESULT result = sender->get_ContainsFullScreenElement(&contains); FAILED(result)) return result;
                }
                link->sink->fullscreenElementChanged(link->label, contains != FALSE);
                return S_OK;
            }));
    return checked(webview->add_ContainsFullScreenElementChanged(fullscreen.get(), &token),
                   "add_ContainsFullScreenElementChanged");
}

}  // namespace porthole::win32
