// The web content process runs inside bubblewrap. Before the engine is asked to use it, the shell
// checks that bubblewrap can create its namespaces here: where it cannot, the engine's content
// process would fail to start, or, with the engine's own escape hatch, run with the user's full
// rights. The program then stops with one line on standard error, unless the user opted out.
#include <cstdlib>
#include <string>

#include "core/fatal.h"
#include "core/names.h"
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

// Creates the namespaces the engine's sandbox uses and runs /bin/true inside them.
Result<void> probeBubblewrap() {
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (!bwrap) return fail("bubblewrap (bwrap) is not installed");
    const gchar* argv[] = {bwrap, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "--dev", "/dev",
                           "--proc", "/proc", "--", "/bin/true", nullptr};
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                                nullptr, nullptr, &errors, &status, &error);
    g_free(bwrap);
    std::string reason;
    if (!ran) {
        reason = error->message;
        g_error_free(error);
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
        reason = errors && *errors ? g_strstrip(errors) : "bwrap failed";
    }
    g_free(errors);
    if (!reason.empty()) {
        for (char& c : reason) if (c == '\n') c = ' ';
        return fail("bubblewrap cannot create its sandbox here: " + reason);
    }
    return {};
}

bool optedOut() {
    const char* value = std::getenv(std::string(names::kWebSandboxOptOutVariable).c_str());
    return value && *value && std::string_view(value) != "0";
}

}  // namespace

void enableSandbox(WebKitWebContext* context) {
    const std::string variable(names::kWebSandboxOptOutVariable);
    if (optedOut()) {
        writeErrorLine("[porthole] web content runs without its sandbox: " + variable + " is set");
        return;
    }
    if (auto probe = probeBubblewrap(); !probe) {
        writeErrorLine("[porthole] refusing to show web content without its sandbox (" + probe.message() + "); set " +
                       variable + "=1 to run without it");
        exitNow(kFatalExitStatus);
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
}

}  // namespace porthole::gtk
