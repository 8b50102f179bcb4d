// Content-security-policy processing: the policy reader and writer, and page protection.
//
// The input is "<configured policy text>\n<page bytes>"; the last byte also picks which directives
// are exempt from modification (none, all, or script-src).
//
// Invariants:
// - A read policy has unique, non-empty, lower-case ASCII directive names and non-empty sources
//   without whitespace or ";"; writing it and reading it back gives the same policy.
// - A protected page keeps no placeholder of a modified directive; every placeholder got its own
//   nonce, which appears in the page and as a nonce source of that directive, after 'self'; the
//   bundle's hashes are listed there too; the policy text reads back to a policy with the same
//   directives as the configured one plus the modified ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "core/assets/csp.h"
#include "core/names.h"
#include "core/url/url.h"

namespace {

using namespace porthole;
using namespace porthole::assets;

bool isWhitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

void checkPolicy(const Policy& policy, std::string_view from) {
    std::set<std::string> names;
    for (const PolicyDirective& d : policy) {
        FUZZ_CHECK(!d.name.empty() && names.insert(d.name).second, "repeated or empty name from " + std::string(from));
        for (char c : d.name) {
            FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80 && !(c >= 'A' && c <= 'Z') && !isWhitespace(c) && c != ';',
                       "bad name " + d.name);
        }
        for (const std::string& source : d.sources) {
            FUZZ_CHECK(!source.empty() && std::none_of(source.begin(), source.end(),
                                                       [](char c) { return isWhitespace(c) || c == ';'; }),
                       "bad source `" + source + "` in " + d.name);
        }
    }
}

const PolicyDirective* find(const Policy& policy, std::string_view name) {
    for (const PolicyDirective& d : policy)
        if (d.name == name) return &d;
    return nullptr;
}

std::size_t occurrences(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

constexpr CspHash kHashes[] = {{CspHashKind::Script, "'sha256-c2NyaXB0'"}, {CspHashKind::Style, "'sha256-c3R5bGU='"}};

void checkDirective(const ProtectedPage& page, const Policy& written, std::string_view name,
                    const std::vector<std::string>& nonces, std::string_view hash) {
    const PolicyDirective* d = find(written, name);
    FUZZ_CHECK(d, std::string(name) + " missing from " + page.policy);
    auto self = std::find(d->sources.begin(), d->sources.end(), "'self'");
    FUZZ_CHECK(self != d->sources.end(), "no 'self' in " + page.policy);
    std::set<std::string> distinct;
    for (const std::string& nonce : nonces) {
        FUZZ_CHECK(distinct.insert(nonce).second, "nonce used twice: " + nonce);
        FUZZ_CHECK(page.html.find(nonce) != std::string::npos, "nonce not in the page: " + nonce);
        auto at = std::find(self, d->sources.end(), "'nonce-" + nonce + "'");
        FUZZ_CHECK(at != d->sources.end(), "nonce " + nonce + " not listed after 'self': " + page.policy);
    }
    FUZZ_CHECK(std::find(d->sources.begin(), d->sources.end(), hash) != d->sources.end(), "hash missing: " + page.policy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    const std::string configured(input.substr(0, newline));
    std::string_view pageText = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const Policy policy = parsePolicy(configured);
    checkPolicy(policy, configured);
    const std::string written = serializePolicy(policy);
    FUZZ_CHECK(parsePolicy(written) == policy, "does not read back: " + configured + " -> " + written);

    PolicyModificationSwitch modification;
    const std::uint8_t choice = size ? data[size - 1] % 3 : 0;
    if (choice == 1) modification.value = true;
    if (choice == 2) modification.value = std::vector<std::string>{"script-src"};

    std::uint64_t counter = 1000003;
    std::vector<std::string> issued;
    NonceSource nonce = [&] {
        issued.push_back(std::to_string(counter));
        return counter++;
    };
    auto page = std::span(reinterpret_cast<const std::uint8_t*>(pageText.data()), pageText.size());
    const ProtectedPage protectedPage = protectPage(page, configured, modification, kHashes, nonce);

    const std::string lossy = url::toUtf8Lossy(pageText);
    const std::size_t scriptPlaceholders = occurrences(lossy, names::kScriptNoncePlaceholder);
    const Policy result = parsePolicy(protectedPage.policy);
    checkPolicy(result, protectedPage.policy);
    for (const PolicyDirective& d : policy) FUZZ_CHECK(find(result, d.name), "directive dropped: " + d.name);

    if (choice == 1) {
        FUZZ_CHECK(issued.empty() && protectedPage.html == lossy && result == policy, "an exempt page was changed");
        return 0;
    }
    FUZZ_CHECK(occurrences(protectedPage.html, names::kStyleNoncePlaceholder) == 0, "style placeholder left");
    if (choice == 2) {
        // Left alone, but for one that shares its last "__" with a style placeholder: filling that
        // one takes the shared characters (placeholders that overlap are not a real page's).
        std::string styleFilled = lossy;
        for (auto at = styleFilled.find(names::kStyleNoncePlaceholder); at != std::string::npos;
             at = styleFilled.find(names::kStyleNoncePlaceholder, at + 1))
            styleFilled.replace(at, names::kStyleNoncePlaceholder.size(), "#");
        FUZZ_CHECK(occurrences(protectedPage.html, names::kScriptNoncePlaceholder) ==
                       occurrences(styleFilled, names::kScriptNoncePlaceholder),
                   "an exempt script placeholder was filled");
        checkDirective(protectedPage, result, "style-src", issued, kHashes[1].source);
        return 0;
    }
    FUZZ_CHECK(occurrences(protectedPage.html, names::kScriptNoncePlaceholder) == 0, "script placeholder left");
    FUZZ_CHECK(issued.size() >= scriptPlaceholders, "fewer nonces than script placeholders");
    const std::vector<std::string> scriptNonces(issued.begin(), issued.begin() + static_cast<std::ptrdiff_t>(scriptPlaceholders));
    const std::vector<std::string> styleNonces(issued.begin() + static_cast<std::ptrdiff_t>(scriptPlaceholders), issued.end());
    checkDirective(protectedPage, result, "script-src", scriptNonces, kHashes[0].source);
    checkDirective(protectedPage, result, "style-src", styleNonces, kHashes[1].source);
    return 0;
}
