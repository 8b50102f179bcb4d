#include "core/brotli/transform.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace porthole::brotli {
namespace {

static_assert(PaddedTransform::kAffixWidth + kMaxWordLength + PaddedTransform::kAffixWidth <= kMaxTransformedLength,
              "a padded prefix, the longest word and a padded suffix fit the room of a transform");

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

const PaddedTransform* paddedTransforms() {
    static const std::array<PaddedTransform, kTransformCount> table = [] {
        std::array<PaddedTransform, kTransformCount> padded{};
        for (unsigned i = 0; i < kTransformCount; ++i) {
            const Transform& t = kTransforms[i];
            PaddedTransform& p = padded[i];
            p.prefixLength = t.prefixLength;
            p.suffixLength = t.suffixLength;
            p.kind = t.kind;
            p.omitted = t.omitted;
            p.padded = t.prefixLength <= PaddedTransform::kAffixWidth && t.suffixLength <= PaddedTransform::kAffixWidth;
            if (p.padded) {
                std::memcpy(p.prefix, t.prefix, t.prefixLength);
                std::memcpy(p.suffix, t.suffix, t.suffixLength);
            }
        }
        return padded;
    }();
    return table.data();
}

namespace detail {

std::size_t transformWordSlowly(std::uint8_t* out, const std::uint8_t* word, std::size_t length, unsigned transform) {
    const Transform& t = kTransforms[transform];
    std::uint8_t* cursor = out;
    std::memcpy(cursor, t.prefix, t.prefixLength);
    cursor += t.prefixLength;

    std::size_t skip = 0;
    std::size_t keep = length;
    if (t.kind == TransformKind::omitFirst) {
        skip = std::min<std::size_t>(t.omitted, length);
        keep = length - skip;
    } else if (t.kind == TransformKind::omitLast) {
        keep = length - std::min<std::size_t>(t.omitted, length);
    }
    copyWord(cursor, word + skip, keep);
    if (t.kind == TransformKind::uppercaseFirst && keep > 0) {
        uppercaseCharacter(cursor, keep);
    } else if (t.kind == TransformKind::uppercaseAll) {
        for (std::size_t i = 0; i < keep;) i += uppercaseCharacter(cursor + i, keep - i);
    }
    cursor += keep;

    std::memcpy(cursor, t.suffix, t.suffixLength);
    cursor += t.suffixLength;
    return static_cast<std::size_t>(cursor - out);
}

}  // namespace detail
}  // namespace porthole::brotli
