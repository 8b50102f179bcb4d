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

HttpResponse payloadTooLargeResponse() { return bridge::ipcTextResponse(413, "Payload Too Large"); }

HttpResponse bodyReadFailedResponse(const std::string& reason) {
    return bridge::ipcTextResponse(500, "failed to read the request body: " + reason);
}

}  // namespace porthole
