// The URL Pattern matcher of the permission table's remote contexts.
//
// The input is "<pattern>\n<address>".
//
// Invariants:
// - A compiled pattern's normalised components, given one by one, compile to the same pattern.
// - "*" in every component matches every URL.
// - Any URL of a special scheme is matched by the pattern that spells out its own components
//   with every character escaped (a literal pattern never matches less than it says).
// - Matching the same URL twice gives the same answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "core/acl/url_pattern.h"
#include "core/url/url.h"

namespace {

using porthole::acl::UrlPattern;
using porthole::acl::UrlPatternInit;
using Part = UrlPattern::Part;

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

UrlPatternInit componentsOf(const UrlPattern& pattern) {
    UrlPatternInit init;
    init.protocol = pattern.component(Part::Protocol);
    init.hostname = pattern.component(Part::Hostname);
    init.port = pattern.component(Part::Port);
    init.pathname = pattern.component(Part::Pathname);
    init.search = pattern.component(Part::Search);
    // A component given on its own loses one leading "#" (as "?" of a search would, but a search
    // pattern cannot start with an unescaped "?"): escaped, it stays part of the pattern.
    const std::string& hash = pattern.component(Part::Hash);
    init.hash = hash.starts_with('#') ? "\\" + hash : hash;
    return init;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    const std::string_view patternText = input.substr(0, newline);
    const std::string_view addressText = newline == std::string_view::npos ? "" : input.substr(newline + 1);

    auto pattern = UrlPattern::parse(patternText);
    if (pattern) {
        auto again = UrlPattern::fromComponents(componentsOf(*pattern));
        FUZZ_CHECK(again.ok(), "normalised components refused: " + std::string(patternText) + ": " +
                                   (again.ok() ? "" : again.message()));
        FUZZ_CHECK(*again == *pattern, "normalised components compile to another pattern: " + std::string(patternText));
    } else {
        FUZZ_CHECK(!pattern.message().empty(), "a refusal without a message");
    }

    auto address = porthole::url::parse(addressText);
    if (!address) return 0;
    if (pattern) {
        bool first = pattern->matches(*address);
        FUZZ_CHECK(first == pattern->matches(*address), "two answers for one URL");
    }

    static const UrlPattern everything = *UrlPattern::fromComponents(
        UrlPatternInit{"*", "*", "*", "*", "*", "*"});
    FUZZ_CHECK(everything.matches(*address), "\"*\" everywhere does not match " + address->href());

    if (!address->isSpecial() || address->hostname().starts_with("[")) return 0;
    UrlPatternInit literal;
    literal.protocol = escaped(address->scheme);
    literal.hostname = escaped(address->hostname());
    literal.port = escaped(address->portText());
    literal.pathname = escaped(address->pathname());
    literal.search = escaped(address->query.value_or(""));
    literal.hash = escaped(address->fragment.value_or(""));
    auto own = UrlPattern::fromComponents(literal);
    FUZZ_CHECK(own.ok(), "its own components refused for " + address->href() + ": " + (own.ok() ? "" : own.message()));
    FUZZ_CHECK(own->matches(*address), "its own components do not match " + address->href());
    return 0;
}
