#include "core/bridge/page_scripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/names.h"

namespace porthole::bridge {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

PageScriptOptions windowsOptions() {
    PageScriptOptions options;
    options.invokeKey = "abcdefghij0123456789";
    options.osName = "windows";
    options.windowLabel = "main";
    options.webviewLabel = "main";
    options.pattern = "brownfield";
    return options;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(PageScripts, InstallOrderIsFlagInvokeMetadataCorePlugins) {
    const auto scripts = bridgeScripts(windowsOptions());
    ASSERT_EQ(scripts.size(), 7u);
    EXPECT_TRUE(contains(scripts[0].source, names::kShellFlag));
    EXPECT_TRUE(contains(scripts[1].source, "\"abcdefghij0123456789\""));
    EXPECT_TRUE(contains(scripts[1].source, names::kChannelFetchCommand));
    EXPECT_TRUE(contains(scripts[2].source, "metadata"));
    EXPECT_TRUE(contains(scripts[3].source, names::kEventDispatchFunction));
    EXPECT_TRUE(contains(scripts[4].source, "plugins.path"));
    EXPECT_TRUE(contains(scripts[5].source, names::kEventPluginGlobal));
    EXPECT_TRUE(contains(scripts[6].source, names::kDragRegionAttribute));
    for (const auto& script : scripts) {
        EXPECT_TRUE(script.mainFrameOnly);
    }
}

TEST(PageScripts, EveryPlaceholderIsFilled) {
    for (const char* os : {"windows", "linux"}) {
        for (const bool freeze : {false, true}) {
            auto options = windowsOptions();
            options.osName = os;
            options.freezePrototype = freeze;
            for (const auto& script : bridgeScripts(options)) {
                EXPECT_THAT(script.source, Not(HasSubstr("@@"))) << os;
                EXPECT_THAT(script.source, Not(HasSubstr("{{"))) << os;
            }
        }
    }
    for (const auto script : globalApiScripts()) {
        EXPECT_THAT(std::string(script), Not(HasSubstr("@@")));
        EXPECT_THAT(std::string(script), Not(HasSubstr("{{")));
    }
}

TEST(PageScripts, InvokeKeyAndOsNameAreJsonStrings) {
    auto options = windowsOptions();
    options.invokeKey = "a\"b\\c</script>";
    options.osName = "linux";
    const auto invoke = bridgeScripts(options)[1].source;
    EXPECT_TRUE(contains(invoke, R"(const invokeKey = "a\"b\\c</script>";)")) << invoke;
    EXPECT_TRUE(contains(invoke, R"(const osName = "linux";)"));
}

TEST(PageScripts, LabelsAreJsonStrings) {
    auto options = windowsOptions();
    options.windowLabel = "it's \"main\"";
    options.webviewLabel = "line\nbreak\xE2\x80\xA8";
    const auto metadata = bridgeScripts(options)[2].source;
    EXPECT_TRUE(contains(metadata, R"(currentWindow: { label: "it's \"main\"" })")) << metadata;
    // Line and paragraph separators never reach the script raw.
    EXPECT_TRUE(contains(metadata, R"(currentWebview: { label: "line\nbreak\u2028" })")) << metadata;
}

TEST(PageScripts, InvalidUtf8InALabelIsReplacedNotThrown) {
    auto options = windowsOptions();
    options.windowLabel = "bad\xFFlabel";
    EXPECT_TRUE(contains(bridgeScripts(options)[2].source, R"("bad\ufffdlabel")"));
}

TEST(PageScripts, FreezeSectionOnlyWhenAsked) {
    constexpr std::string_view kFreeze = "Object.freeze(Object.prototype)";
    auto options = windowsOptions();
    const auto open = bridgeScripts(options);
    options.freezePrototype = true;
    const auto frozen = bridgeScripts(options);
    for (const auto& script : open) {
        EXPECT_FALSE(contains(script.source, kFreeze));
    }
    EXPECT_EQ(frozen[3].source.rfind(kFreeze, 0), 0u) << "the core script starts with the freeze section";
    for (std::size_t i = 0; i < frozen.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(frozen[i].source, open[i].source);
        }
    }
}

TEST(PageScripts, PatternIsWrittenAsAString) {
    auto options = windowsOptions();
    EXPECT_TRUE(contains(bridgeScripts(options)[3].source, R"(deepFreeze({ pattern: "brownfield" }))"));
    options.pattern = "isolation";
    EXPECT_TRUE(contains(bridgeScripts(options)[3].source, R"(deepFreeze({ pattern: "isolation" }))"));
}

TEST(PageScripts, WindowsShimIsTheWebView2Text) {
    EXPECT_EQ(ipcShim("windows"),
              "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
              "window.chrome.webview.postMessage(s) }) });");
}

TEST(PageScripts, LinuxShimPostsToTheRelayThroughThePagesOwnWindow) {
    EXPECT_EQ(ipcShim("linux"), "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
                                "window.postMessage({ " +
                                    std::string(names::kRelayedMessageMember) + ": String(s) }, '*') }) });");
    const std::string relay = webkitMessageRelay();
    EXPECT_TRUE(contains(relay, "window.webkit.messageHandlers." + std::string(names::kMessageHandler) + ";"));
    EXPECT_TRUE(contains(relay, "event.data." + std::string(names::kRelayedMessageMember) + ";"));
}

TEST(PageScripts, GlobalApiThenOpener) {
    const auto scripts = globalApiScripts();
    ASSERT_EQ(scripts.size(), 2u);
    const std::string api(scripts[0]);
    const std::string opener(scripts[1]);
    EXPECT_TRUE(contains(api, names::kGlobalApi));
    for (const char* command : {"plugin:opener|open_path", "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"}) {
        EXPECT_TRUE(contains(opener, command)) << command;
        EXPECT_FALSE(contains(api, command)) << command;
    }
}

}  // namespace
}  // namespace porthole::bridge
