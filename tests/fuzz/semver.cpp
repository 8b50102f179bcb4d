// Semantic-version parser: accepts exactly the grammar of semantic versions 2.0.0 (numbers that fit
// 64 bits), and an accepted text is its own canonical form.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include "check.h"
#include "core/app/semver.h"

namespace {

// The grammar written out independently of the parser: numeric identifiers without leading zeros,
// alphanumeric identifiers of [0-9A-Za-z-] holding at least one non-digit, build identifiers of any
// [0-9A-Za-z-] run.
const std::regex& grammar() {
    static const std::string number = "(?:0|[1-9][0-9]*)";
    static const std::string preId = "(?:" + number + "|[0-9]*[A-Za-z-][0-9A-Za-z-]*)";
    static const std::string buildId = "[0-9A-Za-z-]+";
    static const std::regex pattern(number + "\\." + number + "\\." + number + "(?:-" + preId + "(?:\\." + preId +
                                    ")*)?" + "(?:\\+" + buildId + "(?:\\." + buildId + ")*)?");
    return pattern;
}

// Each of major, minor and patch fits an unsigned 64-bit number (the text is already grammatical).
bool numbersFit(const std::string& text) {
    std::size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        std::size_t end = text.find_first_of(part < 2 ? "." : "-+", start);
        std::string digits = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (digits.size() > 20 || (digits.size() == 20 && digits > "18446744073709551615")) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = porthole::parseSemanticVersion(text);

    const bool grammatical = std::regex_match(text, grammar()) && numbersFit(text);
    FUZZ_CHECK(parsed.ok() == grammatical,
               parsed.ok() ? "accepted a text outside the grammar: " + text : "refused " + text + ": " + parsed.message());
    if (!parsed) {
        FUZZ_CHECK(!parsed.message().empty(), "a refusal without a message");
        return 0;
    }
    FUZZ_CHECK(parsed->text() == text, "not canonical: " + text + " -> " + parsed->text());
    auto again = porthole::parseSemanticVersion(parsed->text());
    FUZZ_CHECK(again.ok() && *again == *parsed, "its own text does not read back: " + parsed->text());
    return 0;
}
