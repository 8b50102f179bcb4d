#include "core/acl/url_pattern.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/acl/url_pattern_constructor.h"
#include "core/acl/url_pattern_tokens.h"

namespace porthole::acl {
namespace {

using Part = UrlPattern::Part;
using TokenType = PatternTokenType;

constexpr std::string_view kSpecialSchemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

const char* partName(Part part) {
    switch (part) {
        case Part::Protocol: return "protocol";
        case Part::Hostname: return "hostname";
        case Part::Port: return "port";
        case Part::Pathname: return "pathname";
        case Part::Search: return "search";
        case Part::Hash: return "hash";
    }
    return "component";
}

Error patternError(std::string_view source, const std::string& problem) {
    return fail("URL pattern \"" + std::string(source) + "\": " + problem);
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Checks one literal run of a component and brings it to the form the URL parser produces.
Result<std::string> canonicalLiteral(Part part, std::string literal, bool specialProtocol,
                                     std::string_view whole) {
    const auto refuse = [&](const std::string& why) {
        return patternError(whole, std::string(partName(part)) + " \"" + literal + "\": " + why);
    };
    switch (part) {
        case Part::Protocol:
            for (char& c : literal) {
                if (!isAsciiAlnum(c) && c != '+' && c != '-' && c != '.') {
                    return refuse("a protocol holds only letters, digits, \"+\", \"-\" and \".\"");
                }
                c = asciiLower(c);
            }
            return literal;
        case Part::Hostname:
            for (char& c : literal) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte <= 0x20 || byte >= 0x7F ||
                    std::string_view(" #%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
                    return refuse("only ASCII host names without special characters are supported");
                }
                c = asciiLower(c);
            }
            return literal;
        case Part::Port:
            for (char c : literal) {
                if (c < '0' || c > '9') return refuse("a port holds only digits");
            }
            return literal;
        case Part::Pathname:
        case Part::Search:
        case Part::Hash: {
            // The path of a URL that cannot be special may be opaque, which escapes only controls.
            const url::EncodeSet set = part == Part::Pathname
                                           ? (specialProtocol ? url::EncodeSet::Path : url::EncodeSet::C0Control)
                                       : part == Part::Search
                                           ? (specialProtocol ? url::EncodeSet::SpecialQuery
                                                              : url::EncodeSet::Query)
                                           : url::EncodeSet::Fragment;
            if (url::percentEncode(literal, set) != literal) {
                return refuse("characters that a URL holds percent-encoded must be written percent-encoded");
            }
            return literal;
        }
    }
    return literal;
}

std::string escapeLiteral(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        if (std::string_view("\\*:(){}?+").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// One part of a component pattern as the pattern parser yields it.
struct ParsedPart {
    bool wildcard = false;
    std::string literal;        // fixed text
    bool slashPrefix = false;   // a wildcard that owns the "/" before it
    bool repeatable = false;    // a wildcard followed by the modifier "*"
};

struct CompiledComponent {
    std::string text;
    std::vector<UrlPattern::Piece> pieces;
};

using Piece = UrlPattern::Piece;
using Kind = Piece::Kind;

void appendLiteral(std::vector<Piece>& pieces, std::string_view text) {
    if (text.empty()) return;
    if (!pieces.empty() && pieces.back().kind == Kind::Literal) {
        pieces.back().text += text;
    } else {
        pieces.push_back({Kind::Literal, std::string(text)});
    }
}

CompiledComponent assemble(const std::vector<ParsedPart>& parts, bool slashPrefixes) {
    CompiledComponent compiled;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ParsedPart& part = parts[i];
        if (!part.wildcard) {
            std::string text = escapeLiteral(part.literal);
            // A "/" right before a wildcard would become its prefix when the text is read again.
            const bool nextIsBareWildcard = i + 1 < parts.size() && parts[i + 1].wildcard && !parts[i + 1].slashPrefix;
            if (slashPrefixes && nextIsBareWildcard && text.ends_with('/')) text.insert(text.size() - 1, "\\");
            compiled.text += text;
            appendLiteral(compiled.pieces, part.literal);
            continue;
        }
        compiled.text += part.slashPrefix ? "/*" : "*";
        if (part.repeatable) compiled.text += '*';
        if (part.slashPrefix && part.repeatable) {
            compiled.pieces.push_back({Kind::OptionalSubpath, {}});
        } else {
            if (part.slashPrefix) appendLiteral(compiled.pieces, "/");
            compiled.pieces.push_back({Kind::Any, {}});
        }
    }
    return compiled;
}

Result<CompiledComponent> compileComponent(Part part, std::string_view source, bool specialProtocol,
                                           std::string_view whole) {
    const auto refuse = [&](const std::string& problem) {
        return patternError(whole, std::string(partName(part)) + " \"" + std::string(source) + "\": " + problem);
    };
    if (part == Part::Hostname && source.find('[') != std::string_view::npos) {
        return patternError(whole, "IPv6 addresses are not supported");
    }
    auto tokenized = tokenizePattern(source, TokenizePolicy::Strict);
    if (!tokenized) return refuse(tokenized.message());
    const std::vector<PatternToken>& tokens = tokenized.value();
    const bool slashPrefixes = part == Part::Pathname && specialProtocol;

    std::vector<ParsedPart> parts;
    std::string pending;
    const auto flush = [&]() -> Result<void> {
        if (pending.empty()) return {};
        auto canonical = canonicalLiteral(part, std::move(pending), specialProtocol, whole);
        pending.clear();
        if (!canonical) return canonical.error();
        ParsedPart fixed;
        fixed.literal = std::move(canonical.value());
        parts.push_back(std::move(fixed));
        return {};
    };

    std::size_t i = 0;
    while (tokens[i].type != TokenType::End) {
        const PatternToken& token = tokens[i];
        const bool charBeforeWildcard = token.type == TokenType::Char && tokens[i + 1].type == TokenType::Asterisk;
        if (token.type == TokenType::Asterisk || charBeforeWildcard) {
            ParsedPart wildcard;
            wildcard.wildcard = true;
            if (charBeforeWildcard) {
                if (slashPrefixes && token.value == "/") {
                    wildcard.slashPrefix = true;
                } else {
                    pending += token.value;
                }
                ++i;
            }
            ++i;  // the wildcard
            if (auto flushed = flush(); !flushed) return flushed.error();
            if (tokens[i].type == TokenType::Asterisk) {
                wildcard.repeatable = true;
                ++i;
            } else if (tokens[i].type == TokenType::OtherModifier) {
                return refuse("modifiers (\"?\", \"+\") are not supported");
            }
            parts.push_back(std::move(wildcard));
            continue;
        }
        switch (token.type) {
            case TokenType::Char:
            case TokenType::EscapedChar:
                pending += token.value;
                ++i;
                continue;
            case TokenType::Name: return refuse("named groups (\":name\") are not supported");
            case TokenType::Regexp: return refuse("regular expression groups (\"(...)\") are not supported");
            case TokenType::Open:
            case TokenType::Close: return refuse("groups (\"{...}\") are not supported");
            case TokenType::OtherModifier: return refuse("modifiers (\"?\", \"+\") are not supported");
            default: return refuse("unexpected \"" + token.value + "\"");
        }
    }
    if (auto flushed = flush(); !flushed) return flushed.error();
    return assemble(parts, slashPrefixes);
}

bool matchesSpecialScheme(const UrlPattern::Component& protocol) {
    for (std::string_view scheme : kSpecialSchemes) {
        if (protocol.matches(scheme)) return true;
    }
    return false;
}

bool hasDotSegment(const std::vector<Piece>& pieces) {
    // Segments made only of literal text; a segment touching a wildcard is never a dot segment.
    std::string joined;
    for (const Piece& piece : pieces) {
        if (piece.kind == Kind::Literal) joined += piece.text;
        if (piece.kind == Kind::OptionalSubpath) joined.push_back('/');
        if (piece.kind != Kind::Literal) joined.push_back('\0');
    }
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string segment;
        for (std::size_t i = start; i < end; ++i) segment.push_back(asciiLower(joined[i]));
        if (segment == "." || segment == ".." || segment == "%2e" || segment == ".%2e" ||
            segment == "%2e." || segment == "%2e%2e") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

bool UrlPattern::Component::matches(std::string_view value) const {
    if (pieces.size() <= 1 && (pieces.empty() || pieces.front().kind == Kind::Literal)) {
        return value == (pieces.empty() ? std::string_view() : std::string_view(pieces.front().text));
    }
    // reach[j]: the pieces so far can match the first j characters of the value.
    const std::size_t n = value.size();
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (const Piece& piece : pieces) {
        std::fill(next.begin(), next.end(), 0);
        switch (piece.kind) {
            case Kind::Literal:
                for (std::size_t j = 0; j + piece.text.size() <= n; ++j) {
                    if (reach[j] && value.substr(j, piece.text.size()) == piece.text) next[j + piece.text.size()] = 1;
                }
                break;
            case Kind::Any: {
                std::size_t j = 0;
                while (j <= n && !reach[j]) ++j;
                for (; j <= n; ++j) next[j] = 1;
                break;
            }
            case Kind::OptionalSubpath: {
                next = reach;
                std::size_t j = 0;
                while (j < n && !(reach[j] && value[j] == '/')) ++j;
                for (++j; j <= n; ++j) next[j] = 1;
                break;
            }
        }
        reach.swap(next);
    }
    return reach[n] != 0;
}

std::optional<std::string> UrlPattern::Component::exact() const {
    if (pieces.empty()) return std::string();
    if (pieces.size() == 1 && pieces.front().kind == Kind::Literal) return pieces.front().text;
    return std::nullopt;
}

struct UrlPatternBuilder {
    static Result<UrlPattern> build(const ComponentStrings& given, std::string_view whole);
};

Result<UrlPattern> UrlPatternBuilder::build(const ComponentStrings& given, std::string_view whole) {
    const auto text = [&](Part part) -> std::string_view {
        const auto& value = given[UrlPattern::index(part)];
        return value ? std::string_view(*value) : std::string_view("*");
    };

    UrlPattern pattern;
    const auto store = [&](Part part, CompiledComponent compiled) {
        pattern.parts_[UrlPattern::index(part)] = {std::move(compiled.text), std::move(compiled.pieces)};
    };
    auto protocol = compileComponent(Part::Protocol, text(Part::Protocol), false, whole);
    if (!protocol) return protocol.error();
    store(Part::Protocol, std::move(protocol.value()));
    const UrlPattern::Component& protocolPart = pattern.parts_[UrlPattern::index(Part::Protocol)];
    const bool special = matchesSpecialScheme(protocolPart);
    const std::optional<std::string> literalProtocol = protocolPart.exact();

    for (Part part : {Part::Hostname, Part::Port, Part::Pathname, Part::Search, Part::Hash}) {
        auto compiled = compileComponent(part, text(part), special, whole);
        if (!compiled) return compiled.error();
        store(part, std::move(compiled.value()));
    }

    UrlPattern::Component& port = pattern.parts_[UrlPattern::index(Part::Port)];
    if (const auto digits = port.exact(); digits && !digits->empty()) {
        std::uint32_t number = 0;
        for (char c : *digits) {
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
            if (number > 65535) return patternError(whole, "port " + port.text + " is out of range");
        }
        const auto defaultPort = literalProtocol ? url::defaultPort(*literalProtocol) : std::nullopt;
        // A URL never shows its scheme's default port, so the pattern must not ask for it.
        port.text = defaultPort && *defaultPort == number ? "" : std::to_string(number);
        port.pieces.clear();
        if (!port.text.empty()) port.pieces.push_back({UrlPattern::Piece::Kind::Literal, port.text});
    }

    const UrlPattern::Component& path = pattern.parts_[UrlPattern::index(Part::Pathname)];
    const bool startsWithLiteral = path.pieces.empty() || path.pieces.front().kind == Kind::Literal;
    const bool hierarchical = special || (!path.pieces.empty() && path.pieces.front().kind == Kind::Literal &&
                                          path.pieces.front().text.starts_with('/'));
    if (hierarchical && hasDotSegment(path.pieces)) {
        return patternError(whole, "pathname \"" + path.text + "\": \".\" and \"..\" segments are not supported");
    }
    if (literalProtocol && special && startsWithLiteral &&
        (path.pieces.empty() || !path.pieces.front().text.starts_with('/'))) {
        return patternError(whole, "pathname \"" + path.text + "\" can never match: the path of a " +
                                       *literalProtocol + " URL starts with \"/\"");
    }
    return pattern;
}

bool operator==(const UrlPattern& a, const UrlPattern& b) {
    for (std::size_t i = 0; i < UrlPattern::kParts; ++i) {
        if (a.parts_[i].text != b.parts_[i].text) return false;
    }
    return true;
}

bool UrlPattern::matches(const url::Url& url) const {
    return parts_[index(Part::Protocol)].matches(url.scheme) &&
           parts_[index(Part::Hostname)].matches(url.host.value_or(std::string())) &&
           parts_[index(Part::Port)].matches(url.portText()) &&
           parts_[index(Part::Pathname)].matches(url.pathname()) &&
           parts_[index(Part::Search)].matches(url.query.value_or(std::string())) &&
           parts_[index(Part::Hash)].matches(url.fragment.value_or(std::string()));
}

Result<UrlPattern> UrlPattern::fromComponents(const UrlPatternInit& init) {
    std::string whole;
    const std::pair<Part, const std::optional<std::string>*> fields[] = {
        {Part::Protocol, &init.protocol}, {Part::Hostname, &init.hostname}, {Part::Port, &init.port},
        {Part::Pathname, &init.pathname}, {Part::Search, &init.search},     {Part::Hash, &init.hash}};
    for (const auto& [part, field] : fields) {
        if (!field->has_value()) continue;
        if (!whole.empty()) whole += ", ";
        whole += std::string(partName(part)) + " " + **field;
    }

    ComponentStrings given;
    for (const auto& [part, field] : fields) {
        if (!field->has_value()) continue;
        std::string_view value = **field;
        // The separators a URL's own accessors put around these components.
        if (part == Part::Protocol && value.ends_with(':')) value.remove_suffix(1);
        if (part == Part::Search && value.starts_with('?')) value.remove_prefix(1);
        if (part == Part::Hash && value.starts_with('#')) value.remove_prefix(1);
        given[index(part)] = std::string(value);
    }
    return UrlPatternBuilder::build(given, whole);
}

Result<UrlPattern> UrlPattern::parse(std::string_view pattern) {
    std::optional<Error> protocolError;
    const SpecialProtocolTest special = [&](std::string_view protocol) -> Result<bool> {
        auto compiled = compileComponent(Part::Protocol, protocol, false, pattern);
        if (!compiled) {
            protocolError = compiled.error();
            return compiled.error();
        }
        Component component{std::move(compiled->text), std::move(compiled->pieces)};
        return matchesSpecialScheme(component);
    };
    auto split = splitPatternString(pattern, special);
    if (protocolError) return *protocolError;
    if (!split) return patternError(pattern, split.message());
    return UrlPatternBuilder::build(split.value(), pattern);
}

}  // namespace porthole::acl
