// What the shell decides about a custom-scheme request before its body is read, and bridge calls
// whose JSON is too deep or too large.
#include <gtest/gtest.h>

#include <functional>

#include "bridge_harness.h"
#include "core/app/request_limits.h"

namespace porthole::testing {
namespace {

using nlohmann::json;

class BridgeAdmission : public ::testing::Test {
protected:
    void SetUp() override { harness.start(); }
    BridgeHarness harness;
};

TEST_F(BridgeAdmission, CallsRefusedWhateverTheirArgumentsAreAnsweredUnread) {
    struct Case {
        const char* what;
        HttpRequest head;
        std::string scheme;
        bool read;
        std::optional<std::string> refusal;  // the refusal text answered at once
    };
    auto head = [](std::string_view command, std::string_view origin, std::string_view key = kTestInvokeKey) {
        return BridgeHarness::invokeRequest(command, origin, "", key);
    };
    HttpRequest textBody = head("plugin:app|version", kLocalOrigin);
    textBody.headers[0].value = "text/plain";
    HttpRequest options = head("plugin:app|version", kRemoteOrigin);
    options.method = "OPTIONS";
    HttpRequest channelFetch = head(names::kChannelFetchCommand, kRemoteOrigin);
    HttpRequest localPost = head("x", kRemoteOrigin);
    localPost.url = "porthole://localhost/index.html";
    const std::string ipc(names::kIpcScheme);
    const std::vector<Case> cases{
        {"remote page, command not granted", head("plugin:window|title", kRemoteOrigin), ipc, false,
         "Command plugin:window|title not allowed by ACL"},
        {"remote page, application command", head("greet", kRemoteOrigin), ipc, false, "Command greet not found"},
        {"local page, application command", head("greet", kLocalOrigin), ipc, false, "Command greet not found"},
        {"local page, granted but no such plugin", head("plugin:opener|open_url", kLocalOrigin), ipc, false,
         "plugin opener not found"},
        {"local page, granted command", head("plugin:app|version", kLocalOrigin), ipc, true, std::nullopt},
        {"channel data needs no grant", channelFetch, ipc, true, std::nullopt},
        {"local scheme", localPost, std::string(names::kLocalScheme), true, std::nullopt},
    };
    for (const Case& c : cases) {
        auto admission = harness.admit(c.head, c.scheme);
        EXPECT_EQ(admission.read, c.read) << c.what;
        if (c.refusal) {
            ASSERT_TRUE(admission.answer) << c.what;
            EXPECT_EQ(BridgeHarness::kind(*admission.answer), "error") << c.what;
            EXPECT_EQ(BridgeHarness::answerJson(*admission.answer), json(*c.refusal)) << c.what;
        } else {
            EXPECT_FALSE(admission.answer) << c.what;
        }
    }

    auto preflight = harness.admit(options);
    EXPECT_FALSE(preflight.read);
    ASSERT_TRUE(preflight.answer);
    EXPECT_EQ(preflight.answer->status, 200);
    EXPECT_EQ(preflight.answer->header("Access-Control-Allow-Headers"), "*");

    auto unsupported = harness.admit(textBody);
    EXPECT_FALSE(unsupported.read);
    ASSERT_TRUE(unsupported.answer);
    EXPECT_EQ(unsupported.answer->status, 500);
    EXPECT_EQ(unsupported.answer->bodyText(), "content type text/plain is not implemented");
}

TEST_F(BridgeAdmission, EachCallIsJudgedByItsOwnOrigin) {
    // Calls from different pages take turns; each is decided by the Origin it carries.
    const struct {
        std::string_view origin;
        std::string_view kind;
    } turns[] = {{kLocalOrigin, "ok"}, {kRemoteOrigin, "error"}, {kLocalOrigin, "ok"},
                 {"porthole://localhost.evil.example", "error"}, {kLocalOrigin, "ok"}, {kRemoteOrigin, "error"}};
    for (const auto& turn : turns) {
        auto answer = harness.invoke("plugin:app|version", turn.origin);
        ASSERT_TRUE(answer) << turn.origin;
        EXPECT_EQ(BridgeHarness::kind(*answer), turn.kind) << turn.origin;
    }
    auto invalid = harness.invoke("plugin:app|version", "not a url");
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->status, 500);
    EXPECT_EQ(invalid->bodyText(), "Origin header is not a valid URL");
}

TEST_F(BridgeAdmission, AWrongKeyIsDroppedUnreadAndUnanswered) {
    ::testing::internal::CaptureStderr();
    auto admission = harness.admit(BridgeHarness::invokeRequest("plugin:app|version", kLocalOrigin, "", "wrong"));
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(admission.read);
    EXPECT_FALSE(admission.answer);
    EXPECT_NE(errors.find("wrong invoke key"), std::string::npos) << errors;
}

// A dropped call is never answered while its page could read the answer, but the engine gets its
// request back once the document is gone: held open for ever, the engine would keep it, and a
// released one would go on to the network.
TEST_F(BridgeAdmission, AWrongKeyIsAnsweredOnlyOnceItsDocumentIsGone) {
    struct Case {
        const char* what;
        std::function<void(BridgeHarness&)> end;
    };
    const std::vector<Case> cases{
        {"the next document", [](BridgeHarness& h) {
             h.backend.webviewSink("main").pageLoad("main", "porthole://localhost/other.html", false);
         }},
        {"the page closes its web view", [](BridgeHarness& h) { h.shell->pageCloseRequested("main"); }},
    };
    for (const Case& c : cases) {
        BridgeHarness h;
        h.start();
        ::testing::internal::CaptureStderr();
        auto first = h.admit(BridgeHarness::invokeRequest("plugin:app|version", kLocalOrigin, "", "wrong"));
        auto second = h.admit(BridgeHarness::invokeRequest("plugin:app|version", kRemoteOrigin, "", "wrong"));
        ::testing::internal::GetCapturedStderr();
        h.backend.webviewSink("main").pageLoad("main", "porthole://localhost/", true);
        h.backend.drain();
        EXPECT_FALSE(first.answer) << c.what << ": answered while the document that sent it still shows";
        EXPECT_FALSE(second.answer) << c.what;

        c.end(h);
        h.backend.drain();
        for (const auto* admission : {&first, &second}) {
            ASSERT_TRUE(admission->answer) << c.what << ": the dropped request was never given back";
            EXPECT_EQ(admission->answer->status, 400) << c.what;
            EXPECT_EQ(admission->answer->header("Access-Control-Allow-Origin"), "*") << c.what;
            EXPECT_FALSE(admission->read) << c.what;
        }
    }
}

TEST_F(BridgeAdmission, ADroppedCallIsGivenBackOnceWithTheDocumentsThatFollow) {
    ::testing::internal::CaptureStderr();
    int answers = 0;
    BodySource body = [](const Responder&) -> std::optional<std::vector<std::uint8_t>> { return std::nullopt; };
    harness.shell->schemeRequest("main", std::string(names::kIpcScheme),
                                 BridgeHarness::invokeRequest("plugin:app|version", kLocalOrigin, "", "wrong"), body,
                                 [&answers](HttpResponse) { ++answers; });
    ::testing::internal::GetCapturedStderr();
    for (int document = 0; document < 3; ++document)
        harness.backend.webviewSink("main").pageLoad("main", "porthole://localhost/", false);
    harness.backend.drain();
    EXPECT_EQ(answers, 1);
}

TEST_F(BridgeAdmission, JsonWithBytesAfterANulIsBadJsonOnBothTransports) {
    for (const std::string& tail : {std::string("\0", 1), std::string("\0garbage", 8)}) {
        // The value before the NUL alone would be a good call.
        auto answer = harness.invoke("plugin:app|version", kLocalOrigin, "{}" + tail);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 500) << "accepted as the text before its NUL: " << answer->bodyText();
        EXPECT_NE(answer->bodyText().find("NUL"), std::string::npos) << answer->bodyText();

        json message{{"cmd", "plugin:app|version"}, {"callback", 31}, {"error", 32}, {"payload", json::object()},
                     {std::string(names::kInvokeKeyMember), std::string(kTestInvokeKey)}};
        const std::size_t before = harness.evaluated().size();
        harness.shell->messageReceived("main", "porthole://localhost/index.html", message.dump() + tail);
        harness.backend.drain();
        ASSERT_EQ(harness.evaluated().size(), before + 1);
        EXPECT_EQ(harness.evaluated().back().rfind("console.error(", 0), 0u) << harness.evaluated().back();
        EXPECT_NE(harness.evaluated().back().find("NUL"), std::string::npos) << harness.evaluated().back();
    }
}

