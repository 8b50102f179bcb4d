// The engine's web process ending, read as the shell's process failures.
#include <webkit2/webkit2.h>

#include "gtk/native.h"

namespace porthole::gtk {

ProcessFailure processFailureOf(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return ProcessFailure::PageExited;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return ProcessFailure::EndedOnRequest;
    }
    return ProcessFailure::PageExited;
}

}  // namespace porthole::gtk
