// The web content process runs inside bubblewrap. Before the engine is asked to use it, the shell
// checks that bubblewrap can create its namespaces here: where it cannot, the engine's content
// process would fail to start, or, with the engine's own escape hatch, run with the user's full
// rights. The program then stops with one line on standard error, unless the user opted out.
//
// The check is a child process that takes some milliseconds. It is started before GTK is, runs
// while GTK starts and the window is made, and its answer is waited for when the first web context
// is made; nothing reaches the engine before that answer.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/fatal.h"
#include "core/names.h"
#include "gtk/native.h"

namespace porthole::gtk {

namespace {

// A started check: the child and the read end of its standard error.
struct RunningCheck {
    GPid pid = 0;
    gint errors = -1;
};

struct SandboxCheck {
    std::optional<RunningCheck> running;
    std::optional<Result<void>> answer;
};

SandboxCheck& check() {
    static SandboxCheck state;  // the main thread's only
    return state;
}

Error refused(std::string reason) {
    for (char& c : reason) if (c == '\n') c = ' ';
    return fail("bubblewrap cannot create its sandbox here: " + reason);
}

// Starts bubblewrap creating the namespaces the engine's sandbox uses and running /bin/true in them.
Result<RunningCheck> spawnCheck() {
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (!bwrap) return fail("bubblewrap (bwrap) is not installed");
    const gchar* argv[] = {bwrap, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "--dev", "/dev",
                           "--proc", "/proc", "--", "/bin/true", nullptr};
    RunningCheck running;
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL);
    const gboolean spawned = g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr,
                                                      nullptr, &running.pid, nullptr, nullptr, &running.errors, &error);
    g_free(bwrap);
    if (!spawned) {
        std::string reason = error->message;
        g_error_free(error);
        return refused(reason);
    }
    return running;
}

// Reads what the check wrote on standard error until it closes it, then reaps it.
Result<void> finishCheck(const RunningCheck& running) {
    std::string errors;
    char chunk[512];
    for (;;) {
        const ssize_t got = read(running.errors, chunk, sizeof chunk);
        if (got > 0) {
            errors.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(running.errors);
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(running.pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped < 0) return refused("its check could not be waited for");
    if (g_spawn_check_wait_status(status, nullptr)) return {};
    gchar* trimmed = g_strstrip(g_strdup(errors.c_str()));
    std::string reason = *trimmed ? trimmed : "bwrap failed";
    g_free(trimmed);
    return refused(reason);
}

bool optedOut() {
    const char* value = std::getenv(std::string(names::kWebSandboxOptOutVariable).c_str());
    return value && *value && std::string_view(value) != "0";
}

const Result<void>& sandboxAnswer() {
    SandboxCheck& state = check();
    if (!state.answer) {
        if (!state.running) startSandboxCheck();
        if (state.running) {
            state.answer = finishCheck(*state.running);
            state.running.reset();
        }
    }
    return *state.answer;
}

}  // namespace

void startSandboxCheck() {
    SandboxCheck& state = check();
    if (state.running || state.answer || optedOut()) return;
    auto spawned = spawnCheck();
    if (spawned) {
        state.running = *spawned;
    } else {
        state.answer = spawned.error();
    }
}

void enableSandbox(WebKitWebContext* context) {
    const std::string variable(names::kWebSandboxOptOutVariable);
    if (optedOut()) {
        writePlatformLine("web content runs without its sandbox: " + variable + " is set");
        return;
    }
    if (const Result<void>& answer = sandboxAnswer(); !answer) {
        writePlatformLine("refusing to show web content without its sandbox (" + answer.message() + "); set " +
                          variable + "=1 to run without it");
        exitNow(kFatalExitStatus);
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
}

}  // namespace porthole::gtk
