#include "core/commands/image_source.h"

#include <array>
#include <optional>

#include "core/files.h"

namespace porthole::commands {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kIcoHeader = 6;
constexpr std::size_t kIcoEntry = 16;

std::uint32_t readBigEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           std::uint32_t(b[at + 3]);
}

std::uint32_t readLittleEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

std::uint16_t readLittleEndian16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

bool isPngAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (bytes.size() < at + kPngSignature.size()) return false;
    for (std::size_t i = 0; i < kPngSignature.size(); ++i)
        if (bytes[at + i] != kPngSignature[i]) return false;
    return true;
}

// Width and height of the PNG stream starting at `at` (its IHDR chunk comes first).
Result<PhysicalSize> pngSize(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (bytes.size() < at + 24 || bytes[at + 12] != 'I' || bytes[at + 13] != 'H' || bytes[at + 14] != 'D' ||
        bytes[at + 15] != 'R')
        return fail("invalid PNG image: no header chunk");
    return PhysicalSize{readBigEndian32(bytes, at + 16), readBigEndian32(bytes, at + 20)};
}

Result<PhysicalSize> icoSize(const std::vector<std::uint8_t>& bytes) {
    std::size_t count = readLittleEndian16(bytes, 4);
    if (count == 0) return fail("invalid ICO image: no pictures");
    if (bytes.size() < kIcoHeader + count * kIcoEntry) return fail("invalid ICO image: truncated directory");
    PhysicalSize largest;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t entry = kIcoHeader + i * kIcoEntry;
        std::uint32_t size = readLittleEndian32(bytes, entry + 8);
        std::uint32_t offset = readLittleEndian32(bytes, entry + 12);
        if (offset > bytes.size() || size > bytes.size() - offset)
            return fail("invalid ICO image: a picture lies outside the file");
        PhysicalSize picture;
        if (isPngAt(bytes, offset)) {
            auto png = pngSize(bytes, offset);
            if (!png) return png.error();
            picture = *png;
        } else {
            // A device-independent bitmap: its header holds the width and twice the height.
            if (size < 12 || bytes.size() < offset + 12) return fail("invalid ICO image: truncated bitmap header");
            auto width = static_cast<std::int32_t>(readLittleEndian32(bytes, offset + 4));
            auto height = static_cast<std::int32_t>(readLittleEndian32(bytes, offset + 8));
            if (width <= 0 || height == 0 || height == INT32_MIN) return fail("invalid ICO image: bad bitmap size");
            picture = PhysicalSize{static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height < 0 ? -height : height) / 2};
        }
        if (picture.width > largest.width) largest.width = picture.width;
        if (picture.height > largest.height) largest.height = picture.height;
    }
    return largest;
}

// The largest picture of an ICO when it is a PNG stream: those are decoded as PNG, which every
// platform decoder reads (not every ICO decoder takes PNG pictures).
std::optional<std::vector<std::uint8_t>> largestPngPicture(const std::vector<std::uint8_t>& bytes) {
    std::size_t count = readLittleEndian16(bytes, 4);
    std::uint64_t bestArea = 0;
    std::optional<std::vector<std::uint8_t>> best;
    bool bestIsPng = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t entry = kIcoHeader + i * kIcoEntry;
        std::uint32_t size = readLittleEndian32(bytes, entry + 8);
        std::uint32_t offset = readLittleEndian32(bytes, entry + 12);
        bool png = isPngAt(bytes, offset);
        std::uint64_t width = bytes[entry] ? bytes[entry] : 256, height = bytes[entry + 1] ? bytes[entry + 1] : 256;
        if (png) {
            auto declared = pngSize(bytes, offset);
            if (declared) width = declared->width, height = declared->height;
        }
        if (width * height <= bestArea) continue;
        bestArea = width * height;
        bestIsPng = png;
        if (png) best = std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size);
    }
    if (!bestIsPng) return std::nullopt;
    return best;
}

Result<void> checkSize(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return fail("image is empty: " + std::to_string(width) + "x" + std::to_string(height));
    if (width > kMaxImageSide || height > kMaxImageSide)
        return fail("image is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                    " (at most " + std::to_string(kMaxImageSide) + " pixels a side)");
    return {};
}

}  // namespace

Result<RgbaImage> imageFromRgba(std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height) {
    auto size = checkSize(width, height);
    if (!size) return size.error();
    std::uint64_t expected = 4 * width * height;
    if (rgba.size() != expected)
        return fail("RGBA data has " + std::to_string(rgba.size()) + " bytes, but a " + std::to_string(width) + "x" +
                    std::to_string(height) + " image needs " + std::to_string(expected));
    return RgbaImage{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(rgba)};
}

Result<ImageFormat> sniffImageFormat(const std::vector<std::uint8_t>& bytes) {
    if (isPngAt(bytes, 0)) return ImageFormat::Png;
    if (bytes.size() >= kIcoHeader && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0)
        return ImageFormat::Ico;
    return fail("unsupported image format: only PNG and ICO images are accepted");
}

Result<PhysicalSize> declaredImageSize(ImageFormat format, const std::vector<std::uint8_t>& bytes) {
    return format == ImageFormat::Png ? pngSize(bytes, 0) : icoSize(bytes);
}

Result<RgbaImage> decodeImageBytes(const Backend& backend, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > kMaxEncodedImageBytes)
        return fail("image data is too large: " + std::to_string(bytes.size()) + " bytes");
    auto format = sniffImageFormat(bytes);
    if (!format) return format.error();
    auto declared = declaredImageSize(*format, bytes);
    if (!declared) return declared.error();
    auto checked = checkSize(declared->width, declared->height);
    if (!checked) return checked.error();
    auto picture = *format == ImageFormat::Ico ? largestPngPicture(bytes) : std::nullopt;
    auto decoded = picture ? backend.decodeImage(ImageFormat::Png, *picture) : backend.decodeImage(*format, bytes);
    if (!decoded) return decoded.error();
    // Never trust the decoder's result blindly either.
    auto size = checkSize(decoded->width, decoded->height);
    if (!size) return size.error();
    if (decoded->rgba.size() != std::size_t{4} * decoded->width * decoded->height)
        return fail("the image decoder returned an inconsistent picture");
    return decoded;
}

Result<RgbaImage> decodeImageFile(const Backend& backend, const std::string& path) {
    if (!isAbsoluteFilePath(path)) return fail("image path must be absolute: " + path);
    auto file = readWholeFile(path, kMaxEncodedImageBytes);
    switch (file.fault) {
        case FileFault::None: break;
        case FileFault::NotFound: return fail("image file not found: " + path);
        case FileFault::NotRegularFile: return fail("image path is not a regular file: " + path);
        case FileFault::TooLarge: return fail("image file is too large: " + path);
        case FileFault::Unreadable:
            return fail("cannot read image file " + path + (file.reason.empty() ? "" : ": " + file.reason));
    }
    auto image = decodeImageBytes(backend, file.bytes);
    if (!image) return fail(image.message() + " (" + path + ")");
    return image;
}

}  // namespace porthole::commands
