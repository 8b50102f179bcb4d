// What a fuzz target does when an invariant breaks: say which, with the values, and abort so that
// libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace porthole::fuzz {

[[noreturn]] inline void violated(const char* file, int line, const char* condition, std::string_view detail) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %.*s\n", file, line, condition,
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace porthole::fuzz

// FUZZ_CHECK(condition, detail): `detail` is any expression convertible to std::string_view,
// evaluated only when the condition fails.
#define FUZZ_CHECK(condition, detail) \
    do { \
        if (!(condition)) ::porthole::fuzz::violated(__FILE__, __LINE__, #condition, (detail)); \
    } while (0)
