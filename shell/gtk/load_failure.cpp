// The engine's load errors read as the shell's navigation failures.
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "gtk/native.h"

namespace porthole::gtk {

NavigationFailure navigationFailureOf(const GError* error) {
    if (!error) return NavigationFailure::Other;
    if (error->domain == g_resolver_error_quark()) {
        return error->code == G_RESOLVER_ERROR_NOT_FOUND || error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE
                   ? NavigationFailure::HostNotFound
                   : NavigationFailure::Other;
    }
    if (error->domain == g_tls_error_quark()) return NavigationFailure::Certificate;
    if (error->domain == g_io_error_quark()) {
        switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_UNREACHABLE:
            return NavigationFailure::ConnectionRefused;
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return NavigationFailure::NetworkDown;
        case G_IO_ERROR_TIMED_OUT:
            return NavigationFailure::TimedOut;
        case G_IO_ERROR_CONNECTION_CLOSED:  // also a broken pipe
        case G_IO_ERROR_NOT_CONNECTED:
            return NavigationFailure::ConnectionLost;
        case G_IO_ERROR_CANCELLED:
            return NavigationFailure::Cancelled;
        case G_IO_ERROR_HOST_NOT_FOUND:
            return NavigationFailure::HostNotFound;
        default:
            return NavigationFailure::Other;
        }
    }
    if (error->domain == soup_session_error_quark()) {
        switch (error->code) {
        case SOUP_SESSION_ERROR_PARSING:
        case SOUP_SESSION_ERROR_ENCODING:
        case SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS:
        case SOUP_SESSION_ERROR_MESSAGE_ALREADY_IN_QUEUE:
            return NavigationFailure::BadResponse;
        default:
            return NavigationFailure::Other;
        }
    }
    if (error->domain == webkit_network_error_quark() && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
        return NavigationFailure::Cancelled;
    if (error->domain == webkit_policy_error_quark()) return NavigationFailure::Cancelled;
    return NavigationFailure::Other;
}

}  // namespace porthole::gtk
