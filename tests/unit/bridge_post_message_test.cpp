#include <gtest/gtest.h>

#include "core/app/request_limits.h"
#include "core/bridge/json_text.h"
#include "core/bridge/post_message.h"
#include "core/names.h"

namespace porthole::bridge {
namespace {

using nlohmann::json;

const std::string kSource = "https://jogar.meludora.com.br/jogo?x=1";

json validMessage() {
    return json{{"cmd", "plugin:app|version"},
                {"callback", 7},
                {"error", 8},
                {"payload", {{"a", 1}}},
                {"options", {{"headers", {{"X-Test", "yes"}}}, {"customProtocolIpcBlocked", true}}},
                {std::string(names::kInvokeKeyMember), "key"}};
}

TEST(BridgePostMessage, ReadsAValidMessage) {
    auto parsed = parsePostMessage(validMessage().dump(), kSource);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(parsed->command, "plugin:app|version");
    EXPECT_EQ(parsed->callback, 7u);
    EXPECT_EQ(parsed->error, 8u);
    EXPECT_EQ(std::get<json>(parsed->body), json({{"a", 1}}));
    EXPECT_EQ(parsed->header("x-test"), "yes");
    EXPECT_EQ(parsed->invokeKey, "key");
    EXPECT_EQ(parsed->pageUrl.href(), kSource);
}

TEST(BridgePostMessage, LeftOutPayloadAndOptionsAreEmpty) {
    json message = validMessage();
    message.erase("payload");
    message.erase("options");
    auto parsed = parsePostMessage(message.dump(), kSource);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(std::get<json>(parsed->body), json::object());
    EXPECT_TRUE(parsed->headers.empty());
}

TEST(BridgePostMessage, Failures) {
    const std::string keyMember(names::kInvokeKeyMember);
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no invoke key", [&](json& m) { m.erase(keyMember); }, "missing field `" + keyMember + "`"},
        {"key not a string", [&](json& m) { m[keyMember] = 5; }, "invalid type for `" + keyMember + "`: expected a string"},
        {"no command", [](json& m) { m.erase("cmd"); }, "missing field `cmd`"},
        {"negative callback", [](json& m) { m["callback"] = -1; },
         "invalid type for `callback`: expected an unsigned 32-bit integer"},
        {"callback above 32 bits", [](json& m) { m["callback"] = 4294967296ull; },
         "invalid type for `callback`: expected an unsigned 32-bit integer"},
        {"fractional error id", [](json& m) { m["error"] = 1.5; },
         "invalid type for `error`: expected an unsigned 32-bit integer"},
        {"header value not text", [](json& m) { m["options"]["headers"]["X"] = 1; },
         "invalid type for `options.headers`: expected texts as header values"},
        {"not an object", [](json& m) { m = json::array(); }, "invalid type: expected a bridge message object"},
    };
    for (const auto& c : cases) {
        json message = validMessage();
        c.change(message);
        auto parsed = parsePostMessage(message.dump(), kSource);
        ASSERT_FALSE(parsed.ok()) << c.what;
        EXPECT_EQ(parsed.message(), c.message) << c.what;
    }
}

TEST(BridgePostMessage, TextThatIsNotJsonFailsWithTheParserMessage) {
    auto parsed = parsePostMessage("{\"cmd\": ", kSource);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.message().find("parse error"), std::string::npos) << parsed.message();
}

TEST(BridgePostMessage, JsonNestedTooDeeplyIsRefused) {
    auto text = [](std::size_t depth) {
        return "{\"cmd\":\"c\",\"callback\":1,\"error\":2,\"" + std::string(names::kInvokeKeyMember) +
               "\":\"key\",\"payload\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    auto deep = parsePostMessage(text(20000), kSource);
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.message(), "JSON nested too deeply: more than 256 levels");

    auto atLimit = parsePostMessage(text(porthole::kMaxJsonDepth - 1), kSource);
    ASSERT_TRUE(atLimit.ok()) << atLimit.message();
    EXPECT_FALSE(parsePostMessage(text(porthole::kMaxJsonDepth), kSource).ok());
}

}  // namespace
}  // namespace porthole::bridge
