#include "chromium/scheme_requests.h"

#include <cstdio>
#include <thread>

#include "chromium/base64.h"
#include "core/app/request_body.h"
#include "core/webview2/pseudo_host.h"

namespace porthole::chromium {

using nlohmann::json;

json schemePatterns(const std::vector<std::string>& schemes, bool https) {
    // Chromium matches a pattern against the whole address and takes no host wildcard after a
    // dot, so the WebView2 filter "http://<scheme>.*" is spelled with the pseudo-host in full.
    json patterns = json::array();
    for (const std::string& scheme : schemes)
        patterns.push_back({{"urlPattern", std::string(https ? "https://" : "http://") + scheme + ".localhost/*"},
                            {"requestStage", "Request"}});
    return patterns;
}

std::string schemeOf(const PageLink& link, const std::string& url) {
    for (const std::string& scheme : link.customSchemes)
        if (!webview2::canonicalSchemeAddress(url, scheme).empty()) return scheme;
    return {};
}

namespace {

void fulfill(const std::shared_ptr<PageLink>& link, const std::string& session, const std::string& requestId,
             const HttpResponse& response) {
    if (!link->alive || !link->client) return;
    json headers = json::array();
    for (const HttpHeader& header : response.headers) headers.push_back({{"name", header.name}, {"value", header.value}});
    std::fprintf(stderr, "[chromium] answer %s %d\n", requestId.c_str(), response.status);
    link->client->call("Fetch.fulfillRequest",
                       {{"requestId", requestId},
                        {"responseCode", response.status},
                        {"responseHeaders", std::move(headers)},
                        {"body", base64Encode(response.body)}},
                       session);
}

// The request body, exactly as sent: postDataEntries carry it as Base64 (postData is a text and
// loses bytes that are not UTF-8).
BodySource bodyOf(const json& request) {
    return [&request](const Responder& respond) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes;
        if (!request.value("hasPostData", false)) return bytes;
        auto entries = request.find("postDataEntries");
        if (entries == request.end() || !entries->is_array()) {
            respond(bodyReadFailedResponse("the engine gave no request body"));
            return std::nullopt;
        }
        std::size_t total = 0;
        for (const json& entry : *entries) total += base64DecodedSize(entry.value("bytes", ""));
        if (total > kMaxRequestBodyBytes) {
            respond(payloadTooLargeResponse());
            return std::nullopt;
        }
        bytes.reserve(total);
        for (const json& entry : *entries) {
            auto part = base64Decode(entry.value("bytes", ""));
            if (!part) {
                respond(bodyReadFailedResponse("the engine gave a body that is not Base64"));
                return std::nullopt;
            }
            bytes.insert(bytes.end(), part->begin(), part->end());
        }
        return bytes;
    };
}

}  // namespace

void answerSchemeRequest(const std::shared_ptr<PageLink>& link, const std::string& session, const std::string& scheme,
                         const json& paused) {
    const std::string requestId = paused.value("requestId", "");
    static const json kNoRequest = json::object();
    const json& request = paused.contains("request") ? paused["request"] : kNoRequest;
    HttpRequest head;
    head.method = request.value("method", "GET");
    const std::string url = request.value("url", "") + request.value("urlFragment", "");
    head.url = webview2::canonicalSchemeAddress(url, scheme);
    if (auto headers = request.find("headers"); headers != request.end() && headers->is_object()) {
        for (auto it = headers->begin(); it != headers->end(); ++it)
            head.headers.push_back({it.key(), it->is_string() ? it->get<std::string>() : it->dump()});
    }
    std::fprintf(stderr, "[chromium] request %s %s %s\n", requestId.c_str(), head.method.c_str(), url.c_str());

    const std::thread::id mainThread = std::this_thread::get_id();
    auto answered = std::make_shared<bool>(false);
    Responder respond = [link, session, requestId, mainThread, answered](HttpResponse response) {
        auto send = [link, session, requestId, answered, response = std::move(response)] {
            if (*answered) return;
            *answered = true;
            fulfill(link, session, requestId, response);
        };
        if (std::this_thread::get_id() == mainThread) {
            send();
        } else {
            link->post(std::move(send));
        }
    };
    link->sink->schemeRequest(link->label, scheme, std::move(head), bodyOf(request), std::move(respond));
}

}  // namespace porthole::chromium
