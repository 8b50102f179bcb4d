// URL patterns for remote execution contexts, following the WHATWG URL Pattern standard.
//
// A pattern string is split into protocol, hostname, port, pathname, search and hash by the
// standard's constructor string parser, and each component pattern is read by its tokenizer
// and pattern parser. Each component is literal text and wildcards: `*` matches any run of
// characters, `\` makes the next character literal. In the path of a URL whose protocol may be
// special, a wildcard right after "/" takes that "/" as its prefix, and a second `*` lets it
// repeat or be absent: "/foo/**" matches "/foo", "/foo/" and "/foo/bar/baz", not "/foobar".
// As in the standard, a ":" followed by a letter starts a name, even right after the protocol:
// "data:foobar" has no protocol and is refused, "data\:foobar" is the protocol "data" with the
// path "foobar". An escaped "?" or "#" still starts the search or hash ("/*\?q" is "/*", "q").
//
// Refused by design, each with a message naming it, so that a pattern never matches more, or
// less, than it plainly says:
// - named groups (":id"), regular expression groups ("(...)") and groups ("{...}");
// - the modifiers "?" and "+" (after a wildcard or anywhere else);
// - user names and passwords ("https://user@host"), IPv6 literal hosts ("[::1]");
// - relative patterns (there is no base URL to complete them); no option (such as ignoring
//   case) is offered;
// - literal text the URL parser would rewrite: characters a URL holds percent-encoded (write
//   them percent-encoded), non-ASCII or special characters in host names, "." and ".."
//   segments in a hierarchical path, and a path of a special URL that does not start with "/".
// Username and password are not matched: a pattern cannot name them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/url/url.h"

namespace porthole::acl {

// Component patterns given one by one; a missing component matches anything.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
};

class UrlPattern {
public:
    enum class Part : std::size_t { Protocol, Hostname, Port, Pathname, Search, Hash };

    // From a pattern string such as "https://*.example.com/*". Components the string leaves
    // out follow the standard's constructor-string rules: a given hostname makes an omitted
    // port empty, a given search or hash makes the parts before it exact, the rest match
    // anything.
    static Result<UrlPattern> parse(std::string_view pattern);
    static Result<UrlPattern> fromComponents(const UrlPatternInit& init);

    bool matches(const url::Url& url) const;

    // A component in its normalised pattern form ("*", "https", "*.example.com", "").
    const std::string& component(Part part) const { return parts_[index(part)].text; }

    friend bool operator==(const UrlPattern& a, const UrlPattern& b);

    // What a component matches, piece after piece: "/foo/**" is {Literal "/foo", OptionalSubpath}.
    struct Piece {
        enum class Kind { Literal, Any, OptionalSubpath };  // OptionalSubpath: nothing, or "/" and any run
        Kind kind;
        std::string text;  // for Literal
    };
    struct Component {
        std::string text;
        std::vector<Piece> pieces;  // adjacent literals merged; none for the empty pattern
        bool matches(std::string_view value) const;
        // The one string the component matches, if it has no wildcard.
        std::optional<std::string> exact() const;
    };

private:
    friend struct UrlPatternBuilder;
    UrlPattern() = default;

    static constexpr std::size_t index(Part part) { return static_cast<std::size_t>(part); }
    static constexpr std::size_t kParts = 6;

    std::array<Component, kParts> parts_;
};

}  // namespace porthole::acl
