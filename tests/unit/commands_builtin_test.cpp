// The built-in plugins as a local page in the window `main` reaches them, answering real values
// from the window and web-view models.
#include <gtest/gtest.h>

#include "bridge_harness.h"
#include "core/commands/app_plugin.h"
#include "core/commands/window_plugin.h"

namespace porthole::testing {
namespace {

using nlohmann::json;

// Each test gets a newly started harness with a 1.5 scale factor, and calls commands through ok()
// or refused() according to the outcome it expects. Both helpers check the outcome and hand back
// the JSON, so a test compares values alone.
class BuiltinCommands : public ::testing::Test {
protected:
    // The scale factor is set before start(), so the window exists at 150 % from the beginning.
    // The physical sizes expected below depend on it: 444 * 1.5 = 666 and 768 * 1.5 = 1152.
    void SetUp() override {
        harness.backend.setScaleFactor(1.5);
        harness.start();
    }

    // The JSON answer of a call that must succeed.
    json ok(std::string_view command, json args = json::object()) {
        // The call goes through the harness as a request from the local page, so it takes the
        // route of a page's call and does not touch the plugin directly.
        auto answer = harness.invoke(command, kLocalOrigin, args.dump());
        EXPECT_TRUE(answer) << command;
        // A missing answer gives JSON null, which could equal an expected nullptr, but the EXPECT
        // above has already failed the test by then.
        if (!answer) return nullptr;
        EXPECT_EQ(BridgeHarness::kind(*answer), "ok") << command << ": " << answer->bodyText();
        return BridgeHarness::answerJson(*answer);
    }

    // Counterpart of ok() for calls that must be turned down; the JSON it returns is the error
    // value, in these tests a message string.
    json refused(std::string_view command, json args = json::object()) {
        auto answer = harness.invoke(command, kLocalOrigin, args.dump());
        EXPECT_TRUE(answer) << command;
        if (!answer) return nullptr;
        EXPECT_EQ(BridgeHarness::kind(*answer), "error") << command << ": " << answer->bodyText();
        return BridgeHarness::answerJson(*answer);
    }

