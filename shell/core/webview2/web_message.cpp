#include "core/webview2/web_message.h"

#include <nlohmann/json.hpp>

namespace porthole::webview2 {

std::optional<std::string> webMessageText(std::string_view json) {
    nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace porthole::webview2
