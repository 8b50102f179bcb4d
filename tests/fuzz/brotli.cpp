// Our brotli decoder against Debian's libbrotlidec: the same output, or both fail.
//
// The reference decodes in streaming mode with its output capped; a stream that expands past the
// cap is not decoded by ours either (it would only cost time: the bundle's files are small).
// ASan sees every write of our decoder's output buffer, first allocated at no less than the
// compressed length (as the asset handler asks) and grown from there.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <brotli/decode.h>

#include "check.h"
#include "core/brotli/decoder.h"

namespace {

constexpr std::size_t kOutputCap = std::size_t{8} << 20;

enum class Reference { Decoded, Failed, TooLarge };

Reference referenceDecode(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::size_t availableIn = size;
    const std::uint8_t* nextIn = data;
    std::uint8_t chunk[65536];
    Reference result = Reference::Failed;
    while (true) {
        std::size_t availableOut = sizeof chunk;
        std::uint8_t* nextOut = chunk;
        BrotliDecoderResult step =
            BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        out.insert(out.end(), chunk, nextOut);
        if (out.size() > kOutputCap) {
            result = Reference::TooLarge;
            break;
        }
        if (step == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // Success only when the stream ended exactly at the end of the input.
        if (step == BROTLI_DECODER_RESULT_SUCCESS && availableIn == 0) result = Reference::Decoded;
        break;
    }
    BrotliDecoderDestroyInstance(state);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> expected;
    const Reference reference = referenceDecode(data, size, expected);
    if (reference == Reference::TooLarge) return 0;

    auto ours = porthole::brotli::decode(std::span(data, size), size);
    if (reference == Reference::Failed) {
        FUZZ_CHECK(!ours.ok(), "decoded a stream the reference refuses, " + std::to_string(ours->size()) + " bytes");
        FUZZ_CHECK(!ours.message().empty(), "a failure without a message");
        return 0;
    }
    FUZZ_CHECK(ours.ok(), "refused a stream the reference decodes: " + (ours.ok() ? std::string() : ours.message()));
    FUZZ_CHECK(ours->size() == expected.size(),
               "length " + std::to_string(ours->size()) + ", reference " + std::to_string(expected.size()));
    FUZZ_CHECK(*ours == expected, "output differs from the reference");
    return 0;
}
