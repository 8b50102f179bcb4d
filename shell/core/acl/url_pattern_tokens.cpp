#include "core/acl/url_pattern_tokens.h"

namespace porthole::acl {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Names follow identifier rules; every non-ASCII byte is taken as part of a name. A name is
// refused wherever it appears, so a wider reading can only change which refusal is given.
bool isNameCode(char c, bool first) {
    if (isAsciiLetter(c) || c == '$' || c == '_' || static_cast<unsigned char>(c) >= 0x80) return true;
    return !first && c >= '0' && c <= '9';
}

std::size_t regexpEnd(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

}  // namespace

Result<std::vector<PatternToken>> tokenizePattern(std::string_view text, TokenizePolicy policy) {
    std::vector<PatternToken> tokens;
    const bool lenient = policy == TokenizePolicy::Lenient;
    std::size_t i = 0;
    const auto add = [&](PatternTokenType type, std::size_t length) {
        tokens.push_back({type, i, std::string(text.substr(i, length))});
        i += length;
    };
    while (i < text.size()) {
        const char c = text[i];
        switch (c) {
            case '*': add(PatternTokenType::Asterisk, 1); continue;
            case '+':
            case '?': add(PatternTokenType::OtherModifier, 1); continue;
            case '{': add(PatternTokenType::Open, 1); continue;
            case '}': add(PatternTokenType::Close, 1); continue;
            case '(': add(PatternTokenType::Regexp, regexpEnd(text, i) - i); continue;
            case '\\':
                if (i + 1 == text.size()) {
                    if (!lenient) return fail("ends with \"\\\"");
                    add(PatternTokenType::InvalidChar, 1);
                    continue;
                }
                tokens.push_back({PatternTokenType::EscapedChar, i, std::string(1, text[i + 1])});
                i += 2;
                continue;
            case ':': {
                std::size_t end = i + 1;
                while (end < text.size() && isNameCode(text[end], end == i + 1)) ++end;
                if (end == i + 1) {
                    if (!lenient) return fail("a \":\" that starts no name must be written \"\\:\"");
                    add(PatternTokenType::InvalidChar, 1);
                    continue;
                }
                add(PatternTokenType::Name, end - i);
                continue;
            }
            default: add(PatternTokenType::Char, 1); continue;
        }
    }
    tokens.push_back({PatternTokenType::End, text.size(), std::string()});
    return tokens;
}

}  // namespace porthole::acl
