// Making the application and running it over the platform's backend.
#pragma once

#include <memory>
#include <string>

#include "core/app/app_context.h"
#include "core/app/backend.h"
#include "core/result.h"

namespace porthole {

// The application builder with its defaults: a fresh per-run invoke key, and nothing registered
// (no command handler, plugin, menu or event callback).
struct AppBuilder {
    std::string invokeKey;

    static AppBuilder withDefaults();
};

// Provided by the backend linked into the program. `applicationId` is the application identifier:
// where the desktop names an application (window class, application id), it uses this name.
Result<std::unique_ptr<Backend>> makeBackend(const std::string& applicationId);

// Builds the shell over the platform's backend and runs the event loop. Returns the loop's exit
// code; fails with the error text when the shell cannot be built ("erro ao rodar app" follows)
// or a configured window cannot be created at set-up ("Failed to setup app: ...").
struct RunFailure {
    enum class Stage { BuildShell, Setup };
    Stage stage;
    std::string message;
};
std::variant<int, RunFailure> runApp(AppBuilder builder, AppContext context);

}  // namespace porthole
