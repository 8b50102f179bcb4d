// The shell's OLE drop target over one of the engine's windows. A drag that carries files (CF_HDROP)
// becomes the window's drag reports, positions in the container's client pixels, and the engine
// sees nothing of it; any other drag goes to the target the engine had registered on that window,
// unchanged, so that dragging inside the page keeps working.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>

#include "core/app/types.h"

namespace porthole::win32 {

using DragReport = std::function<void(const DragEvent&)>;

// A new drop target with one reference, owned by the caller. `engineTarget` (may be null: drags
// without files are then refused) is held by the new target for as long as it lives.
IDropTarget* makeDropTarget(HWND container, DragReport report, IDropTarget* engineTarget);

// Registers a new shell target on `window` in place of the target registered there, which the new
// one keeps and hands the drags without files to. A target can only be kept when it was registered
// by this thread (OLE keeps it in the window's "OleDropTargetInterface" property); otherwise, and when
// there is none, the shell's target stands alone. Whether the shell's target is registered.
bool replaceDropTarget(HWND window, HWND container, const DragReport& report);

}  // namespace porthole::win32
