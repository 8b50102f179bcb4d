#include <gtest/gtest.h>

#include "bridge_harness.h"
#include "core/bridge/ipc_request.h"
#include "core/app/request_limits.h"
#include "core/bridge/json_text.h"

namespace porthole::bridge {
namespace {

using testing::BridgeHarness;

HttpRequest validRequest() {
    return BridgeHarness::invokeRequest("plugin:app|version", "https://jogar.meludora.com.br", "{\"a\":1}");
}

void setHeader(HttpRequest& request, std::string_view name, std::optional<std::string> value) {
    std::erase_if(request.headers, [&](const HttpHeader& h) { return h.name == name; });
    if (value) request.headers.push_back({std::string(name), *value});
}

struct ParseFailure {
    const char* what;
    std::string header;
    std::optional<std::string> value;  // nothing: header removed
    std::string body;
    std::string message;
};

TEST(BridgeIpcRequest, FailuresCarryTheFirstFailingCheckMessage) {
    const std::string key(names::kInvokeKeyHeader);
    const std::string callback(names::kCallbackHeader);
    const std::string error(names::kErrorHeader);
    const std::vector<ParseFailure> cases{
        {"unparsable content type", "Content-Type", "json", "{}", "unknown content type"},
        {"content type with a bad parameter", "Content-Type", "application/json; charset", "{}", "unknown content type"},
        {"content type not visible ASCII", "Content-Type", "application/json\x01", "{}", "unknown content type"},
        {"missing key", key, std::nullopt, "{}", "missing " + key + " header"},
        {"key not visible ASCII", key, "k\xc3\xa9y", "{}", key + " header value must be a string"},
        {"missing origin", "Origin", std::nullopt, "{}", "missing Origin header"},
        {"origin not visible ASCII", "Origin", "https://\x7f", "{}", "Origin header value must be a string"},
        {"origin not a URL", "Origin", "null", "{}", "Origin header is not a valid URL"},
        {"missing callback", callback, std::nullopt, "{}", "missing " + callback + " header"},
        {"callback not visible ASCII", callback, "1\n", "{}", callback + " header value must be a string"},
        {"callback not numeric", callback, "12a", "{}", callback + " header value must be a numeric string"},
        {"callback negative", callback, "-1", "{}", callback + " header value must be a numeric string"},
        {"callback above 32 bits", callback, "4294967296", "{}", callback + " header value must be a numeric string"},
        {"missing error", error, std::nullopt, "{}", "missing " + error + " header"},
        {"error not numeric", error, "", "{}", error + " header value must be a numeric string"},
        {"plain text body", "Content-Type", "text/plain;charset=UTF-8", "hi", "content type text/plain is not implemented"},
        {"form body", "Content-Type", "application/x-www-form-urlencoded", "a=1",
         "content type application/x-www-form-urlencoded is not implemented"},
    };
    for (const auto& c : cases) {
        HttpRequest request = validRequest();
        setHeader(request, c.header, c.value);
        request.body = BridgeHarness::bytes(c.body);
        auto parsed = parseIpcRequest(request);
        ASSERT_FALSE(parsed.ok()) << c.what;
        EXPECT_EQ(parsed.message(), c.message) << c.what;
    }
}

TEST(BridgeIpcRequest, ChecksRunInOrder) {
    // Everything is wrong at once: the content type is checked first, then the key, then Origin.
    HttpRequest request = validRequest();
    request.headers = {{"Content-Type", "??"}};
    EXPECT_EQ(parseIpcRequest(request).message(), "unknown content type");
    request.headers = {{"Origin", "nonsense"}, {std::string(names::kCallbackHeader), "x"}};
    EXPECT_EQ(parseIpcRequest(request).message(), "missing " + std::string(names::kInvokeKeyHeader) + " header");
    request.headers.push_back({std::string(names::kInvokeKeyHeader), "k"});
    EXPECT_EQ(parseIpcRequest(request).message(), "Origin header is not a valid URL");
    // A text/plain body is only refused after every header passed.
    request = validRequest();
    setHeader(request, "Content-Type", "text/plain");
    setHeader(request, names::kErrorHeader, std::nullopt);
    EXPECT_EQ(parseIpcRequest(request).message(), "missing " + std::string(names::kErrorHeader) + " header");
}

TEST(BridgeIpcRequest, JsonBodyErrorsAreTheParserMessage) {
    HttpRequest request = validRequest();
    request.body = BridgeHarness::bytes("{\"a\":");
    auto parsed = parseIpcRequest(request);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.message().find("parse error"), std::string::npos) << parsed.message();
    EXPECT_EQ(parsed.message().find("[json.exception"), std::string::npos) << parsed.message();
}

TEST(BridgeIpcRequest, ReadsEveryPartOfAValidRequest) {
    HttpRequest request = validRequest();
    request.url = "ipc://localhost/plugin%3Aapp%7Cversion?ignored=1";
    setHeader(request, names::kCallbackHeader, "4294967295");
    setHeader(request, names::kErrorHeader, "0");
    setHeader(request, "Content-Type", "Application/JSON; charset=utf-8");
    auto parsed = parseIpcRequest(request);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(parsed->command, "plugin:app|version");
    EXPECT_EQ(parsed->callback, 4294967295u);
    EXPECT_EQ(parsed->error, 0u);
    EXPECT_EQ(parsed->invokeKey, testing::kTestInvokeKey);
    EXPECT_EQ(parsed->pageUrl.href(), "https://jogar.meludora.com.br/");
    EXPECT_EQ(std::get<nlohmann::json>(parsed->body), nlohmann::json({{"a", 1}}));
}

TEST(BridgeIpcRequest, BodyFollowsTheContentType) {
    HttpRequest request = validRequest();
    request.body.clear();
    auto empty = parseIpcRequest(request);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(std::get<nlohmann::json>(empty->body), nlohmann::json::object());

    // No content type means raw bytes, kept as they are (even when they look like JSON).
    setHeader(request, "Content-Type", std::nullopt);
    request.body = {0x7b, 0x00, 0xff};
    auto raw = parseIpcRequest(request);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(raw->body), request.body);
}

