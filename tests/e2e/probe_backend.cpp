// The backend of the end-to-end build: the real GTK backend, plus one observation script appended
// after the shell's own start-up scripts. The script comes from the file named by
// MELUDORA_E2E_PROBE; it lets the test read what happened inside local pages, which the stand-in
// of the service cannot see.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/app/run.h"
#include "gtk/backend.h"
#include "gtk/native.h"

namespace {

class ProbeBackend final : public porthole::gtk::GtkBackend {
public:
    explicit ProbeBackend(std::string probe) : probe_(std::move(probe)) {}

    porthole::Result<void> createWebView(const std::string& windowLabel, const porthole::WebViewSetup& setup,
                                         porthole::WebViewEventSink& sink) override {
        porthole::WebViewSetup probed = setup;
        if (!probe_.empty()) probed.startupScripts.push_back({probe_, false});
        return GtkBackend::createWebView(windowLabel, probed, sink);
    }

private:
    std::string probe_;
};

std::string readProbe() {
    const char* path = std::getenv("MELUDORA_E2E_PROBE");
    if (!path) return {};
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

namespace porthole {

Result<std::unique_ptr<Backend>> makeBackend(const std::string& applicationId) {
    porthole::gtk::startSandboxCheck();
    if (auto started = porthole::gtk::startGtk(applicationId); !started) return fail(started.message());
    return std::unique_ptr<Backend>(std::make_unique<ProbeBackend>(readProbe()));
}

}  // namespace porthole
