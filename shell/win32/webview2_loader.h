// Our loader of the browser engine, in place of the engine SDK's loader library. Same contracts as
// the published GetAvailableCoreWebView2BrowserVersionString and
// CreateCoreWebView2EnvironmentWithOptions:
//
// getAvailableBrowserVersionString(browserFolder, version)
//     Runs the runtime search (core/webview2/loader_search.h) with browserFolder (may be null) and
//     sets *version to the found runtime's version text ("a.b.c.d", followed by " beta", " dev",
//     " canary" or " internal" outside the stable channel), allocated with CoTaskMemAlloc. Fails with
//     0x80070002 when no usable runtime is found (and sets *version to null).
//
// createEnvironmentWithOptions(browserFolder, userDataFolder, options, handler)
//     Finds the runtime the same way (the options' channel settings count, under the overrides),
//     loads its client library and starts creating the environment. On S_OK the handler is invoked
//     exactly once, later or before this returns, with the result (an ICoreWebView2Environment) or
//     the failure. A failed creation is tried once more before the failure is reported. On an error
//     return the handler is never invoked.
#pragma once

#include "win32/webview2_abi.h"

namespace porthole::win32 {

HRESULT getAvailableBrowserVersionString(PCWSTR browserFolder, LPWSTR* version);
// The same search with the channel settings of `options` (may be null), as the creation makes it.
HRESULT getAvailableBrowserVersionStringWithOptions(PCWSTR browserFolder, ICoreWebView2EnvironmentOptions* options,
                                                    LPWSTR* version);

HRESULT createEnvironmentWithOptions(PCWSTR browserFolder, PCWSTR userDataFolder,
                                     ICoreWebView2EnvironmentOptions* options,
                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace porthole::win32
