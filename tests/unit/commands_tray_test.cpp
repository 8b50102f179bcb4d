// The tray plugin over the recording backend, and the permission table keeping every desktop
// command from remote pages.
#include "desktop_fixture.h"

namespace porthole::testing {
namespace {

using nlohmann::json;

TEST_F(DesktopCommands, TrayIconsAreCreatedUpdatedAndRemoved) {
    auto image = ok("plugin:image|new", {{"rgba", json::array({9, 8, 7, 6})}, {"width", 1}, {"height", 1}});
    auto quit = ok("plugin:menu|new", {{"kind", "MenuItem"}, {"options", {{"id", "bye"}, {"text", "Bye"}}},
                                       {"handler", channel(301)}});
    auto menu = ok("plugin:menu|new", {{"kind", "Menu"}, {"options", {{"items", {{quit[0], "MenuItem"}}}}}});
    auto tray = ok("plugin:tray|new", {{"options", {{"id", "main-tray"}, {"icon", image}, {"tooltip", "Hi"},
                                                     {"menu", {menu[0], "Menu"}}, {"menuOnLeftClick", false}}},
                                       {"handler", channel(300)}});
    ASSERT_EQ(tray[1], "main-tray");
    ASSERT_EQ(harness.backend.trayIcons().count("main-tray"), 1u);
    const NativeTray& shown = harness.backend.trayIcons().at("main-tray");
    ASSERT_TRUE(shown.icon);
    EXPECT_EQ(shown.icon->rgba, (std::vector<std::uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(shown.tooltip, std::optional<std::string>("Hi"));
    EXPECT_FALSE(shown.menuOnLeftClick);
    ASSERT_TRUE(shown.menu);
    ASSERT_EQ(shown.menu->items.size(), 1u);

    json rid = tray[0];
    ok("plugin:tray|set_tooltip", {{"rid", rid}, {"tooltip", "Updated"}});
    ok("plugin:tray|set_title", {{"rid", rid}, {"title", "T"}});
    ok("plugin:tray|set_visible", {{"rid", rid}, {"visible", false}});
    ok("plugin:tray|set_icon_as_template", {{"rid", rid}, {"asTemplate", true}});
    ok("plugin:tray|set_show_menu_on_left_click", {{"rid", rid}, {"onLeft", true}});
    ok("plugin:tray|set_temp_dir_path", {{"rid", rid}, {"path", "/tmp/x"}});
    const NativeTray& updated = harness.backend.trayIcons().at("main-tray");
    EXPECT_EQ(updated.tooltip, std::optional<std::string>("Updated"));
    EXPECT_EQ(updated.title, std::optional<std::string>("T"));
    EXPECT_FALSE(updated.visible);
    EXPECT_TRUE(updated.iconAsTemplate);
    EXPECT_TRUE(updated.menuOnLeftClick);
    EXPECT_EQ(updated.tempDirPath, std::optional<std::string>("/tmp/x"));
    ok("plugin:tray|set_tooltip", {{"rid", rid}, {"tooltip", nullptr}});
    EXPECT_FALSE(harness.backend.trayIcons().at("main-tray").tooltip);
    ok("plugin:tray|set_menu", {{"rid", rid}, {"menu", nullptr}});
    EXPECT_FALSE(harness.backend.trayIcons().at("main-tray").menu);
    ok("plugin:tray|set_menu", {{"rid", rid}, {"menu", {menu[0], "Menu"}}});

    // Clicks and menu choices reach the page.
    harness.backend.clickTrayIcon("main-tray", TrayEvent{TrayEventKind::Click, MouseButton::Right, true, {5, 6}});
    EXPECT_EQ(channelMessages(300), std::vector<std::string>{
        "{ message: {\"button\":\"Right\",\"buttonState\":\"Up\",\"id\":\"main-tray\",\"position\":{\"x\":5,\"y\":6},"
        "\"type\":\"Click\"}, index: 0 })"});
    harness.backend.activateMenuItem(harness.backend.trayIcons().at("main-tray").menu->items[0].handle);
    EXPECT_EQ(channelMessages(301), std::vector<std::string>{"{ message: \"bye\", index: 0 })"});

    EXPECT_EQ(ok("plugin:tray|get_by_id", {{"id", "main-tray"}}), rid);
    EXPECT_EQ(ok("plugin:tray|get_by_id", {{"id", "other"}}), nullptr);
    EXPECT_EQ(refused("plugin:tray|new", {{"options", {{"id", "main-tray"}}}}),
              "a tray icon with id `main-tray` already exists");
    EXPECT_EQ(ok("plugin:tray|remove_by_id", {{"id", "main-tray"}}), nullptr);
    EXPECT_EQ(harness.backend.trayIcons().count("main-tray"), 0u);
    EXPECT_EQ(refused("plugin:tray|set_title", {{"rid", rid}, {"title", "x"}}), "tray icon `main-tray` was removed");
    EXPECT_EQ(refused("plugin:tray|remove_by_id", {{"id", "main-tray"}}), "tray icon `main-tray` not found");
}

TEST_F(DesktopCommands, TrayIconsGoWithTheirIdOrDocument) {
    auto first = ok("plugin:tray|new");
    EXPECT_EQ(first[1], "tray-1");
    ASSERT_TRUE(harness.backend.trayIcons().at("tray-1").icon) << "the application icon when the page gives none";
    EXPECT_EQ(harness.backend.trayIcons().at("tray-1").icon->width, 128u);
    ok("plugin:resources|close", {{"rid", first[0]}});
    EXPECT_EQ(harness.backend.trayIcons().count("tray-1"), 0u);

    ok("plugin:tray|new", {{"options", {{"id", "kept"}}}});
    harness.backend.webviewSink("main").pageLoad("main", "porthole://localhost/", false);
    EXPECT_EQ(harness.backend.trayIcons().count("kept"), 0u) << "a new document starts without the old tray icons";
}

TEST_F(DesktopCommands, TrayRefusalsLeaveTheIconAsItWas) {
    auto tray = ok("plugin:tray|new", {{"options", {{"id", "t"}, {"title", "Before"}}}});
    harness.backend.failTrayIcons("no notification area");
    EXPECT_EQ(refused("plugin:tray|set_title", {{"rid", tray[0]}, {"title", "After"}}), "no notification area");
    harness.backend.failTrayIcons(std::nullopt);
    EXPECT_EQ(harness.backend.trayIcons().at("t").title, std::optional<std::string>("Before"));
    struct Case {
        std::string command;
        json args;
        std::string error;
    } cases[] = {
        {"set_visible", {{"rid", tray[0]}, {"visible", "yes"}}, "invalid args `visible` for command `set_visible`: expected a boolean"},
        {"set_title", {{"rid", tray[0]}, {"title", 3}}, "invalid args `title` for command `set_title`: expected a string or null"},
        {"set_menu", {{"rid", tray[0]}, {"menu", "m"}}, "invalid args `menu` for command `set_menu`: expected a menu as [rid, kind] or null"},
        {"set_icon", {{"rid", tray[0]}, {"icon", true}}, "invalid args `icon` for command `set_icon`: expected an image, a path or image bytes"},
        {"set_icon", {{"rid", tray[0]}, {"icon", 31337}}, "resource id 31337 not found"},
        {"set_tooltip", {{"rid", 31337}, {"tooltip", "x"}}, "resource id 31337 not found"},
        {"new", {{"options", {{"id", ""}}}}, "invalid args `options.id` for command `new`: must not be empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(refused("plugin:tray|" + c.command, c.args), c.error) << c.command;
}

TEST_F(DesktopCommands, RemotePagesReachNoneOfTheDesktopCommands) {
    const char* commands[] = {
        "image|new", "image|from_bytes", "image|from_path", "image|rgba", "image|size", "menu|new", "menu|append",
        "menu|create_default", "menu|get", "menu|insert", "menu|is_checked", "menu|is_enabled", "menu|items",
        "menu|popup", "menu|prepend", "menu|remove", "menu|remove_at", "menu|set_accelerator", "menu|set_as_app_menu",
        "menu|set_as_help_menu_for_nsapp", "menu|set_as_window_menu", "menu|set_as_windows_menu_for_nsapp",
        "menu|set_checked", "menu|set_enabled", "menu|set_icon", "menu|set_text", "menu|text", "tray|new",
        "tray|get_by_id", "tray|remove_by_id", "tray|set_icon", "tray|set_icon_as_template", "tray|set_menu",
        "tray|set_show_menu_on_left_click", "tray|set_temp_dir_path", "tray|set_title", "tray|set_tooltip",
        "tray|set_visible", "resources|close"};
    for (const char* command : commands) {
        std::string key = std::string("plugin:") + command;
        EXPECT_EQ(call(key, {{"kind", "Menu"}}, false, kRemoteOrigin), "Command " + key + " not allowed by ACL");
    }
    EXPECT_TRUE(harness.backend.trayIcons().empty());
    EXPECT_TRUE(harness.backend.windowMenus().empty());
    EXPECT_EQ(decodes, 0);
}

}  // namespace
}  // namespace porthole::testing
