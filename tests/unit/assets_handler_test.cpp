#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.h"
#include "config/service_address.h"
#include "core/assets/local_scheme_handler.h"
#include "core/assets/window_origin.h"
#include "core/brotli/decoder.h"
#include "core/names.h"
#include "core/url/url.h"

namespace porthole::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string localUrl(std::string_view rest) { return std::string(names::kLocalScheme) + "://localhost" + std::string(rest); }

HttpRequest request(std::string_view address, std::string method = "GET") {
    HttpRequest r;
    r.method = std::move(method);
    r.url = std::string(address);
    return r;
}

// Brotli stream that stores `content` as uncompressed meta-blocks (RFC 7932, 9.2), so tests can
// make tables of their own without an encoder.
Bytes storedBrotli(std::string_view content) {
    Bytes out;
    std::uint64_t bits = 0;
    int count = 0;
    auto put = [&](std::uint64_t value, int width) {
        bits |= value << count;
        count += width;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    auto flushToByte = [&] {
        if (count > 0) put(0, 8 - count);
    };
    put(0, 1);  // WBITS: 16
    for (std::size_t at = 0; at < content.size(); at += 65536) {
        std::string_view chunk = content.substr(at, 65536);
        put(0, 1);                  // ISLAST
        put(0, 2);                  // MNIBBLES: 4
        put(chunk.size() - 1, 16);  // MLEN - 1
        put(1, 1);                  // ISUNCOMPRESSED
        flushToByte();
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    put(1, 1);  // ISLAST
    put(1, 1);  // ISLASTEMPTY
    flushToByte();
    return out;
}

std::string decodedEntry(const AssetTable& table, std::string_view key) {
    const AssetEntry* entry = table.find(key);
    if (!entry) return "(missing " + std::string(key) + ")";
    auto bytes = brotli::decode(entry->compressed, entry->compressed.size());
    if (!bytes) return "(undecodable " + std::string(key) + ")";
    return std::string(bytes->begin(), bytes->end());
}

std::string serviceOrigin() {
    auto address = url::parse(meludora::serviceAddress());
    EXPECT_TRUE(address.ok());
    return windowOrigin(*address, false);
}

// --- The shipped bundle ----------------------------------------------------------------------------

struct BundleCase {
    std::string_view address;  // appended to the local origin unless it has a scheme of its own
    std::string_view servedKey;
    std::string_view contentType;
};

std::ostream& operator<<(std::ostream& os, const BundleCase& c) { return os << c.address; }

class BundleRequestTest : public testing::TestWithParam<BundleCase> {
protected:
    SecuritySettings noPolicy_;
};

TEST_P(BundleRequestTest, ServesTheExpectedAsset) {
    const BundleCase& c = GetParam();
    const AssetTable& table = meludora::assetTable();
    std::string origin = serviceOrigin();
    LocalSchemeHandler handler(table, noPolicy_, origin);
    std::string address = c.address.find("://") == std::string_view::npos ? localUrl(c.address) : std::string(c.address);

    HttpResponse response = handler.handle(request(address));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Type"), c.contentType);
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), origin);
    EXPECT_FALSE(response.header("Content-Security-Policy").has_value());
    EXPECT_EQ(response.bodyText(), decodedEntry(table, c.servedKey));
}

