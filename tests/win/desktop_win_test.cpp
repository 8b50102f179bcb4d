// The Windows backend's desktop parts under wine, driven as the core drives them: WIC decoding,
// the Win32 menu bar of a real window (client area kept, choices reported), and a notification
// icon whose owner window reports clicks.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/backend.h"

namespace porthole::win32 {
namespace {

struct QuietWindowSink final : WindowEventSink {
    void windowResized(const std::string&, PhysicalSize) override {}
    void windowMoved(const std::string&, PhysicalPosition) override {}
    void windowCloseRequested(const std::string&) override {}
    void windowDestroyed(const std::string&) override {}
    void windowFocusChanged(const std::string&, bool) override {}
    void windowScaleChanged(const std::string&, double, PhysicalSize) override {}
    void windowThemeChanged(const std::string&, Theme) override {}
    void windowDragEvent(const std::string&, const DragEvent&) override {}
};

struct RecordingDesktopSink final : DesktopEventSink {
    void menuItemActivated(std::uint32_t handle) override { activated.push_back(handle); }
    void trayEvent(const std::string& id, const TrayEvent& event) override { trayEvents.emplace_back(id, event); }
    std::vector<std::uint32_t> activated;
    std::vector<std::pair<std::string, TrayEvent>> trayEvents;
};

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DesktopWin : public ::testing::Test {
protected:
    void SetUp() override {
        WindowDefinition definition;
        definition.label = "main";
        definition.title = "desktop test";
        definition.width = 444;
        definition.height = 768;
        definition.resizable = false;
        definition.visible = true;
        auto created = backend.createWindow(definition, Icon{}, windowSink);
        ASSERT_TRUE(created.ok()) << (created.ok() ? "" : created.message());
        window = FindWindowW(L"PortholeMain", L"desktop test");
        ASSERT_NE(window, nullptr);
    }

    PhysicalSize client() const {
        RECT rect{};
        GetClientRect(window, &rect);
        return {static_cast<std::uint32_t>(rect.right), static_cast<std::uint32_t>(rect.bottom)};
    }

    Win32Backend backend{false};
    QuietWindowSink windowSink;
    RecordingDesktopSink desktopSink;
    HWND window = nullptr;
};

TEST_F(DesktopWin, PngAndIcoDecodeThroughWic) {
    auto png = backend.decodeImage(ImageFormat::Png, readFile(MELUDORA_SOURCE_DIR "/icons/32x32.png"));
    ASSERT_TRUE(png.ok()) << png.message();
    EXPECT_EQ(png->width, 32u);
    EXPECT_EQ(png->height, 32u);
    EXPECT_EQ(png->rgba.size(), 32u * 32u * 4u);

    // A 2 x 2 ICO with one 32-bit bitmap picture (rows bottom-up, BGRA, then the AND mask).
    std::vector<std::uint8_t> ico{0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) ico.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le(40 + 16 + 8, 4);
    le(22, 4);
    le(40, 4), le(2, 4), le(4, 4), le(1, 2), le(32, 2), le(0, 4), le(16 + 8, 4), le(0, 4), le(0, 4), le(0, 4), le(0, 4);
    // Stored bottom row first: red, green; then the top row: blue, white; all opaque.
    for (std::uint32_t bgra : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}) le(bgra, 4);
    le(0, 4), le(0, 4);
    auto decoded = backend.decodeImage(ImageFormat::Ico, ico);
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(decoded->width, 2u);
    EXPECT_EQ(decoded->height, 2u);
    EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}))
        << "top-down RGBA: blue, white / red, green";

    std::vector<std::uint8_t> junk{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
    auto bad = backend.decodeImage(ImageFormat::Png, junk);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.message().rfind("cannot decode the image: ", 0), 0u) << bad.message();
}

