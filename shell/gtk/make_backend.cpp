#include "core/app/run.h"
#include "gtk/backend.h"
#include "gtk/native.h"

namespace porthole {

Result<std::unique_ptr<Backend>> makeBackend(const std::string& applicationId) {
    gtk::startSandboxCheck();
    if (auto started = gtk::startGtk(applicationId); !started) return fail(started.message());
    return std::unique_ptr<Backend>(std::make_unique<gtk::GtkBackend>());
}

}  // namespace porthole
