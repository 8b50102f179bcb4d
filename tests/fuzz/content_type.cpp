// The content-type sniffer and the local scheme's content-type rule.
//
// Invariants (with ASan watching every read of the body, which libFuzzer hands over in a buffer of
// exactly its size):
// - A sniffed type is a well-formed lower-case "type/subtype", and the same body sniffs the same.
// - An SVG path always gives "image/svg+xml"; a body without a signature (or plain text) gives the
//   path's extension type; otherwise the body's signature wins.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "check.h"
#include "core/assets/content_type.h"
#include "core/assets/signature_sniffer.h"

namespace {

bool wellFormedType(std::string_view type) {
    auto slash = type.find('/');
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == type.size()) return false;
    if (type.find('/', slash + 1) != std::string_view::npos) return false;
    for (char c : type) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '+' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

constexpr std::array<std::string_view, 7> kPaths = {"/index.html", "/assets/logo.svg", "/assets/app.js", "/data.json",
                                                    "/noextension", "/a.b/c.css", "/archive.bin"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> body(data, size);
    auto sniffed = porthole::assets::sniffContentType(body);
    if (sniffed) {
        FUZZ_CHECK(wellFormedType(*sniffed), "malformed type " + std::string(*sniffed));
        auto again = porthole::assets::sniffContentType(body);
        FUZZ_CHECK(again && *again == *sniffed, "a second sniff differs");
    }

    const std::string_view path = kPaths[size % kPaths.size()];
    const std::string_view type = porthole::assets::contentType(body, path);
    FUZZ_CHECK(wellFormedType(type), "malformed type " + std::string(type));
    if (path.ends_with(".svg")) {
        FUZZ_CHECK(type == "image/svg+xml", "an SVG path served as " + std::string(type));
    } else if (!sniffed || *sniffed == "text/plain") {
        FUZZ_CHECK(type == porthole::assets::contentTypeForExtension(path), "extension type not used: " + std::string(type));
    } else {
        FUZZ_CHECK(type == *sniffed, "signature type not used: " + std::string(type));
    }
    return 0;
}
