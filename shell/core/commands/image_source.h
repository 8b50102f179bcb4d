// Turning what a page hands over into a decoded image: raw RGBA with its size, encoded PNG or ICO
// bytes, or the path of such a file. Declared dimensions are checked before anything is decoded,
// so a hostile file cannot make the decoder allocate without bound; a path is only ever read as
// image bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/backend.h"
#include "core/app/desktop_types.h"
#include "core/result.h"

namespace porthole::commands {

inline constexpr std::uint32_t kMaxImageSide = 4096;
inline constexpr std::size_t kMaxEncodedImageBytes = 16 * 1024 * 1024;

// Raw pixels: 1..kMaxImageSide on each side and exactly 4 * width * height bytes.
Result<RgbaImage> imageFromRgba(std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height);

// The format named by the leading bytes; PNG and ICO only.
Result<ImageFormat> sniffImageFormat(const std::vector<std::uint8_t>& bytes);

// The largest width and height the encoded image declares (for an ICO, over all its pictures).
Result<PhysicalSize> declaredImageSize(ImageFormat format, const std::vector<std::uint8_t>& bytes);

// Sniffs, checks the declared size, decodes through the backend and checks what came back.
Result<RgbaImage> decodeImageBytes(const Backend& backend, const std::vector<std::uint8_t>& bytes);

// Reads an absolute path of a regular file of at most kMaxEncodedImageBytes and decodes it.
Result<RgbaImage> decodeImageFile(const Backend& backend, const std::string& path);

}  // namespace porthole::commands
