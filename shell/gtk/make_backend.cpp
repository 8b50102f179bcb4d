#include "core/app/run.h"
#include "gtk/gtk_backend.h"
#include "gtk/native.h"

namespace porthole {

Result<std::unique_ptr<Backend>> makeBackend() {
    gtk::startSandboxCheck();
    if (!gtk_init_check(nullptr, nullptr)) return fail("failed to initialise GTK (is a display available?)");
    return std::unique_ptr<Backend>(std::make_unique<gtk::GtkBackend>());
}

}  // namespace porthole
