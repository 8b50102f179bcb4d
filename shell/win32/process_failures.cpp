#include "win32/process_failures.h"

#include "win32/com_callback.h"
#include "win32/com_result.h"

namespace porthole::win32 {

ProcessFailure processFailureOf(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: return ProcessFailure::EngineExited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: return ProcessFailure::PageExited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: return ProcessFailure::PageUnresponsive;
    default: return ProcessFailure::Other;
    }
}

Result<void> addProcessFailedHandler(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link) {
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2ProcessFailedEventHandler> handler(
        makeCallback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
            [link](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                if (!link->alive) return S_OK;
                if (!args) return E_POINTER;
                COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
                if (HRESULT result = args->get_ProcessFailedKind(&kind); FAILED(result)) return result;
                // The core acts on a later turn: the web view may be destroyed then, never in here.
                link->sink->processFailed(link->label, processFailureOf(kind));
                return S_OK;
            }));
    return checked(webview->add_ProcessFailed(handler.get(), &token), "add_ProcessFailed");
}

}  // namespace porthole::win32
