// A local page in the window `main` calling the image, menu, tray and resources commands, with a
// stand-in image decoder in the recording backend.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_harness.h"

namespace porthole::testing {

// The first bytes of a PNG stream declaring its size (enough for the header checks).
inline std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    for (std::uint8_t b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) bytes.push_back(b);
    return bytes;
}

// An ICO directory with one entry whose picture is `picture` (a PNG or a bitmap header).
inline std::vector<std::uint8_t> icoWith(const std::vector<std::uint8_t>& picture, std::uint32_t offset = 22) {
    std::vector<std::uint8_t> bytes{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le32(static_cast<std::uint32_t>(picture.size()));
    le32(offset);
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    return bytes;
}

// A bitmap header of an ICO picture: width and twice the height.
inline std::vector<std::uint8_t> bitmapHeader(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t v : {40, width, height * 2})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    bytes.resize(40, 0);
    return bytes;
}

class DesktopCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Stands in for gdk-pixbuf / WIC: a picture of the declared size, each pixel (1, 2, 3, 255).
        harness.backend.setImageDecoder([this](ImageFormat format, const std::vector<std::uint8_t>& bytes) -> Result<RgbaImage> {
            ++decodes;
            if (decoderAnswer) return *decoderAnswer;
            auto be32 = [&](std::size_t i) {
                return (std::uint32_t(bytes[i]) << 24) | (std::uint32_t(bytes[i + 1]) << 16) |
                       (std::uint32_t(bytes[i + 2]) << 8) | bytes[i + 3];
            };
            auto le32 = [&](std::size_t i) {
                return bytes[i] | (std::uint32_t(bytes[i + 1]) << 8) | (std::uint32_t(bytes[i + 2]) << 16) |
                       (std::uint32_t(bytes[i + 3]) << 24);
            };
            // PNG: the header's size; ICO (one bitmap picture at 22): the bitmap header's.
            RgbaImage image = format == ImageFormat::Png ? RgbaImage{be32(16), be32(20), {}}
                                                         : RgbaImage{le32(22 + 4), le32(22 + 8) / 2, {}};
            for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i)
                image.rgba.insert(image.rgba.end(), {1, 2, 3, 255});
            return image;
        });
        // Logical positions become physical ones at this scale.
        harness.backend.setScaleFactor(2.0);
        harness.start();
    }

    nlohmann::json call(std::string_view command, const nlohmann::json& args, bool expectOk, std::string_view origin) {
        auto answer = harness.invoke(command, origin, args.dump());
        EXPECT_TRUE(answer) << command;
        if (!answer) return nullptr;
        EXPECT_EQ(BridgeHarness::kind(*answer), expectOk ? "ok" : "error") << command << ": " << answer->bodyText();
        if (answer->header("Content-Type") == std::optional<std::string_view>("application/octet-stream")) {
            lastBytes = answer->body;
            return nullptr;
        }
        return BridgeHarness::answerJson(*answer);
    }
    nlohmann::json ok(std::string_view command, const nlohmann::json& args = nlohmann::json::object()) {
        return call(command, args, true, kLocalOrigin);
    }
    nlohmann::json refused(std::string_view command, const nlohmann::json& args = nlohmann::json::object()) {
        return call(command, args, false, kLocalOrigin);
    }

    static nlohmann::json bytesJson(const std::vector<std::uint8_t>& bytes) { return nlohmann::json(bytes); }

    // Scripts evaluated in `main` that hand a channel message to the page callback `callback`.
    std::vector<std::string> channelMessages(std::uint32_t callback) const {
        std::vector<std::string> found;
        std::string prefix = "window." + std::string(names::kInternals) + ".runCallback(" + std::to_string(callback) + ", ";
        for (const auto& script : harness.evaluated())
            if (script.starts_with(prefix)) found.push_back(script.substr(prefix.size()));
        return found;
    }

    static std::string channel(std::uint32_t callback) {
        return std::string(names::kChannelReference) + std::to_string(callback);
    }

    BridgeHarness harness;
    int decodes = 0;
    std::optional<RgbaImage> decoderAnswer;
    std::vector<std::uint8_t> lastBytes;
};

}  // namespace porthole::testing
