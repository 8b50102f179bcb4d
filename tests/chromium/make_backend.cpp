// The backend of meludora_chromium. MELUDORA_CHROMIUM names the browser ("chromium" by default),
// MELUDORA_CHROMIUM_ARGUMENTS gives more switches, one a line, and MELUDORA_E2E_PROBE a script
// the test appends to the shell's start-up scripts.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "chromium/chromium_backend.h"
#include "core/app/run.h"

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string fileText(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

namespace porthole {

Result<std::unique_ptr<Backend>> makeBackend(const std::string& /*applicationId*/) {
    chromium::BrowserOptions options;
    if (auto executable = variable("MELUDORA_CHROMIUM"); !executable.empty()) options.executable = executable;
    std::istringstream lines(variable("MELUDORA_CHROMIUM_ARGUMENTS"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) options.arguments.push_back(line);
    options.probeScript = fileText(variable("MELUDORA_E2E_PROBE"));
    return std::unique_ptr<Backend>(std::make_unique<chromium::ChromiumBackend>(std::move(options)));
}

}  // namespace porthole
