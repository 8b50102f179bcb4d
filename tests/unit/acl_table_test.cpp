#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/permission_table.h"
#include "config/service_address.h"
#include "core/acl/permission_table.h"
#include "core/url/url.h"

namespace porthole::acl {
namespace {

Origin remoteOrigin(std::string_view address) {
    Result<url::Url> parsed = url::parse(address);
    EXPECT_TRUE(parsed.ok()) << parsed.message();
    return Origin::remote(std::move(parsed.value()));
}

LabelPattern label(std::string_view pattern) { return std::move(LabelPattern::compile(pattern).value()); }

// --- The shipped table -------------------------------------------------------------------------

class ShippedTableTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        auto built = meludora::buildPermissionTable();
        ASSERT_TRUE(built.ok()) << built.message();
        table_ = std::move(built.value());
    }
    static void TearDownTestSuite() { table_.reset(); }

    static const PermissionTable& table() { return *table_; }

    static std::vector<Origin> remoteOrigins() {
        return {remoteOrigin(meludora::serviceAddress()), remoteOrigin("https://jogar.meludora.com.br/jogo?x=1"),
                remoteOrigin("https://example.com/"), remoteOrigin("http://localhost:8080/"),
                remoteOrigin("porthole://localhost/index.html")};
    }

private:
    static inline std::unique_ptr<PermissionTable> table_;
};

TEST_F(ShippedTableTest, AppVersionFromTheMainWindowLocallyHasOneGrant) {
    for (std::string_view webview : {"main", "", "other", "Main", "main-webview"}) {
        const auto grants = table().resolveAccess("plugin:app|version", "main", webview, Origin::local());
        ASSERT_TRUE(grants.has_value()) << "web view " << webview;
        ASSERT_EQ(grants->size(), 1u);
        const Grant& grant = grants->front();
        EXPECT_TRUE(grant.context.isLocal());
        ASSERT_EQ(grant.windows.size(), 1u);
        EXPECT_EQ(grant.windows.front().text(), "main");
        EXPECT_TRUE(grant.webviews.empty());
        EXPECT_FALSE(grant.scope.has_value());
    }
}

TEST_F(ShippedTableTest, RemotePagesGetNothing) {
    for (const Origin& origin : remoteOrigins()) {
        for (const std::string& key : table().allowedCommandKeys()) {
            EXPECT_FALSE(table().resolveAccess(key, "main", "main", origin).has_value())
                << key << " from " << origin.remoteUrl->href();
        }
    }
}

TEST_F(ShippedTableTest, EveryGrantedKeyIsAllowedLocallyInTheMainWindowOnly) {
    for (const std::string& key : table().allowedCommandKeys()) {
        EXPECT_TRUE(table().resolveAccess(key, "main", "main", Origin::local()).has_value()) << key;
        EXPECT_FALSE(table().resolveAccess(key, "other", "main", Origin::local()).has_value()) << key;
    }
}

TEST_F(ShippedTableTest, WindowCreatingAndChangingCommandsAreRefusedEverywhere) {
    std::vector<Origin> origins = remoteOrigins();
    origins.push_back(Origin::local());
    for (std::string_view key : {"plugin:window|set_title", "plugin:window|close", "plugin:window|create",
                                 "plugin:webview|create_webview_window"}) {
        for (const Origin& origin : origins) {
            for (std::string_view window : {"main", "other", ""}) {
                EXPECT_FALSE(table().resolveAccess(key, window, window, origin).has_value()) << key;
            }
        }
    }
}

TEST_F(ShippedTableTest, OnlyTheExactWindowLabelMatches) {
    for (std::string_view window : {"Main", "MAIN", "main ", " main", "mainx", "mai", "", "main\n"}) {
        EXPECT_FALSE(table().resolveAccess("plugin:app|version", window, "main", Origin::local()).has_value())
            << '"' << window << '"';
    }
}

TEST_F(ShippedTableTest, KeysAreComparedAsExactBytes) {
    const std::string_view keys[] = {"plugin:app|version ", " plugin:app|version", "plugin:app|Version",
                                     "Plugin:app|version", "plugin:App|version",
                                     std::string_view("plugin:app|version\0", 19), "app|version",
                                     "plugin:app|", ""};
    for (std::string_view key : keys) {
        EXPECT_FALSE(table().resolveAccess(key, "main", "main", Origin::local()).has_value()) << '"' << key << '"';
    }
}

