// Every fixed name of the porthole shell platform, in one place.
//
// The page scripts are generated from this file at build time (tools/names reads
// each `inline constexpr std::string_view kName = "value";` line), so keep every
// entry on one line in exactly that form.
#pragma once

#include <string_view>

namespace porthole::names {

inline constexpr std::string_view kPlatform = "porthole";
inline constexpr std::string_view kPlatformVersion = "0.3.0";

// Schemes. The local scheme serves the bundled web front end; the IPC scheme carries bridge calls.
inline constexpr std::string_view kLocalScheme = "porthole";
inline constexpr std::string_view kIpcScheme = "ipc";

// Page globals.
inline constexpr std::string_view kShellFlag = "isPorthole";
inline constexpr std::string_view kInternals = "__PORTHOLE_INTERNALS__";
inline constexpr std::string_view kGlobalApi = "__PORTHOLE__";
inline constexpr std::string_view kEventDispatchFunction = "__PORTHOLE_DISPATCH_EVENT__";
inline constexpr std::string_view kEventListenersObject = "__PORTHOLE_EVENT_LISTENERS__";
inline constexpr std::string_view kEventPluginGlobal = "__PORTHOLE_EVENT_PLUGIN_INTERNALS__";

// Bridge wire names.
inline constexpr std::string_view kCallbackHeader = "Porthole-Callback";
inline constexpr std::string_view kErrorHeader = "Porthole-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Porthole-Invoke-Key";
inline constexpr std::string_view kResponseHeader = "Porthole-Response";
inline constexpr std::string_view kChannelIdHeader = "Porthole-Channel-Id";
inline constexpr std::string_view kInvokeKeyMember = "__PORTHOLE_INVOKE_KEY__";
inline constexpr std::string_view kToIpcMethod = "__PORTHOLE_TO_IPC__";
inline constexpr std::string_view kChannelFetchCommand = "__PORTHOLE_FETCH_CHANNEL_DATA__";
// A channel argument in a bridge payload: this prefix followed by the channel's callback id.
inline constexpr std::string_view kChannelReference = "__PORTHOLE_CHANNEL__:";
inline constexpr std::string_view kDragRegionAttribute = "data-porthole-drag-region";
inline constexpr std::string_view kEventPrefix = "porthole";
// Name of the engine's script message handler on Linux (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view kMessageHandler = "porthole";
// On Linux that handler lives in a script world of its own, out of the pages' reach; pages post
// their messages to their own window under this member and the world's relay passes them on with
// the address of the frame that posted them.
inline constexpr std::string_view kMessageWorld = "porthole-bridge";
inline constexpr std::string_view kRelayedMessageMember = "__PORTHOLE_MESSAGE__";

// Content-security-policy nonce placeholders that pages write into script and style elements.
inline constexpr std::string_view kScriptNoncePlaceholder = "__PORTHOLE_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__PORTHOLE_STYLE_NONCE__";

// Built-in app command that answers the platform's version.
inline constexpr std::string_view kShellVersionCommand = "porthole_version";

// Environment variable that lets web content run without the Linux content sandbox ("1").
inline constexpr std::string_view kWebSandboxOptOutVariable = "PORTHOLE_DISABLE_WEB_SANDBOX";

// The bundle's page shown in place of the service while it cannot be reached, its query member
// naming why, and the local address that page opens to ask for another try of the service.
inline constexpr std::string_view kOfflinePage = "/offline.html";
inline constexpr std::string_view kOfflineReasonParameter = "reason";
inline constexpr std::string_view kRetryServicePath = "/retry-service";

// The bundle's page shown once the engine's processes have failed too often in a short time, and
// the local address its button opens to ask for the page it replaced again.
inline constexpr std::string_view kStoppedPage = "/stopped.html";
inline constexpr std::string_view kTryAgainPath = "/try-again";

// Native names.
inline constexpr std::string_view kWindowClassName = "PortholeMain";
inline constexpr std::string_view kWebViewClassName = "PortholeWebView";
inline constexpr std::string_view kMarkerSection = ".phbndl";
inline constexpr std::string_view kContextThreadName = "create the generated app context";
inline constexpr std::string_view kDefaultWindowTitle = "Porthole";

}  // namespace porthole::names