INSTANTIATE_TEST_SUITE_P(
    Assets, BundleRequestTest,
    testing::Values(BundleCase{"", "/index.html", "text/html"},
                    BundleCase{"/", "/index.html", "text/html"},
                    BundleCase{"/index.html", "/index.html", "text/html"},
                    BundleCase{"/index", "/index.html", "text/html"},
                    BundleCase{"/assets/", "/index.html", "text/html"},
                    BundleCase{"/%69ndex.html", "/index.html", "text/html"},
                    BundleCase{"/%2e%2e/index.html", "/index.html", "text/html"},
                    BundleCase{"/foo", "/index.html", "text/html"},
                    BundleCase{"/foo.png", "/index.html", "text/html"},
                    BundleCase{"/?page=2#top", "/index.html", "text/html"},
                    BundleCase{"/assets/index-DdG3jFR9.js?x=1#y", "/assets/index-DdG3jFR9.js", "text/javascript"},
                    BundleCase{"/assets/index-DdG3jFR9.js#y?x=1", "/assets/index-DdG3jFR9.js", "text/javascript"},
                    BundleCase{"/assets/index-pSGieOOU.css", "/assets/index-pSGieOOU.css", "text/css"},
                    BundleCase{"/offline.html?reason=not-secure", "/offline.html", "text/html"},
                    BundleCase{"/offline?reason=no-connection", "/offline.html", "text/html"},
                    BundleCase{"/assets/offline.js", "/assets/offline.js", "text/javascript"},
                    BundleCase{"/assets/offline.css", "/assets/offline.css", "text/css"},
                    // The offline page's retry address is the shell's to take; reached anyway, the page.
                    BundleCase{"/retry-service", "/index.html", "text/html"},
                    BundleCase{"/./assets//index-pSGieOOU.css", "/assets/index-pSGieOOU.css", "text/css"},
                    BundleCase{"/assets\\index-pSGieOOU.css", "/assets/index-pSGieOOU.css", "text/css"},
                    BundleCase{"/assets%2Findex-pSGieOOU.css", "/assets/index-pSGieOOU.css", "text/css"},
                    // Outside the canonical local origin the path is empty: the page.
                    BundleCase{"https://elsewhere.example/assets/index-pSGieOOU.css", "/index.html", "text/html"},
                    BundleCase{"porthole-other://localhost/assets/index-pSGieOOU.css", "/index.html", "text/html"}));

TEST(LocalSchemeHandler, AnswersEveryMethodLikeGet) {
    SecuritySettings settings;
    LocalSchemeHandler handler(meludora::assetTable(), settings, "https://service.example");
    for (std::string_view path : {"/", "/assets/index-DdG3jFR9.js", "/missing"}) {
        HttpResponse get = handler.handle(request(localUrl(path), "GET"));
        for (std::string method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
            HttpRequest other = request(localUrl(path), method);
            other.headers = {{"Content-Type", "application/json"}, {"Origin", "https://service.example"}};
            other.body = {'{', '}'};
            HttpResponse response = handler.handle(other);
            EXPECT_EQ(response.status, get.status) << method << " " << path;
            EXPECT_EQ(response.body, get.body) << method << " " << path;
            ASSERT_EQ(response.headers.size(), get.headers.size()) << method << " " << path;
            for (std::size_t i = 0; i < get.headers.size(); ++i) {
                EXPECT_EQ(response.headers[i].name, get.headers[i].name);
                EXPECT_EQ(response.headers[i].value, get.headers[i].value);
            }
        }
    }
}

TEST(LocalSchemeHandler, PutsTheConfiguredHeadersFirstInTheirOrder) {
    SecuritySettings settings;
    settings.extraResponseHeaders = {{"X-Frame-Options", "DENY"}, {"Cross-Origin-Opener-Policy", "same-origin"}};
    LocalSchemeHandler handler(meludora::assetTable(), settings, "https://service.example");

    HttpResponse response = handler.handle(request(localUrl("/assets/index-pSGieOOU.css")));

    std::vector<std::string> names;
    for (const HttpHeader& h : response.headers) names.push_back(h.name + ": " + h.value);
    EXPECT_EQ(names, (std::vector<std::string>{"X-Frame-Options: DENY", "Cross-Origin-Opener-Policy: same-origin",
                                               "Access-Control-Allow-Origin: https://service.example",
                                               "Content-Type: text/css"}));
}

// --- Tables of the tests' own -------------------------------------------------------------------

struct TestBundle {
    std::vector<std::pair<std::string, Bytes>> files;
    std::vector<AssetEntry> entries;
    std::vector<CspHash> globalHashes;

    TestBundle& add(std::string key, std::string_view content) { return addRaw(std::move(key), storedBrotli(content)); }
    TestBundle& addRaw(std::string key, Bytes compressed) {
        files.emplace_back(std::move(key), std::move(compressed));
        return *this;
    }
    AssetTable table() {
        entries.clear();
        for (const auto& [key, bytes] : files) entries.push_back(AssetEntry{key, bytes});
        return AssetTable(entries, globalHashes, {});
    }
};

