// The image plugin and the resource ids it hands out, as a local page reaches them.
#include <filesystem>
#include <fstream>

#include <chrono>

#include "core/commands/image_plugin.h"
#include "core/commands/image_source.h"
#include "desktop_fixture.h"

namespace porthole::testing {
namespace {

using nlohmann::json;

TEST_F(DesktopCommands, RawRgbaImagesAnswerTheirSizeAndPixels) {
    json rgba = json::array({255, 0, 0, 255, 0, 255, 0, 128});
    auto rid = ok("plugin:image|new", {{"rgba", rgba}, {"width", 2}, {"height", 1}});
    ASSERT_TRUE(rid.is_number_unsigned());
    EXPECT_EQ(ok("plugin:image|size", {{"rid", rid}}), json({{"width", 2}, {"height", 1}}));
    ok("plugin:image|rgba", {{"rid", rid}});
    EXPECT_EQ(lastBytes, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 128})) << "raw bytes, not JSON";
    EXPECT_EQ(decodes, 0);
}

TEST_F(DesktopCommands, RawRgbaIsValidated) {
    struct Case {
        json args;
        std::string error;
    } cases[] = {
        {{{"rgba", json::array({1, 2, 3})}, {"width", 1}, {"height", 1}},
         "RGBA data has 3 bytes, but a 1x1 image needs 4"},
        {{{"rgba", json::array({1, 2, 3, 4, 5, 6, 7, 8})}, {"width", 1}, {"height", 1}},
         "RGBA data has 8 bytes, but a 1x1 image needs 4"},
        {{{"rgba", json::array()}, {"width", 0}, {"height", 0}}, "image is empty: 0x0"},
        {{{"rgba", json::array()}, {"width", 4097}, {"height", 1}},
         "image is too large: 4097x1 (at most 4096 pixels a side)"},
        {{{"rgba", json::array({1, 2, 256, 4})}, {"width", 1}, {"height", 1}},
         "invalid args `rgba` for command `new`: expected a list of bytes"},
        {{{"rgba", "AAAA"}, {"width", 1}, {"height", 1}}, "invalid args `rgba` for command `new`: expected a list of bytes"},
        {{{"rgba", json::array({1, 2, 3, 4})}, {"width", -1}, {"height", 1}},
         "invalid args `width` for command `new`: expected an unsigned 32-bit integer"},
        {{{"width", 1}, {"height", 1}}, "invalid args `rgba` for command `new`: missing value"},
    };
    for (const auto& c : cases) EXPECT_EQ(refused("plugin:image|new", c.args), c.error) << c.args.dump();
}

TEST_F(DesktopCommands, EncodedBytesAreDecodedByTheBackendWithinBounds) {
    auto rid = ok("plugin:image|from_bytes", {{"bytes", bytesJson(pngHeader(3, 2))}});
    EXPECT_EQ(ok("plugin:image|size", {{"rid", rid}}), json({{"width", 3}, {"height", 2}}));
    ok("plugin:image|rgba", {{"rid", rid}});
    EXPECT_EQ(lastBytes.size(), 24u);
    EXPECT_EQ(decodes, 1);

    // An ICO whose picture is a PNG stream is decoded as that PNG.
    auto ico = ok("plugin:image|from_bytes", {{"bytes", bytesJson(icoWith(pngHeader(16, 16)))}});
    EXPECT_EQ(ok("plugin:image|size", {{"rid", ico}}), json({{"width", 16}, {"height", 16}}));
    EXPECT_EQ(harness.backend.calls().back(), "decodeImage png");
    ok("plugin:image|from_bytes", {{"bytes", bytesJson(icoWith(bitmapHeader(16, 16)))}});
    EXPECT_EQ(harness.backend.calls().back(), "decodeImage ico") << "bitmap pictures go to the ICO decoder";
}

TEST_F(DesktopCommands, HostileOrForeignBytesNeverReachTheDecoder) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string error;
    } cases[] = {
        {{'G', 'I', 'F', '8', '9', 'a', 0, 0}, "unsupported image format: only PNG and ICO images are accepted"},
        {{}, "unsupported image format: only PNG and ICO images are accepted"},
        {pngHeader(100000, 1), "image is too large: 100000x1 (at most 4096 pixels a side)"},
        {pngHeader(5000, 5000), "image is too large: 5000x5000 (at most 4096 pixels a side)"},
        {pngHeader(0, 7), "image is empty: 0x7"},
        {[] { auto b = pngHeader(1, 1); b.resize(12); return b; }(), "invalid PNG image: no header chunk"},
        {icoWith(bitmapHeader(8192, 16)), "image is too large: 8192x16 (at most 4096 pixels a side)"},
        {icoWith(bitmapHeader(-5, 16)), "invalid ICO image: bad bitmap size"},
        {icoWith(pngHeader(4, 4), 4000), "invalid ICO image: a picture lies outside the file"},
        {{0, 0, 1, 0, 0, 0}, "invalid ICO image: no pictures"},
        {{0, 0, 1, 0, 3, 0, 0, 0}, "invalid ICO image: truncated directory"},
    };
    for (const auto& c : cases) EXPECT_EQ(refused("plugin:image|from_bytes", {{"bytes", bytesJson(c.bytes)}}), c.error);
    EXPECT_EQ(decodes, 0);
}

