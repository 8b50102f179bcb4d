#include "core/brotli/context_map.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "core/brotli/huffman.h"
#include "core/brotli/prefix_code.h"

namespace porthole::brotli {
namespace {

void inverseMoveToFront(std::vector<std::uint8_t>& values) {
    std::array<std::uint8_t, 256> order;
    std::iota(order.begin(), order.end(), std::uint8_t{0});
    for (std::uint8_t& value : values) {
        const std::uint8_t index = value;
        const std::uint8_t moved = order[index];
        // Most indexes are small: a short loop beats a call to move the bytes.
        for (unsigned i = index; i > 0; --i) order[i] = order[i - 1];
        order[0] = moved;
        value = moved;
    }
}

}  // namespace

unsigned readTypeCount(BitReader& reader) {
    if (reader.read(1) == 0) return 1;
    const unsigned width = reader.read(3);
    if (width == 0) return 2;
    return (1u << width) + reader.read(width) + 1;
}

Fault readContextMap(BitReader& reader, std::size_t size, unsigned codeCount, std::vector<std::uint8_t>& map,
                     std::vector<HuffmanEntry>& scratch) {
    map.assign(size, 0);
    if (codeCount == 1) return Fault::none;

    const unsigned longestZeroRun = reader.read(1) ? reader.read(4) + 1 : 0;
    const std::size_t scratchStart = scratch.size();
    struct Restore {
        std::vector<HuffmanEntry>& tables;
        std::size_t size;
        ~Restore() { tables.resize(size); }
    } restore{scratch, scratchStart};
    std::size_t tableOffset = 0;
    if (Fault fault = readPrefixCode(reader, codeCount + longestZeroRun, scratch, tableOffset); fault != Fault::none) {
        return fault;
    }
    const HuffmanEntry* code = scratch.data() + tableOffset;

    // Symbols 1..longestZeroRun start runs of zeros; larger symbols are values shifted up.
    std::size_t index = 0;
    while (index < size) {
        const unsigned symbol = readSymbol(code, reader);
        if (symbol == 0) {
            map[index++] = 0;
        } else if (symbol <= longestZeroRun) {
            const std::size_t run = (std::size_t{1} << symbol) + reader.read(symbol);
            if (run > size - index) return Fault::contextMapRunOverflow;
            index += run;  // already zero
        } else {
            map[index++] = static_cast<std::uint8_t>(symbol - longestZeroRun);
        }
    }
    if (reader.read(1)) inverseMoveToFront(map);
    for (std::uint8_t value : map) {
        if (value >= codeCount) return Fault::invalidContextMapValue;
    }
    return Fault::none;
}

}  // namespace porthole::brotli
