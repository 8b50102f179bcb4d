#include "chromium/devtools_client.h"

#include <cstdio>
#include <vector>

namespace porthole::chromium {

using nlohmann::json;

void DevToolsClient::call(const std::string& method, json params, const std::string& session, Reply reply) {
    if (!connected_) return;
    const std::uint64_t id = nextId_++;
    json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    if (reply) replies_[id] = std::move(reply);
    if (auto sent = pipe_.send(message.dump(-1, ' ', false, json::error_handler_t::replace)); !sent) {
        std::fprintf(stderr, "[chromium] %s\n", sent.message().c_str());
        connected_ = false;
    }
}

bool DevToolsClient::pump() {
    std::vector<std::string> messages;
    if (!pipe_.receive(messages)) connected_ = false;
    for (const std::string& text : messages) handle(text);
    return connected_;
}

void DevToolsClient::handle(const std::string& text) {
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        std::fprintf(stderr, "[chromium] unreadable message from the browser\n");
        return;
    }
    const std::string session = message.value("sessionId", "");
    if (auto id = message.find("id"); id != message.end() && id->is_number_unsigned()) {
        auto it = replies_.find(id->get<std::uint64_t>());
        if (it == replies_.end()) {
            if (auto error = message.find("error"); error != message.end())
                std::fprintf(stderr, "[chromium] command %llu failed: %s\n",
                             static_cast<unsigned long long>(id->get<std::uint64_t>()), error->dump().c_str());
            return;
        }
        Reply reply = std::move(it->second);
        replies_.erase(it);
        if (auto error = message.find("error"); error != message.end()) {
            const std::string why = error->value("message", error->dump());
            reply(json::object(), &why);
        } else {
            reply(message.value("result", json::object()), nullptr);
        }
        return;
    }
    if (handler_ && message.contains("method"))
        handler_(message["method"].get<std::string>(), message.value("params", json::object()), session);
}

}  // namespace porthole::chromium
