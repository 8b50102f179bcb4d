#include "core/bridge/json_text.h"

namespace porthole::bridge {

std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string jsonScriptText(const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string jsonStringLiteral(std::string_view text) { return jsonScriptText(nlohmann::json(std::string(text))); }

namespace {

// Whether arrays and objects nest at most `limit` deep, counting brackets outside strings. It
// stops at the first bracket past the limit.
bool nestsWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace

Result<nlohmann::json> parsePageJson(std::string_view text) {
    if (!nestsWithin(text, kMaxPageJsonDepth))
        return fail("JSON nested deeper than " + std::to_string(kMaxPageJsonDepth) + " levels");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return fail(jsonErrorMessage(e));
    }
}

std::string jsonErrorMessage(const std::exception& error) {
    std::string_view message = error.what();
    if (message.starts_with("[json.exception.")) {
        if (auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    return std::string(message);
}

}  // namespace porthole::bridge
