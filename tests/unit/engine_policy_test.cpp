// Which navigations the web view loads, which go to the desktop, and download file names.
#include <gtest/gtest.h>

#include "core/app/engine_policy.h"
#include "navigation_printing.h"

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

TEST(EnginePolicy, NavigationDecisions) {
    using D = NavigationDecision;
    struct Case {
        const char* url;
        bool userInitiated;
        ForeignLinks foreignLinks;
        NavigationDecision decision;
    };
    const std::vector<Case> cases{
        // The shell decides (WebKitGTK): pages the engine shows go on, whoever started them.
        {"https://jogar.meludora.com.br/sala", false, ForeignLinks::Shell, D::Allow},
        {"https://jogar.meludora.com.br/sala", true, ForeignLinks::Shell, D::Allow},
        {"porthole://localhost/index.html", false, ForeignLinks::Shell, D::Allow},
        {"about:blank", false, ForeignLinks::Shell, D::Allow},
        {"data:text/html,<p>x</p>", false, ForeignLinks::Shell, D::Allow},
        // A foreign scheme reaches the desktop only when the user followed the link.
        {"mailto:suporte@example.org", true, ForeignLinks::Shell, D::OpenOnDesktop},
        {"tel:+5511999999999", true, ForeignLinks::Shell, D::OpenOnDesktop},
        {"mailto:suporte@example.org", false, ForeignLinks::Shell, D::Cancel},
        {"whatsapp://send?text=oi", false, ForeignLinks::Shell, D::Cancel},
        // Never loaded and never handed out, clicked or not.
        {"javascript:alert(1)", true, ForeignLinks::Shell, D::Cancel},
        {"file:///etc/passwd", true, ForeignLinks::Shell, D::Cancel},
        {"ipc://localhost/plugin%3Aapp%7Cversion", true, ForeignLinks::Shell, D::Cancel},
        {"not a url", true, ForeignLinks::Shell, D::Cancel},
        // The engine deals with foreign schemes itself (WebView2): every navigation goes on.
        {"https://jogar.meludora.com.br/", false, ForeignLinks::Engine, D::Allow},
        {"mailto:suporte@example.org", true, ForeignLinks::Engine, D::Allow},
        {"mailto:suporte@example.org", false, ForeignLinks::Engine, D::Allow},
        {"javascript:alert(1)", false, ForeignLinks::Engine, D::Allow},
        {"file:///etc/passwd", true, ForeignLinks::Engine, D::Allow},
        {"::bad", false, ForeignLinks::Engine, D::Allow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(navigationDecision({c.url, c.userInitiated}, c.foreignLinks), c.decision)
            << c.url << (c.userInitiated ? " clicked" : " scripted")
            << (c.foreignLinks == ForeignLinks::Shell ? ", shell decides" : ", engine decides");
    }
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
