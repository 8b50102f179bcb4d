// The page's string messages as the engine's JSON form carries them.
#include <gtest/gtest.h>

#include "core/webview2/web_message.h"

namespace porthole::webview2 {
namespace {

TEST(WebMessage, TheJsonFormGivesTheWholeText) {
    struct Case {
        const char* json;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {R"("plain")", "plain"},
        {R"("123\u0000abc")", std::string("123\0abc", 7)},
        {R"("{\"cmd\":1}\u0000")", std::string("{\"cmd\":1}\0", 10)},
        {R"("\u00e9\ud83d\ude00")", "\xc3\xa9\xf0\x9f\x98\x80"},
        {R"("")", ""},
        {R"({"cmd":"x"})", std::nullopt},
        {"42", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(webMessageText(c.json), c.text) << c.json;
}

}  // namespace
}  // namespace porthole::webview2
