// The local scheme: request address -> asset key -> response, over the program's real asset table.
//
// The input is the request address after the local origin ("/index.html?x#y", "/%2e%2e/a", ...).
//
// Invariants:
// - Every request is answered 200 with one of the bundle's files, byte for byte as it is in dist/
//   (the shipped configuration sets no policy): nothing outside the bundle, nothing altered.
// - A path that names a file of dist/ exactly gets that file.
// - The answer carries the window origin and a content type, and no policy header.
// - The asset key of any path is absolute, has no empty or "." component, no "\", no trailing "/",
//   and keeps ".." only where the path itself had a ".." component.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "core/assets/asset_key.h"
#include "core/assets/local_scheme_handler.h"
#include "core/names.h"
#include "shell_fixture.h"

namespace {

using namespace porthole;

constexpr std::string_view kWindowOrigin = "https://jogar.meludora.com.br";

// dist/ read from disk: "/<relative path>" -> bytes.
const std::map<std::string, std::vector<std::uint8_t>>& distFiles() {
    static const auto files = [] {
        std::map<std::string, std::vector<std::uint8_t>> read;
        const std::filesystem::path root = std::filesystem::path(MELUDORA_SOURCE_DIR) / "dist";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            read["/" + entry.path().lexically_relative(root).generic_string()] =
                std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        }
        if (read.empty()) ::porthole::fuzz::violated(__FILE__, __LINE__, "dist/ has files", root.string());
        return read;
    }();
    return files;
}

bool hasComponent(std::string_view path, std::string_view wanted) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == wanted) return true;
        start = end + 1;
    }
    return false;
}

void checkKey(std::string_view path) {
    const std::string key = assets::assetKey(path);
    const std::string shown = std::string(path) + " -> " + key;
    FUZZ_CHECK(key.starts_with("/"), "key not absolute: " + shown);
    FUZZ_CHECK(key == "/" || !key.ends_with("/"), "trailing separator: " + shown);
    FUZZ_CHECK(key.find('\\') == std::string::npos, "backslash kept: " + shown);
    FUZZ_CHECK(key.find("//") == std::string::npos, "empty component: " + shown);
    FUZZ_CHECK(!hasComponent(std::string_view(key).substr(1), "."), "\".\" component: " + shown);
    if (hasComponent(std::string_view(key).substr(1), "..")) FUZZ_CHECK(hasComponent(path, ".."), "\"..\" made up: " + shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkKey(input);

    const AppContext& app = fuzz::appContext();
    const assets::LocalSchemeHandler handler(*app.assets, app.config.app.security, std::string(kWindowOrigin));
    HttpRequest request;
    request.method = "GET";
    request.url = std::string(names::kLocalScheme) + "://localhost" + std::string(input);
    const HttpResponse response = handler.handle(request);
    const std::string what = request.url + " -> " + std::to_string(response.status);

    FUZZ_CHECK(response.status == 200, "not answered with a file: " + what + " " + response.bodyText().substr(0, 200));
    auto origin = response.header("Access-Control-Allow-Origin");
    FUZZ_CHECK(origin && *origin == kWindowOrigin, "window origin: " + what);
    auto type = response.header("Content-Type");
    FUZZ_CHECK(type && !type->empty(), "no content type: " + what);
    FUZZ_CHECK(!response.header("Content-Security-Policy"), "a policy header without a configured policy: " + what);

    bool fromBundle = false;
    for (const auto& [name, bytes] : distFiles()) fromBundle = fromBundle || response.body == bytes;
    FUZZ_CHECK(fromBundle, "the body is none of the bundle's files: " + what);

    const std::string_view path = input.substr(0, input.find_first_of("?#"));
    if (auto named = distFiles().find(std::string(path)); named != distFiles().end())
        FUZZ_CHECK(response.body == named->second, "another file served for " + what);
    return 0;
}
