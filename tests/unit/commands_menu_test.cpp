// The menu plugin: the model a local page builds, the window menu and popups the backend is asked
// to show, and activations travelling back to the page.
#include "desktop_fixture.h"

namespace porthole::testing {
namespace {

using nlohmann::json;

class MenuCommands : public DesktopCommands {
protected:
    // [rid, id] of a new item.
    json item(std::string_view kind, json options, std::uint32_t handler = 0) {
        json args{{"kind", kind}, {"options", std::move(options)}};
        if (handler) args["handler"] = channel(handler);
        return ok("plugin:menu|new", args);
    }
    static json ref(const json& created, std::string_view kind) { return json::array({created[0], kind}); }
    json on(const json& created, std::string_view kind, json extra = json::object()) {
        extra["rid"] = created[0];
        extra["kind"] = kind;
        return extra;
    }
};

TEST_F(MenuCommands, WindowMenuWithSubmenuAndCheckItem) {
    auto open = item("MenuItem", {{"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}}, 101);
    auto sound = item("Check", {{"id", "sound"}, {"text", "Sound"}, {"checked", true}}, 102);
    auto separator = item("Predefined", {{"item", "Separator"}});
    auto file = item("Submenu", {{"id", "file"}, {"text", "File"},
                                 {"items", {ref(open, "MenuItem"), ref(separator, "Predefined"), ref(sound, "Check")}}});
    auto bar = item("Menu", {{"items", {ref(file, "Submenu")}}});
    ASSERT_EQ(bar.size(), 2u);

    EXPECT_EQ(ok("plugin:menu|set_as_window_menu", on(bar, "Menu")), nullptr) << "no previous menu";
    ASSERT_EQ(harness.backend.windowMenus().count("main"), 1u);
    const NativeMenu shown = harness.backend.windowMenus().at("main");
    ASSERT_EQ(shown.items.size(), 1u);
    const NativeMenuItem fileItem = shown.items[0];
    EXPECT_EQ(fileItem.kind, NativeItemKind::Submenu);
    EXPECT_EQ(fileItem.text, "File");
    ASSERT_EQ(fileItem.children.size(), 3u);
    EXPECT_EQ(fileItem.children[0].text, "Open");
    EXPECT_EQ(fileItem.children[0].accelerator, "CmdOrCtrl+O");
    EXPECT_EQ(fileItem.children[1].kind, NativeItemKind::Separator);
    EXPECT_EQ(fileItem.children[2].kind, NativeItemKind::Check);
    EXPECT_TRUE(fileItem.children[2].checked);

    // The user picks "Open": its id reaches the page's channel.
    harness.backend.activateMenuItem(fileItem.children[0].handle);
    harness.backend.drain();
    EXPECT_EQ(channelMessages(101), std::vector<std::string>{"{ message: \"open\", index: 0 })"});

    // Picking the check item flips it in the model and in the redrawn menu.
    harness.backend.activateMenuItem(fileItem.children[2].handle);
    harness.backend.drain();
    EXPECT_EQ(channelMessages(102), std::vector<std::string>{"{ message: \"sound\", index: 0 })"});
    EXPECT_EQ(ok("plugin:menu|is_checked", on(sound, "Check")), false);
    EXPECT_FALSE(harness.backend.windowMenus().at("main").items[0].children[2].checked);

    // Changes of the model redraw the window menu.
    ok("plugin:menu|set_text", on(open, "MenuItem", {{"text", "Open…"}}));
    ok("plugin:menu|set_enabled", on(open, "MenuItem", {{"enabled", false}}));
    const NativeMenuItem& redrawn = harness.backend.windowMenus().at("main").items[0].children[0];
    EXPECT_EQ(redrawn.text, "Open…");
    EXPECT_FALSE(redrawn.enabled);
    EXPECT_EQ(ok("plugin:menu|text", on(open, "MenuItem")), "Open…");
    EXPECT_EQ(ok("plugin:menu|is_enabled", on(open, "MenuItem")), false);

    // A second menu replaces the first and answers it.
    auto other = item("Menu", json::object());
    auto previous = ok("plugin:menu|set_as_window_menu", on(other, "Menu", {{"window", "main"}}));
    EXPECT_EQ(previous, bar);
    EXPECT_TRUE(harness.backend.windowMenus().at("main").items.empty());
}

TEST_F(MenuCommands, ContainersEditTheirItems) {
    auto a = item("MenuItem", {{"id", "a"}, {"text", "A"}});
    auto b = item("MenuItem", {{"id", "b"}, {"text", "B"}});
    auto c = item("MenuItem", {{"id", "c"}, {"text", "C"}});
    auto menu = item("Menu", {{"id", "m"}});
    EXPECT_EQ(menu[1], "m");
    ok("plugin:menu|append", on(menu, "Menu", {{"items", {ref(b, "MenuItem")}}}));
    ok("plugin:menu|prepend", on(menu, "Menu", {{"items", {ref(a, "MenuItem")}}}));
    ok("plugin:menu|insert", on(menu, "Menu", {{"items", {ref(c, "MenuItem")}}, {"position", 1}}));
    auto ids = [&] {
        std::vector<std::string> list;
        for (const auto& entry : ok("plugin:menu|items", on(menu, "Menu"))) list.push_back(entry[1]);
        return list;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(ok("plugin:menu|get", on(menu, "Menu", {{"id", "c"}})), json::array({c[0], "c", "MenuItem"}));
    EXPECT_EQ(ok("plugin:menu|get", on(menu, "Menu", {{"id", "zz"}})), nullptr);
    EXPECT_EQ(refused("plugin:menu|insert", on(menu, "Menu", {{"items", {ref(a, "MenuItem")}}, {"position", 9}})),
              "position 9 is out of range: the menu has 3 items");
    ok("plugin:menu|remove", on(menu, "Menu", {{"item", ref(c, "MenuItem")}}));
    EXPECT_EQ(refused("plugin:menu|remove", on(menu, "Menu", {{"item", ref(c, "MenuItem")}})), "the item is not in this menu");
    EXPECT_EQ(ok("plugin:menu|remove_at", on(menu, "Menu", {{"position", 0}})), json::array({a[0], "a", "MenuItem"}));
    EXPECT_EQ(ok("plugin:menu|remove_at", on(menu, "Menu", {{"position", 5}})), nullptr);
    EXPECT_EQ(ids(), (std::vector<std::string>{"b"}));

    // An item closed by the page keeps living in its menu, and comes back under a new id.
    ok("plugin:resources|close", {{"rid", b[0]}});
    auto back = ok("plugin:menu|remove_at", on(menu, "Menu", {{"position", 0}}));
    EXPECT_NE(back[0], b[0]);
    EXPECT_EQ(back[1], "b");
    EXPECT_EQ(ok("plugin:menu|text", on(json::array({back[0], "b"}), "MenuItem")), "B");
}

TEST_F(MenuCommands, RefusalsNameTheProblem) {
    auto menu = item("Menu", json::object());
    auto sub = item("Submenu", {{"text", "S"}});
    auto plain = item("MenuItem", {{"text", "P"}});
    ok("plugin:menu|append", on(menu, "Menu", {{"items", {ref(sub, "Submenu")}}}));
    struct Case {
        std::string command;
        json args;
        std::string error;
    } cases[] = {
        {"append", on(sub, "Submenu", {{"items", {ref(sub, "Submenu")}}}), "a menu cannot contain itself"},
        {"append", on(sub, "Submenu", {{"items", {ref(menu, "Menu")}}}),
         "a menu cannot be an item of another menu; use a submenu"},
        {"append", on(plain, "MenuItem", {{"items", json::array()}}),
         "command `append` does not apply to a menu item of kind MenuItem"},
        {"is_checked", on(plain, "MenuItem"), "command `is_checked` does not apply to a menu item of kind MenuItem"},
        {"set_as_window_menu", on(sub, "Submenu"),
         "command `set_as_window_menu` does not apply to a menu item of kind Submenu"},
        {"text", on(plain, "Check"), "resource id " + plain[0].dump() + " is not a menu item of kind Check"},
        {"text", on(json::array({4242, "x"}), "MenuItem"), "resource id 4242 not found"},
        {"set_as_help_menu_for_nsapp", on(sub, "Submenu"),
         "Command plugin:menu|set_as_help_menu_for_nsapp is not supported on this platform: it exists only on macOS"},
        {"set_as_windows_menu_for_nsapp", on(sub, "Submenu"),
         "Command plugin:menu|set_as_windows_menu_for_nsapp is not supported on this platform: it exists only on macOS"},
        {"new", {{"kind", "Radio"}}, "invalid args `kind` for command `new`: unknown menu item kind `Radio`"},
        {"new", {{"kind", "Predefined"}, {"options", {{"item", "Services"}}}},
         "predefined menu item `Services` is not supported on this platform"},
        {"new", {{"kind", "MenuItem"}, {"options", {{"text", 5}}}},
         "invalid args `options.text` for command `new`: expected a string"},
        {"new", {{"kind", "MenuItem"}, {"handler", "not a channel"}},
         "invalid args `handler` for command `new`: expected a channel"},
        {"set_as_window_menu", on(menu, "Menu", {{"window", "nowhere"}}), "window not found"},
        {"popup", on(menu, "Menu", {{"at", {{"Somewhere", {{"x", 1}}}}}}),
         "invalid args `at` for command `popup`: expected { Physical: { x, y } } or { Logical: { x, y } }"},
    };
    for (const auto& c : cases) EXPECT_EQ(refused("plugin:menu|" + c.command, c.args), c.error) << c.command;
}

TEST_F(MenuCommands, PopupsAtLogicalPositionsAndPredefinedActions) {
    auto copy = item("Predefined", {{"item", "Copy"}}, 201);
    auto text = item("MenuItem", {{"text", "Hello"}}, 202);
    auto menu = item("Menu", {{"items", {ref(copy, "Predefined"), ref(text, "MenuItem")}}});
    ok("plugin:menu|popup", on(menu, "Menu", {{"at", {{"Logical", {{"x", 10}, {"y", 20.4}}}}}}));
    ASSERT_EQ(harness.backend.popups().size(), 1u);
    const auto popup = harness.backend.popups()[0];
    EXPECT_EQ(popup.windowLabel, "main");
    ASSERT_TRUE(popup.at);
    EXPECT_EQ(*popup.at, (PhysicalPosition{20, 41}));
    ASSERT_EQ(popup.menu.items.size(), 2u);
    EXPECT_EQ(popup.menu.items[0].text, "Copy");
    EXPECT_EQ(popup.menu.items[0].accelerator, "CmdOrCtrl+C");

    ok("plugin:menu|popup", on(menu, "Menu", {{"at", {{"Physical", {{"x", 3}, {"y", 4}}}}}}));
    EXPECT_EQ(*harness.backend.popups()[1].at, (PhysicalPosition{3, 4}));
    ok("plugin:menu|popup", on(menu, "Menu"));
    EXPECT_FALSE(harness.backend.popups()[2].at) << "no position: under the pointer";

    harness.backend.activateMenuItem(popup.menu.items[0].handle);
    harness.backend.drain();
    EXPECT_EQ(harness.backend.calls().back(), "runItemAction main " + std::to_string(static_cast<int>(ItemAction::Copy)));
    harness.backend.activateMenuItem(popup.menu.items[1].handle);
    harness.backend.drain();
    EXPECT_EQ(channelMessages(202).size(), 1u);
}

TEST_F(MenuCommands, DefaultMenuAndAppMenu) {
    auto menu = ok("plugin:menu|create_default");
    auto items = ok("plugin:menu|items", on(menu, "Menu"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(ok("plugin:menu|text", on(json::array({items[0][0], ""}), "Submenu")), "File");
    EXPECT_EQ(ok("plugin:menu|text", on(json::array({items[1][0], ""}), "Submenu")), "Edit");
    EXPECT_EQ(ok("plugin:menu|set_as_app_menu", on(menu, "Menu")), nullptr);
    EXPECT_EQ(harness.backend.windowMenus().at("main").items.size(), 2u) << "the app menu is every window's menu bar";
    EXPECT_EQ(ok("plugin:menu|set_as_app_menu", on(menu, "Menu")), menu);
}

TEST_F(MenuCommands, QuitClosesEveryWindow) {
    auto quit = item("Predefined", {{"item", "Quit"}});
    auto menu = item("Menu", {{"items", {ref(quit, "Predefined")}}});
    ok("plugin:menu|set_as_window_menu", on(menu, "Menu"));
    harness.backend.activateMenuItem(harness.backend.windowMenus().at("main").items[0].handle);
    harness.backend.drain();
    EXPECT_FALSE(harness.backend.hasWindow("main"));
    EXPECT_EQ(harness.backend.exitCode(), 0);
}

}  // namespace
}  // namespace porthole::testing
