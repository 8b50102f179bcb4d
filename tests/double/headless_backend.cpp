// The program's backend in headless builds: the recording double, with windows that close
// themselves once the loop is idle (as a user closing the window would).
#include "core/app/run.h"
#include "double/recording_backend.h"

namespace porthole {

Result<std::unique_ptr<Backend>> makeBackend(const std::string& /*applicationId*/) {
    auto backend = std::make_unique<testing::RecordingBackend>();
    backend->closeWindowsWhenIdle(true);
    return std::unique_ptr<Backend>(std::move(backend));
}

}  // namespace porthole
