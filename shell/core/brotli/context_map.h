// Context maps: which prefix code each (block type, context) pair uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/brotli/bit_reader.h"
#include "core/brotli/fault.h"
#include "core/brotli/huffman.h"

namespace porthole::brotli {

// The 1..256 counts of block types and of prefix codes share one variable-length form.
unsigned readTypeCount(BitReader& reader);

// Reads a map of `size` entries whose values name one of `codeCount` prefix codes. The map's own
// prefix code is built at the end of `scratch`, which is left as it was found.
Fault readContextMap(BitReader& reader, std::size_t size, unsigned codeCount, std::vector<std::uint8_t>& map,
                     std::vector<HuffmanEntry>& scratch);

}  // namespace porthole::brotli
