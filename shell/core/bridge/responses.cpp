#include "core/bridge/responses.h"

#include "core/bridge/json_text.h"
#include "core/names.h"

namespace porthole::bridge {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

HttpResponse withCorsHeaders(int status) {
    HttpResponse response;
    response.status = status;
    response.headers.reserve(4);
    response.headers.push_back({"Access-Control-Allow-Origin", "*"});
    response.headers.push_back({"Access-Control-Expose-Headers", std::string(names::kResponseHeader)});
    return response;
}

}  // namespace

HttpResponse ipcPreflightResponse() {
    HttpResponse response = withCorsHeaders(200);
    response.headers.push_back({"Access-Control-Allow-Headers", "*"});
    // The answer is the same for every caller and command (each call itself is checked in full), so
    // the engine may keep it: otherwise it asks again for every command every few seconds. Engines
    // cap the time (Chromium at two hours, WebKit at ten minutes).
    response.headers.push_back({"Access-Control-Max-Age", "7200"});
    return response;
}

HttpResponse ipcTextResponse(int status, std::string_view message) {
    HttpResponse response = withCorsHeaders(status);
    response.headers.push_back({"Content-Type", "text/plain"});
    response.body = bytesOf(message);
    return response;
}

HttpResponse droppedRequestResponse() { return ipcTextResponse(400, "Bad Request"); }

HttpResponse ipcResponse(const InvokeResponse& answer) {
    HttpResponse response = withCorsHeaders(200);
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&answer.value);
    if (bytes && answer.ok) {
        response.headers.push_back({"Content-Type", "application/octet-stream"});
        response.body = *bytes;
    } else {
        // A failure always travels as JSON.
        response.headers.push_back({"Content-Type", "application/json"});
        response.body = bytesOf(jsonText(bytes ? nlohmann::json(*bytes) : std::get<nlohmann::json>(answer.value)));
    }
    response.headers.push_back({std::string(names::kResponseHeader), answer.ok ? "ok" : "error"});
    return response;
}

std::string arrayBufferExpression(const std::vector<std::uint8_t>& bytes) {
    std::string text = "new Uint8Array([";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(bytes[i]);
    }
    return text + "]).buffer";
}

std::string runCallbackScript(std::uint32_t callbackId, const InvokeBody& value) {
    std::string script = "window." + std::string(names::kInternals) + ".runCallback(" + std::to_string(callbackId) + ", ";
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
        script += arrayBufferExpression(*bytes);
    } else {
        script += jsonScriptText(std::get<nlohmann::json>(value));
    }
    return script + ")";
}

std::string postMessageAnswerScript(std::uint32_t callbackId, std::uint32_t errorId, const InvokeResponse& response) {
    if (response.ok) return runCallbackScript(callbackId, response.value);
    // A failure is always delivered as JSON.
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&response.value))
        return runCallbackScript(errorId, nlohmann::json(*bytes));
    return runCallbackScript(errorId, response.value);
}

std::string consoleErrorScript(std::string_view message) { return "console.error(" + jsonStringLiteral(message) + ")"; }

}  // namespace porthole::bridge
