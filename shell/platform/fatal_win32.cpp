/*
 * Writes messages to the process's standard error handle, unbuffered, and ends the process at
 * once. fatal reports first and exits second, since nothing after exitNow runs.
 */
#include "core/fatal.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace porthole {

namespace {

void writeAll(std::string_view text) {
    // A GUI-subsystem process usually has no standard error: the write is then dropped.
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    // Null means the process has no such handle, INVALID_HANDLE_VALUE that the lookup failed.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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

// _Exit skips atexit handlers and static destructors, which could hang or fail in a broken
// process.
void exitNow(int status) { std::_Exit(status); }

}  // namespace porthole