    BridgeHarness harness;
};

TEST_F(BuiltinCommands, AppIdentity) {
    EXPECT_EQ(ok("plugin:app|version"), "1.0.0");
    EXPECT_EQ(ok("plugin:app|name"), "MELUDORA");
    EXPECT_EQ(ok("plugin:app|identifier"), "com.meludora.app");
    EXPECT_EQ(ok("plugin:app|" + std::string(names::kShellVersionCommand)), std::string(names::kPlatformVersion));
    // The test program is not packaged: its installer marker is the linked placeholder.
    EXPECT_EQ(ok("plugin:app|bundle_type"), nullptr);
}

// Builds the plugin by hand with a function that supplies the marker, since the test program
// itself carries no real one. This reaches both the known kind and the absent one.
TEST_F(BuiltinCommands, BundleTypeIsTheMarkersKindOrNull) {
    bridge::InvokeRequest request;
    std::optional<bridge::InvokeResponse> answer;
    commands::CommandCall call{"app", "bundle_type", "main", "main", request};
    commands::AppPlugin msi(harness.context, [] { return std::optional<std::string>("msi"); });
    // run() returns whether the plugin takes the command, and the answer arrives through the
    // callback. The next line reads it at once, so the callback has to run before run() returns.
    ASSERT_TRUE(msi.run(call, [&](bridge::InvokeResponse r) { answer = std::move(r); }));
    EXPECT_EQ(std::get<json>(answer->value), "msi");
    // The same variable is reused: if this call gave no answer, the "msi" left from before would
    // make the last check fail.
    commands::AppPlugin none(harness.context, [] { return std::optional<std::string>(); });
    ASSERT_TRUE(none.run(call, [&](bridge::InvokeResponse r) { answer = std::move(r); }));
    EXPECT_EQ(std::get<json>(answer->value), nullptr);
}

TEST_F(BuiltinCommands, WindowGettersReportTheWindow) {
    // 444 x 768 logical pixels at 150 %.
    EXPECT_EQ(ok("plugin:window|inner_size"), json({{"width", 666}, {"height", 1152}}));
    // Naming the window explicitly gives the same kind of answer as leaving the label out, which
    // means the calling window. Outer and inner size are equal because the test backend adds no
    // frame.
    EXPECT_EQ(ok("plugin:window|outer_size", {{"label", "main"}}), json({{"width", 666}, {"height", 1152}}));
    EXPECT_EQ(ok("plugin:window|inner_position"), json({{"x", 0}, {"y", 0}}));
    EXPECT_EQ(ok("plugin:window|scale_factor"), 1.5);
    EXPECT_EQ(ok("plugin:window|title"), "MELUDORA - Raspe e Ganhe PIX na hora!");
    EXPECT_EQ(ok("plugin:window|theme"), "light");
    // Mixes fixed properties of the window, such as is_resizable, with its current state, such as
    // is_focused.
    const std::vector<std::pair<std::string, bool>> flags{
        {"is_resizable", false}, {"is_maximizable", false}, {"is_minimizable", true}, {"is_closable", true},
        {"is_decorated", true},  {"is_fullscreen", false},  {"is_minimized", false},  {"is_maximized", false},
        {"is_focused", true},    {"is_visible", true},      {"is_enabled", true},     {"is_always_on_top", false},
    };
    for (const auto& [command, value] : flags) EXPECT_EQ(ok("plugin:window|" + command), value) << command;
    EXPECT_EQ(ok("plugin:window|get_all_windows"), json({"main"}));
    EXPECT_EQ(ok("plugin:window|cursor_position"), json({{"x", 10}, {"y", 20}}));

    // State the platform reports changes the answers.
    harness.shell->fullscreenElementChanged("main", true);
    harness.backend.drain();
    // The same query answered false in the table above, so the answer follows the reported state
    // and not the configuration.
    EXPECT_EQ(ok("plugin:window|is_fullscreen"), true);

    // A label of the right type that matches no window and a label of the wrong type fail
    // differently: the second message names the argument and the command, without the plugin
    // prefix.
    EXPECT_EQ(refused("plugin:window|title", {{"label", "other"}}), "window not found");
    EXPECT_EQ(refused("plugin:window|title", {{"label", 5}}), "invalid args `label` for command `title`: expected a string");
}

// Sizes in physical pixels as the window's monitor scale factor makes them, written out from the
// window's 444 x 768 logical client size and a 1920 x 1080 logical monitor.
struct ScaleCase {
    double scale;
    // Expected physical size of the window's client area, compared with the inner, outer and
    // web-view sizes alike.
    json client;
    json monitor;
};

TEST(BuiltinCommandsAtScale, SizesFollowTheScaleFactor) {
    // Each number is the logical size times the scale, and all products are whole: at 1.25, 444
    // gives 555 and 1080 gives 1350. Rounding is therefore not exercised here.
    const ScaleCase cases[] = {
        {1.0, {{"width", 444}, {"height", 768}}, {{"width", 1920}, {"height", 1080}}},
        {1.25, {{"width", 555}, {"height", 960}}, {{"width", 2400}, {"height", 1350}}},
        {1.5, {{"width", 666}, {"height", 1152}}, {{"width", 2880}, {"height", 1620}}},
        {1.75, {{"width", 777}, {"height", 1344}}, {{"width", 3360}, {"height", 1890}}},
        {2.0, {{"width", 888}, {"height", 1536}}, {{"width", 3840}, {"height", 2160}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // A new harness per case, because the scale is set before start() and must not carry over.
        BridgeHarness harness;
        harness.backend.setScaleFactor(c.scale);
        harness.start();
        // Local version of the fixture's ok(), needed because this test has no fixture: the
        // fixture would fix the scale at 1.5.
        auto answer = [&](std::string_view command) {
            auto response = harness.invoke(command, kLocalOrigin, "{}");
            EXPECT_TRUE(response && BridgeHarness::kind(*response) == "ok") << command;
            return response ? BridgeHarness::answerJson(*response) : json();
        };
        EXPECT_EQ(answer("plugin:window|scale_factor"), c.scale);
        EXPECT_EQ(answer("plugin:window|inner_size"), c.client);
        EXPECT_EQ(answer("plugin:window|outer_size"), c.client);
        EXPECT_EQ(answer("plugin:webview|webview_size"), c.client);
        EXPECT_EQ(answer("plugin:window|primary_monitor")["size"], c.monitor);
    }
}

TEST_F(BuiltinCommands, Monitors) {
    // The 1920 x 1080 logical monitor at 150 %: 1920 * 1.5 = 2880 and 1080 * 1.5 = 1620. The work
    // area equals the full size, as nothing is reserved on the test monitor.
    json monitor{{"name", "test-monitor"},
                 {"position", {{"x", 0}, {"y", 0}}},
                 {"size", {{"width", 2880}, {"height", 1620}}},
                 {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 2880}, {"height", 1620}}}}},
                 {"scaleFactor", 1.5}};
    EXPECT_EQ(ok("plugin:window|primary_monitor"), monitor);
    EXPECT_EQ(ok("plugin:window|current_monitor"), monitor);
    EXPECT_EQ(ok("plugin:window|available_monitors"), json::array({monitor}));
    // Coordinates may be fractional: 1619.5 is still above the lower edge at 1620.
    EXPECT_EQ(ok("plugin:window|monitor_from_point", {{"x", 100}, {"y", 1619.5}}), monitor);
    // The right edge is exclusive. Columns run from 0 to 2879, so x = 2880 lies on no monitor and
    // the answer is null, not an error.
    EXPECT_EQ(ok("plugin:window|monitor_from_point", {{"x", 2880}, {"y", 0}}), nullptr);
    EXPECT_EQ(refused("plugin:window|monitor_from_point", {{"x", 1}}),
              "invalid args `y` for command `monitor_from_point`: missing value");
}

