// Fixed code tables: insert, copy and block lengths, and the split of an insert-and-copy symbol.
#pragma once

#include <array>
#include <cstdint>

namespace porthole::brotli {

struct LengthCode {
    std::uint32_t base;
    std::uint8_t extraBits;
};

inline constexpr std::array<LengthCode, 24> kInsertLengthCodes = {{
    {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {8, 1},
    {10, 2}, {14, 2}, {18, 3}, {26, 3}, {34, 4}, {50, 4}, {66, 5}, {98, 5},
    {130, 6}, {194, 7}, {322, 8}, {578, 9}, {1090, 10}, {2114, 12}, {6210, 14}, {22594, 24},
}};

inline constexpr std::array<LengthCode, 24> kCopyLengthCodes = {{
    {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0},
    {10, 1}, {12, 1}, {14, 2}, {18, 2}, {22, 3}, {30, 3}, {38, 4}, {54, 4},
    {70, 5}, {102, 5}, {134, 6}, {198, 7}, {326, 8}, {582, 9}, {1094, 10}, {2118, 24},
}};

inline constexpr std::array<LengthCode, 26> kBlockLengthCodes = {{
    {1, 2}, {5, 2}, {9, 2}, {13, 2}, {17, 3}, {25, 3}, {33, 3}, {41, 3},
    {49, 4}, {65, 4}, {81, 4}, {97, 4}, {113, 5}, {145, 5}, {177, 5}, {209, 5},
    {241, 6}, {305, 6}, {369, 7}, {497, 8}, {753, 9}, {1265, 10}, {2289, 11}, {4337, 12},
    {8433, 13}, {16625, 24},
}};

inline constexpr unsigned kCommandAlphabetSize = 704;

// An insert-and-copy symbol, packed small: the table is read once per command.
struct Command {
    std::uint16_t insertBase;
    std::uint16_t copyBase;
    std::uint8_t insertExtraBits;
    std::uint8_t copyExtraBits;
    std::uint8_t distanceContext;  // from the copy length: 0, 1, 2 for 2, 3, 4 bytes, else 3
    bool reusesLastDistance;       // no distance symbol follows: the last distance is used
};

namespace detail {

constexpr std::array<Command, kCommandAlphabetSize> makeCommands() {
    // Each group of 64 symbols pairs a range of 8 insert codes with a range of 8 copy codes.
    struct Group {
        std::uint8_t firstInsert, firstCopy;
        bool reusesLastDistance;
    };
    constexpr Group groups[11] = {{0, 0, true},   {0, 8, true},  {0, 0, false},  {0, 8, false},
                                  {8, 0, false},  {8, 8, false}, {0, 16, false}, {16, 0, false},
                                  {8, 16, false}, {16, 8, false}, {16, 16, false}};
    std::array<Command, kCommandAlphabetSize> commands{};
    for (unsigned symbol = 0; symbol < kCommandAlphabetSize; ++symbol) {
        const Group& group = groups[symbol >> 6];
        const LengthCode insert = kInsertLengthCodes[group.firstInsert + ((symbol >> 3) & 7)];
        const LengthCode copy = kCopyLengthCodes[group.firstCopy + (symbol & 7)];
        // Only codes without extra bits have a base under 5, so the base decides the context.
        const auto distanceContext = static_cast<std::uint8_t>(copy.base > 4 ? 3 : copy.base - 2);
        commands[symbol] = Command{static_cast<std::uint16_t>(insert.base), static_cast<std::uint16_t>(copy.base),
                                   insert.extraBits, copy.extraBits, distanceContext, group.reusesLastDistance};
    }
    return commands;
}

}  // namespace detail

inline constexpr std::array<Command, kCommandAlphabetSize> kCommands = detail::makeCommands();
static_assert(kInsertLengthCodes.back().base <= 0xFFFF && kCopyLengthCodes.back().base <= 0xFFFF);

}  // namespace porthole::brotli
