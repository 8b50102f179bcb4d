// The engine's process failures under one web view, reported to the core through the link's sink.
#pragma once

#include <memory>

#include "win32/webview_link.h"

namespace porthole::win32 {

// The kinds the core acts on; every other kind is reported as a helper process the engine replaces.
ProcessFailure processFailureOf(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

Result<void> addProcessFailedHandler(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link);

}  // namespace porthole::win32
