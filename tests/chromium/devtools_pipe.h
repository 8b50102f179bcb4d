// The browser end of --remote-debugging-pipe: JSON messages, each ended by a NUL byte, written to
// the browser's descriptor 3 and read from its descriptor 4.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace porthole::chromium {

class DevToolsPipe {
public:
    // Takes both descriptors over; `fromBrowser` is made non-blocking.
    DevToolsPipe(int toBrowser, int fromBrowser);
    ~DevToolsPipe();
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    // The descriptor to wait on for messages from the browser.
    int readDescriptor() const { return fromBrowser_; }
    // Writes one message whole (blocking while the browser reads).
    Result<void> send(const std::string& message);
    // Appends the complete messages that have arrived. False once the browser has closed its end.
    bool receive(std::vector<std::string>& messages);

private:
    int toBrowser_;
    int fromBrowser_;
    std::string pending_;
    std::size_t scanned_ = 0;  // bytes of pending_ known to hold no NUL
};

}  // namespace porthole::chromium
