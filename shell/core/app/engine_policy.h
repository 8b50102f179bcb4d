// What the shell lets the engine do with addresses and files a page hands it.
#pragma once

#include <string>
#include <string_view>

namespace porthole {

// Where a navigation of the web view to `url` goes when the shell decides it.
enum class NavigationTarget {
    // http, https and the local scheme: the web view loads it. So do the engine's own about:, data:
    // and blob: addresses: WebKitGTK does not say which frame navigates, and frames use them.
    Engine,
    Desktop,  // a scheme the web view cannot show (mailto:, tel:, ...): the desktop's handler, if any
    Nowhere,  // javascript:, file:, the IPC scheme and addresses that do not parse: cancelled
};
NavigationTarget navigationTarget(std::string_view url);

// Who deals with an address whose scheme the web view cannot show. A fact of the engine, which its
// backend reports.
enum class ForeignLinks {
    // The engine itself, with its own prompt before the system's handler runs (WebView2): the shell
    // lets every navigation go on, to any address and any scheme.
    Engine,
    // The shell: left alone the engine would only fail the load (WebKitGTK), so every navigation
    // goes where navigationTarget() says.
    Shell,
};

// A navigation about to start, as far as the engine tells it.
struct NavigationRequest {
    std::string url;
    // The user followed a link or typed; false for a page's own scripted navigation, and wherever
    // the engine does not say.
    bool userInitiated = false;
};

// What the backend does with a navigation that is about to start.
enum class NavigationDecision {
    Allow,          // the engine goes on
    Cancel,         // nothing loads and the page stays
    OpenOnDesktop,  // cancelled, and the address goes to the desktop's default handler of its scheme
};

// The shell's rule for a navigation no hook has refused. A foreign scheme reaches the desktop only
// when the user followed the link: a page cannot start other programs on its own.
NavigationDecision navigationDecision(const NavigationRequest& request, ForeignLinks foreignLinks);

// The scheme of `url` in lower case, or "" when it has none.
std::string urlScheme(std::string_view url);

// The page's suggested name of a download reduced to a plain file name: only the part after the
// last slash or backslash, no leading dots or spaces, no control characters; "download" when
// nothing is left.
std::string plainDownloadName(std::string_view suggested);

}  // namespace porthole