TEST_F(BridgeAdmission, DeepOrHugeJsonIsAnErrorAnswerAndTheShellGoesOn) {
    const std::string deep(200000, '[');
    auto answer = harness.invoke("plugin:app|version", kLocalOrigin, deep);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(answer->bodyText(), "JSON nested too deeply: more than 256 levels");

    std::string huge = "[" + std::string(kMaxJsonTextBytes, ' ') + "]";
    answer = harness.invoke("plugin:app|version", kLocalOrigin, huge);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(answer->bodyText().rfind("JSON text too large: ", 0), 0u) << answer->bodyText();

    // The post-message path reports the same on the page's console.
    json message{{"cmd", "plugin:app|version"}, {"callback", 1}, {"error", 2},
                 {std::string(names::kInvokeKeyMember), std::string(kTestInvokeKey)}};
    std::string text = message.dump();
    text.insert(text.size() - 1, ",\"payload\":" + std::string(100000, '[') + std::string(100000, ']'));
    harness.shell->messageReceived("main", "porthole://localhost/index.html", text);
    harness.backend.drain();
    ASSERT_FALSE(harness.evaluated().empty());
    EXPECT_EQ(harness.evaluated().back(), "console.error(\"JSON nested too deeply: more than 256 levels\")");

    answer = harness.invoke("plugin:app|version", kLocalOrigin);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bodyText(), "\"1.0.0\"") << "the shell still answers";
}

}  // namespace
}  // namespace porthole::testing
