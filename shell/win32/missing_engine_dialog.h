// The dialog that tells the user the browser engine is not installed.
#pragma once

namespace porthole::win32 {

// Shows the task dialog (no owner) and returns when the user closes it; its hyperlink opens the
// engine's download page in the default browser and leaves the dialog open.
void showMissingEngineDialog();

}  // namespace porthole::win32
