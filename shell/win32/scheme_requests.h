// Requests on the custom schemes, reached through their pseudo-hosts: the engine's filters, and the
// handler that reads each request, hands it to the core and answers through a deferral. Every request
// that matches a filter gets an answer from the shell; none is left to the network, and none is
// completed without a response.
#pragma once

#include <memory>

#include "win32/webview_link.h"

namespace porthole::win32 {

Result<void> addCustomSchemes(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link);

// Completes every request of the web view still pending with 400 "Bad Request", as the web view
// closes: the engine's deferrals must not outlive the view, and a later answer is dropped.
void answerPendingRequests(WebViewLink& link);

}  // namespace porthole::win32
