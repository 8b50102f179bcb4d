// The URL parser.
//
// The input is "<address>" or "<base>\n<address>" (the address resolved against the base when the
// base parses).
//
// Invariants:
// - A URL that parses re-serialises to a string that parses, without a base, to the same URL, and
//   that string is stable (serialising again gives it back).
// - The record is well formed: scheme lower case, a special URL has a host (non-empty but for
//   file:) and a hierarchical path, an opaque path has no host, the port is never the default one.
// - A refusal carries a message starting with "invalid URL: ".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "core/url/url.h"

namespace {

using porthole::url::Url;

void checkRecord(const Url& url) {
    const std::string href = url.href();
    FUZZ_CHECK(!url.scheme.empty(), "no scheme: " + href);
    for (char c : url.scheme) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), "scheme not lower case: " + href);
    FUZZ_CHECK(href.starts_with(url.scheme + ":"), "href does not start with the scheme: " + href);
    if (url.isSpecial()) {
        FUZZ_CHECK(url.host.has_value() && !url.hasOpaquePath(), "special URL without host or with opaque path: " + href);
        if (url.scheme != "file") FUZZ_CHECK(!url.host->empty(), "special URL with an empty host: " + href);
    }
    if (url.hasOpaquePath()) FUZZ_CHECK(!url.host && url.path.empty(), "opaque path with a host or segments: " + href);
    if (url.port) {
        FUZZ_CHECK(url.host && !url.host->empty(), "port without host: " + href);
        FUZZ_CHECK(porthole::url::defaultPort(url.scheme) != url.port, "default port kept: " + href);
    }
}

void checkRoundTrip(const Url& url, std::string_view input) {
    checkRecord(url);
    const std::string href = url.href();
    auto again = porthole::url::parse(href);
    FUZZ_CHECK(again.ok(), "serialisation does not parse: " + std::string(input) + " -> " + href + " (" +
                               (again.ok() ? "" : again.message()) + ")");
    FUZZ_CHECK(*again == url, "serialisation parses to another URL: " + std::string(input) + " -> " + href + " -> " +
                                  again->href());
    FUZZ_CHECK(again->href() == href, "serialisation not stable: " + href + " -> " + again->href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view baseText;
    if (auto newline = input.find('\n'); newline != std::string_view::npos) {
        baseText = input.substr(0, newline);
        input.remove_prefix(newline + 1);
    }

    auto alone = porthole::url::parse(input);
    if (alone) {
        checkRoundTrip(*alone, input);
    } else {
        FUZZ_CHECK(alone.message().starts_with("invalid URL: "), "refusal message: " + alone.message());
    }

    if (baseText.empty()) return 0;
    auto base = porthole::url::parse(baseText);
    if (!base) return 0;
    checkRoundTrip(*base, baseText);
    auto resolved = porthole::url::parse(input, &*base);
    if (resolved) {
        checkRoundTrip(*resolved, input);
    } else {
        FUZZ_CHECK(resolved.message().starts_with("invalid URL: "), "refusal message: " + resolved.message());
    }
    // An absolute address ignores the base, unless it shares the base's special scheme: then
    // "http:x" is relative to an http: base.
    const bool relativeToBase = alone && alone->isSpecial() && alone->scheme == base->scheme;
    if (alone && !relativeToBase) FUZZ_CHECK(resolved.ok() && *resolved == *alone, "the base changed an absolute address: " + std::string(input));
    return 0;
}
