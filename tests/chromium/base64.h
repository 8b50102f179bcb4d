// Standard Base64 (with padding), the form the DevTools protocol carries bytes in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace porthole::chromium {

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Nothing when the text is not Base64.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);
// How many bytes `text` decodes to, read from its length and padding alone.
std::size_t base64DecodedSize(std::string_view text);

}  // namespace porthole::chromium
