#include "core/brotli/decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/brotli/bit_reader.h"
#include "core/brotli/commands.h"
#include "core/brotli/dictionary.h"
#include "core/brotli/fault.h"
#include "core/brotli/meta_block_header.h"
#include "core/brotli/output_buffer.h"

namespace porthole::brotli {
namespace {

// The most output reserved ahead of decoding from what a meta-block header declares.
constexpr std::size_t kMaxReserveAhead = std::size_t{1} << 20;

// Returns 0 for an invalid window size (including the large-window form, which is not supported).
unsigned readWindowBits(BitReader& reader) {
    if (reader.read(1) == 0) return 16;
    if (const unsigned n = reader.read(3); n != 0) return 17 + n;
    const unsigned m = reader.read(3);
    if (m == 1) return 0;
    return m == 0 ? 17 : 8 + m;
}

Fault skipPadding(BitReader& reader) {
    return reader.read(reader.bitsToByteBoundary()) == 0 ? Fault::none : Fault::nonZeroPadding;
}

// Metadata blocks carry bytes the decoder skips.
Fault skipMetadata(BitReader& reader) {
    if (reader.read(1) != 0) return Fault::reservedBitSet;
    const unsigned lengthBytes = reader.read(2);
    std::size_t length = 0;
    for (unsigned i = 0; i < lengthBytes; ++i) {
        const std::size_t byte = reader.read(8);
        if (i + 1 == lengthBytes && lengthBytes > 1 && byte == 0) return Fault::superfluousMetadataByte;
        length |= byte << (8 * i);
    }
    if (lengthBytes > 0) ++length;
    if (Fault fault = skipPadding(reader); fault != Fault::none) return fault;
    const std::size_t start = reader.bytePosition();
    if (start > reader.inputSize() || reader.inputSize() - start < length) return Fault::truncated;
    reader.restartAt(start + length);
    return Fault::none;
}

Fault copyUncompressed(BitReader& reader, std::uint32_t length, OutputBuffer& output) {
    if (Fault fault = skipPadding(reader); fault != Fault::none) return fault;
    const std::size_t start = reader.bytePosition();
    if (start > reader.inputSize() || reader.inputSize() - start < length) return Fault::truncated;
    output.reserveFor(length);
    std::memcpy(output.data() + output.size(), reader.inputData() + start, length);
    output.setSize(output.size() + length);
    reader.restartAt(start + length);
    return Fault::none;
}

Fault decodeStream(BitReader& reader, OutputBuffer& output) {
    const unsigned windowBits = readWindowBits(reader);
    if (windowBits == 0) return Fault::invalidWindowBits;
    const std::size_t maxBackwardDistance = (std::size_t{1} << windowBits) - 16;

    MetaBlockHeader header;
    DistanceHistory distances = kInitialDistances;
    for (;;) {
        if (reader.overrun()) return Fault::truncated;
        const bool isLast = reader.read(1) != 0;
        if (isLast && reader.read(1) != 0) break;  // empty last meta-block

        const unsigned nibblesCode = reader.read(2);
        if (nibblesCode == 3) {
            if (Fault fault = skipMetadata(reader); fault != Fault::none) return fault;
            if (isLast) break;
            continue;
        }
        const unsigned nibbles = nibblesCode + 4;
        std::uint32_t length = 0;
        for (unsigned i = 0; i < nibbles; ++i) {
            const std::uint32_t nibble = reader.read(4);
            if (i + 1 == nibbles && nibbles > 4 && nibble == 0) return Fault::superfluousLengthNibble;
            length |= nibble << (4 * i);
        }
        ++length;

        const bool uncompressed = !isLast && reader.read(1) != 0;
        if (uncompressed) {
            if (Fault fault = copyUncompressed(reader, length, output); fault != Fault::none) return fault;
            continue;
        }
        // Room for the whole meta-block at once, so the output grows once rather than doubling
        // its way up (a declared length is not trusted beyond kMaxReserveAhead).
        output.reserveFor(std::min<std::size_t>(length, kMaxReserveAhead) + kMaxTransformedLength);
        if (Fault fault = readMetaBlockHeader(reader, header); fault != Fault::none) return fault;
        if (reader.overrun()) return Fault::truncated;
        if (Fault fault = decodeCommands(reader, header, MetaBlockContext{length, maxBackwardDistance}, output,
                                         distances);
            fault != Fault::none) {
            return fault;
        }
        if (isLast) break;
    }

    if (Fault fault = skipPadding(reader); fault != Fault::none) return fault;
    if (reader.overrun()) return Fault::truncated;
    if (reader.bytePosition() != reader.inputSize()) return Fault::trailingData;
    return Fault::none;
}

}  // namespace

Result<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> input, std::size_t initialCapacity) {
    BitReader reader(input);
    OutputBuffer output(initialCapacity);
    Fault fault = decodeStream(reader, output);
    // Past the end of the input the reader supplies zeros, which may look like any fault.
    if (fault != Fault::none && reader.overrun()) fault = Fault::truncated;
    if (fault != Fault::none) {
        return fail("brotli stream cannot be decoded: " + std::string(describe(fault)));
    }
    return std::move(output).take();
}

}  // namespace porthole::brotli
