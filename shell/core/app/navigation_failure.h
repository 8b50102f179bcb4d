// Why the engine could not load a page in the main frame, as a backend reports it.
#pragma once

#include <string_view>

namespace porthole {

enum class NavigationFailure {
    HostNotFound,       // the host name did not resolve
    NetworkDown,        // no network at all
    ConnectionRefused,  // nothing listens at the address
    ConnectionLost,     // reset before an answer
    Aborted,            // aborted before an answer; the engine on Windows also ends a navigation it
                        // turned into a download so
    TimedOut,
    BadResponse,        // the server's answer could not be read as HTTP
    Certificate,        // TLS: the certificate or the handshake was refused
    Cancelled,          // stopped, replaced by another navigation or refused by a policy
    Other,
};

std::string_view navigationFailureName(NavigationFailure failure);

}  // namespace porthole