TEST_F(DesktopCommands, DecoderResultsAreCheckedToo) {
    decoderAnswer = RgbaImage{2, 2, std::vector<std::uint8_t>(15, 0)};
    EXPECT_EQ(refused("plugin:image|from_bytes", {{"bytes", bytesJson(pngHeader(2, 2))}}),
              "the image decoder returned an inconsistent picture");
    decoderAnswer = RgbaImage{9000, 1, {}};
    EXPECT_EQ(refused("plugin:image|from_bytes", {{"bytes", bytesJson(pngHeader(2, 2))}}),
              "image is too large: 9000x1 (at most 4096 pixels a side)");
}

TEST_F(DesktopCommands, PathsAreOnlyReadAsImages) {
    auto folder = std::filesystem::temp_directory_path() / ("porthole-image-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    auto png = folder / "icon.png";
    {
        std::ofstream out(png, std::ios::binary);
        auto bytes = pngHeader(5, 4);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto script = folder / "run.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch " << (folder / "ran").string() << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    auto rid = ok("plugin:image|from_path", {{"path", png.string()}});
    EXPECT_EQ(ok("plugin:image|size", {{"rid", rid}}), json({{"width", 5}, {"height", 4}}));

    EXPECT_EQ(refused("plugin:image|from_path", {{"path", script.string()}}),
              "unsupported image format: only PNG and ICO images are accepted (" + script.string() + ")");
    EXPECT_FALSE(std::filesystem::exists(folder / "ran")) << "a path is never executed";
    EXPECT_EQ(refused("plugin:image|from_path", {{"path", "icon.png"}}), "image path must be absolute: icon.png");
    EXPECT_EQ(refused("plugin:image|from_path", {{"path", (folder / "missing.png").string()}}),
              "image file not found: " + (folder / "missing.png").string());
    EXPECT_EQ(refused("plugin:image|from_path", {{"path", folder.string()}}),
              "image path is not a regular file: " + folder.string());
    std::filesystem::remove_all(folder);
}

TEST_F(DesktopCommands, ResourceIdsBelongToTheirWebViewAndDocument) {
    auto rid = ok("plugin:image|new", {{"rgba", json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}});
    EXPECT_EQ(refused("plugin:image|size", {{"rid", 999}}), "resource id 999 not found");
    EXPECT_EQ(ok("plugin:resources|close", {{"rid", rid}}), nullptr);
    EXPECT_EQ(refused("plugin:image|size", {{"rid", rid}}), "resource id " + rid.dump() + " not found");
    EXPECT_EQ(refused("plugin:resources|close", {{"rid", rid}}), "resource id " + rid.dump() + " not found");

    auto again = ok("plugin:image|new", {{"rgba", json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}});
    EXPECT_NE(again, rid) << "ids are not reused";
    harness.backend.webviewSink("main").pageLoad("main", "porthole://localhost/other.html", false);
    EXPECT_EQ(refused("plugin:image|size", {{"rid", again}}), "resource id " + again.dump() + " not found")
        << "a new document starts without the old one's resources";
}

TEST_F(DesktopCommands, IdsOfOtherWebViewsAnswerAsUnknown) {
    commands::ResourceTable table;
    struct Thing final : commands::Resource {
        std::string_view kindName() const override { return "a thing"; }
        void released() override { ++*count; }
        int* count;
    };
    int released = 0;
    auto thing = std::make_shared<Thing>();
    thing->count = &released;
    auto rid = table.add("one", thing);
    EXPECT_EQ(table.get("two", rid).message(), "resource id " + std::to_string(rid) + " not found");
    EXPECT_EQ(table.close("two", rid).message(), "resource id " + std::to_string(rid) + " not found");
    EXPECT_EQ(table.idFor("one", thing), rid);
    EXPECT_NE(table.idFor("two", thing), rid);
    EXPECT_EQ(table.getAs<commands::ImageResource>("one", rid, "an image").message(),
              "resource id " + std::to_string(rid) + " is not an image");
    table.forgetWebview("one");
    EXPECT_EQ(released, 1);
    EXPECT_EQ(table.size(), 1u);
}

}  // namespace
}  // namespace porthole::testing
