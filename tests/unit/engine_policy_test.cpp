// Which navigations the web view loads, which go to the desktop, and download file names.
#include <gtest/gtest.h>

#include "core/app/engine_policy.h"

namespace porthole {
namespace {

TEST(EnginePolicy, NavigationTargets) {
    struct Case {
        const char* url;
        NavigationTarget target;
    };
    const std::vector<Case> cases{
        {"https://jogar.meludora.com.br/", NavigationTarget::Engine},
        {"http://127.0.0.1:8080/x", NavigationTarget::Engine},
        {"HTTPS://EXAMPLE.ORG/", NavigationTarget::Engine},
        {"porthole://localhost/index.html", NavigationTarget::Engine},
        {"about:blank", NavigationTarget::Engine},
        {"about:srcdoc", NavigationTarget::Engine},
        {"data:text/html,<p>x</p>", NavigationTarget::Engine},
        {"blob:https://jogar.meludora.com.br/0b5e7e4c-1f1d-4c39-9a53-0d1f0f7b3c11", NavigationTarget::Engine},
        {"mailto:suporte@example.org", NavigationTarget::Desktop},
        {"MailTo:suporte@example.org", NavigationTarget::Desktop},
        {"tel:+5511999999999", NavigationTarget::Desktop},
        {"whatsapp://send?text=oi", NavigationTarget::Desktop},
        {"javascript:alert(1)", NavigationTarget::Nowhere},
        {"JavaScript:alert(1)", NavigationTarget::Nowhere},
        {"file:///etc/passwd", NavigationTarget::Nowhere},
        {"ipc://localhost/plugin%3Aapp%7Cversion", NavigationTarget::Nowhere},
        {"", NavigationTarget::Nowhere},
        {"not a url", NavigationTarget::Nowhere},
    };
    for (const Case& c : cases) EXPECT_EQ(navigationTarget(c.url), c.target) << c.url;
}

TEST(EnginePolicy, DownloadNamesArePlainFileNames) {
    struct Case {
        const char* suggested;
        const char* name;
    };
    const std::vector<Case> cases{
        {"report.pdf", "report.pdf"},
        {"surprise.desktop", "surprise.desktop"},
        {"../../.bashrc", "bashrc"},
        {"/etc/cron.d/job", "job"},
        {"..\\..\\Startup\\run.bat", "run.bat"},
        {"...hidden", "hidden"},
        {" . .x", "x"},
        {"a\nb\tc\x7f.txt", "abc.txt"},
        {"name with spaces.txt  ", "name with spaces.txt"},
        {"", "download"},
        {"..", "download"},
        {"dir/", "download"},
        {"bilhete-\xc3\xa9.png", "bilhete-\xc3\xa9.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(plainDownloadName(c.suggested), c.name) << c.suggested;
}

}  // namespace
}  // namespace porthole
