#include "core/brotli/prefix_code.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace porthole::brotli {
namespace {

constexpr unsigned kCodeLengthAlphabet = 18;
constexpr unsigned kCodeLengthRootBits = 5;
constexpr unsigned kRepeatPrevious = 16;
constexpr unsigned kRepeatZero = 17;
constexpr std::uint8_t kDefaultPreviousLength = 8;

// Order in which the code lengths of the code-length alphabet are stored.
constexpr std::array<std::uint8_t, kCodeLengthAlphabet> kCodeLengthOrder = {
    1, 2, 3, 4, 0, 5, 17, 6, 16, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A code length of the code-length code, itself stored with a fixed variable-length code:
// 0 = "00", 1 = "0111", 2 = "011", 3 = "10", 4 = "01", 5 = "1111" (rightmost bit read first).
unsigned readCodeLengthCodeLength(BitReader& reader) {
    reader.ensure(4);
    const std::uint32_t bits = reader.peek(4);
    switch (bits & 3) {
        case 0: reader.skip(2); return 0;
        case 1: reader.skip(2); return 4;
        case 2: reader.skip(2); return 3;
        default: break;
    }
    if ((bits & 4) == 0) {
        reader.skip(3);
        return 2;
    }
    reader.skip(4);
    return (bits & 8) ? 5 : 1;
}

unsigned bitWidth(unsigned maxValue) {
    unsigned width = 0;
    while ((1u << width) <= maxValue) ++width;
    return width;
}

Fault readSimplePrefixCode(BitReader& reader, unsigned alphabetSize, std::vector<HuffmanEntry>& tables,
                           std::size_t& offset) {
    const unsigned symbolCount = reader.read(2) + 1;
    const unsigned symbolBits = bitWidth(alphabetSize - 1);
    std::array<std::uint16_t, 4> symbols{};
    for (unsigned i = 0; i < symbolCount; ++i) {
        symbols[i] = static_cast<std::uint16_t>(reader.read(symbolBits));
        if (symbols[i] >= alphabetSize) return Fault::invalidSimplePrefixCode;
        for (unsigned j = 0; j < i; ++j) {
            if (symbols[j] == symbols[i]) return Fault::invalidSimplePrefixCode;
        }
    }
    if (symbolCount == 1) {
        offset = appendSingleSymbolTable(tables, symbols[0], kRootBits);
        return Fault::none;
    }

    // Lengths follow the order in which the symbols were listed.
    std::array<std::uint8_t, 4> listedLengths{};
    switch (symbolCount) {
        case 2: listedLengths = {1, 1, 0, 0}; break;
        case 3: listedLengths = {1, 2, 2, 0}; break;
        default: listedLengths = reader.read(1) ? std::array<std::uint8_t, 4>{1, 2, 3, 3}
                                                : std::array<std::uint8_t, 4>{2, 2, 2, 2};
    }
    // Added in increasing symbol order, as CodeLengths expects.
    std::array<unsigned, 4> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.begin() + symbolCount, [&](unsigned a, unsigned b) { return symbols[a] < symbols[b]; });
    CodeLengths lengths;
    for (unsigned i = 0; i < symbolCount; ++i) lengths.add(symbols[order[i]], listedLengths[order[i]]);
    if (!appendHuffmanTable(tables, lengths, kRootBits, offset)) return Fault::invalidSimplePrefixCode;
    return Fault::none;
}

Fault readComplexPrefixCode(BitReader& reader, unsigned skipped, unsigned alphabetSize,
                            std::vector<HuffmanEntry>& tables, std::size_t& offset) {
    std::array<std::uint8_t, kCodeLengthAlphabet> codeLengthLengths{};
    int space = 32;
    unsigned nonZero = 0;
    std::uint16_t lastNonZero = 0;
    for (unsigned i = skipped; i < kCodeLengthAlphabet; ++i) {
        const unsigned length = readCodeLengthCodeLength(reader);
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length);
        if (length != 0) {
            space -= 32 >> length;
            ++nonZero;
            lastNonZero = kCodeLengthOrder[i];
            if (space <= 0) break;
        }
    }
    if (!(nonZero == 1 || space == 0)) return Fault::incompleteCodeLengthCode;

    // The code-length code's table lives at the end of `tables` only until the lengths are read.
    const std::size_t scratchStart = tables.size();
    std::size_t codeLengthOffset = 0;
    if (nonZero == 1) {
        codeLengthOffset = appendSingleSymbolTable(tables, lastNonZero, kCodeLengthRootBits);
    } else if (!appendHuffmanTable(tables, codeLengthLengths, kCodeLengthRootBits, codeLengthOffset)) {
        return Fault::incompleteCodeLengthCode;
    }
    const HuffmanEntry* codeLengthTable = tables.data() + codeLengthOffset;

    CodeLengths lengths;
    unsigned symbol = 0;
    std::int32_t codeSpace = 1 << kMaxCodeLength;
    std::uint8_t previousLength = kDefaultPreviousLength;
    std::uint8_t repeatedLength = 0;
    unsigned repeat = 0;
    while (symbol < alphabetSize && codeSpace > 0) {
        reader.ensure(kCodeLengthRootBits);
        const HuffmanEntry entry = codeLengthTable[reader.peek(kCodeLengthRootBits)];
        reader.skip(entry.bits);
        const unsigned code = entry.value;
        if (code < kRepeatPrevious) {
            repeat = 0;
            if (code != 0) {
                lengths.add(static_cast<std::uint16_t>(symbol), static_cast<std::uint8_t>(code));
                previousLength = static_cast<std::uint8_t>(code);
                codeSpace -= (1 << kMaxCodeLength) >> code;
            }
            ++symbol;
            continue;
        }
        // A repeat code right after the same repeat code extends the earlier run.
        const unsigned extraBits = code == kRepeatPrevious ? 2 : 3;
        const std::uint8_t length = code == kRepeatPrevious ? previousLength : 0;
        if (length != repeatedLength) {
            repeat = 0;
            repeatedLength = length;
        }
        const unsigned before = repeat;
        if (repeat > 0) repeat = (repeat - 2) << extraBits;
        repeat += reader.read(extraBits) + 3;
        const unsigned added = repeat - before;
        if (symbol + added > alphabetSize) return Fault::codeLengthRepeatOverflow;
        if (repeatedLength != 0) {
            for (unsigned i = 0; i < added; ++i) lengths.add(static_cast<std::uint16_t>(symbol + i), repeatedLength);
            codeSpace -= static_cast<std::int32_t>(added * ((1u << kMaxCodeLength) >> repeatedLength));
        }
        symbol += added;
    }
    tables.resize(scratchStart);
    if (codeSpace != 0) return Fault::incompletePrefixCode;
    if (!appendHuffmanTable(tables, lengths, kRootBits, offset)) return Fault::incompletePrefixCode;
    return Fault::none;
}

}  // namespace

Fault readPrefixCode(BitReader& reader, unsigned alphabetSize, std::vector<HuffmanEntry>& tables,
                     std::size_t& offset) {
    const unsigned kind = reader.read(2);
    if (kind == 1) return readSimplePrefixCode(reader, alphabetSize, tables, offset);
    return readComplexPrefixCode(reader, kind, alphabetSize, tables, offset);
}

}  // namespace porthole::brotli
