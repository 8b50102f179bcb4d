#include "core/app/run.h"

#include "core/app/shell.h"
#include "core/app/z85.h"

namespace porthole {

AppBuilder AppBuilder::withDefaults() { return AppBuilder{makeInvokeKey()}; }

std::variant<int, RunFailure> runApp(AppBuilder builder, AppContext context) {
    auto backend = makeBackend(context.config.identifier);
    if (!backend) return RunFailure{RunFailure::Stage::BuildShell, backend.message()};
    Shell shell(**backend, context, std::move(builder.invokeKey));
    auto code = shell.run();
    if (!code) return RunFailure{RunFailure::Stage::Setup, code.message()};
    return *code;
}

}  // namespace porthole
