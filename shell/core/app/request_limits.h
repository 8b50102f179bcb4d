// Limits on what a page may send the shell in one custom-scheme request.
#pragma once

#include <cstddef>

namespace porthole {

// Largest request body either backend reads from the engine for a custom-scheme request.
// A bridge call carries JSON arguments or raw bytes (an image to decode, a file's contents to
// hand to a command); 64 MiB is far above any of those, yet small enough that a page cannot make
// the shell hold an unbounded amount of memory for a single request. A longer body is answered
// with 413 "Payload Too Large" and is never held whole.
inline constexpr std::size_t kMaxRequestBodyBytes = std::size_t{64} * 1024 * 1024;

// JSON arguments are read into a tree of values that takes many times the text's size (a text of
// small numbers, about eight times), so JSON texts have a lower bound than raw bytes: 16 MiB of
// text stays within a few hundred MiB at worst.
inline constexpr std::size_t kMaxJsonTextBytes = std::size_t{16} * 1024 * 1024;

// Copying, comparing and writing JSON values recurses once per level of nesting; 256 levels is far
// deeper than any bridge call and far from the stack's end on every thread that handles values.
inline constexpr std::size_t kMaxJsonDepth = 256;

}  // namespace porthole
