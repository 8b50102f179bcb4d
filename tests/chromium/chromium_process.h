// Starting Debian's Chromium, headless, driven over its DevTools pipe, with a profile of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "chromium/devtools_pipe.h"
#include "core/result.h"

namespace porthole::chromium {

class ChromiumProcess {
public:
    // Starts `executable` with the fixed switches, then `arguments`, on a fresh profile folder.
    static Result<std::unique_ptr<ChromiumProcess>> start(const std::string& executable,
                                                          const std::vector<std::string>& arguments);
    // Ends the browser (and its helpers, which share its process group) and removes the profile.
    ~ChromiumProcess();

    DevToolsPipe& pipe() { return *pipe_; }

private:
    ChromiumProcess() = default;

    pid_t pid_ = -1;
    std::unique_ptr<DevToolsPipe> pipe_;
    std::filesystem::path profile_;
};

// The switches every run takes: headless, the DevTools pipe, nothing that reaches out on its own,
// the window's size; --no-sandbox only as root, where Chromium refuses to start otherwise.
std::vector<std::string> fixedSwitches(const std::filesystem::path& profile);

}  // namespace porthole::chromium
