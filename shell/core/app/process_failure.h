// Which of the engine's processes failed under a web view, as a backend reports it.
#pragma once

#include <string_view>

namespace porthole {

enum class ProcessFailure {
    PageExited,        // the page's renderer ended (crashed, killed, over its memory limit)
    PageUnresponsive,  // the page's renderer stopped answering
    EngineExited,      // the engine's main process ended: the web view is gone for good
    EndedOnRequest,    // the program itself ended the page's process
    Other,             // a helper process (GPU, utility, a subframe's renderer) the engine replaces itself
};

std::string_view processFailureName(ProcessFailure failure);

}  // namespace porthole
