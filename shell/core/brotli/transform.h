// Applies a static dictionary transform to a word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace porthole::brotli {

// Writes prefix + transformed word + suffix to `out` and returns the number of bytes written.
// `out` must have room for kMaxTransformedLength bytes: the bytes after the result, up to that
// room, may be overwritten (affixes are copied in fixed-width moves).
std::size_t transformWord(std::uint8_t* out, const std::uint8_t* word, std::size_t length, unsigned transform);

}  // namespace porthole::brotli
