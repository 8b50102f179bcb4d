#include "core/bridge/json_text.h"

#include "core/app/request_limits.h"

namespace porthole::bridge {
namespace {

// The deepest nesting of arrays and objects in `text`, brackets inside strings not counted; stops
// counting once past `limit`. Unbalanced text is left to the parser to report.
std::size_t nestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

Result<nlohmann::json> parsePageJson(std::string_view text) {
    if (text.size() > kMaxJsonTextBytes)
        return fail("JSON text too large: " + std::to_string(text.size()) + " bytes, at most " +
                    std::to_string(kMaxJsonTextBytes));
    if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
        return fail("JSON nested too deeply: more than " + std::to_string(kMaxJsonDepth) + " levels");
    // The parser takes a NUL for the end of its input and would accept what comes before it; no JSON
    // text holds a raw NUL (inside a string it must be escaped).
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        return fail("syntax error at byte " + std::to_string(nul + 1) + ": invalid character NUL in JSON text");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return fail(jsonErrorMessage(e));
    }
}

namespace {

// A string the serializer would write as it stands: printable ASCII without quote or backslash.
bool writtenVerbatim(const std::string& text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    }
    return true;
}

}  // namespace

std::string jsonText(const nlohmann::json& value) {
    // Most answers are one short string; the serializer costs more to set up than to run.
    if (const auto* text = value.get_ptr<const std::string*>(); text && writtenVerbatim(*text)) {
        std::string out;
        out.reserve(text->size() + 2);
        out += '"';
        out += *text;
        out += '"';
        return out;
    }
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string jsonScriptText(const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string jsonStringLiteral(std::string_view text) { return jsonScriptText(nlohmann::json(std::string(text))); }

std::string jsonErrorMessage(const std::exception& error) {
    std::string_view message = error.what();
    if (message.starts_with("[json.exception.")) {
        if (auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    return std::string(message);
}

}  // namespace porthole::bridge
