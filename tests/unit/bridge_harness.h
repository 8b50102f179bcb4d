// A shell over the recording backend with the program's real context, for bridge tests: the
// window `main` exists and requests can be sent to its web view as the engine would.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/context.h"
#include "core/app/shell.h"
#include "core/names.h"
#include "double/recording_backend.h"

namespace porthole::testing {

inline constexpr std::string_view kTestInvokeKey = "Ab3$x.0123456789-+[]";
inline constexpr std::string_view kLocalOrigin = "porthole://localhost";
inline constexpr std::string_view kRemoteOrigin = "https://jogar.meludora.com.br";

class BridgeHarness {
public:
    explicit BridgeHarness(std::string osName = "linux") {
        auto built = meludora::buildContext();
        EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.message());
        context = std::move(built).value();
        backend.setOsName(std::move(osName));
    }

    // Runs the loop once: the window `main` and its web view are created. `beforeIdle` runs as a
    // task of that loop, after the window exists.
    int start(std::function<void()> beforeIdle = {}) {
        shell = std::make_unique<Shell>(backend, context, std::string(kTestInvokeKey));
        if (beforeIdle) backend.post(std::move(beforeIdle));
        auto code = shell->run();
        EXPECT_TRUE(code.ok());
        return code.ok() ? *code : -2;
    }

    static std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

    // A POST as the page's invoke sends it, with every header right unless overridden.
    static HttpRequest invokeRequest(std::string_view command, std::string_view origin, std::string body = "{}",
                                     std::string_view key = kTestInvokeKey) {
        HttpRequest request;
        request.method = "POST";
        request.url = std::string(names::kIpcScheme) + "://localhost/" + url::percentEncode(command, url::EncodeSet::Component);
        request.headers = {{"Content-Type", "application/json"},
                           {std::string(names::kCallbackHeader), "11"},
                           {std::string(names::kErrorHeader), "22"},
                           {std::string(names::kInvokeKeyHeader), std::string(key)},
                           {"Origin", std::string(origin)}};
        request.body = bytes(body);
        return request;
    }

    // Sends a request on a scheme of the web view; nothing when no answer came (yet).
    std::optional<HttpResponse> scheme(HttpRequest request, std::string_view scheme = names::kIpcScheme,
                                       const std::string& webview = "main") {
        std::optional<HttpResponse> answer;
        shell->schemeRequest(webview, std::string(scheme), std::move(request),
                             [&answer](HttpResponse response) { answer = std::move(response); });
        backend.drain();
        return answer;
    }

    // Sends a request's head as the backends do, with a body source that records being asked and
    // then fails as a broken stream would: `read` says the body was wanted, `answer` is what the
    // shell answered before that (nothing when it dropped the request).
    struct Admission {
        bool read = false;
        std::optional<HttpResponse> answer;
    };
    Admission admit(const HttpRequest& head, std::string_view scheme = names::kIpcScheme,
                    const std::string& webview = "main") {
        Admission result;
        BodySource body = [&result](const Responder&) -> std::optional<std::vector<std::uint8_t>> {
            result.read = true;
            return std::nullopt;
        };
        shell->schemeRequest(webview, std::string(scheme), head, body,
                             [&result](HttpResponse response) { result.answer = std::move(response); });
        backend.drain();
        return result;
    }

    std::optional<HttpResponse> invoke(std::string_view command, std::string_view origin, std::string body = "{}") {
        return scheme(invokeRequest(command, origin, std::move(body)));
    }

    // The answer's body parsed as JSON (the value of an "ok" or the refusal of an "error").
    static nlohmann::json answerJson(const HttpResponse& response) { return nlohmann::json::parse(response.bodyText()); }
    static std::string kind(const HttpResponse& response) {
        return std::string(response.header(names::kResponseHeader).value_or("<none>"));
    }

    const std::vector<std::string>& evaluated(const std::string& webview = "main") const {
        return backend.webview(webview).evaluatedScripts;
    }

    AppContext context;
    RecordingBackend backend;
    std::unique_ptr<Shell> shell;
};

}  // namespace porthole::testing
