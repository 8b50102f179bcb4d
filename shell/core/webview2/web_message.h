// The page's string messages as the engine hands them over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace porthole::webview2 {

// The text of a string message read from the engine's JSON form of it (one JSON string literal),
// whole: the engine's plain-string form ends at the first NUL the page put in the text. Nothing when
// the JSON is not one string.
std::optional<std::string> webMessageText(std::string_view json);

}  // namespace porthole::webview2
