// What the shell lets the engine do with addresses and files a page hands it.
#pragma once

#include <string>
#include <string_view>

namespace porthole {

// Where a navigation of the web view to `url` goes.
enum class NavigationTarget {
    // http, https and the local scheme: the web view loads it. So do the engine's own about:, data:
    // and blob: addresses: the engine does not say which frame navigates, and frames use them.
    Engine,
    Desktop,  // a scheme the web view cannot show (mailto:, tel:, ...): the desktop's handler, if any
    Nowhere,  // javascript:, file:, the IPC scheme and addresses that do not parse: cancelled
};
NavigationTarget navigationTarget(std::string_view url);

// The scheme of `url` in lower case, or "" when it has none.
std::string urlScheme(std::string_view url);

// The page's suggested name of a download reduced to a plain file name: only the part after the
// last slash or backslash, no leading dots or spaces, no control characters; "download" when
// nothing is left.
std::string plainDownloadName(std::string_view suggested);

}  // namespace porthole
