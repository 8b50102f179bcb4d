// The tokens of URL pattern text, as the URL Pattern standard's tokenizer produces them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace porthole::acl {

enum class PatternTokenType {
    Open,           // "{"
    Close,          // "}"
    Regexp,         // "(...)"
    Name,           // ":name"
    Char,           // any other character
    EscapedChar,    // "\x", value "x"
    OtherModifier,  // "?" or "+"
    Asterisk,       // "*", a wildcard or the modifier after one
    End,
    InvalidChar,    // only when lenient: a character strict text must escape (a lone ":", a final "\")
};

struct PatternToken {
    PatternTokenType type;
    std::size_t index;  // byte offset of the token in the text (of the "\" for an escaped character)
    std::string value;
};

enum class TokenizePolicy { Strict, Lenient };

// Always ends with an End token. Strict text fails where lenient text gives an InvalidChar.
// A "(" always starts a Regexp token that runs to its matching ")" or to the end: whatever it
// holds, a regular expression is refused later.
Result<std::vector<PatternToken>> tokenizePattern(std::string_view text, TokenizePolicy policy);

}  // namespace porthole::acl
