// The program's real context, built once for all inputs, and a fresh shell over the recording
// backend for one input: what the targets that drive the shell from outside share.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "check.h"
#include "config/context.h"
#include "core/app/shell.h"
#include "double/recording_backend.h"

namespace porthole::fuzz {

// The invoke key of the fixture's shell: a call with it is answered, one without it never is.
inline constexpr std::string_view kInvokeKey = "fuzz-invoke-key-0123456789";

inline const AppContext& appContext() {
    static const AppContext built = [] {
        auto result = meludora::buildContext();
        if (!result) violated(__FILE__, __LINE__, "buildContext()", result.message());
        return std::move(result).value();
    }();
    return built;
}

// One shell over its own recording backend, with kInvokeKey.
struct FreshShell {
    testing::RecordingBackend backend;
    Shell shell{backend, appContext(), std::string(kInvokeKey)};

    // Runs the shell's loop with `first` as its first task, to its end (which must be clean), and then
    // the tasks left behind.
    void run(std::function<void()> first) {
        backend.post(std::move(first));
        auto code = shell.run();
        FUZZ_CHECK(code.ok(), code.ok() ? "" : code.message());
        backend.drain();
    }
};

}  // namespace porthole::fuzz
