#include "core/brotli/transform.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/brotli/dictionary.h"

namespace porthole::brotli {
namespace {

// Affixes are at most a few bytes long; padded to this width each is copied in one move.
constexpr std::size_t kAffixWidth = 16;
static_assert(kAffixWidth + kMaxWordLength + kAffixWidth <= kMaxTransformedLength,
              "a padded prefix, the longest word and a padded suffix fit the room of a transform");

struct PaddedTransform {
    std::uint8_t prefix[kAffixWidth];
    std::uint8_t suffix[kAffixWidth];
    std::uint8_t prefixLength;
    std::uint8_t suffixLength;
    bool padded;  // false: an affix is wider than kAffixWidth and is copied by length
};

const std::array<PaddedTransform, kTransformCount>& paddedTransforms() {
    static const std::array<PaddedTransform, kTransformCount> table = [] {
        std::array<PaddedTransform, kTransformCount> padded{};
        for (unsigned i = 0; i < kTransformCount; ++i) {
            const Transform& t = kTransforms[i];
            PaddedTransform& p = padded[i];
            p.prefixLength = t.prefixLength;
            p.suffixLength = t.suffixLength;
            p.padded = t.prefixLength <= kAffixWidth && t.suffixLength <= kAffixWidth;
            if (p.padded) {
                std::memcpy(p.prefix, t.prefix, t.prefixLength);
                std::memcpy(p.suffix, t.suffix, t.suffixLength);
            }
        }
        return padded;
    }();
    return table;
}

// Copies up to kMaxWordLength bytes with at most two fixed-width moves, which may overlap; reads
// and writes only the `length` bytes.
inline void copyShort(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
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

// Upper-cases the character starting at `text[0]` in the dictionary's simplified way and returns
// how many bytes it spans; bytes past `length` are left alone.
std::size_t uppercaseCharacter(std::uint8_t* text, std::size_t length) {
    if (text[0] < 0xC0) {
        if (text[0] >= 'a' && text[0] <= 'z') text[0] ^= 0x20;
        return 1;
    }
    if (text[0] < 0xE0) {
        if (length > 1) text[1] ^= 0x20;
        return 2;
    }
    if (length > 2) text[2] ^= 0x05;
    return 3;
}

}  // namespace

std::size_t transformWord(std::uint8_t* out, const std::uint8_t* word, std::size_t length, unsigned transform) {
    const Transform& t = kTransforms[transform];
    const PaddedTransform& p = paddedTransforms()[transform];
    std::uint8_t* cursor = out;
    if (p.padded) {
        std::memcpy(cursor, p.prefix, kAffixWidth);
    } else {
        std::memcpy(cursor, t.prefix, t.prefixLength);
    }
    cursor += t.prefixLength;

    std::size_t skip = 0;
    std::size_t keep = length;
    if (t.kind == TransformKind::omitFirst) {
        skip = std::min<std::size_t>(t.omitted, length);
        keep = length - skip;
    } else if (t.kind == TransformKind::omitLast) {
        keep = length - std::min<std::size_t>(t.omitted, length);
    }
    copyShort(cursor, word + skip, keep);
    if (t.kind == TransformKind::uppercaseFirst && keep > 0) {
        uppercaseCharacter(cursor, keep);
    } else if (t.kind == TransformKind::uppercaseAll) {
        for (std::size_t i = 0; i < keep;) i += uppercaseCharacter(cursor + i, keep - i);
    }
    cursor += keep;

    if (p.padded) {
        std::memcpy(cursor, p.suffix, kAffixWidth);
    } else {
        std::memcpy(cursor, t.suffix, t.suffixLength);
    }
    cursor += t.suffixLength;
    return static_cast<std::size_t>(cursor - out);
}

}  // namespace porthole::brotli
