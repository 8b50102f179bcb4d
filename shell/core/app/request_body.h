// Reading a custom-scheme request body from the engine, bounded by kMaxRequestBodyBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app/request_limits.h"
#include "core/app/types.h"
#include "core/result.h"

namespace porthole {

struct BodyRead {
    enum class Outcome {
        Complete,  // `bytes` is the whole body
        TooLarge,  // the body is longer than the limit; reading stopped there and `bytes` is empty
        Failed,    // the engine's stream failed; `error` says why and `bytes` is empty
    };
    Outcome outcome = Outcome::Complete;
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// Fills `buffer` with up to `capacity` bytes and gives how many it wrote; 0 is the end of the body.
using BodyChunkReader = std::function<Result<std::size_t>(std::uint8_t* buffer, std::size_t capacity)>;

// Reads chunk by chunk and never holds more than `limit` bytes: one byte past the limit ends the
// read as TooLarge. A failing read is Failed, never a shorter body passed on as complete. When the
// engine already knows the body's length (`knownLength`), a length over the limit is TooLarge
// before anything is read.
BodyRead readRequestBody(const BodyChunkReader& read, std::size_t limit = kMaxRequestBodyBytes,
                         std::optional<std::uint64_t> knownLength = std::nullopt);

// The answer to a body longer than the limit: 413 "Payload Too Large".
HttpResponse payloadTooLargeResponse();

// The answer to a body the engine failed to deliver: 500 with the reason.
HttpResponse bodyReadFailedResponse(const std::string& reason);

}  // namespace porthole
