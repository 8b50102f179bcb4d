#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "assets/dist_digests.h"
#include "config/asset_table.h"
#include "core/app/process_recovery.h"
#include "core/app/service_recovery.h"
#include "core/brotli/decoder.h"
#include "core/names.h"
#include "tools/bundler/base64.h"
#include "tools/bundler/sha256.h"

namespace meludora {
namespace {

using bundler::base64;
using bundler::sha256;

std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string hex(std::span<const std::uint8_t> data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : data) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> unhex(std::string_view text) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    return out;
}

std::string decoded(std::string_view key) {
    const porthole::assets::AssetEntry* entry = assetTable().find(key);
    if (!entry) return {};
    auto result = porthole::brotli::decode(entry->compressed, entry->compressed.size());
    return result ? std::string(result->begin(), result->end()) : std::string();
}

TEST(BundlerDigest, MatchesTheKnownAnswers) {
    EXPECT_EQ(hex(sha256(bytes(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(sha256(bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padded block.
    EXPECT_EQ(hex(sha256(bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(sha256(bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
                               "opqrsmnopqrstnopqrstu"))),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    EXPECT_EQ(hex(sha256(bytes(std::string(1000000, 'a')))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(BundlerBase64, MatchesTheStandardVectors) {
    EXPECT_EQ(base64(bytes("")), "");
    EXPECT_EQ(base64(bytes("f")), "Zg==");
    EXPECT_EQ(base64(bytes("fo")), "Zm8=");
    EXPECT_EQ(base64(bytes("foo")), "Zm9v");
    EXPECT_EQ(base64(bytes("foob")), "Zm9vYg==");
    EXPECT_EQ(base64(bytes("fooba")), "Zm9vYmE=");
    EXPECT_EQ(base64(bytes("foobar")), "Zm9vYmFy");
    EXPECT_EQ(base64(bytes("\xFB\xFF\xBF")), "+/+/");
}

TEST(Bundle, HoldsTheThreeFilesOfTheFrontEndTheOfflinePageAndTheStoppedPage) {
    std::vector<std::string> keys;
    for (const auto& entry : assetTable().entries()) keys.emplace_back(entry.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"/assets/index-DdG3jFR9.js", "/assets/index-pSGieOOU.css",
                                              "/assets/offline.css", "/assets/offline.js", "/assets/stopped.js",
                                              "/index.html", "/offline.html", "/stopped.html"}));

    std::vector<std::string> distKeys;
    for (const auto& file : dist::kFiles) distKeys.emplace_back(file.key);
    EXPECT_EQ(keys, distKeys);
}

TEST(Bundle, EachEntryDecompressesToItsFileAndIsStoredSmaller) {
    for (const auto& file : dist::kFiles) {
        const porthole::assets::AssetEntry* entry = assetTable().find(file.key);
        ASSERT_NE(entry, nullptr) << file.key;
        std::string content = decoded(file.key);
        EXPECT_EQ(content.size(), file.size) << file.key;
        EXPECT_EQ(hex(sha256(bytes(content))), file.sha256) << file.key;
        EXPECT_LT(entry->compressed.size(), file.size) << file.key;
    }
}

TEST(Bundle, CarriesOneHashPerScriptAndNoPageHashes) {
    const auto& table = assetTable();
    const std::string_view scripts[] = {"/assets/index-DdG3jFR9.js", "/assets/offline.js", "/assets/stopped.js"};
    ASSERT_EQ(table.globalHashes().size(), std::size(scripts));
    for (std::size_t i = 0; i < std::size(scripts); ++i) {
        std::string_view scriptDigest;
        for (const auto& file : dist::kFiles) {
            if (file.key == scripts[i]) scriptDigest = file.sha256;
        }
        ASSERT_EQ(scriptDigest.size(), 64u) << scripts[i];
        EXPECT_EQ(table.globalHashes()[i].kind, porthole::assets::CspHashKind::Script);
        EXPECT_EQ(table.globalHashes()[i].source, "'sha256-" + base64(unhex(scriptDigest)) + "'") << scripts[i];
    }
    EXPECT_TRUE(table.pageHashes("/index.html").empty());
    EXPECT_TRUE(table.pageHashes("/offline.html").empty());
    EXPECT_TRUE(table.pageHashes("/stopped.html").empty());
}

TEST(Bundle, StoppedPageAgreesWithTheShellAndLooksLikeTheOfflinePage) {
    std::string page = decoded(porthole::names::kStoppedPage);
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("<script type=\"module\" src=\"/assets/stopped.js\"></script>"), std::string::npos);
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"/assets/offline.css\">"), std::string::npos);
    EXPECT_NE(page.find("<main class=\"offline\">"), std::string::npos);
    // Its one way on is the shell's try-again address; it names no other address.
    EXPECT_NE(page.find("href=\"" + std::string(porthole::names::kTryAgainPath) + "\">Tentar novamente</a>"),
              std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(porthole::stoppedPageAddress(),
              std::string(porthole::names::kLocalScheme) + "://localhost" + std::string(porthole::names::kStoppedPage));
    std::string script = decoded("/assets/stopped.js");
    for (std::string_view id : {"stopped-title", "stopped-detail", "stopped-retry"}) {
        EXPECT_NE(page.find("id=\"" + std::string(id) + "\""), std::string::npos) << id;
        EXPECT_NE(script.find("getElementById('" + std::string(id) + "')"), std::string::npos) << id;
    }
}

TEST(Bundle, OfflinePageAgreesWithTheShell) {
    std::string page = decoded(porthole::names::kOfflinePage);
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("<script type=\"module\" src=\"/assets/offline.js\"></script>"), std::string::npos);
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"/assets/offline.css\">"), std::string::npos);
    EXPECT_NE(page.find("href=\"" + std::string(porthole::names::kRetryServicePath) + "\">Tentar novamente</a>"),
              std::string::npos);
    // The page reads the reason the shell puts in its address, under the name the shell uses.
    std::string script = decoded("/assets/offline.js");
    EXPECT_NE(script.find(".get('" + std::string(porthole::names::kOfflineReasonParameter) + "')"), std::string::npos);
    for (auto reason : {porthole::OfflineReason::NoConnection, porthole::OfflineReason::NotAnswering,
                        porthole::OfflineReason::NotSecure}) {
        const std::string word(porthole::offlineReasonWord(reason));
        EXPECT_NE(script.find("'" + word + "': ["), std::string::npos) << word;
    }
}

TEST(Bundle, PageAndScriptAgreeWithTheTableAndTheShell) {
    std::string page = decoded("/index.html");
    EXPECT_NE(page.find("<script type=\"module\" crossorigin src=\"/assets/index-DdG3jFR9.js\">"), std::string::npos);
    EXPECT_NE(page.find("<link rel=\"stylesheet\" crossorigin href=\"/assets/index-pSGieOOU.css\">"), std::string::npos);
    for (std::string_view id : {"id=\"greet-form\"", "id=\"greet-input\"", "id=\"greet-msg\"", "placeholder=\"Enter a name...\""}) {
        EXPECT_NE(page.find(id), std::string::npos) << id;
    }

    std::string script = decoded("/assets/index-DdG3jFR9.js");
    EXPECT_NE(script.find("window." + std::string(porthole::names::kInternals) + ".invoke("), std::string::npos);
    EXPECT_NE(script.find("invoke(\"greet\", { name: greetInput.value })"), std::string::npos);
}

}  // namespace
}  // namespace meludora