std::string serve(const AssetTable& table, std::string_view path, const SecuritySettings& settings = {}) {
    LocalSchemeHandler handler(table, settings, "https://service.example");
    HttpResponse response = handler.handle(request(localUrl(path)));
    return std::to_string(response.status) + " " + std::string(response.header("Content-Type").value_or("-")) + " " +
           response.bodyText();
}

TEST(LocalSchemeHandler, TriesTheFallbacksInOrder) {
    TestBundle bundle;
    bundle.add("/docs.html", "<p>docs page</p>").add("/docs/index.html", "<p>docs index</p>").add("/index.html", "<p>root</p>");
    AssetTable all = bundle.table();
    EXPECT_EQ(serve(all, "/docs"), "200 text/html <p>docs page</p>");
    EXPECT_EQ(serve(all, "/docs/"), "200 text/html <p>docs page</p>");
    EXPECT_EQ(serve(all, "/docs/index.html"), "200 text/html <p>docs index</p>");
    EXPECT_EQ(serve(all, "/elsewhere"), "200 text/html <p>root</p>");

    TestBundle withoutPage;
    withoutPage.add("/docs/index.html", "<p>docs index</p>").add("/index.html", "<p>root</p>");
    AssetTable table = withoutPage.table();
    EXPECT_EQ(serve(table, "/docs"), "200 text/html <p>docs index</p>");
}

TEST(LocalSchemeHandler, AnEntryThatFailsToDecompressCountsAsMissing) {
    Bytes truncated = storedBrotli("<p>docs page</p>");
    truncated.resize(truncated.size() - 6);
    Bytes garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    TestBundle bundle;
    bundle.addRaw("/docs.html", truncated).add("/docs/index.html", "<p>docs index</p>").add("/index.html", "<p>root</p>");
    AssetTable table = bundle.table();
    EXPECT_EQ(serve(table, "/docs"), "200 text/html <p>docs index</p>");

    TestBundle brokenRoot;
    brokenRoot.addRaw("/index.html", garbage).add("/about.html", "<p>about</p>");
    AssetTable rootless = brokenRoot.table();
    EXPECT_EQ(serve(rootless, "/about"), "200 text/html <p>about</p>");
    EXPECT_EQ(serve(rootless, "/"), "500 text/plain asset not found: index.html");
}

TEST(LocalSchemeHandler, WithoutAnIndexPageAMissingAssetIsAServerError) {
    TestBundle bundle;
    bundle.add("/assets/app.js", "console.log(1)");
    AssetTable table = bundle.table();
    SecuritySettings settings;
    LocalSchemeHandler handler(table, settings, "https://service.example");

    HttpResponse response = handler.handle(request(localUrl("/nothing/here/")));

    EXPECT_EQ(response.status, 500);
    ASSERT_EQ(response.headers.size(), 2u);
    EXPECT_EQ(response.headers[0].name, "Content-Type");
    EXPECT_EQ(response.headers[0].value, "text/plain");
    EXPECT_EQ(response.headers[1].name, "Access-Control-Allow-Origin");
    EXPECT_EQ(response.headers[1].value, "https://service.example");
    EXPECT_EQ(response.bodyText(), "asset not found: nothing/here");

    EXPECT_EQ(serve(table, ""), "500 text/plain asset not found: index.html");
    EXPECT_EQ(serve(table, "/%C3%28"), "500 text/plain asset not found: \xEF\xBF\xBD(");
    EXPECT_EQ(serve(table, "/assets/app.js"), "200 text/javascript console.log(1)");
}

TEST(LocalSchemeHandler, DotDotNeverLeavesTheBundle) {
    TestBundle bundle;
    bundle.add("/secret.txt", "secret").add("/public/index.html", "<p>public</p>").add("/index.html", "<p>root</p>");
    AssetTable table = bundle.table();
    for (std::string_view path : {"/public/../secret.txt", "/public/%2e%2e/secret.txt", "/%2e%2e/secret.txt",
                                  "/public/..%2fsecret.txt", "/public\\..\\secret.txt"}) {
        EXPECT_EQ(serve(table, path), "200 text/html <p>root</p>") << path;
    }
    EXPECT_EQ(serve(table, "/secret.txt"), "200 text/plain secret");
}

