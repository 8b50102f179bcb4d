#include "core/brotli/huffman.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace porthole::brotli {
namespace {

constexpr std::array<std::uint8_t, 256> makeByteReversal() {
    std::array<std::uint8_t, 256> reversed{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned value = 0;
        for (unsigned bit = 0; bit < 8; ++bit) value |= ((byte >> bit) & 1u) << (7 - bit);
        reversed[byte] = static_cast<std::uint8_t>(value);
    }
    return reversed;
}
constexpr std::array<std::uint8_t, 256> kByteReversal = makeByteReversal();

// Codes are read first bit first, so table keys are the codes with their bits reversed.
std::uint32_t reverseBits(std::uint32_t code, unsigned length) {
    const std::uint32_t reversed16 = (std::uint32_t{kByteReversal[code & 0xFF]} << 8) | kByteReversal[(code >> 8) & 0xFF];
    return reversed16 >> (16 - length);
}

// Calls visit(symbol, length) for each used symbol. Mostly-unused alphabets are common, so runs
// of eight zero lengths are skipped at once.
template <typename Visit>
void forEachUsedSymbol(std::span<const std::uint8_t> lengths, Visit visit) {
    std::size_t symbol = 0;
    for (; symbol + 8 <= lengths.size(); symbol += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, lengths.data() + symbol, sizeof chunk);
        if (chunk == 0) continue;
        for (std::size_t i = symbol; i < symbol + 8; ++i) {
            if (lengths[i] != 0) visit(i, lengths[i]);
        }
    }
    for (; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) visit(symbol, lengths[symbol]);
    }
}

void fill(std::vector<HuffmanEntry>& tables, std::size_t start, std::uint32_t key, unsigned step,
          std::uint32_t size, HuffmanEntry entry) {
    for (std::uint32_t slot = key; slot < size; slot += step) tables[start + slot] = entry;
}

// Copies the first `count` slots (a power of two) to the `count` slots after them, in fixed-width
// moves rather than a call per copy.
void doubleSlots(HuffmanEntry* slots, std::uint32_t count) {
    constexpr std::uint32_t kChunk = 4;
    if (count < kChunk) {
        for (std::uint32_t i = 0; i < count; ++i) slots[count + i] = slots[i];
        return;
    }
    for (std::uint32_t i = 0; i < count; i += kChunk) std::memcpy(slots + count + i, slots + i, kChunk * sizeof(HuffmanEntry));
}

}  // namespace

std::size_t appendSingleSymbolTable(std::vector<HuffmanEntry>& tables, std::uint16_t symbol,
                                    unsigned rootBits) {
    const std::size_t offset = tables.size();
    const std::size_t size = std::size_t{1} << rootBits;
    tables.resize(offset + size);
    std::fill_n(tables.begin() + static_cast<std::ptrdiff_t>(offset), size, HuffmanEntry{symbol, 0});
    return offset;
}

bool appendHuffmanTable(std::vector<HuffmanEntry>& tables, std::span<const std::uint8_t> lengths,
                        unsigned rootBits, std::size_t& offset) {
    if (lengths.size() > kMaxSymbols) return false;
    CodeLengths code;
    bool lengthsValid = true;
    forEachUsedSymbol(lengths, [&](std::size_t symbol, std::uint8_t length) {
        if (length > kMaxCodeLength) {
            lengthsValid = false;
        } else {
            code.add(static_cast<std::uint16_t>(symbol), length);
        }
    });
    return lengthsValid && appendHuffmanTable(tables, code, rootBits, offset);
}

bool appendHuffmanTable(std::vector<HuffmanEntry>& tables, const CodeLengths& lengths, unsigned rootBits,
                        std::size_t& offset) {
    const auto& count = lengths.count;
    std::int64_t space = std::int64_t{1} << kMaxCodeLength;
    unsigned maxLength = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
        space -= static_cast<std::int64_t>(count[length]) << (kMaxCodeLength - length);
        if (count[length] != 0) maxLength = length;
    }
    if (space != 0) return false;

    offset = tables.size();
    const std::uint32_t rootSize = std::uint32_t{1} << rootBits;
    tables.resize(offset + rootSize);

    // The root: the codes of each length L are placed in the first 2^L slots, which are then
    // doubled, so every code is written once and the replicas are copied in bulk. A slot not yet
    // written belongs to a longer code, which later writes it in every copy (the code is complete).
    // Codes are handed out in canonical order: by length, then by symbol.
    std::uint32_t code = 0;
    {
        HuffmanEntry* root = tables.data() + offset;
        std::uint32_t placed = 2;  // slots that the codes of the current length span
        for (unsigned length = 1; length <= rootBits; ++length, code <<= 1, placed <<= 1) {
            for (std::uint32_t n = 0; n < count[length]; ++n, ++code) {
                root[reverseBits(code, length)] =
                    HuffmanEntry{lengths.byLength[length][n], static_cast<std::uint8_t>(length)};
            }
            if (length < rootBits) doubleSlots(root, placed);
        }
    }

    auto remaining = count;
    std::uint32_t currentRoot = rootSize;  // no second-level table open yet
    std::size_t subStart = 0;
    std::uint32_t subSize = 0;
    for (unsigned length = rootBits + 1; length <= maxLength; ++length, code <<= 1) {
        for (std::uint32_t n = 0; n < count[length]; ++n, ++code) {
            const auto symbol = lengths.byLength[length][n];
            const std::uint32_t key = reverseBits(code, length);
            const std::uint32_t root = key & (rootSize - 1);
            if (root != currentRoot) {
                // A new second-level table, as wide as the longest code under this root needs:
                // the codes are placed in order, so the slots still open at each depth are
                // filled by the codes of that length that remain.
                unsigned subBits = length - rootBits;
                std::int64_t open = std::int64_t{1} << subBits;
                while (subBits + rootBits < maxLength) {
                    open -= remaining[subBits + rootBits];
                    if (open <= 0) break;
                    ++subBits;
                    open <<= 1;
                }
                currentRoot = root;
                subSize = std::uint32_t{1} << subBits;
                subStart = tables.size();
                tables.resize(subStart + subSize);
                tables[offset + root] = HuffmanEntry{static_cast<std::uint16_t>(subStart - offset),
                                                     static_cast<std::uint8_t>(rootBits + subBits)};
            }
            fill(tables, subStart, key >> rootBits, 1u << (length - rootBits), subSize,
                 HuffmanEntry{symbol, static_cast<std::uint8_t>(length - rootBits)});
            --remaining[length];
        }
    }
    return true;
}

}  // namespace porthole::brotli
