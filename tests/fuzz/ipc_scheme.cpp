// The IPC scheme from request to answer: the program's real context and shell over the recording
// backend, one fresh shell per input, the request handed over as the engine would hand it.
//
// The input is a request written like HTTP/1.1 text:
//     <method> <path>\n
//     <name>: <value>\n        (any number of header lines)
//     \n
//     <body bytes>
// The path is appended to "ipc://localhost/". Header values may hold any byte but a newline.
//
// Invariants:
// - A request with the right invoke key is answered exactly once; one with a wrong key never is.
// - Every answer has a documented status (200, 405, 500), the CORS headers, and a message: 405 the
//   fixed text, 500 a non-empty text/plain message, 200 a JSON or octet-stream body with the
//   response-kind header "ok" or "error".
// - A page of the remote service is never granted a plugin command.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "core/app/request_limits.h"
#include "core/names.h"
#include "shell_fixture.h"

namespace {

using namespace porthole;

struct ParsedInput {
    HttpRequest request;
    std::string path;
};

std::optional<ParsedInput> readInput(std::string_view text) {
    ParsedInput input;
    auto lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    std::string_view first = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd + 1);
    auto space = first.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    input.request.method = std::string(first.substr(0, space));
    input.path = std::string(first.substr(space + 1));
    input.request.url = std::string(names::kIpcScheme) + "://localhost/" + input.path;

    while (true) {
        lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd + 1);
        if (line.empty()) break;
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        std::string_view value = line.substr(colon + 1);
        if (value.starts_with(' ')) value.remove_prefix(1);
        input.request.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    input.request.body.assign(text.begin(), text.end());
    return input;
}

bool hasHeader(const HttpResponse& response, std::string_view name, std::string_view value) {
    auto found = response.header(name);
    return found && *found == value;
}

std::string describe(const HttpRequest& request, const HttpResponse& response) {
    return request.method + " " + request.url + " -> " + std::to_string(response.status) + " " +
           response.bodyText().substr(0, 300);
}

bool isRemoteServiceOrigin(std::optional<std::string_view> origin) {
    if (!origin) return false;
    auto page = url::parse(*origin);
    return page.ok() && page->origin() == "https://jogar.meludora.com.br";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxRequestBodyBytes) return -1;  // the backends answer 413 before the core sees it
    auto input = readInput(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!input) return -1;
    const HttpRequest& request = input->request;

    fuzz::FreshShell fresh;
    std::optional<HttpResponse> answer;
    int answers = 0;
    fresh.run([&] {
        fresh.shell.schemeRequest("main", std::string(names::kIpcScheme), request, [&](HttpResponse response) {
            ++answers;
            answer = std::move(response);
        });
    });

    auto key = request.header(names::kInvokeKeyHeader);
    const bool rightKey = key && *key == fuzz::kInvokeKey;
    const bool dispatched = request.method == "POST" && answers == 0;
    if (dispatched && !rightKey) return 0;  // dropped without an answer, as it must be
    FUZZ_CHECK(answers == 1, "answered " + std::to_string(answers) + " times: " + request.method + " " + request.url);

    const HttpResponse& response = *answer;
    const std::string what = describe(request, response);
    FUZZ_CHECK(hasHeader(response, "Access-Control-Allow-Origin", "*"), "no CORS origin header: " + what);
    FUZZ_CHECK(hasHeader(response, "Access-Control-Expose-Headers", names::kResponseHeader), "no CORS expose header: " + what);

    if (request.method == "OPTIONS") {
        FUZZ_CHECK(response.status == 200 && hasHeader(response, "Access-Control-Allow-Headers", "*"), what);
        return 0;
    }
    if (request.method != "POST") {
        FUZZ_CHECK(response.status == 405 && response.bodyText() == "only POST and OPTIONS are allowed", what);
        return 0;
    }
    if (response.status == 500) {
        FUZZ_CHECK(hasHeader(response, "Content-Type", "text/plain") && !response.body.empty(), what);
        return 0;
    }
    FUZZ_CHECK(response.status == 200, "undocumented status: " + what);
    // Only a parsed request reaches the dispatcher, and only the right key gets an answer from it.
    FUZZ_CHECK(rightKey, "a dispatched request with a wrong invoke key was answered: " + what);

    auto kind = response.header(names::kResponseHeader);
    FUZZ_CHECK(kind && (*kind == "ok" || *kind == "error"), "no response kind: " + what);
    auto type = response.header("Content-Type");
    FUZZ_CHECK(type && (*type == "application/json" || (*type == "application/octet-stream" && *kind == "ok")),
               "content type: " + what);
    if (*type == "application/json") {
        FUZZ_CHECK(nlohmann::json::accept(response.body.begin(), response.body.end()), "answer is not JSON: " + what);
    }
    if (*kind == "error") {
        auto message = nlohmann::json::parse(response.body.begin(), response.body.end());
        FUZZ_CHECK(!message.is_null() && !(message.is_string() && message.get<std::string>().empty()),
                   "an error without a message: " + what);
    }
    if (isRemoteServiceOrigin(request.header("Origin"))) {
        FUZZ_CHECK(*kind == "error", "the remote service was granted a command: " + what);
    }
    return 0;
}