TEST(LocalSchemeHandler, ChoosesTheTypeFromTheBodyThenTheRequestedPath) {
    TestBundle bundle;
    bundle.add("/logo.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>")
        .add("/feed.xml", "<?xml version=\"1.0\"?><feed/>")
        .add("/data.json", "{\"a\":1}")
        .add("/index.html", "plain words, no tags");
    AssetTable table = bundle.table();
    EXPECT_EQ(serve(table, "/logo.svg").substr(0, 18), "200 image/svg+xml ");
    EXPECT_EQ(serve(table, "/feed.xml").substr(0, 13), "200 text/xml ");
    EXPECT_EQ(serve(table, "/data.json"), "200 application/json {\"a\":1}");
    // The page stands in for a missing file; without a signature the requested name decides.
    EXPECT_EQ(serve(table, "/report.csv"), "200 text/csv plain words, no tags");
    EXPECT_EQ(serve(table, "/report"), "200 text/html plain words, no tags");
}

// --- Content-security policy -------------------------------------------------------------------

std::vector<std::string> sourcesOf(std::string_view policy, std::string_view directive) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= policy.size()) {
        std::size_t end = policy.find("; ", start);
        if (end == std::string_view::npos) end = policy.size();
        std::string_view part = policy.substr(start, end - start);
        start = end + 2;
        std::size_t space = part.find(' ');
        if (part.substr(0, space) != directive) continue;
        std::vector<std::string> sources;
        while (space != std::string_view::npos) {
            std::size_t next = part.find(' ', space + 1);
            sources.emplace_back(part.substr(space + 1, next - space - 1));
            space = next;
        }
        return sources;
    }
    return {"(no " + std::string(directive) + ")"};
}

TEST(LocalSchemeHandler, WithAPolicyEachPlaceholderGetsItsOwnNonceAndTheHashFollows) {
    const std::string script(names::kScriptNoncePlaceholder);
    const std::string style(names::kStyleNoncePlaceholder);
    TestBundle bundle;
    bundle.add("/index.html", "<!doctype html><script nonce=\"" + script + "\">a()</script><script nonce=\"" + script +
                                  "\">b()</script><style nonce=\"" + style + "\">p{}</style>");
    auto shippedHashes = meludora::assetTable().globalHashes();
    bundle.globalHashes.assign(shippedHashes.begin(), shippedHashes.end());
    // One per script of the bundle: the front end's, the offline page's and the stopped page's.
    ASSERT_EQ(bundle.globalHashes.size(), 3u);
    AssetTable table = bundle.table();
    SecuritySettings settings;
    settings.contentSecurityPolicy = std::string("default-src 'self'; img-src 'self' data:");
    LocalSchemeHandler handler(table, settings, "https://service.example");

    HttpResponse response = handler.handle(request(localUrl("/")));

    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Type"), "text/html");
    std::string body = response.bodyText();
    EXPECT_EQ(body.find(script), std::string::npos);
    EXPECT_EQ(body.find(style), std::string::npos);
    std::vector<std::string> nonces;
    std::regex nonceAttribute("nonce=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), nonceAttribute); it != std::sregex_iterator(); ++it) {
        nonces.push_back((*it)[1]);
    }
    ASSERT_EQ(nonces.size(), 3u);
    EXPECT_NE(nonces[0], nonces[1]);

    auto policy = response.header("Content-Security-Policy");
    ASSERT_TRUE(policy.has_value());
    EXPECT_EQ(sourcesOf(*policy, "default-src"), std::vector<std::string>{"'self'"});
    EXPECT_EQ(sourcesOf(*policy, "img-src"), (std::vector<std::string>{"'self'", "data:"}));
    EXPECT_EQ(sourcesOf(*policy, "script-src"),
              (std::vector<std::string>{"'self'", "'nonce-" + nonces[0] + "'", "'nonce-" + nonces[1] + "'",
                                        std::string(bundle.globalHashes[0].source),
                                        std::string(bundle.globalHashes[1].source),
                                        std::string(bundle.globalHashes[2].source)}));
    EXPECT_EQ(sourcesOf(*policy, "style-src"), (std::vector<std::string>{"'self'", "'nonce-" + nonces[2] + "'"}));

    // A fresh request draws fresh nonces.
    std::string again = handler.handle(request(localUrl("/"))).bodyText();
    EXPECT_EQ(again.find("nonce=\"" + nonces[0] + "\""), std::string::npos);
}

