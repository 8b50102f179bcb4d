#include "core/app/request_body.h"

#include <algorithm>
#include <array>

#include "core/bridge/responses.h"

namespace porthole {

BodyRead readRequestBody(const BodyChunkReader& read, std::size_t limit, std::optional<std::uint64_t> knownLength) {
    BodyRead result;
    if (knownLength && *knownLength > limit) {
        result.outcome = BodyRead::Outcome::TooLarge;
        return result;
    }
    // Left unfilled: only the bytes a read reports are copied out, and zeroing 64 KiB would cost
    // more than reading a bridge call's whole body.
    std::array<std::uint8_t, 64 * 1024> chunk;
    for (;;) {
        // Ask for at most one byte past the limit: that byte alone proves the body too long.
        const std::size_t room = limit - result.bytes.size() + 1;
        auto got = read(chunk.data(), std::min(chunk.size(), room));
        if (!got) {
            result.outcome = BodyRead::Outcome::Failed;
            result.error = got.message();
            result.bytes = {};
            return result;
        }
        if (*got == 0) return result;
        if (*got > room) {
            result.outcome = BodyRead::Outcome::Failed;
            result.error = "the engine delivered more than was asked for";
            result.bytes = {};
            return result;
        }
        if (result.bytes.size() + *got > limit) {
            result.outcome = BodyRead::Outcome::TooLarge;
            result.bytes = {};
            result.bytes.shrink_to_fit();
            return result;
        }
        result.bytes.insert(result.bytes.end(), chunk.data(), chunk.data() + *got);
    }
}

bool declaresBody(const HttpRequest& head) {
    if (head.header("Transfer-Encoding")) return true;
    auto length = head.header("Content-Length");
    if (!length) return false;
    const auto first = length->find_first_not_of(" \t");
    const auto last = length->find_last_not_of(" \t");
    return first == std::string_view::npos || length->substr(first, last - first + 1) != "0";
}

std::optional<std::vector<std::uint8_t>> takeRequestBody(const BodyChunkReader& read, bool declared,
                                                         const Responder& respond,
                                                         std::optional<std::uint64_t> knownLength) {
    if (!read) {
        if (!declared) return std::vector<std::uint8_t>{};
        respond(bodyMissingResponse());
        return std::nullopt;
    }
    BodyRead body = readRequestBody(read, kMaxRequestBodyBytes, knownLength);
    switch (body.outcome) {
    case BodyRead::Outcome::TooLarge:
        respond(payloadTooLargeResponse());
        return std::nullopt;
    case BodyRead::Outcome::Failed:
        respond(bodyReadFailedResponse(body.error));
        return std::nullopt;
    case BodyRead::Outcome::Complete:
        break;
    }
    return std::move(body.bytes);
}

HttpResponse payloadTooLargeResponse() { return bridge::ipcTextResponse(413, "Payload Too Large"); }

HttpResponse bodyReadFailedResponse(const std::string& reason) {
    return bridge::ipcTextResponse(500, "failed to read the request body: " + reason);
}

HttpResponse bodyMissingResponse() {
    return bridge::ipcTextResponse(400, "the request declares a body the engine did not deliver");
}

}  // namespace porthole
