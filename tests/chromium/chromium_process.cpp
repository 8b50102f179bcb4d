#include "chromium/chromium_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace porthole::chromium {

std::vector<std::string> fixedSwitches(const std::filesystem::path& profile) {
    std::vector<std::string> switches{
        "--headless",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile.string(),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-gpu",
        "--disable-quic",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--block-new-web-contents",
        "--window-size=444,768",
    };
    if (geteuid() == 0) switches.push_back("--no-sandbox");
    return switches;
}

Result<std::unique_ptr<ChromiumProcess>> ChromiumProcess::start(const std::string& executable,
                                                                const std::vector<std::string>& arguments) {
    std::unique_ptr<ChromiumProcess> process(new ChromiumProcess());
    char folder[] = "/tmp/meludora-chromium-XXXXXX";
    if (!mkdtemp(folder)) return fail(std::string("no profile folder for Chromium: ") + std::strerror(errno));
    process->profile_ = folder;

    std::vector<std::string> argv{executable};
    for (auto& s : fixedSwitches(process->profile_)) argv.push_back(std::move(s));
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    int toBrowser[2];
    int fromBrowser[2];
    if (pipe2(toBrowser, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    if (pipe2(fromBrowser, O_CLOEXEC) != 0) {
        close(toBrowser[0]);
        close(toBrowser[1]);
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    std::vector<char*> pointers;
    for (auto& s : argv) pointers.push_back(s.data());
    pointers.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        // Moved above 4 first, so that placing them on 3 and 4 cannot overwrite one another.
        const int in = fcntl(toBrowser[0], F_DUPFD_CLOEXEC, 10);
        const int out = fcntl(fromBrowser[1], F_DUPFD_CLOEXEC, 10);
        if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(127);
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    setpgid(pid, pid);
    close(toBrowser[0]);
    close(fromBrowser[1]);
    process->pid_ = pid;
    process->pipe_ = std::make_unique<DevToolsPipe>(toBrowser[1], fromBrowser[0]);
    return process;
}

ChromiumProcess::~ChromiumProcess() {
    pipe_.reset();
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ignored;
    if (!profile_.empty()) std::filesystem::remove_all(profile_, ignored);
}

}  // namespace porthole::chromium
