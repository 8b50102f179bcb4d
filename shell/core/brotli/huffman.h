// Canonical prefix codes as two-level lookup tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/brotli/bit_reader.h"

namespace porthole::brotli {

inline constexpr unsigned kMaxCodeLength = 15;
inline constexpr unsigned kRootBits = 8;
inline constexpr unsigned kMaxSymbols = 704;

// In a root slot whose codes are longer than the root, `bits` is kRootBits plus the width of the
// second-level table and `value` that table's offset from the root; otherwise `bits` is the code's
// length (or what remains of it below the root) and `value` the symbol.
// Entries are left unset when a table grows: every slot is written before the table is used (the
// code is complete), and setting them all twice cost a fifth of a small page's decoding.
struct HuffmanEntry {
    HuffmanEntry() noexcept {}  // deliberately leaves the fields unset
    constexpr HuffmanEntry(std::uint16_t value_, std::uint8_t bits_) noexcept : value(value_), bits(bits_) {}

    std::uint16_t value;
    std::uint8_t bits;
};

// The used symbols of a code by length (1..kMaxCodeLength), each length's in increasing order: what
// a reader of code lengths collects as it goes (symbols are added in increasing order), so that a
// table is built in canonical order without scanning or sorting the alphabet again.
struct CodeLengths {
    void add(std::uint16_t symbol, std::uint8_t length) { byLength[length][count[length]++] = symbol; }

    std::array<std::array<std::uint16_t, kMaxSymbols>, kMaxCodeLength + 1> byLength;
    std::array<std::uint32_t, kMaxCodeLength + 1> count{};
};

// Appends the table for a complete code to `tables` and stores its offset in `offset`. Returns
// false when the lengths do not form a complete code.
bool appendHuffmanTable(std::vector<HuffmanEntry>& tables, const CodeLengths& code, unsigned rootBits,
                        std::size_t& offset);

// Appends the table for a complete code with the given lengths (0 = unused symbol) to `tables` and
// stores its offset in `offset`. Returns false when the lengths do not form a complete code (or
// there are more than kMaxSymbols).
bool appendHuffmanTable(std::vector<HuffmanEntry>& tables, std::span<const std::uint8_t> lengths,
                        unsigned rootBits, std::size_t& offset);

// Appends a table for a code with one symbol, which takes no bits.
std::size_t appendSingleSymbolTable(std::vector<HuffmanEntry>& tables, std::uint16_t symbol,
                                    unsigned rootBits);

// Decodes one symbol from a table built with kRootBits.
inline std::uint32_t readSymbol(const HuffmanEntry* table, BitReader& reader) {
    reader.ensure(kMaxCodeLength);
    const std::uint64_t bits = reader.peek();
    HuffmanEntry entry = table[bits & ((1u << kRootBits) - 1)];
    if (entry.bits > kRootBits) {
        reader.skip(kRootBits);
        const unsigned subBits = entry.bits - kRootBits;
        entry = table[entry.value + ((bits >> kRootBits) & ((1u << subBits) - 1))];
    }
    reader.skip(entry.bits);
    return entry.value;
}

}  // namespace porthole::brotli
