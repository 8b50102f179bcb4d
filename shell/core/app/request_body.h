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

// Whether a request's headers announce a body: a Content-Length other than 0, or a Transfer-Encoding.
bool declaresBody(const HttpRequest& head);

// The body as a backend hands it to the core (BodySource), through the one reader above. Nothing
// once `respond` has answered instead: 413 past the limit, 500 when the engine's stream fails, 400
// when the engine gave no stream (`read` empty) though `declared` says the request has a body, which
// must not run as an empty one. No stream and no body declared is an empty body.
std::optional<std::vector<std::uint8_t>> takeRequestBody(const BodyChunkReader& read, bool declared,
                                                         const Responder& respond,
                                                         std::optional<std::uint64_t> knownLength = std::nullopt);

// The answer to a body longer than the limit: 413 "Payload Too Large".
HttpResponse payloadTooLargeResponse();

// The answer to a body the engine failed to deliver: 500 with the reason.
HttpResponse bodyReadFailedResponse(const std::string& reason);

// The answer to a request whose declared body the engine did not deliver: 400.
HttpResponse bodyMissingResponse();

}  // namespace porthole