TEST_F(BuiltinCommands, ToggleMaximizeOnlyForMaximizableWindows) {
    // The default window is not maximizable. The command still succeeds with null, so the proof
    // that nothing happened is the absence of the call in the backend's log.
    EXPECT_EQ(ok("plugin:window|internal_toggle_maximize"), nullptr);
    for (const auto& call : harness.backend.calls()) EXPECT_EQ(call.find("toggleMaximize"), std::string::npos);

    BridgeHarness maximizable;
    // The configuration has to change before start(), which creates the window from it.
    maximizable.context.config.app.windows[0].maximizable = true;
    maximizable.start();
    auto answer = maximizable.invoke("plugin:window|internal_toggle_maximize", kLocalOrigin);
    ASSERT_TRUE(answer);
    EXPECT_EQ(BridgeHarness::kind(*answer), "ok");
    const auto& calls = maximizable.backend.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "toggleMaximize main"), calls.end());
}

TEST_F(BuiltinCommands, StartDraggingMovesTheCallingWindowWhenGranted) {
    // No grant exists for it, so only a direct call reaches the plugin.
    bridge::InvokeRequest request;
    // An empty object stands for a call without arguments, so the plugin falls back on the calling
    // window.
    request.body = json::object();
    std::optional<bridge::InvokeResponse> answer;
    commands::WindowPlugin window(*harness.shell);
    ASSERT_TRUE(window.run(commands::CommandCall{"window", "start_dragging", "main", "main", request},
                           [&](bridge::InvokeResponse r) { answer = std::move(r); }));
    ASSERT_TRUE(answer && answer->ok);
    // The last recorded backend call must be the drag, and for the window named in the call.
    EXPECT_EQ(harness.backend.calls().back(), "startDragging main");
    // An unknown command makes run() return false, which tells the caller that this plugin does
    // not handle it.
    EXPECT_FALSE(window.run(commands::CommandCall{"window", "no_such_command", "main", "main", request},
                            [&](bridge::InvokeResponse r) { answer = std::move(r); }));
}

TEST_F(BuiltinCommands, Webviews) {
    EXPECT_EQ(ok("plugin:webview|get_all_webviews"), json::array({{{"label", "main"}, {"windowLabel", "main"}}}));
    EXPECT_EQ(ok("plugin:webview|webview_position"), json({{"x", 0}, {"y", 0}}));
    EXPECT_EQ(ok("plugin:webview|webview_size"), json({{"width", 666}, {"height", 1152}}));
    EXPECT_EQ(refused("plugin:webview|webview_size", {{"label", "other"}}), "webview not found");

    // Keeps the count, not the list, so the comparison below shows that the toggle added no
    // backend call.
    auto before = harness.backend.calls().size();
    EXPECT_EQ(ok("plugin:webview|internal_toggle_devtools"), nullptr);
    EXPECT_EQ(harness.backend.calls().size(), before) << "developer tools stay closed";
    EXPECT_FALSE(harness.backend.webview("main").setup.devtools);
}

TEST_F(BuiltinCommands, ResourcesAndPluginsThisShellDoesNotOffer) {
    // The resources plugin exists and rejects an unknown id itself, while the three below have no
    // plugin at all and get a message with the full command name.
    EXPECT_EQ(refused("plugin:resources|close", {{"rid", 3}}), "resource id 3 not found");
    EXPECT_EQ(refused("plugin:menu|new"), "Command plugin:menu|new is not supported by this shell: it has no menu plugin");
    EXPECT_EQ(refused("plugin:tray|set_title"),
              "Command plugin:tray|set_title is not supported by this shell: it has no tray plugin");
    EXPECT_EQ(refused("plugin:image|size"), "Command plugin:image|size is not supported by this shell: it has no image plugin");
}

TEST_F(BuiltinCommands, PathCommandsFollowTheBackendsSystem) {
    // The parts are joined and then normalized: /a, b and ../c form /a/b/../c, where .. cancels b.
    EXPECT_EQ(ok("plugin:path|join", {{"paths", {"/a", "b", "../c"}}}), "/a/c");
    // The extension is removed because it matches the end of the name.
    EXPECT_EQ(ok("plugin:path|basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}), "b");
    EXPECT_EQ(ok("plugin:path|is_absolute", {{"path", "/x"}}), true);
    EXPECT_EQ(refused("plugin:path|resolve_directory", {{"directory", "Nowhere"}}),
              "invalid args `directory` for command `resolve_directory`: unknown base directory");

    // A second harness that reports Windows as its system, since path rules follow the backend and
    // not the machine running the test.
    BridgeHarness windows("windows");
    windows.start();
    // Called directly, not through ok(), because that helper uses the fixture's harness and its
    // origin; here the local page has an http origin. The expected result also shows the forward
    // slash in b/c turned into a backslash.
    auto joined = windows.invoke("plugin:path|join", "http://porthole.localhost", json{{"paths", {"C:\\a", "b/c"}}}.dump());
    ASSERT_TRUE(joined);
    EXPECT_EQ(BridgeHarness::answerJson(*joined), "C:\\a\\b\\c");
}

}  // namespace
}  // namespace porthole::testing
