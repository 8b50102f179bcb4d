#include "core/brotli/meta_block_header.h"

#include "core/brotli/context_map.h"
#include "core/brotli/prefix_code.h"

namespace porthole::brotli {
namespace {

constexpr unsigned kLiteralAlphabetSize = 256;
constexpr unsigned kBlockLengthAlphabetSize = 26;
// With a single block type the block never ends within a meta-block (at most 2^24 bytes).
constexpr std::uint32_t kEndlessBlock = std::uint32_t{1} << 28;
// The largest table a code of each alphabet can need with kRootBits = 8 (root plus second-level
// tables for the longest codes): 256 literals, 704 commands, at most 1128 distances.
constexpr std::size_t kMaxLiteralTableSize = 630;
constexpr std::size_t kMaxCommandTableSize = 1080;
constexpr std::size_t kMaxDistanceTableSize = 1160;

Fault readBlockTypeCodes(BitReader& reader, MetaBlockHeader& header, BlockTypeCodes& codes) {
    codes.typeCount = readTypeCount(reader);
    if (codes.typeCount < 2) {
        codes.firstLength = kEndlessBlock;
        return Fault::none;
    }
    if (Fault fault = readPrefixCode(reader, codes.typeCount + 2, header.tables, codes.typeCode); fault != Fault::none) {
        return fault;
    }
    if (Fault fault = readPrefixCode(reader, kBlockLengthAlphabetSize, header.tables, codes.lengthCode);
        fault != Fault::none) {
        return fault;
    }
    codes.firstLength = readBlockLength(header.tables.data() + codes.lengthCode, reader);
    return Fault::none;
}

Fault readPrefixCodes(BitReader& reader, std::size_t count, unsigned alphabetSize, MetaBlockHeader& header,
                      std::vector<std::size_t>& offsets) {
    offsets.resize(count);
    for (std::size_t& offset : offsets) {
        if (Fault fault = readPrefixCode(reader, alphabetSize, header.tables, offset); fault != Fault::none) {
            return fault;
        }
    }
    return Fault::none;
}

}  // namespace

Fault readMetaBlockHeader(BitReader& reader, MetaBlockHeader& header) {
    header.tables.clear();
    // Enough for the codes of a small stream (a few literal codes), so that the tables of a small
    // page are allocated once.
    header.tables.reserve(8192);
    for (BlockTypeCodes& codes : header.blocks) {
        if (Fault fault = readBlockTypeCodes(reader, header, codes); fault != Fault::none) return fault;
    }

    header.postfixBits = reader.read(2);
    header.directDistances = reader.read(4) << header.postfixBits;

    const unsigned literalTypes = header.blocks[kLiteralBlocks].typeCount;
    header.contextModes.resize(literalTypes);
    for (ContextMode& mode : header.contextModes) mode = static_cast<ContextMode>(reader.read(2));

    const unsigned literalCodeCount = readTypeCount(reader);
    if (Fault fault = readContextMap(reader, std::size_t{literalTypes} * kLiteralContexts, literalCodeCount,
                                     header.literalContextMap, header.tables);
        fault != Fault::none) {
        return fault;
    }
    const unsigned distanceCodeCount = readTypeCount(reader);
    if (Fault fault = readContextMap(reader, std::size_t{header.blocks[kDistanceBlocks].typeCount} * kDistanceContexts,
                                     distanceCodeCount, header.distanceContextMap, header.tables);
        fault != Fault::none) {
        return fault;
    }

    const unsigned distanceAlphabetSize = 16 + header.directDistances + (48u << header.postfixBits);
    // Room for every code still to come, so the tables never move while they are built.
    header.tables.reserve(header.tables.size() + std::size_t{literalCodeCount} * kMaxLiteralTableSize +
                          std::size_t{header.blocks[kCommandBlocks].typeCount} * kMaxCommandTableSize +
                          std::size_t{distanceCodeCount} * kMaxDistanceTableSize);
    if (Fault fault = readPrefixCodes(reader, literalCodeCount, kLiteralAlphabetSize, header, header.literalCodes);
        fault != Fault::none) {
        return fault;
    }
    if (Fault fault = readPrefixCodes(reader, header.blocks[kCommandBlocks].typeCount, kCommandAlphabetSize, header,
                                      header.commandCodes);
        fault != Fault::none) {
        return fault;
    }
    return readPrefixCodes(reader, distanceCodeCount, distanceAlphabetSize, header, header.distanceCodes);
}

}  // namespace porthole::brotli
