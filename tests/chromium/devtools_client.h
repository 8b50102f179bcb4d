// Commands and events of the DevTools protocol over the pipe: each command gets an id and, when
// asked, its reply; events go to one handler with the session they belong to ("" for the browser).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "chromium/devtools_pipe.h"

namespace porthole::chromium {

class DevToolsClient {
public:
    // `error` is null on success, else the protocol's error message.
    using Reply = std::function<void(const nlohmann::json& result, const std::string* error)>;
    using EventHandler =
        std::function<void(const std::string& method, const nlohmann::json& params, const std::string& session)>;

    explicit DevToolsClient(DevToolsPipe& pipe) : pipe_(pipe) {}

    void onEvent(EventHandler handler) { handler_ = std::move(handler); }
    void call(const std::string& method, nlohmann::json params, const std::string& session = {}, Reply reply = {});
    // Reads and handles what has arrived; false once the browser has gone.
    bool pump();
    bool connected() const { return connected_; }

private:
    void handle(const std::string& text);

    DevToolsPipe& pipe_;
    EventHandler handler_;
    std::map<std::uint64_t, Reply> replies_;
    std::uint64_t nextId_ = 1;
    bool connected_ = true;
};

}  // namespace porthole::chromium
