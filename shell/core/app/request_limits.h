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

}  // namespace porthole
