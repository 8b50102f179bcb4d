// Bridge calls end to end through the shell over the recording backend, with the program's own
// permission table: the IPC scheme, the post-message path and the dispatcher's refusals.
#include <gtest/gtest.h>

#include "bridge_harness.h"
#include "core/bridge/page_scripts.h"

namespace porthole::testing {
namespace {

using nlohmann::json;

const std::string kRunCallback = "window." + std::string(names::kInternals) + ".runCallback(";

void expectCorsHeaders(const HttpResponse& response) {
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(response.header("Access-Control-Expose-Headers"), names::kResponseHeader);
}

class BridgeDispatch : public ::testing::Test {
protected:
    void SetUp() override { harness.start(); }

    // The refusal or answer of an IPC call, which must have been answered.
    HttpResponse call(std::string_view command, std::string_view origin, std::string body = "{}") {
        auto answer = harness.invoke(command, origin, std::move(body));
        EXPECT_TRUE(answer.has_value()) << command;
        return answer.value_or(HttpResponse{});
    }

    void expectRefusal(std::string_view command, std::string_view origin, const std::string& text) {
        HttpResponse answer = call(command, origin);
        EXPECT_EQ(answer.status, 200) << command;
        EXPECT_EQ(BridgeHarness::kind(answer), "error") << command;
        EXPECT_EQ(answer.header("Content-Type"), "application/json");
        EXPECT_EQ(BridgeHarness::answerJson(answer), json(text)) << command << " from " << origin;
        expectCorsHeaders(answer);
    }