TEST(LocalSchemeHandler, WithAPolicyTheShippedPagesCarryTheScriptHashes) {
    const AssetTable& table = meludora::assetTable();
    SecuritySettings settings;
    settings.contentSecurityPolicy = PolicyDirectives{{"default-src", {"'self'"}}};
    LocalSchemeHandler handler(table, settings, "https://service.example");

    HttpResponse page = handler.handle(request(localUrl("/index.html")));
    auto policy = page.header("Content-Security-Policy");
    ASSERT_TRUE(policy.has_value());
    ASSERT_EQ(table.globalHashes().size(), 3u);
    const std::string expected = "default-src 'self'; script-src 'self' " + std::string(table.globalHashes()[0].source) +
                                 " " + std::string(table.globalHashes()[1].source) + " " +
                                 std::string(table.globalHashes()[2].source);
    EXPECT_EQ(*policy, expected);
    EXPECT_EQ(page.bodyText(), decodedEntry(table, "/index.html"));
    HttpResponse offline = handler.handle(request(localUrl("/offline.html?reason=not-secure")));
    EXPECT_EQ(offline.header("Content-Security-Policy"), expected);
    HttpResponse stopped = handler.handle(request(localUrl("/stopped.html")));
    EXPECT_EQ(stopped.header("Content-Security-Policy"), expected);

    // Only HTML goes through the policy.
    HttpResponse script = handler.handle(request(localUrl("/assets/index-DdG3jFR9.js")));
    EXPECT_FALSE(script.header("Content-Security-Policy").has_value());
    EXPECT_EQ(script.bodyText(), decodedEntry(table, "/assets/index-DdG3jFR9.js"));
}

// --- Window origin -------------------------------------------------------------------------------

struct OriginCase {
    std::string_view address;
    bool useHttpsScheme;
    std::string_view origin;
};

std::ostream& operator<<(std::ostream& os, const OriginCase& c) { return os << c.address << " https=" << c.useHttpsScheme; }

class WindowOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(WindowOriginTest, FollowsTheStartAddress) {
    auto address = url::parse(GetParam().address);
    ASSERT_TRUE(address.ok()) << address.message();
    EXPECT_EQ(windowOrigin(*address, GetParam().useHttpsScheme), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, WindowOriginTest,
    testing::Values(OriginCase{"https://jogar.meludora.com.br/", false, "https://jogar.meludora.com.br"},
                    OriginCase{"https://jogar.meludora.com.br/", true, "https://jogar.meludora.com.br"},
                    OriginCase{"http://127.0.0.1:8080/start?x=1", false, "http://127.0.0.1:8080"},
                    OriginCase{"https://example.com:443/", false, "https://example.com"},
                    OriginCase{"https://user:pw@[::1]:9443/a", false, "https://[::1]:9443"},
                    OriginCase{"data:text/html,<p>hi</p>", false, "null"},
                    OriginCase{"data:text/html,<p>hi</p>", true, "null"},
                    OriginCase{"porthole://localhost/index.html", false, "http://porthole.localhost"},
                    OriginCase{"porthole://localhost/index.html", true, "https://porthole.localhost"},
                    OriginCase{"file:///C:/app/index.html", false, "http://file.localhost"},
                    OriginCase{"about:blank", true, "https://about.localhost"}));

TEST(WindowOrigin, AnHttpAddressWithoutAHostIsNull) {
    url::Url address;
    address.scheme = "http";
    EXPECT_EQ(windowOrigin(address, false), "null");
}

TEST(WindowOrigin, OfTheShippedServiceIsItsSchemeAndHost) {
    auto address = url::parse(meludora::serviceAddress());
    ASSERT_TRUE(address.ok());
    ASSERT_TRUE(address->host.has_value());
    EXPECT_EQ(windowOrigin(*address, false), "https://" + *address->host);
}

}  // namespace
}  // namespace porthole::assets
