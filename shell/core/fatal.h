// Fatal failures: a report on standard error naming the thread and the source position, and the
// process's exit status 101. A missing or closed standard error never changes the status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "core/names.h"

namespace porthole {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// GNU's library offers std::source_location only to compilers with __builtin_source_location
// (not clang 14, which builds the fuzz targets); the older builtins give the same position.
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), std::uint_least32_t line = __builtin_LINE(),
                                            std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        SourceLocation here;
        here.file_ = file;
        here.line_ = line;
        here.column_ = column;
        return here;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};
#endif

inline constexpr int kFatalExitStatus = 101;

// Writes "thread '<thread>' failed at <file>:<line>:<column>:" and the message.
void reportFatal(std::string_view threadName, std::string_view message,
                 SourceLocation where = SourceLocation::current());

// Reports and ends the process at once with status 101.
[[noreturn]] void fatal(std::string_view threadName, std::string_view message,
                        SourceLocation where = SourceLocation::current());

// Writes one plain line to standard error (dropped silently when there is none).
void writeErrorLine(std::string_view line);

// Writes one line of the shell's own, "[<platform name>] " and `line`, to standard error.
inline void writePlatformLine(std::string_view line) {
    std::string text(1, '[');
    text += names::kPlatform;
    text += "] ";
    text += line;
    writeErrorLine(text);
}

// Ends the process at once, without clean-up.
[[noreturn]] void exitNow(int status);

}  // namespace porthole
