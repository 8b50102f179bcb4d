// JSON texts for the wire and for scripts evaluated in pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace porthole::bridge {

// How deep arrays and objects may nest in JSON a page sends. Copying and writing a JSON value
// recurse once per level, so a deeper text (a few dozen KB of "[") would overflow the stack.
inline constexpr std::size_t kMaxPageJsonDepth = 512;

// Reads JSON a page sent: fails with the parser's message, or with "JSON nested deeper than 512
// levels" before parsing.
Result<nlohmann::json> parsePageJson(std::string_view text);

// Compact JSON; invalid UTF-8 in strings becomes U+FFFD instead of failing.
std::string jsonText(const nlohmann::json& value);

// Compact JSON with every non-ASCII character escaped, so the text is a safe script literal
// whatever it holds (U+2028 and U+2029 included).
std::string jsonScriptText(const nlohmann::json& value);

// A JSON string literal of `text`, safe in scripts.
std::string jsonStringLiteral(std::string_view text);

// The parser's message without its internal "[json.exception...] " tag.
std::string jsonErrorMessage(const std::exception& error);

}  // namespace porthole::bridge
