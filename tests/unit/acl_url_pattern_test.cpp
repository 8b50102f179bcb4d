#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "core/acl/url_pattern.h"
#include "core/url/url.h"

namespace porthole::acl {
namespace {

using Part = UrlPattern::Part;

struct ComponentsCase {
    std::string_view pattern;
    std::string_view protocol, hostname, port, pathname, search, hash;
};

std::ostream& operator<<(std::ostream& os, const ComponentsCase& c) { return os << '"' << c.pattern << '"'; }

class UrlPatternComponentsTest : public testing::TestWithParam<ComponentsCase> {};

TEST_P(UrlPatternComponentsTest, SplitsThePatternString) {
    const ComponentsCase& c = GetParam();
    const Result<UrlPattern> pattern = UrlPattern::parse(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.message();
    EXPECT_EQ(pattern->component(Part::Protocol), c.protocol);
    EXPECT_EQ(pattern->component(Part::Hostname), c.hostname);
    EXPECT_EQ(pattern->component(Part::Port), c.port);
    EXPECT_EQ(pattern->component(Part::Pathname), c.pathname);
    EXPECT_EQ(pattern->component(Part::Search), c.search);
    EXPECT_EQ(pattern->component(Part::Hash), c.hash);
}

INSTANTIATE_TEST_SUITE_P(All, UrlPatternComponentsTest, testing::Values(
    ComponentsCase{"https://*.example.com/*", "https", "*.example.com", "", "/*", "*", "*"},
    // An omitted path matches any path; a given hostname pins the port to the default one.
    ComponentsCase{"https://example.com", "https", "example.com", "", "*", "*", "*"},
    ComponentsCase{"https://example.com:443/x", "https", "example.com", "", "/x", "*", "*"},
    ComponentsCase{"http://example.com:08080/x", "http", "example.com", "8080", "/x", "*", "*"},
    ComponentsCase{"https://example.com/a?q=1", "https", "example.com", "", "/a", "q=1", "*"},
    // A hash fixes everything before it.
    ComponentsCase{"https://example.com#top", "https", "example.com", "", "/", "", "top"},
    ComponentsCase{"https://example.com?*", "https", "example.com", "", "/", "*", "*"},
    ComponentsCase{"mailto:*", "mailto", "", "", "*", "*", "*"},
    ComponentsCase{"*://example.com/*", "*", "example.com", "", "/*", "*", "*"},
    ComponentsCase{"HTTPS://Example.COM/Path", "https", "example.com", "", "/Path", "*", "*"},
    // A special protocol needs no "//"; the ":" is escaped, or ":example" would be a name.
    ComponentsCase{"https\\:example.com/x", "https", "example.com", "", "/x", "*", "*"},
    ComponentsCase{"https://example.com/a\\*b", "https", "example.com", "", "/a\\*b", "*", "*"}));

// Constructor strings whose split the URL Pattern standard's test corpus fixes.
INSTANTIATE_TEST_SUITE_P(StandardCorpus, UrlPatternComponentsTest, testing::Values(
    // An escaped ":" still ends the protocol; the path of "data:" is given, and empty.
    ComponentsCase{"data\\:foobar", "data", "", "", "foobar", "*", "*"},
    ComponentsCase{"data:", "data", "", "", "", "*", "*"},
    ComponentsCase{"data\\:foo\\:bar@example.com", "data", "", "", "foo\\:bar@example.com", "*", "*"},
    // An escaped "?" starts the search even right after a wildcard.
    ComponentsCase{"https://example.com/*\\?foo", "https", "example.com", "", "/*", "foo", "*"},
    ComponentsCase{"https://example.com:8080#foo", "https", "example.com", "8080", "/", "", "foo"},
    ComponentsCase{"https://example.com/foo/**", "https", "example.com", "", "/foo/**", "*", "*"},
    ComponentsCase{"file:///foo/bar", "file", "", "", "/foo/bar", "*", "*"},
    ComponentsCase{"foo://bar", "foo", "bar", "", "*", "*", "*"},
    // An opaque path keeps its spaces.
    ComponentsCase{"javascript\\:var x = 1;", "javascript", "", "", "var x = 1;", "*", "*"}));

struct MatchCase {
    std::string_view pattern;
    std::string_view url;
    bool matches;
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c) {
    return os << '"' << c.pattern << "\" against " << c.url;
}

class UrlPatternMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatchTest, MatchesParsedUrls) {
    const MatchCase& c = GetParam();
    const Result<UrlPattern> pattern = UrlPattern::parse(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.message();
    const Result<url::Url> parsed = url::parse(c.url);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(pattern->matches(*parsed), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Subdomains, UrlPatternMatchTest, testing::Values(
    MatchCase{"https://*.example.com/*", "https://a.example.com/x", true},
    MatchCase{"https://*.example.com/*", "https://a.b.example.com/", true},
    MatchCase{"https://*.example.com/*", "https://A.Example.com/?q#h", true},
    MatchCase{"https://*.example.com/*", "https://a.example.com:443/", true},
    MatchCase{"https://*.example.com/*", "https://example.com/", false},
    MatchCase{"https://*.example.com/*", "http://a.example.com/", false},
    MatchCase{"https://*.example.com/*", "https://a.example.com:8443/", false},
    MatchCase{"https://*.example.com/*", "https://a.example.com.evil.test/", false},
    MatchCase{"https://*.example.com/*", "https://evil.test/.example.com/", false},
    MatchCase{"https://*.example.com/*", "https://user:pw@a.example.com/", true}));

INSTANTIATE_TEST_SUITE_P(PathsSearchesHashes, UrlPatternMatchTest, testing::Values(
    MatchCase{"https://example.com/app/*", "https://example.com/app/x?y", true},
    MatchCase{"https://example.com/app/*", "https://example.com/app/", true},
    MatchCase{"https://example.com/app/*", "https://example.com/apps", false},
    MatchCase{"https://example.com/app/*", "https://example.com/../app/x", true},  // resolved by the parser
    MatchCase{"https://example.com/a/*/c", "https://example.com/a/b/b/c", true},
    MatchCase{"https://example.com/a/*/c", "https://example.com/a/c", false},
    MatchCase{"https://example.com/a?q=1", "https://example.com/a?q=1#x", true},
    MatchCase{"https://example.com/a?q=1", "https://example.com/a?q=2", false},
    MatchCase{"https://example.com/a?q=1", "https://example.com/a", false},
    MatchCase{"https://example.com#top", "https://example.com/#top", true},
    MatchCase{"https://example.com#top", "https://example.com/?x#top", false},
    MatchCase{"https://example.com#top", "https://example.com/p#top", false},
    MatchCase{"https://example.com/a\\*b", "https://example.com/a*b", true},
    MatchCase{"https://example.com/a\\*b", "https://example.com/aXb", false},
    MatchCase{"https://example.com/caf%C3%A9", "https://example.com/caf\xC3\xA9", true}));

// "/foo/**" is "/foo" followed by a "/"-prefixed wildcard that may repeat or be absent.
INSTANTIATE_TEST_SUITE_P(StandardCorpus, UrlPatternMatchTest, testing::Values(
    MatchCase{"https://example.com/foo/**", "https://example.com/foo", true},
    MatchCase{"https://example.com/foo/**", "https://example.com/foo/", true},
    MatchCase{"https://example.com/foo/**", "https://example.com/foo/bar", true},
    MatchCase{"https://example.com/foo/**", "https://example.com/foo/bar/baz", true},
    MatchCase{"https://example.com/foo/**", "https://example.com/foobar", false},
    MatchCase{"https://example.com/foo/**", "https://example.com/fo", false},
    MatchCase{"https://example.com/foo/*", "https://example.com/foo", false},
    MatchCase{"data\\:foobar", "data:foobar", true},
    MatchCase{"data\\:foobar", "data:foobarbaz", false},
    MatchCase{"data:", "data:", true},
    MatchCase{"data:", "data:x", false},
    MatchCase{"data\\:foo\\:bar@example.com", "data:foo:bar@example.com", true},
    MatchCase{"https://example.com/*\\?foo", "https://example.com/?foo", true},
    MatchCase{"https://example.com/*\\?foo", "https://example.com/a/b?foo#x", true},
    MatchCase{"https://example.com/*\\?foo", "https://example.com/a?bar", false},
    MatchCase{"https://example.com:8080#foo", "https://example.com:8080/#foo", true},
    MatchCase{"https://example.com:8080#foo", "https://example.com:8080/?q#foo", false},
    MatchCase{"file:///foo/bar", "file:///foo/bar", true},
    MatchCase{"javascript\\:var x = 1;", "javascript:var x = 1;", true},
    MatchCase{"javascript\\:var x = 1;", "javascript:var%20x%20=%201;", false},
    // ")" on its own is an ordinary character.
    MatchCase{"https://example.com/a)", "https://example.com/a)", true}));

INSTANTIATE_TEST_SUITE_P(WholeSites, UrlPatternMatchTest, testing::Values(
    MatchCase{"https://jogar.meludora.com.br/", "https://jogar.meludora.com.br/", true},
    MatchCase{"https://jogar.meludora.com.br/", "https://jogar.meludora.com.br/jogo", false},
    MatchCase{"https://example.com", "https://example.com/anything?x#y", true},
    MatchCase{"https://example.com", "https://example.com:8443/", false},
    MatchCase{"http://localhost:8080/*", "http://localhost:8080/x", true},
    MatchCase{"http://localhost:8080/*", "http://localhost/x", false},
    MatchCase{"*://example.com/*", "wss://example.com/socket", true},
    MatchCase{"mailto:*", "mailto:someone@example.com", true},
    MatchCase{"mailto:*", "https://example.com/", false},
    MatchCase{"https://*", "https://example.com/", true},
    MatchCase{"https://*", "http://example.com/", false}));

TEST(UrlPatternComponents, MissingComponentsMatchAnything) {
    const Result<UrlPattern> pattern = UrlPattern::fromComponents({.hostname = "example.com"});
    ASSERT_TRUE(pattern.ok()) << pattern.message();
    EXPECT_EQ(pattern->component(Part::Protocol), "*");
    EXPECT_EQ(pattern->component(Part::Port), "*");
    EXPECT_TRUE(pattern->matches(*url::parse("http://example.com:81/x?y#z")));
    EXPECT_TRUE(pattern->matches(*url::parse("wss://example.com/")));
    EXPECT_FALSE(pattern->matches(*url::parse("https://www.example.com/")));
}

TEST(UrlPatternComponents, AcceptsTheSeparatorsOfUrlAccessors) {
    const Result<UrlPattern> pattern =
        UrlPattern::fromComponents({.protocol = "https:", .port = "443", .search = "?a=*", .hash = "#h"});
    ASSERT_TRUE(pattern.ok()) << pattern.message();
    EXPECT_EQ(pattern->component(Part::Protocol), "https");
    EXPECT_EQ(pattern->component(Part::Port), "");
    EXPECT_EQ(pattern->component(Part::Search), "a=*");
    EXPECT_EQ(pattern->component(Part::Hash), "h");
    EXPECT_TRUE(pattern->matches(*url::parse("https://x.test/p?a=1#h")));
    EXPECT_FALSE(pattern->matches(*url::parse("https://x.test/p?b=1#h")));
    EXPECT_FALSE(pattern->matches(*url::parse("https://x.test/p?a=1")));
}

TEST(UrlPatternComponents, EqualPatternsFromBothForms) {
    const Result<UrlPattern> fromString = UrlPattern::parse("https://example.com/a/*");
    const Result<UrlPattern> fromParts = UrlPattern::fromComponents(
        {.protocol = "https", .hostname = "example.com", .port = "", .pathname = "/a/*"});
    ASSERT_TRUE(fromString.ok() && fromParts.ok());
    EXPECT_TRUE(*fromString == *fromParts);
    EXPECT_FALSE(*fromString == *UrlPattern::parse("https://example.com/a/b"));
}

struct RefusalCase {
    std::string_view pattern;
    std::string_view problem;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << '"' << c.pattern << '"'; }

class UrlPatternRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(UrlPatternRefusalTest, RefusesWhatItCannotMatchExactly) {
    const Result<UrlPattern> pattern = UrlPattern::parse(GetParam().pattern);
    ASSERT_FALSE(pattern.ok()) << "accepted, pathname " << pattern->component(Part::Pathname);
    EXPECT_THAT(pattern.message(), testing::HasSubstr(std::string(GetParam().problem)));
    EXPECT_THAT(pattern.message(), testing::HasSubstr(std::string(GetParam().pattern)));
}

INSTANTIATE_TEST_SUITE_P(UnsupportedSyntax, UrlPatternRefusalTest, testing::Values(
    RefusalCase{"https://example.com/:id", "named groups"},
    RefusalCase{"https://example.com/books/:id/*", "named groups"},
    RefusalCase{"https://example.com/(\\d+)", "regular expression groups"},
    RefusalCase{"https://example.com/(.*)", "regular expression groups"},
    RefusalCase{"https://{www.}?example.com/", "groups (\"{...}\")"},
    RefusalCase{"http{s}://example.com/", "groups (\"{...}\")"},
    RefusalCase{"https://example.com/*?", "modifiers"},
    RefusalCase{"https://example.com/a+", "modifiers"},
    RefusalCase{"https://*?.example.com/", "modifiers"},
    RefusalCase{"https://example.com/?a?b", "modifiers"},
    RefusalCase{"https://example.com/#a:b", "named groups"}));

INSTANTIATE_TEST_SUITE_P(UnsupportedUrls, UrlPatternRefusalTest, testing::Values(
    RefusalCase{"/relative/*", "relative patterns"},
    RefusalCase{"example.com/*", "relative patterns"},
    RefusalCase{"https://user@example.com/", "user names and passwords"},
    RefusalCase{"https://[::1]/", "IPv6"},
    RefusalCase{"https://example.com:99999/", "out of range"},
    RefusalCase{"https://example.com:8x/", "only digits"},
    RefusalCase{"https://exa mple.com/", "ASCII host names"},
    RefusalCase{"https://ex\xC3\xA4mple.com/", "ASCII host names"},
    RefusalCase{"ht_tp://example.com/", "protocol"},
    RefusalCase{"https://example.com/a b", "percent-encoded"},
    RefusalCase{"https://example.com/caf\xC3\xA9", "percent-encoded"},
    RefusalCase{"https://example.com/a/../b", "segments"},
    RefusalCase{"https://example.com/./*", "segments"},
    RefusalCase{"https://example.com/a\\", "ends with"}));

INSTANTIATE_TEST_SUITE_P(StandardCorpus, UrlPatternRefusalTest, testing::Values(
    // ":foobar" is a named group, so the string has no protocol at all.
    RefusalCase{"data:foobar", "named group"},
    RefusalCase{"https:example.com/x", "named group"},
    RefusalCase{"javascript:var x = 1;", "named group"},
    RefusalCase{"https://foo\\:bar@example.com", "user names and passwords"},
    RefusalCase{"http://[\\:\\:1]/", "IPv6"},
    RefusalCase{"(caf\xC3\xA9)://foo", "regular expression groups"},
    RefusalCase{"{https://}example.com/foo", "relative patterns"},
    RefusalCase{"https://example.com/*?foo", "modifiers"},
    RefusalCase{"https://example.com/foo/*+", "modifiers"}));

TEST(UrlPatternComponents, RefusesAPathASpecialUrlCannotHave) {
    const Result<UrlPattern> pattern = UrlPattern::fromComponents({.protocol = "https", .pathname = "app/*"});
    ASSERT_FALSE(pattern.ok());
    EXPECT_THAT(pattern.message(), testing::HasSubstr("can never match"));
}

TEST(UrlPatternComponents, KeepsSpacesInAnOpaquePath) {
    const Result<UrlPattern> pattern =
        UrlPattern::fromComponents({.protocol = "javascript", .pathname = "var x = 1;"});
    ASSERT_TRUE(pattern.ok()) << pattern.message();
    EXPECT_EQ(pattern->component(Part::Pathname), "var x = 1;");
    EXPECT_TRUE(pattern->matches(*url::parse("javascript:var x = 1;")));
    EXPECT_FALSE(pattern->matches(*url::parse("javascript:var x = 2;")));
}

TEST(UrlPatternComponents, RefusesSpacesInAPathThatMayBeSpecial) {
    // With any protocol the path may be an http one, which holds a space as "%20".
    const Result<UrlPattern> pattern = UrlPattern::fromComponents({.pathname = "var x = 1;"});
    ASSERT_FALSE(pattern.ok());
    EXPECT_THAT(pattern.message(), testing::HasSubstr("percent-encoded"));
}

TEST(UrlPatternComponents, RepeatedWildcardInAPathGivenOnItsOwn) {
    const Result<UrlPattern> pattern = UrlPattern::fromComponents({.pathname = "/foo/**"});
    ASSERT_TRUE(pattern.ok()) << pattern.message();
    EXPECT_TRUE(pattern->matches(*url::parse("http://a.test/foo")));
    EXPECT_TRUE(pattern->matches(*url::parse("wss://a.test/foo/bar/baz")));
    EXPECT_FALSE(pattern->matches(*url::parse("https://a.test/foobar")));
}

TEST(UrlPatternComponents, RefusesGroupSyntaxInAnyComponent) {
    EXPECT_FALSE(UrlPattern::fromComponents({.hostname = ":sub.example.com"}).ok());
    EXPECT_FALSE(UrlPattern::fromComponents({.port = "(80|443)"}).ok());
    EXPECT_FALSE(UrlPattern::fromComponents({.search = "q=*+"}).ok());
    EXPECT_FALSE(UrlPattern::fromComponents({.hash = "{a}"}).ok());
}

}  // namespace
}  // namespace porthole::acl
