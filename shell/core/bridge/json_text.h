// JSON texts for the wire and for scripts evaluated in pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace porthole::bridge {

// Compact JSON; invalid UTF-8 in strings becomes U+FFFD instead of failing.
std::string jsonText(const nlohmann::json& value);

// Compact JSON with every non-ASCII character escaped, so the text is a safe script literal
// whatever it holds (U+2028 and U+2029 included).
std::string jsonScriptText(const nlohmann::json& value);

// A JSON string literal of `text`, safe in scripts.
std::string jsonStringLiteral(std::string_view text);

// Parses a JSON text from a page. Texts longer than kMaxJsonTextBytes or nested deeper than
// kMaxJsonDepth are refused before any value is built, and so is a text holding a NUL byte (never cut
// there); parse errors give the parser's message.
Result<nlohmann::json> parsePageJson(std::string_view text);

// The parser's message without its internal "[json.exception...] " tag.
std::string jsonErrorMessage(const std::exception& error);

}  // namespace porthole::bridge
