// Events between the shell and its pages: listeners registered through the event plugin, window
// events delivered to them, and the close request that a listening page takes over.
#include <gtest/gtest.h>

#include "bridge_harness.h"
#include "core/bridge/events.h"

namespace porthole::testing {
namespace {

using nlohmann::json;

const json kWindowTarget{{"kind", "Window"}, {"label", "main"}};

// Registers a listener as the page's event API does; answers the event id.
std::optional<std::uint32_t> listen(BridgeHarness& harness, const std::string& event, const json& target,
                                    std::uint32_t handler, std::string_view origin = kLocalOrigin) {
    auto answer = harness.invoke("plugin:event|listen", origin,
                                 json{{"event", event}, {"target", target}, {"handler", handler}}.dump());
    if (!answer || BridgeHarness::kind(*answer) != "ok") return std::nullopt;
    return BridgeHarness::answerJson(*answer).get<std::uint32_t>();
}

bool destroyed(const BridgeHarness& harness) {
    const auto& calls = harness.backend.calls();
    return std::find(calls.begin(), calls.end(), "destroyWindow main") != calls.end();
}

TEST(ShellEvents, TheFirstActivationReportedWhileTheWindowIsCreatedIsKept) {
    BridgeHarness harness;
    harness.backend.whileCreatingWindow(
        [](WindowEventSink& sink, const std::string& label) { sink.windowFocusChanged(label, true); });
    harness.start();
    ASSERT_TRUE(listen(harness, "porthole://blur", kWindowTarget, 77));
    const std::size_t before = harness.evaluated().size();
    // Had the first report been lost, the window would count as unfocused and report no blur now.
    harness.backend.webviewSink("main").webviewFocusChanged("main", false);
    ASSERT_EQ(harness.evaluated().size(), before + 1);
    EXPECT_NE(harness.evaluated().back().find("porthole://blur"), std::string::npos);
}

TEST(ShellEvents, ListenThenReceiveWindowEvents) {
    BridgeHarness harness;
    harness.start();
    auto id = listen(harness, "porthole://resize", kWindowTarget, 55);
    ASSERT_TRUE(id);
    ASSERT_EQ(harness.evaluated().size(), 1u);
    EXPECT_EQ(harness.evaluated()[0], bridge::listenerRegistrationScript("porthole://resize", *id,
                                                                          bridge::EventTarget::window("main"), 55));

    harness.backend.windowSink("main").windowResized("main", PhysicalSize{500, 800});
    harness.backend.windowSink("main").windowMoved("main", PhysicalPosition{-5, 7});  // nobody listens
    ASSERT_EQ(harness.evaluated().size(), 2u);
    EXPECT_EQ(harness.evaluated()[1],
              bridge::eventDeliveryScript("porthole://resize", json{{"width", 500}, {"height", 800}}, {*id}));
}

TEST(ShellEvents, PagesEmitToEachOther) {
    BridgeHarness harness;
    harness.start();
    auto any = listen(harness, "scores/updated", json{{"kind", "Any"}}, 1);
    auto labelled = listen(harness, "scores/updated", json{{"kind", "AnyLabel"}, {"label", "main"}}, 2);
    auto elsewhere = listen(harness, "scores/updated", json{{"kind", "Window"}, {"label", "other"}}, 3);
    ASSERT_TRUE(any && labelled && elsewhere);
    const std::size_t registered = harness.evaluated().size();

    auto emitted = harness.invoke("plugin:event|emit", kLocalOrigin, json{{"event", "scores/updated"}, {"payload", {1, 2}}}.dump());
    ASSERT_TRUE(emitted);
    EXPECT_EQ(emitted->bodyText(), "null");
    ASSERT_EQ(harness.evaluated().size(), registered + 1);
    EXPECT_EQ(harness.evaluated().back(),
              bridge::eventDeliveryScript("scores/updated", json{1, 2}, {*any, *labelled, *elsewhere}));

    harness.invoke("plugin:event|emit_to", kLocalOrigin,
                   json{{"event", "scores/updated"}, {"target", {{"kind", "Window"}, {"label", "other"}}}}.dump());
    EXPECT_EQ(harness.evaluated().back(), bridge::eventDeliveryScript("scores/updated", nullptr, {*any, *elsewhere}));

    harness.invoke("plugin:event|unlisten", kLocalOrigin, json{{"event", "scores/updated"}, {"eventId", *any}}.dump());
    harness.invoke("plugin:event|emit", kLocalOrigin, json{{"event", "scores/updated"}}.dump());
    EXPECT_EQ(harness.evaluated().back(), bridge::eventDeliveryScript("scores/updated", nullptr, {*labelled, *elsewhere}));
}

TEST(ShellEvents, RefusedEventCalls) {
    BridgeHarness harness;
    harness.start();
    EXPECT_FALSE(listen(harness, "porthole://close-requested", kWindowTarget, 1, kRemoteOrigin));
    auto remote = harness.invoke("plugin:event|listen", kRemoteOrigin,
                                 json{{"event", "x"}, {"target", kWindowTarget}, {"handler", 1}}.dump());
    ASSERT_TRUE(remote);
    EXPECT_EQ(BridgeHarness::answerJson(*remote), "Command plugin:event|listen not allowed by ACL");

    auto badName = harness.invoke("plugin:event|emit", kLocalOrigin, json{{"event", "bad name!"}}.dump());
    ASSERT_TRUE(badName);
    EXPECT_EQ(BridgeHarness::answerJson(*badName),
              "only alphanumeric, '-', '/', ':', '_' permitted for event names:bad name!");
    auto badTarget = harness.invoke("plugin:event|listen", kLocalOrigin,
                                    json{{"event", "x"}, {"target", {{"kind", "Window"}}}, {"handler", 1}}.dump());
    ASSERT_TRUE(badTarget);
    EXPECT_EQ(BridgeHarness::kind(*badTarget), "error");
    EXPECT_TRUE(harness.evaluated().empty()) << "nothing was registered in the page";
}

TEST(ShellEvents, WithoutAListenerTheCloseRequestDestroysTheWindowAndTheLoopEnds) {
    BridgeHarness harness;
    harness.backend.closeWindowsWhenIdle(true);
    EXPECT_EQ(harness.start(), 0);
    EXPECT_TRUE(destroyed(harness));
    EXPECT_FALSE(harness.backend.hasWindow("main"));
}

TEST(ShellEvents, AListeningPageKeepsTheWindowOpenAndReceivesTheCloseRequest) {
    for (const json& target : {kWindowTarget, json{{"kind", "WebviewWindow"}, {"label", "main"}}}) {
        BridgeHarness harness;
        harness.backend.closeWindowsWhenIdle(true);
        std::optional<std::uint32_t> id;
        int code = harness.start([&] { id = listen(harness, "porthole://close-requested", target, 9); });
        ASSERT_TRUE(id) << target;
        EXPECT_EQ(code, RecordingBackend::kIdle) << "the loop goes on: " << target;
        EXPECT_FALSE(destroyed(harness)) << target;
        EXPECT_TRUE(harness.backend.hasWindow("main"));
        EXPECT_EQ(harness.evaluated().back(), bridge::eventDeliveryScript("porthole://close-requested", nullptr, {*id}));
    }
}

TEST(ShellEvents, OnlyAListenerOnThisWindowVetoesTheClose) {
    const std::vector<json> targets{json{{"kind", "Any"}}, json{{"kind", "Window"}, {"label", "other"}}};
    for (const json& target : targets) {
        BridgeHarness harness;
        harness.backend.closeWindowsWhenIdle(true);
        std::optional<std::uint32_t> id;
        EXPECT_EQ(harness.start([&] { id = listen(harness, "porthole://close-requested", target, 9); }), 0) << target;
        ASSERT_TRUE(id);
        EXPECT_TRUE(destroyed(harness)) << target;
    }
}

TEST(ShellEvents, ListenersEndWithTheirDocument) {
    // Unlistened, or left behind by a navigation: the close then proceeds.
    for (bool navigate : {false, true}) {
        BridgeHarness harness;
        harness.backend.closeWindowsWhenIdle(true);
        int code = harness.start([&] {
            auto id = listen(harness, "porthole://close-requested", kWindowTarget, 9);
            ASSERT_TRUE(id);
            if (navigate) {
                harness.backend.webviewSink("main").pageLoad("main", "https://jogar.meludora.com.br/", false);
            } else {
                harness.invoke("plugin:event|unlisten", kLocalOrigin,
                               json{{"event", "porthole://close-requested"}, {"eventId", *id}}.dump());
            }
        });
        EXPECT_EQ(code, 0) << (navigate ? "navigation" : "unlisten");
        EXPECT_TRUE(destroyed(harness));
    }
}

TEST(ShellEvents, FileDragsGoToTheWebViewsListeners) {
    BridgeHarness harness;
    harness.start();
    auto webview = listen(harness, "porthole://drag-drop", json{{"kind", "Webview"}, {"label", "main"}}, 4);
    auto window = listen(harness, "porthole://drag-drop", kWindowTarget, 5);
    ASSERT_TRUE(webview && window);
    DragEvent drop{DragKind::Drop, {"/tmp/a.txt"}, 3.5, 4};
    harness.backend.windowSink("main").windowDragEvent("main", drop);
    EXPECT_EQ(harness.evaluated().back(),
              bridge::eventDeliveryScript("porthole://drag-drop",
                                          json{{"paths", {"/tmp/a.txt"}}, {"position", {{"x", 3.5}, {"y", 4.0}}}},
                                          {*webview}));
}

}  // namespace
}  // namespace porthole::testing