TEST(BridgeIpcRequest, CommandIsThePercentDecodedPath) {
    HttpRequest request = validRequest();
    request.url = "ipc://localhost/gr%65et";
    EXPECT_EQ(parseIpcRequest(request)->command, "greet");
    request.url = "ipc://localhost/bad%FFbyte";
    EXPECT_EQ(parseIpcRequest(request)->command, "bad\xEF\xBF\xBD" "byte");
    request.url = "ipc://localhost/";
    EXPECT_EQ(parseIpcRequest(request)->command, "");
    // The query and the fragment are not part of the command, whichever comes first.
    request.url = "ipc://localhost/plugin%3Aapp%7Cversion?x=%23#y";
    EXPECT_EQ(parseIpcRequest(request)->command, "plugin:app|version");
    request.url = "ipc://localhost/a#b?c";
    EXPECT_EQ(parseIpcRequest(request)->command, "a");
    request.url = "ipc://localhost/caf%C3%A9%E2%9C%93";
    EXPECT_EQ(parseIpcRequest(request)->command, "caf\xC3\xA9\xE2\x9C\x93");
}

// The answer's JSON text, as the page's parser reads it back.
TEST(BridgeJsonText, StringsAreQuotedAndEscapedAsJson) {
    const std::pair<std::string, std::string> cases[] = {
        {"1.0.0", "\"1.0.0\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
        {std::string("nul\0", 4), "\"nul\\u0000\""},
        {"\x1f\x7f", "\"\\u001f\x7f\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(jsonText(nlohmann::json(value)), text) << value;
    EXPECT_EQ(jsonText(nlohmann::json::object({{"a", "b"}})), "{\"a\":\"b\"}");
    EXPECT_EQ(jsonText(nlohmann::json(nullptr)), "null");
}

TEST(BridgeIpcRequest, MediaTypeEssence) {
    EXPECT_EQ(mediaTypeEssence("application/json"), "application/json");
    EXPECT_EQ(mediaTypeEssence(" TEXT/Plain ; charset=\"utf-8\" ;"), "text/plain");
    EXPECT_EQ(mediaTypeEssence("a/b;x=1;y=2"), "a/b");
    EXPECT_EQ(mediaTypeEssence("application/"), std::nullopt);
    EXPECT_EQ(mediaTypeEssence("/json"), std::nullopt);
    EXPECT_EQ(mediaTypeEssence("a/b c"), std::nullopt);
    EXPECT_EQ(mediaTypeEssence("a/b; q=\"open"), std::nullopt);
}

// A payload of `depth` nested arrays inside the arguments object of an emit call.
std::string emitWithNesting(std::size_t depth) {
    return "{\"event\":\"x\",\"payload\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(BridgeIpcRequest, JsonNestedTooDeeplyIsRefusedAndTheShellKeepsAnswering) {
    BridgeHarness harness;
    harness.start();
    // Deep enough to overflow the stack when the value is copied for the command.
    auto refused = harness.invoke("plugin:event|emit", testing::kLocalOrigin, emitWithNesting(20000));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(refused->bodyText(), "JSON nested too deeply: more than 256 levels");

    // The arguments object is one level: one array fewer than the limit inside it reaches it exactly.
    auto atLimit = harness.invoke("plugin:event|emit", testing::kLocalOrigin, emitWithNesting(porthole::kMaxJsonDepth - 1));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->status, 200) << atLimit->bodyText();
    EXPECT_EQ(BridgeHarness::kind(*atLimit), "ok");

    auto overLimit = harness.invoke("plugin:event|emit", testing::kLocalOrigin, emitWithNesting(porthole::kMaxJsonDepth));
    ASSERT_TRUE(overLimit);
    EXPECT_EQ(overLimit->bodyText(), "JSON nested too deeply: more than 256 levels");
}

TEST(BridgeIpcRequest, BracketsInsideStringsAreNotNesting) {
    HttpRequest request = validRequest();
    request.body = BridgeHarness::bytes("{\"a\":\"" + std::string(5000, '[') + "\\\"{\"}");
    auto parsed = parseIpcRequest(request);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(std::get<nlohmann::json>(parsed->body)["a"], std::string(5000, '[') + "\"{");
}

TEST(BridgeIpcRequest, TheHeadIsReadWithoutItsBody) {
    HttpRequest head = validRequest();
    head.body.clear();
    auto call = parseIpcHead(head);
    ASSERT_TRUE(call.ok()) << call.message();
    EXPECT_TRUE(call->jsonBody);
    EXPECT_EQ(call->request.command, "plugin:app|version");
    EXPECT_EQ(call->request.callback, 11u);
    EXPECT_EQ(call->request.error, 22u);

    ASSERT_TRUE(setIpcBody(*call, BridgeHarness::bytes("{\"a\":1}")).ok());
    EXPECT_EQ(std::get<nlohmann::json>(call->request.body), nlohmann::json({{"a", 1}}));
    const std::vector<std::pair<std::string, std::optional<nlohmann::json>>> bodies{
        {"", nlohmann::json::object()},      {"{}", nlohmann::json::object()}, {" { } ", nlohmann::json::object()},
        {"[]", nlohmann::json::array()},     {"{}}", std::nullopt},            {"{\"a\":", std::nullopt},
        {"{]", std::nullopt},                {"\"{}\"", nlohmann::json("{}")},
    };
    for (const auto& [text, expected] : bodies) {
        auto fresh = parseIpcHead(head);
        ASSERT_TRUE(fresh.ok());
        auto read = setIpcBody(*fresh, BridgeHarness::bytes(text));
        ASSERT_EQ(read.ok(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(std::get<nlohmann::json>(fresh->request.body), *expected) << text;
        }
    }

    setHeader(head, "Content-Type", "application/octet-stream");
    auto bytes = parseIpcHead(head);
    ASSERT_TRUE(bytes.ok());
    EXPECT_FALSE(bytes->jsonBody);
    ASSERT_TRUE(setIpcBody(*bytes, {1, 2, 3}).ok());
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->request.body), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(BridgeIpcRequest, HeaderNamesInAnyCaseAndTheFirstOfANameCounts) {
    HttpRequest request = validRequest();
    for (HttpHeader& header : request.headers) {
        for (char& c : header.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    request.headers.push_back({"ORIGIN", "porthole://localhost"});
    request.headers.push_back({std::string(names::kCallbackHeader), "99"});
    auto parsed = parseIpcRequest(request);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(parsed->pageUrl.href(), "https://jogar.meludora.com.br/");
    EXPECT_EQ(parsed->callback, 11u);
    EXPECT_EQ(parsed->error, 22u);

    struct TypeCase {
        std::string type;
        std::string body;
        bool json;
    };
    const std::vector<TypeCase> types{
        {"application/json", "{\"a\":1}", true},         {"Application/JSON", "{\"a\":1}", true},
        {"application/json; charset=utf-8", "{}", true},  {"application/octet-stream", "ab", false},
        {"APPLICATION/OCTET-STREAM;x=1", "ab", false},
    };
    for (const TypeCase& c : types) {
        HttpRequest typed = validRequest();
        setHeader(typed, "Content-Type", c.type);
        typed.body = BridgeHarness::bytes(c.body);
        auto call = parseIpcRequest(typed);
        ASSERT_TRUE(call.ok()) << c.type << ": " << call.message();
        EXPECT_EQ(std::holds_alternative<nlohmann::json>(call->body), c.json) << c.type;
    }
}

TEST(BridgeIpcRequest, TheOriginMemoAnswersForTheOriginAskedAbout) {
    OriginMemo memo;
    const std::vector<std::pair<std::string, std::optional<std::string>>> turns{
        {"porthole://localhost", "porthole"},
        {"https://jogar.meludora.com.br", "https"},
        {"https://jogar.meludora.com.br", "https"},
        {"not a url", std::nullopt},
        {"porthole://localhost", "porthole"},
        {"http://porthole.localhost", "http"},
    };
    for (const auto& [origin, scheme] : turns) {
        auto parsed = memo.parse(origin);
        auto fresh = url::parse(origin);
        ASSERT_EQ(parsed.ok(), scheme.has_value()) << origin;
        ASSERT_EQ(fresh.ok(), scheme.has_value()) << origin;
        if (!scheme) continue;
        EXPECT_EQ(parsed->scheme, *scheme) << origin;
        EXPECT_EQ(parsed->host, fresh->host) << origin;
        EXPECT_EQ(parsed->href(), fresh->href()) << origin;
    }
}

}  // namespace
}  // namespace porthole::bridge
