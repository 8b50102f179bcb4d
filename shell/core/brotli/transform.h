// Applies a static dictionary transform to a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/brotli/dictionary.h"

namespace porthole::brotli {

// A transform with its affixes padded to a fixed width, so that each is copied in one move.
struct PaddedTransform {
    static constexpr std::size_t kAffixWidth = 8;

    std::uint8_t prefix[kAffixWidth];
    std::uint8_t suffix[kAffixWidth];
    std::uint8_t prefixLength;
    std::uint8_t suffixLength;
    TransformKind kind;
    std::uint8_t omitted;
    bool padded;  // false: an affix is wider than kAffixWidth and is copied from kTransforms
};

// The kTransformCount transforms, padded; built at the first call.
const PaddedTransform* paddedTransforms();

namespace detail {

// Copies up to kMaxWordLength bytes with at most two fixed-width moves, which may overlap; reads
// and writes only the `length` bytes.
inline void copyWord(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
    if (length >= 16) {
        std::memcpy(out, in, 16);
        std::memcpy(out + length - 16, in + length - 16, 16);
    } else if (length >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + length - 8, in + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + length - 4, in + length - 4, 4);
    } else {
        for (std::size_t i = 0; i < length; ++i) out[i] = in[i];
    }
}

std::size_t transformWordSlowly(std::uint8_t* out, const std::uint8_t* word, std::size_t length, unsigned transform);

}  // namespace detail

// Writes prefix + transformed word + suffix to `out` and returns the number of bytes written.
// `out` must have room for kMaxTransformedLength bytes: the bytes after the result, up to that
// room, may be overwritten (affixes are copied in fixed-width moves).
inline std::size_t transformWord(std::uint8_t* out, const std::uint8_t* word, std::size_t length,
                                 const PaddedTransform* transforms, unsigned transform) {
    const PaddedTransform& t = transforms[transform];
    if (!t.padded || t.kind == TransformKind::uppercaseFirst || t.kind == TransformKind::uppercaseAll) {
        return detail::transformWordSlowly(out, word, length, transform);
    }
    std::memcpy(out, t.prefix, PaddedTransform::kAffixWidth);
    std::uint8_t* cursor = out + t.prefixLength;
    std::size_t keep = length;
    if (t.kind == TransformKind::omitFirst) {
        const std::size_t skip = t.omitted < length ? t.omitted : length;
        word += skip;
        keep -= skip;
    } else if (t.kind == TransformKind::omitLast) {
        keep -= t.omitted < length ? t.omitted : length;
    }
    detail::copyWord(cursor, word, keep);
    cursor += keep;
    std::memcpy(cursor, t.suffix, PaddedTransform::kAffixWidth);
    return static_cast<std::size_t>(cursor - out) + t.suffixLength;
}

inline std::size_t transformWord(std::uint8_t* out, const std::uint8_t* word, std::size_t length, unsigned transform) {
    return transformWord(out, word, length, paddedTransforms(), transform);
}

}  // namespace porthole::brotli
