#include "chromium/devtools_pipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace porthole::chromium {

DevToolsPipe::DevToolsPipe(int toBrowser, int fromBrowser) : toBrowser_(toBrowser), fromBrowser_(fromBrowser) {
    fcntl(fromBrowser_, F_SETFL, fcntl(fromBrowser_, F_GETFL) | O_NONBLOCK);
}

DevToolsPipe::~DevToolsPipe() {
    if (toBrowser_ >= 0) close(toBrowser_);
    if (fromBrowser_ >= 0) close(fromBrowser_);
}

Result<void> DevToolsPipe::send(const std::string& message) {
    const char* data = message.c_str();  // the terminating NUL ends the message on the wire
    std::size_t left = message.size() + 1;
    while (left > 0) {
        const ssize_t written = write(toBrowser_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("writing to the browser failed: ") + std::strerror(errno));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

bool DevToolsPipe::receive(std::vector<std::string>& messages) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fromBrowser_, buffer, sizeof buffer);
        if (got == 0) return false;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return false;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t start = 0;
    for (std::size_t end = pending_.find('\0', scanned_); end != std::string::npos; end = pending_.find('\0', start)) {
        messages.push_back(pending_.substr(start, end - start));
        start = end + 1;
    }
    pending_.erase(0, start);
    scanned_ = pending_.size();
    return true;
}

}  // namespace porthole::chromium