TEST_F(DesktopWin, MenuBarKeepsTheClientAreaAndReportsChoices) {
    ASSERT_EQ(client(), (PhysicalSize{444, 768}));
    NativeMenuItem open{11, NativeItemKind::Normal, "Open", true, false, "CmdOrCtrl+O", nullptr, {}};
    NativeMenuItem sound{12, NativeItemKind::Check, "Sound", true, true, "", nullptr, {}};
    NativeMenuItem gone{13, NativeItemKind::Normal, "Gone", false, false, "", nullptr, {}};
    NativeMenuItem file{14, NativeItemKind::Submenu, "File", true, false, "", nullptr, {open, sound, gone}};
    NativeMenu bar{{file}};
    auto set = backend.setWindowMenu("main", &bar, desktopSink);
    ASSERT_TRUE(set.ok()) << set.message();

    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    wchar_t text[64]{};
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"File");
    HMENU sub = GetSubMenu(menu, 0);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(GetMenuItemCount(sub), 3);
    GetMenuStringW(sub, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"Open\tCtrl+O");
    EXPECT_TRUE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(sub, 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(client(), (PhysicalSize{444, 768})) << "the menu bar lies outside the client area";

    // Choosing "Open" sends the window its command.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetMenuItemID(sub, 0), 0), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetMenuItemID(sub, 1), 0), 0);
    EXPECT_EQ(desktopSink.activated, (std::vector<std::uint32_t>{11, 12}));

    // A new menu replaces the old one; the client area stays.
    NativeMenu other{{NativeMenuItem{21, NativeItemKind::Normal, "Only", true, false, "", nullptr, {}}}};
    ASSERT_TRUE(backend.setWindowMenu("main", &other, desktopSink).ok());
    EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 1);
    EXPECT_EQ(client(), (PhysicalSize{444, 768}));
    EXPECT_FALSE(backend.setWindowMenu("nowhere", &other, desktopSink).ok());
}

TEST_F(DesktopWin, NotificationIconReportsClicks) {
    auto image = std::make_shared<RgbaImage>(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 200)});
    NativeTray tray;
    tray.id = "t1";
    tray.icon = image;
    tray.tooltip = "Hello";
    tray.menuOnLeftClick = false;
    auto shown = backend.showTrayIcon(tray, desktopSink);
    ASSERT_TRUE(shown.ok()) << shown.message();
    tray.tooltip = "Updated";
    ASSERT_TRUE(backend.showTrayIcon(tray, desktopSink).ok());

    // A hidden top-level owner: message-only windows get no "TaskbarCreated" broadcast.
    HWND owner = FindWindowW(L"PortholeTray", nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(IsWindowVisible(owner));
    // Version-4 notifications: the event and icon id in lParam, the point in wParam.
    SendMessageW(owner, WM_APP + 0x54, MAKEWPARAM(30, 40), MAKELPARAM(WM_LBUTTONUP, 1));
    SendMessageW(owner, WM_APP + 0x54, MAKEWPARAM(31, 41), MAKELPARAM(WM_RBUTTONUP, 1));
    SendMessageW(owner, WM_APP + 0x54, MAKEWPARAM(31, 41), MAKELPARAM(WM_RBUTTONUP, 99));
    ASSERT_EQ(desktopSink.trayEvents.size(), 2u);
    EXPECT_EQ(desktopSink.trayEvents[0].first, "t1");
    EXPECT_EQ(desktopSink.trayEvents[0].second.button, MouseButton::Left);
    EXPECT_EQ(desktopSink.trayEvents[0].second.position, (PhysicalPosition{30, 40}));
    EXPECT_EQ(desktopSink.trayEvents[1].second.button, MouseButton::Right);

    backend.removeTrayIcon("t1");
    SendMessageW(owner, WM_APP + 0x54, MAKEWPARAM(30, 40), MAKELPARAM(WM_LBUTTONUP, 1));
    EXPECT_EQ(desktopSink.trayEvents.size(), 2u) << "a removed icon reports nothing";
}

}  // namespace
}  // namespace porthole::win32
