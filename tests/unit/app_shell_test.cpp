// The run loop over the recording backend: window creation at set-up, the close sequence, the
// page's own close, focus records, theme and fullscreen.
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge_harness.h"
#include "core/names.h"
#include "navigation_printing.h"

namespace porthole::testing {
namespace {

bool called(const RecordingBackend& backend, const std::string& call) {
    const auto& calls = backend.calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(Shell, CreatesTheConfiguredWindowAndItsWebViewOnTheFirstTurn) {
    BridgeHarness h;
    EXPECT_EQ(h.start(), RecordingBackend::kIdle);
    ASSERT_TRUE(h.backend.hasWindow("main"));
    const auto& window = h.backend.window("main").definition;
    EXPECT_EQ(window.title, "MELUDORA - Raspe e Ganhe PIX na hora!");
    EXPECT_EQ(window.width, 444.0);
    EXPECT_EQ(window.height, 768.0);
    EXPECT_FALSE(window.resizable);
    EXPECT_FALSE(window.maximizable);

    const auto& setup = h.backend.webview("main").setup;
    EXPECT_EQ(setup.startAddress.href(), "https://jogar.meludora.com.br/");
    EXPECT_EQ(setup.identifier, "com.meludora.app");
    EXPECT_FALSE(setup.devtools);
    EXPECT_TRUE(setup.autoplayWithoutGesture);
    EXPECT_EQ(setup.customSchemes, (std::vector<std::string>{"porthole", "ipc"}));
    ASSERT_GE(setup.startupScripts.size(), 2u);
    // The global API scripts come last: the platform's own API, then the opener's.
    EXPECT_NE(setup.startupScripts.back().source.find("plugin:opener|open_url"), std::string::npos);
}

TEST(Shell, ASetupFailureEndsTheLoopWithTheReason) {
    BridgeHarness h;
    h.backend.failWebViewCreation("Could not find the webview runtime, make sure it is installed");
    h.shell = std::make_unique<Shell>(h.backend, h.context, std::string(kTestInvokeKey));
    auto code = h.shell->run();
    ASSERT_FALSE(code);
    EXPECT_EQ(code.message(), "Failed to setup app: Could not find the webview runtime, make sure it is installed");
    EXPECT_EQ(h.backend.exitCode(), 101);
}

TEST(Shell, ClosingTheWindowWhileItsWebViewIsCreatedEndsNormally) {
    BridgeHarness h;
    h.backend.whileCreatingWebView([&h] { h.backend.windowSink("main").windowCloseRequested("main"); });
    h.shell = std::make_unique<Shell>(h.backend, h.context, std::string(kTestInvokeKey));
    auto code = h.shell->run();
    ASSERT_TRUE(code) << code.message();
    EXPECT_EQ(h.backend.exitCode(), 0);
    EXPECT_FALSE(h.backend.hasWindow("main"));
    EXPECT_TRUE(h.shell->windowLabels().empty());
}

TEST(Shell, ASecondWindowWithTheSameLabelIsRefused) {
    BridgeHarness h;
    h.start();
    auto again = h.shell->createWindow(h.context.config.app.windows.front());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.message(), "a window with label `main` already exists");
}

TEST(Shell, CloseWithTheBackendsOwnLabelExitsWithZero) {
    BridgeHarness h;
    h.start();
    // Backends pass labels that live in their own window records; destroying the window frees them.
    const std::string& backendsLabel = h.backend.window("main").definition.label;
    h.backend.windowSink("main").windowCloseRequested(backendsLabel);
    EXPECT_FALSE(h.backend.hasWindow("main"));
    EXPECT_FALSE(h.backend.hasWebView("main"));
    EXPECT_EQ(h.backend.exitCode(), 0);
    EXPECT_TRUE(h.shell->windowLabels().empty());
}

TEST(Shell, PageCloseRemovesOnlyTheWebView) {
    BridgeHarness h;
    h.start();
    const std::string& backendsLabel = h.backend.webview("main").setup.label;
    h.backend.webviewSink("main").pageCloseRequested(backendsLabel);
    EXPECT_FALSE(h.backend.hasWebView("main"));
    EXPECT_TRUE(h.backend.hasWindow("main"));
    EXPECT_FALSE(h.backend.exitCode());
    ASSERT_TRUE(h.shell->findWindow("main"));
    EXPECT_TRUE(h.shell->findWindow("main")->webviews.empty());
}

TEST(Shell, DestroyedNativeWindowEndsTheLoop) {
    BridgeHarness h;
    h.start();
    h.backend.windowSink("main").windowDestroyed("main");
    EXPECT_EQ(h.backend.exitCode(), 0);
}

TEST(Shell, FullscreenElementTakesOverTheWindowThroughTheLoop) {
    BridgeHarness h;
    h.start();
    h.backend.webviewSink("main").fullscreenElementChanged("main", true);
    EXPECT_FALSE(called(h.backend, "setFullscreen main on"));  // carried out on a later turn
    h.backend.drain();
    EXPECT_TRUE(h.backend.window("main").state.fullscreen);
    h.backend.webviewSink("main").fullscreenElementChanged("main", false);
    h.backend.drain();
    EXPECT_FALSE(h.backend.window("main").state.fullscreen);
}

TEST(Shell, ThemeChangeRecoloursTheWebView) {
    BridgeHarness h;
    h.start();
    EXPECT_EQ(h.backend.webview("main").colorScheme, Theme::Light);
    h.backend.windowSink("main").windowThemeChanged("main", Theme::Dark);
    EXPECT_EQ(h.backend.webview("main").colorScheme, Theme::Dark);
}

TEST(Shell, StartsWithTheSystemThemeAsColourScheme) {
    BridgeHarness h;
    h.backend.setSystemTheme(Theme::Dark);
    h.start();
    EXPECT_EQ(h.backend.webview("main").setup.colorScheme, Theme::Dark);
}

TEST(Shell, NavigationsAreAllowedAndNewWindowsOpenNothing) {
    BridgeHarness h;
    h.start();
    auto& sink = h.backend.webviewSink("main");
    for (const char* target : {"https://elsewhere.example/", "porthole://localhost/", "file:///etc/passwd", "::bad"})
        EXPECT_EQ(sink.navigationStarting("main", {target}), NavigationDecision::Allow) << target;
    EXPECT_TRUE(sink.newWindowRequested("main", "https://popup.example/"));
    EXPECT_EQ(h.shell->windowLabels(), std::vector<std::string>{"main"});
}

// Where the engine leaves foreign schemes to the shell, the answer follows the shell's table, the
// try hooks still come first, and a link the page followed on its own is reported, not handed out.
TEST(Shell, WhereTheShellDecidesNavigationsFollowItsTable) {
    BridgeHarness h;
    h.backend.setForeignLinks(ForeignLinks::Shell);
    h.start();
    auto& sink = h.backend.webviewSink("main");
    struct Case {
        const char* url;
        bool userInitiated;
        NavigationDecision decision;
        const char* line;  // the shell's line on standard error, or "" for none
    };
    const std::vector<Case> cases{
        {"https://elsewhere.example/", false, NavigationDecision::Allow, ""},
        {"porthole://localhost/retry-service", true, NavigationDecision::Cancel, ""},
        {"mailto:suporte@example.org", true, NavigationDecision::OpenOnDesktop, ""},
        {"mailto:suporte@example.org", false, NavigationDecision::Cancel,
         "ignored a mailto: link the page opened without the user clicking it"},
        {"file:///etc/passwd", true, NavigationDecision::Cancel, ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const NavigationDecision decision = sink.navigationStarting("main", {c.url, c.userInitiated});
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(decision, c.decision) << c.url << (c.userInitiated ? " clicked" : " scripted");
        std::string line;
        if (*c.line) line.append("[").append(names::kPlatform).append("] ").append(c.line).append("\n");
        EXPECT_EQ(errors, line) << c.url;
    }
}

}  // namespace
}  // namespace porthole::testing
