#include "core/webview2/web_error_status.h"

namespace porthole::webview2 {

NavigationFailure navigationFailureOf(int webErrorStatus) {
    switch (webErrorStatus) {
    case 1:   // certificate common name is incorrect
    case 2:   // certificate expired
    case 3:   // client certificate contains errors
    case 4:   // certificate revoked
    case 5:   // certificate is invalid
        return NavigationFailure::Certificate;
    case 6:   // server unreachable
    case 12:  // cannot connect
        return NavigationFailure::ConnectionRefused;
    case 7:   // timeout
        return NavigationFailure::TimedOut;
    case 8:   // invalid HTTP server response
    case 15:  // redirect failed
        return NavigationFailure::BadResponse;
    case 9:   // connection aborted (also a navigation that became a download)
        return NavigationFailure::Aborted;
    case 10:  // connection reset
        return NavigationFailure::ConnectionLost;
    case 11:  // disconnected
        return NavigationFailure::NetworkDown;
    case 13:  // host name not resolved
        return NavigationFailure::HostNotFound;
    case 14:  // operation cancelled
        return NavigationFailure::Cancelled;
    default:  // unknown (also an HTTP error answer), unexpected, credentials required
        return NavigationFailure::Other;
    }
}

}  // namespace porthole::webview2
