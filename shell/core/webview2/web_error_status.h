// The engine's web error status of a failed navigation (COREWEBVIEW2_WEB_ERROR_STATUS, given as its
// number) read as the shell's navigation failure.
#pragma once

#include "core/app/navigation_failure.h"

namespace porthole::webview2 {

NavigationFailure navigationFailureOf(int webErrorStatus);

}  // namespace porthole::webview2
