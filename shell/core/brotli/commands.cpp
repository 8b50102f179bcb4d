#include "core/brotli/commands.h"

#include <algorithm>
#include <cstring>

#include "core/brotli/dictionary.h"
#include "core/brotli/huffman.h"
#include "core/brotli/length_codes.h"
#include "core/brotli/transform.h"

namespace porthole::brotli {
namespace {

// Tracks the current block of one category and decodes the switch to the next one.
class BlockSwitch {
public:
    BlockSwitch(const MetaBlockHeader& header, BlockCategory category)
        : typeCount_(header.blocks[category].typeCount),
          typeCode_(header.tables.data() + header.blocks[category].typeCode),
          lengthCode_(header.tables.data() + header.blocks[category].lengthCode),
          remaining_(header.blocks[category].firstLength) {}

    bool ended() const { return remaining_ == 0; }
    std::uint32_t remaining() const { return remaining_; }
    void consume(std::uint32_t count) { remaining_ -= count; }

    // Returns the new block type.
    unsigned next(BitReader& reader) {
        const unsigned symbol = readSymbol(typeCode_, reader);
        unsigned type = symbol == 0 ? beforeLast_ : symbol == 1 ? last_ + 1 : symbol - 2;
        if (type >= typeCount_) type -= typeCount_;
        beforeLast_ = last_;
        last_ = type;
        remaining_ = readBlockLength(lengthCode_, reader);
        return type;
    }

private:
    unsigned typeCount_;
    const HuffmanEntry* typeCode_;
    const HuffmanEntry* lengthCode_;
    std::uint32_t remaining_;
    unsigned last_ = 0;
    unsigned beforeLast_ = 1;
};

// Insert and copy extra bits are read after one refill.
constexpr unsigned kMaxCommandExtraBits = 24 + 24;
static_assert(kMaxCommandExtraBits <= BitReader::kRefilledBits);
static_assert(kInsertLengthCodes.back().extraBits + kCopyLengthCodes.back().extraBits == kMaxCommandExtraBits);

// Distance symbols 0..15 reuse a recent distance, possibly adjusted.
constexpr std::uint8_t kRecentIndex[16] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
constexpr std::int8_t kRecentDelta[16] = {0, 0, 0, 0, -1, 1, -2, 2, -3, 3, -1, 1, -2, 2, -3, 3};

// Copies `length` bytes from `distance` bytes back; the regions may overlap.
inline void copyBackReference(std::uint8_t* destination, std::size_t distance, std::size_t length) {
    const std::uint8_t* source = destination - distance;
    if (distance >= 16) {
        // Chunks never read bytes this copy has yet to write; the last may run into the slack.
        for (std::size_t i = 0; i < length; i += 16) std::memcpy(destination + i, source + i, 16);
    } else if (distance == 1) {
        std::memset(destination, *source, length);
    } else if (distance >= 8) {
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(destination + i, source + i, 8);
    } else {
        for (std::size_t i = 0; i < length; ++i) destination[i] = source[i];
    }
}

}  // namespace

Fault decodeCommands(BitReader& source, const MetaBlockHeader& header, const MetaBlockContext& metaBlock,
                     OutputBuffer& output, DistanceHistory& distances) {
    // A private copy of the reader whose address never escapes keeps its state in registers;
    // otherwise it would be reloaded after every output byte (byte stores may alias anything).
    BitReader reader = source;
    DistanceHistory recent = distances;
    const HuffmanEntry* tables = header.tables.data();
    const HuffmanEntry* literalCodes[256];
    for (std::size_t i = 0; i < header.literalCodes.size(); ++i) literalCodes[i] = tables + header.literalCodes[i];
    const HuffmanEntry* distanceCodes[256];
    for (std::size_t i = 0; i < header.distanceCodes.size(); ++i) distanceCodes[i] = tables + header.distanceCodes[i];

    BlockSwitch literalBlocks(header, kLiteralBlocks);
    BlockSwitch commandBlocks(header, kCommandBlocks);
    BlockSwitch distanceBlocks(header, kDistanceBlocks);

    // Current literal block type: its code for each context, its context lookup, and its one code
    // when every context of the type uses the same one.
    const HuffmanEntry* literalCodeByContext[kLiteralContexts];
    const std::uint8_t* lookup = nullptr;
    const HuffmanEntry* onlyLiteralCode = nullptr;
    auto selectLiteralType = [&](unsigned type) {
        const std::uint8_t* map = header.literalContextMap.data() + std::size_t{type} * kLiteralContexts;
        bool uniform = true;
        for (unsigned i = 0; i < kLiteralContexts; ++i) {
            literalCodeByContext[i] = literalCodes[map[i]];
            uniform = uniform && map[i] == map[0];
        }
        lookup = contextLookup(header.contextModes[type]);
        onlyLiteralCode = uniform ? literalCodeByContext[0] : nullptr;
    };
    selectLiteralType(0);
    const HuffmanEntry* commandCode = tables + header.commandCodes[0];
    const std::uint8_t* distanceMap = header.distanceContextMap.data();

    const unsigned postfixBits = header.postfixBits;
    const unsigned postfixMask = (1u << postfixBits) - 1;
    const unsigned directDistances = header.directDistances;
    const PaddedTransform* transforms = paddedTransforms();

    // The output's room is asked for only when a command may not fit what is already there.
    std::size_t position = output.size();
    std::uint8_t* out = output.data();
    std::size_t room = output.room();
    auto finish = [&](Fault fault) {
        output.setSize(position);
        source = reader;
        distances = recent;
        return fault;
    };

    std::uint32_t remaining = metaBlock.length;
    while (remaining > 0) {
        if (commandBlocks.ended()) commandCode = tables + header.commandCodes[commandBlocks.next(reader)];
        commandBlocks.consume(1);
        const Command command = kCommands[readSymbol(commandCode, reader)];
        reader.ensure(kMaxCommandExtraBits);
        const std::uint32_t insertLength = command.insertBase + reader.peek(command.insertExtraBits);
        reader.skip(command.insertExtraBits);
        const std::uint32_t copyLength = command.copyBase + reader.peek(command.copyExtraBits);
        reader.skip(command.copyExtraBits);
        if (insertLength > remaining) return finish(Fault::blockOverflow);

        const std::size_t needed = insertLength + std::min(copyLength, remaining - insertLength) + kMaxTransformedLength;
        if (needed > room - position) {
            output.setSize(position);
            output.reserveFor(needed);
            out = output.data();
            room = output.room();
        }

        // Literals.
        std::uint32_t literalsLeft = insertLength;
        while (literalsLeft > 0) {
            if (literalBlocks.ended()) selectLiteralType(literalBlocks.next(reader));
            const std::uint32_t run = std::min(literalsLeft, literalBlocks.remaining());
            literalBlocks.consume(run);
            literalsLeft -= run;
            const std::size_t end = position + run;
            if (onlyLiteralCode != nullptr) {
                while (position < end) out[position++] = static_cast<std::uint8_t>(readSymbol(onlyLiteralCode, reader));
            } else {
                std::uint8_t last = position > 0 ? out[position - 1] : 0;
                std::uint8_t beforeLast = position > 1 ? out[position - 2] : 0;
                while (position < end) {
                    const unsigned literalId = literalContext(lookup, last, beforeLast);
                    const auto byte = static_cast<std::uint8_t>(readSymbol(literalCodeByContext[literalId], reader));
                    out[position++] = byte;
                    beforeLast = last;
                    last = byte;
                }
            }
        }
        remaining -= insertLength;
        if (reader.overrun()) return finish(Fault::truncated);
        if (remaining == 0) break;  // the copy length of the meta-block's last command is unused

        // Distance.
        std::uint32_t distance;
        bool remember = true;
        if (command.reusesLastDistance) {
            distance = recent[0];
            remember = false;
        } else {
            if (distanceBlocks.ended()) distanceMap = header.distanceContextMap.data() +
                                                      std::size_t{distanceBlocks.next(reader)} * kDistanceContexts;
            distanceBlocks.consume(1);
            const unsigned symbol = readSymbol(distanceCodes[distanceMap[command.distanceContext]], reader);
            if (symbol < 16) {
                const std::int64_t reused = std::int64_t{recent[kRecentIndex[symbol]]} + kRecentDelta[symbol];
                if (reused <= 0) return finish(Fault::invalidDistance);
                distance = static_cast<std::uint32_t>(reused);
                remember = symbol != 0;
            } else if (symbol < 16 + directDistances) {
                distance = symbol - 15;
            } else {
                const unsigned code = symbol - directDistances - 16;
                const unsigned extraBits = 1 + (code >> (postfixBits + 1));
                const std::uint32_t offset = ((2 + ((code >> postfixBits) & 1)) << extraBits) - 4;
                distance = ((offset + reader.read(extraBits)) << postfixBits) + (code & postfixMask) +
                           directDistances + 1;
            }
        }

        const std::size_t maxDistance = std::min(metaBlock.maxBackwardDistance, position);
        if (distance > maxDistance) {
            // Beyond the window: a static dictionary word.
            if (copyLength < kMinWordLength || copyLength > kMaxWordLength) {
                return finish(Fault::invalidDictionaryReference);
            }
            const std::size_t wordId = distance - maxDistance - 1;
            const unsigned sizeBits = kDictionarySizeBits[copyLength];
            const std::size_t transform = wordId >> sizeBits;
            if (transform >= kTransformCount) return finish(Fault::invalidDictionaryReference);
            const std::size_t word = wordId & ((std::size_t{1} << sizeBits) - 1);
            const std::size_t written =
                transformWord(out + position, kDictionaryWords + kDictionaryOffsets[copyLength] + word * copyLength,
                              copyLength, transforms, static_cast<unsigned>(transform));
            if (written > remaining) return finish(Fault::blockOverflow);
            position += written;
            remaining -= static_cast<std::uint32_t>(written);
        } else {
            if (copyLength > remaining) return finish(Fault::blockOverflow);
            if (remember) {
                recent = {distance, recent[0], recent[1], recent[2]};
            }
            copyBackReference(out + position, distance, copyLength);
            position += copyLength;
            remaining -= copyLength;
        }
    }
    return finish(Fault::none);
}

}  // namespace porthole::brotli