TEST_F(ShippedTableTest, DeniesNothingAndHasNoCommandScopes) {
    EXPECT_TRUE(table().deniedCommandKeys().empty());
    EXPECT_FALSE(table().commandScope(0).has_value());
    EXPECT_FALSE(table().coversApplicationCommands());
}

TEST_F(ShippedTableTest, OpenerScopeHoldsItsFourUrlPatternsInOrder) {
    const std::optional<Scope> scope = table().pluginScope("opener");
    ASSERT_TRUE(scope.has_value());
    const std::vector<nlohmann::json> expected = {
        nlohmann::json{{"url", "mailto:*"}}, nlohmann::json{{"url", "tel:*"}}, nlohmann::json{{"url", "http://*"}},
        nlohmann::json{{"url", "https://*"}}};
    EXPECT_EQ(scope->allow, expected);
    EXPECT_TRUE(scope->deny.empty());
}

TEST_F(ShippedTableTest, NoOtherPluginHasAScope) {
    for (std::string_view plugin : {"window", "app", "event", "core", "core:opener", "Opener", "opener ", ""}) {
        EXPECT_FALSE(table().pluginScope(plugin).has_value()) << '"' << plugin << '"';
    }
}

// --- The access check on hand-made tables -------------------------------------------------------

Grant localGrant(std::vector<std::string_view> windows, std::vector<std::string_view> webviews = {}) {
    Grant grant;
    for (std::string_view window : windows) grant.windows.push_back(label(window));
    for (std::string_view webview : webviews) grant.webviews.push_back(label(webview));
    return grant;
}

Grant remoteGrant(std::string_view pattern, std::vector<std::string_view> windows) {
    Grant grant = localGrant(std::move(windows));
    grant.context = ExecutionContext::remote(std::move(UrlPattern::parse(pattern).value()));
    return grant;
}

std::unique_ptr<PermissionTable> tableWith(CommandGrants allowed, CommandGrants denied = {}) {
    ResolvedGrants grants;
    grants.allowed = std::move(allowed);
    grants.denied = std::move(denied);
    return std::make_unique<PermissionTable>(Catalogue{}, std::move(grants));
}

TEST(PermissionTableAccess, KeepsOnlyMatchingGrantsInTableOrder) {
    const Grant first = localGrant({"main"});
    const Grant remote = remoteGrant("https://*.example.com/*", {"main"});
    const Grant anyWindow = localGrant({"*"});
    const auto table = tableWith({{"plugin:x|run", {first, remote, anyWindow}}});

    EXPECT_EQ(table->resolveAccess("plugin:x|run", "main", "", Origin::local()),
              (std::vector<Grant>{first, anyWindow}));
    EXPECT_EQ(table->resolveAccess("plugin:x|run", "side", "", Origin::local()), std::vector<Grant>{anyWindow});
    EXPECT_EQ(table->resolveAccess("plugin:x|run", "main", "", remoteOrigin("https://app.example.com/p")),
              std::vector<Grant>{remote});
    EXPECT_FALSE(table->resolveAccess("plugin:x|run", "side", "", remoteOrigin("https://app.example.com/p")));
    EXPECT_FALSE(table->resolveAccess("plugin:x|run", "main", "", remoteOrigin("https://example.org/")));
}

TEST(PermissionTableAccess, WebViewPatternsMatchBeforeWindowPatterns) {
    const auto table = tableWith({{"plugin:x|run", {localGrant({"main"}, {"panel-*"})}}});
    EXPECT_TRUE(table->resolveAccess("plugin:x|run", "side", "panel-2", Origin::local()));
    EXPECT_TRUE(table->resolveAccess("plugin:x|run", "main", "other", Origin::local()));
    EXPECT_FALSE(table->resolveAccess("plugin:x|run", "side", "other", Origin::local()));
}

TEST(PermissionTableAccess, ADeniedGrantRefusesOnlyTheOriginsItMatches) {
    const auto table = tableWith({{"plugin:x|run", {localGrant({"*"}), remoteGrant("https://*", {"*"})}}},
                                 {{"plugin:x|run", {localGrant({"other"})}}});
    // The denied grant's windows do not matter: its context matching the origin is enough.
    EXPECT_FALSE(table->resolveAccess("plugin:x|run", "main", "", Origin::local()));
    EXPECT_TRUE(table->resolveAccess("plugin:x|run", "main", "", remoteOrigin("https://example.com/")));
}

TEST(PermissionTableAccess, AnEmptyDeniedMapNeverRefuses) {
    const auto table = tableWith({{"plugin:x|run", {localGrant({"main"})}}});
    EXPECT_TRUE(table->deniedCommandKeys().empty());
    EXPECT_TRUE(table->resolveAccess("plugin:x|run", "main", "main", Origin::local()));
}

