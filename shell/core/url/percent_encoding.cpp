#include "core/url/percent_encoding.h"

#include "core/url/code_points.h"

namespace porthole::url {

namespace detail {

bool inEncodeSet(unsigned char byte, EncodeSet set) {
    // Each set contains the previous one; the switch falls through from the
    // widest set down to the C0 control set.
    switch (set) {
        case EncodeSet::Fragment:
            if (byte == ' ' || byte == '"' || byte == '<' || byte == '>' || byte == '`') return true;
            break;
        case EncodeSet::Component:
            if (byte == '$' || byte == '%' || byte == '&' || byte == '+' || byte == ',') return true;
            [[fallthrough]];
        case EncodeSet::Userinfo:
            if (byte == '/' || byte == ':' || byte == ';' || byte == '=' || byte == '@' ||
                (byte >= '[' && byte <= '^') || byte == '|')
                return true;
            [[fallthrough]];
        case EncodeSet::Path:
            if (byte == '?' || byte == '^' || byte == '`' || byte == '{' || byte == '}') return true;
            [[fallthrough]];
        case EncodeSet::Query:
            if (byte == ' ' || byte == '"' || byte == '#' || byte == '<' || byte == '>') return true;
            break;
        case EncodeSet::SpecialQuery:
            if (byte == ' ' || byte == '"' || byte == '#' || byte == '<' || byte == '>' || byte == '\'')
                return true;
            break;
        case EncodeSet::C0Control:
            break;
    }
    return byte <= 0x1F || byte > 0x7E;
}

void appendEncoded(std::string& out, unsigned char byte, EncodeSet set) {
    if (!inEncodeSet(byte, set)) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

}  // namespace detail

std::string percentEncode(std::string_view utf8, EncodeSet set) {
    const std::string valid = toUtf8Lossy(utf8);
    std::string out;
    out.reserve(valid.size());
    for (const char c : valid) detail::appendEncoded(out, static_cast<unsigned char>(c), set);
    return out;
}

namespace {

// Decodes into `out`, which is sized to the input and cut to what was written; answers whether
// every decoded byte is ASCII (and so already valid UTF-8).
bool decodeInto(std::string_view input, std::string& out) {
    out.resize(input.size());
    char* write = out.data();
    unsigned char seen = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(input[i]);
        if (byte == '%' && i + 2 < input.size()) {
            const int high = detail::hexValue(static_cast<unsigned char>(input[i + 1]));
            const int low = detail::hexValue(static_cast<unsigned char>(input[i + 2]));
            if (high >= 0 && low >= 0) {
                byte = static_cast<unsigned char>(high * 16 + low);
                i += 2;
            }
        }
        seen |= byte;
        *write++ = static_cast<char>(byte);
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    return seen < 0x80;
}

}  // namespace

std::string percentDecodeBytes(std::string_view input) {
    std::string out;
    decodeInto(input, out);
    return out;
}

std::string percentDecodeUtf8Lossy(std::string_view input) {
    std::string decoded;
    if (decodeInto(input, decoded)) return decoded;
    return toUtf8Lossy(decoded);
}

}  // namespace porthole::url