    BridgeHarness harness;
};

TEST_F(BridgeDispatch, OptionsIsAnsweredForAnyCaller) {
    HttpRequest request;
    request.method = "OPTIONS";
    request.url = "ipc://localhost/plugin%3Aapp%7Cversion";
    auto answer = harness.scheme(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->header("Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(answer->header("Access-Control-Max-Age"), "7200");
    EXPECT_TRUE(answer->body.empty());
    expectCorsHeaders(*answer);
}

TEST_F(BridgeDispatch, MethodsOtherThanPostAndOptionsAreRefused) {
    for (const char* method : {"GET", "PUT", "DELETE", "post"}) {
        HttpRequest request = BridgeHarness::invokeRequest("plugin:app|version", kLocalOrigin);
        request.method = method;
        auto answer = harness.scheme(request);
        ASSERT_TRUE(answer) << method;
        EXPECT_EQ(answer->status, 405) << method;
        EXPECT_EQ(answer->header("Content-Type"), "text/plain");
        EXPECT_EQ(answer->bodyText(), "only POST and OPTIONS are allowed");
        expectCorsHeaders(*answer);
    }
}

TEST_F(BridgeDispatch, ParseFailuresAndUnknownWebViewsAnswer500) {
    HttpRequest textBody = BridgeHarness::invokeRequest("greet", kLocalOrigin, "Ana");
    textBody.headers[0].value = "text/plain";
    auto answer = harness.scheme(textBody);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(answer->header("Content-Type"), "text/plain");
    EXPECT_EQ(answer->bodyText(), "content type text/plain is not implemented");
    expectCorsHeaders(*answer);

    auto gone = harness.scheme(BridgeHarness::invokeRequest("plugin:app|version", kLocalOrigin), names::kIpcScheme, "ghost");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 500);
    EXPECT_EQ(gone->bodyText(), "failed to acquire webview reference");
    expectCorsHeaders(*gone);
}

TEST_F(BridgeDispatch, RemotePagesAreRefusedEveryPluginCommand) {
    expectRefusal("plugin:window|start_dragging", kRemoteOrigin, "Command plugin:window|start_dragging not allowed by ACL");
    expectRefusal("plugin:app|version", kRemoteOrigin, "Command plugin:app|version not allowed by ACL");
    expectRefusal("plugin:opener|open_url", kRemoteOrigin, "Command plugin:opener|open_url not allowed by ACL");
    expectRefusal("plugin:event|listen", "https://jogar.meludora.com.br:444", "Command plugin:event|listen not allowed by ACL");
    for (const auto& call : harness.backend.calls()) EXPECT_EQ(call.find("startDragging"), std::string::npos) << call;
}

TEST_F(BridgeDispatch, LocalPagesReachGrantedCommands) {
    HttpResponse answer = call("plugin:app|version", kLocalOrigin);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(BridgeHarness::kind(answer), "ok");
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    EXPECT_EQ(answer.bodyText(), "\"1.0.0\"");
    expectCorsHeaders(answer);
}

TEST_F(BridgeDispatch, RefusalTexts) {
    // No application command exists, whoever calls.
    expectRefusal("greet", kLocalOrigin, "Command greet not found");
    expectRefusal("greet", kRemoteOrigin, "Command greet not found");
    // Granted, but no opener plugin is registered.
    expectRefusal("plugin:opener|open_url", kLocalOrigin, "plugin opener not found");
    // Not in the table at all, and not granted for local pages either.
    expectRefusal("plugin:window|set_title", kLocalOrigin, "Command plugin:window|set_title not allowed by ACL");
    expectRefusal("plugin:window|start_dragging", kLocalOrigin, "Command plugin:window|start_dragging not allowed by ACL");
    expectRefusal("plugin:app|version ", kLocalOrigin, "Command plugin:app|version  not allowed by ACL");
    expectRefusal("plugin:nothing|x", kLocalOrigin, "Command plugin:nothing|x not allowed by ACL");
}

TEST_F(BridgeDispatch, AJsonPostWithAnEmptyBodyReachesTheCommandWithAnEmptyObject) {
    HttpResponse answer = call("plugin:path|normalize", kLocalOrigin, "");
    EXPECT_EQ(BridgeHarness::kind(answer), "error");
    EXPECT_EQ(BridgeHarness::answerJson(answer), "invalid args `path` for command `normalize`: missing value");
}

TEST_F(BridgeDispatch, ChannelDataFetchNeedsNoGrantButFindsOnlyQueuedData) {
    HttpRequest request = BridgeHarness::invokeRequest(names::kChannelFetchCommand, kRemoteOrigin);
    request.headers.push_back({std::string(names::kChannelIdHeader), "1"});
    auto answer = harness.scheme(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(BridgeHarness::kind(*answer), "error");
    EXPECT_EQ(BridgeHarness::answerJson(*answer), "no channel data with id 1");
}

TEST_F(BridgeDispatch, AWrongInvokeKeyIsDroppedWithoutAnswerAndWithoutLeakingTheKey) {
    for (std::string_view origin : {kLocalOrigin, kRemoteOrigin}) {
        ::testing::internal::CaptureStderr();
        auto answer = harness.scheme(BridgeHarness::invokeRequest("plugin:app|version", origin, "{}", "wrong-key"));
        std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(answer.has_value()) << "the page's promise never settles";
        EXPECT_NE(errors.find("wrong invoke key"), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.find(kTestInvokeKey), std::string::npos) << "the expected key must not be written";
    }
    // A key that differs only in length is wrong too.
    ::testing::internal::CaptureStderr();
    auto longer = harness.scheme(BridgeHarness::invokeRequest("plugin:app|version", kLocalOrigin, "{}",
                                                              std::string(kTestInvokeKey) + "x"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("wrong invoke key"), std::string::npos);
    EXPECT_FALSE(longer.has_value());
    EXPECT_TRUE(harness.evaluated().empty());
}

TEST_F(BridgeDispatch, PostMessageAnswersByRunningTheCallbackInThePage) {
    auto post = [&](json message, std::string source = "porthole://localhost/index.html") {
        harness.backend.webviewSink("main").messageReceived("main", source, message.dump());
        harness.backend.drain();
    };
    auto message = [](std::string command) {
        return json{{"cmd", std::move(command)},
                    {"callback", 7},
                    {"error", 8},
                    {"payload", json::object()},
                    {"options", {{"customProtocolIpcBlocked", true}}},
                    {std::string(names::kInvokeKeyMember), std::string(kTestInvokeKey)}};
    };

    post(message("plugin:app|version"));
    post(message("plugin:app|version"), "https://jogar.meludora.com.br/jogo");
    post(message("greet"));
    const auto& scripts = harness.evaluated();
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0], kRunCallback + "7, \"1.0.0\")");
    EXPECT_EQ(scripts[1], kRunCallback + "8, \"Command plugin:app|version not allowed by ACL\")");
    EXPECT_EQ(scripts[2], kRunCallback + "8, \"Command greet not found\")");

    // A wrong key: no script at all, one line on standard error.
    json wrongKey = message("plugin:app|version");
    wrongKey[std::string(names::kInvokeKeyMember)] = "nope";
    ::testing::internal::CaptureStderr();
    post(wrongKey);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripts.size(), 3u);
    EXPECT_NE(errors.find("wrong invoke key"), std::string::npos);
    EXPECT_EQ(errors.find(kTestInvokeKey), std::string::npos);
}

TEST_F(BridgeDispatch, PostMessageTextsThatDoNotParseAreReportedOnTheConsole) {
    auto& sink = harness.backend.webviewSink("main");
    sink.messageReceived("main", "porthole://localhost/", "{not json");
    json noKey{{"cmd", "plugin:app|version"}, {"callback", 1}, {"error", 2}, {"payload", json::object()}};
    sink.messageReceived("main", "porthole://localhost/", noKey.dump());
    const auto& scripts = harness.evaluated();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(scripts[0].starts_with("console.error(\"")) << scripts[0];
    EXPECT_NE(scripts[0].find("parse error"), std::string::npos) << scripts[0];
    EXPECT_EQ(scripts[1], "console.error(\"missing field `" + std::string(names::kInvokeKeyMember) + "`\")");
    EXPECT_EQ(scripts[0].find(kRunCallback), std::string::npos);
}

TEST_F(BridgeDispatch, LocalSchemeRequestsAreServedFromTheBundleWithTheWindowOrigin) {
    HttpRequest request;
    request.method = "GET";
    request.url = "porthole://localhost/index.html";
    auto answer = harness.scheme(request, names::kLocalScheme);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->header("Content-Type"), "text/html");
    EXPECT_EQ(answer->header("Access-Control-Allow-Origin"), "https://jogar.meludora.com.br");
    EXPECT_NE(answer->bodyText().find("greet-form"), std::string::npos);
}

TEST_F(BridgeDispatch, StartupScriptsAndSchemesOfTheWebView) {
    const WebViewSetup& setup = harness.backend.webview("main").setup;
    EXPECT_EQ(setup.customSchemes, (std::vector<std::string>{"porthole", "ipc"}));

    bridge::PageScriptOptions options;
    options.invokeKey = std::string(kTestInvokeKey);
    options.osName = "linux";
    options.windowLabel = "main";
    options.webviewLabel = "main";
    options.pattern = "brownfield";
    std::vector<std::string> expected{bridge::ipcShim("linux")};
    for (const auto& script : bridge::bridgeScripts(options)) expected.push_back(script.source);
    for (auto script : bridge::globalApiScripts()) expected.emplace_back(script);

    std::vector<std::string> installed;
    for (const auto& script : setup.startupScripts) installed.push_back(script.source);
    EXPECT_EQ(installed, expected);
    ASSERT_FALSE(setup.startupScripts.empty());
    EXPECT_FALSE(setup.startupScripts.front().mainFrameOnly);
    EXPECT_TRUE(setup.startupScripts.back().mainFrameOnly);
}

TEST(BridgeDispatchWindows, LocalPagesComeFromThePseudoHost) {
    BridgeHarness harness("windows");
    harness.start();
    auto local = harness.invoke("plugin:app|version", "http://porthole.localhost");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->bodyText(), "\"1.0.0\"");
    auto linuxForm = harness.invoke("plugin:app|version", kLocalOrigin);
    ASSERT_TRUE(linuxForm);
    EXPECT_EQ(BridgeHarness::answerJson(*linuxForm), "Command plugin:app|version not allowed by ACL");
    EXPECT_EQ(harness.backend.webview("main").setup.startupScripts.front().source, bridge::ipcShim("windows"));
}

}  // namespace
}  // namespace porthole::testing