TEST(PermissionTableAccess, AKeyWithNoGrantsIsRefused) {
    const auto table = tableWith({{"plugin:x|run", {}}});
    EXPECT_FALSE(table->resolveAccess("plugin:x|run", "main", "main", Origin::local()));
}

TEST(PermissionTableAccess, AllowsAnswersWhatResolveAccessFinds) {
    const auto table = tableWith({{"plugin:x|run", {localGrant({"main"}, {"panel-*"}), remoteGrant("https://*.example.com/*", {"*"})}},
                                  {"plugin:x|stop", {localGrant({"*"}), remoteGrant("https://*", {"*"})}},
                                  {"plugin:x|none", {}}},
                                 {{"plugin:x|stop", {localGrant({"other"})}}});
    const std::vector<Origin> origins{Origin::local(), remoteOrigin("https://app.example.com/p"),
                                      remoteOrigin("https://example.org/")};
    int allowed = 0;
    for (std::string_view key : {"plugin:x|run", "plugin:x|stop", "plugin:x|none", "plugin:x|other"}) {
        for (std::string_view window : {"main", "side"}) {
            for (std::string_view webview : {"", "panel-2", "other"}) {
                for (const Origin& origin : origins) {
                    const bool expected = table->resolveAccess(key, window, webview, origin).has_value();
                    EXPECT_EQ(table->allows(key, window, webview, origin), expected)
                        << key << " " << window << " " << webview << " " << (origin.isLocal() ? "local" : "remote");
                    allowed += expected;
                }
            }
        }
    }
    EXPECT_GT(allowed, 0);  // the grid holds both answers
    EXPECT_LT(allowed, 4 * 2 * 3 * 3);
}

// --- The catalogue is made when first read -----------------------------------------------------

TEST(PermissionTableCatalogue, IsMadeOnlyWhenReadAndThenOnceForAllThreads) {
    std::atomic<int> made{0};
    ResolvedGrants grants;
    grants.allowed = {{"plugin:x|run", {localGrant({"main"})}}};
    const PermissionTable table(
        [&made] {
            ++made;
            Catalogue catalogue;
            catalogue["x"].defaultSet = PermissionSet{"default", "runs", {"allow-run"}};
            return catalogue;
        },
        std::move(grants));

    // Checks never need it.
    EXPECT_TRUE(table.resolveAccess("plugin:x|run", "main", "main", Origin::local()));
    EXPECT_EQ(made.load(), 0);

    std::vector<std::thread> readers;
    std::vector<const Catalogue*> seen(8, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&, i] { seen[i] = &table.catalogue(); });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(made.load(), 1);
    for (const Catalogue* catalogue : seen) EXPECT_EQ(catalogue, &table.catalogue());
    ASSERT_TRUE(table.catalogue().contains("x"));
    EXPECT_EQ(table.catalogue().at("x").defaultSet->permissions, std::vector<std::string>{"allow-run"});
    EXPECT_EQ(made.load(), 1);
}

TEST(PermissionTableScopes, PluginScopesAreMadeOnceOnFirstReadNotWithTheTable) {
    std::atomic<int> made{0};
    ResolvedGrants grants;
    grants.allowed = {{"plugin:opener|open_url", {localGrant({"main"})}}};
    grants.pluginScopes = PluginScopes(std::function<PluginScopes::Map()>([&made] {
        ++made;
        PluginScopes::Map scopes;
        scopes["opener"] = Scope{{nlohmann::json{{"url", "https://*"}}}, {}};
        return scopes;
    }));
    const PermissionTable table(Catalogue{}, std::move(grants));

    EXPECT_TRUE(table.allows("plugin:opener|open_url", "main", "main", Origin::local()));
    EXPECT_EQ(made.load(), 0);

    std::vector<std::thread> readers;
    std::vector<std::optional<Scope>> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&, i] { seen[i] = table.pluginScope("opener"); });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(made.load(), 1);
    for (const std::optional<Scope>& scope : seen) {
        ASSERT_TRUE(scope.has_value());
        const std::vector<nlohmann::json> expected{nlohmann::json{{"url", "https://*"}}};
        EXPECT_EQ(scope->allow, expected);
    }
    EXPECT_FALSE(table.pluginScope("path").has_value());
    EXPECT_EQ(made.load(), 1);
}

}  // namespace
}  // namespace porthole::acl
