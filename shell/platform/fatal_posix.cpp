/*
 * Writes messages straight to the standard error descriptor and ends the process at once. fatal
 * joins the two: it reports the thread, place and message, then leaves through exitNow with the
 * fatal status.
 */
#include "core/fatal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace porthole {

namespace {

void writeAll(std::string_view text) {
    // A closed pipe must not turn into SIGPIPE: the exit status is then the only sign left.
    signal(SIGPIPE, SIG_IGN);
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // A write may take only part of the text: if 60 of 100 bytes go out, the loop continues
        // with the other 40.
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void writeErrorLine(std::string_view line) { writeAll(std::string(line) + "\n"); }

void reportFatal(std::string_view threadName, std::string_view message, SourceLocation where) {
    writeAll("thread '" + std::string(threadName) + "' failed at " + where.file_name() + ":" +
             std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n" + std::string(message) + "\n");
}

void fatal(std::string_view threadName, std::string_view message, SourceLocation where) {
    reportFatal(threadName, message, where);
    exitNow(kFatalExitStatus);
}

// _Exit runs no atexit handlers and no static destructors.
void exitNow(int status) { std::_Exit(status); }

}  // namespace porthole
