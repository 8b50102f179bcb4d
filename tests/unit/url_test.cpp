#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/url/url.h"

namespace porthole::url {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct ParseCase {
    std::string_view input;
    const char* base;  // nullptr: no base
    std::string_view href;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
    return os << '"' << c.input << "\" against " << (c.base ? c.base : "(none)");
}

Result<Url> parseWithBase(std::string_view input, const char* base) {
    if (!base) return parse(input);
    Result<Url> baseUrl = parse(base);
    if (!baseUrl) return baseUrl.error();
    return parse(input, &*baseUrl);
}

class UrlParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(UrlParseTest, SerialisesAndReparsesToTheSameUrl) {
    const ParseCase& c = GetParam();
    Result<Url> url = parseWithBase(c.input, c.base);
    ASSERT_TRUE(url.ok()) << url.message();
    EXPECT_EQ(url->href(), c.href);

    Result<Url> again = parse(url->href());
    ASSERT_TRUE(again.ok()) << again.message();
    EXPECT_EQ(*again, *url);
}

INSTANTIATE_TEST_SUITE_P(Absolute, UrlParseTest, testing::Values(
    // The standard's example table.
    ParseCase{"https:example.org", nullptr, "https://example.org/"},
    ParseCase{"https://////example.com///", nullptr, "https://example.com///"},
    ParseCase{"https://example.com/././foo", nullptr, "https://example.com/foo"},
    ParseCase{"https://EXAMPLE.com/../x", nullptr, "https://example.com/x"},
    ParseCase{"https://user:password@example.org/", nullptr, "https://user:password@example.org/"},
    ParseCase{"https://example.org/foo bar", nullptr, "https://example.org/foo%20bar"},
    ParseCase{"https://example.org//", nullptr, "https://example.org//"},
    ParseCase{"https://example.com/[]?[]#[]", nullptr, "https://example.com/[]?[]#[]"},
    ParseCase{"https://example/%?%#%", nullptr, "https://example/%?%#%"},
    ParseCase{"https://example/%25?%25#%25", nullptr, "https://example/%25?%25#%25"},
    ParseCase{"file:///C|/demo", nullptr, "file:///C:/demo"},
    ParseCase{"file://loc%61lhost/", nullptr, "file:///"},
    // Trimming and tab/newline removal.
    ParseCase{"\x01 \x1fhttp://example.com/ \x1f", nullptr, "http://example.com/"},
    ParseCase{"ht\ttp://ex\nample.com/a\rb", nullptr, "http://example.com/ab"},
    ParseCase{"HTTP://Example.COM", nullptr, "http://example.com/"},
    ParseCase{"http:\\\\example.com\\a\\b", nullptr, "http://example.com/a/b"},
    // Dot segments, including their percent-encoded forms.
    ParseCase{"http://h/a/b/../c/./d", nullptr, "http://h/a/c/d"},
    ParseCase{"http://h/a/%2e%2E/b/%2E/c", nullptr, "http://h/b/c"},
    ParseCase{"http://h/a/.%2e/b/%2e./c", nullptr, "http://h/c"},
    ParseCase{"http://h/a/..", nullptr, "http://h/"},
    ParseCase{"http://h/a/.", nullptr, "http://h/a/"},
    ParseCase{"http://h/../../..", nullptr, "http://h/"},
    ParseCase{"http://h/a/...", nullptr, "http://h/a/..."},
    ParseCase{"http://h/a/%2e%2e?q", nullptr, "http://h/?q"},
    // Ports: the scheme's default is dropped.
    ParseCase{"http://example.com:80/", nullptr, "http://example.com/"},
    ParseCase{"https://example.com:443/", nullptr, "https://example.com/"},
    ParseCase{"ws://example.com:80/", nullptr, "ws://example.com/"},
    ParseCase{"wss://example.com:443/", nullptr, "wss://example.com/"},
    ParseCase{"ftp://example.com:21/", nullptr, "ftp://example.com/"},
    ParseCase{"http://example.com:0000080/", nullptr, "http://example.com/"},
    ParseCase{"http://example.com:443/", nullptr, "http://example.com:443/"},
    ParseCase{"http://example.com:65535", nullptr, "http://example.com:65535/"},
    ParseCase{"http://example.com:/", nullptr, "http://example.com/"},
    ParseCase{"sc://example.com:80/", nullptr, "sc://example.com:80/"},
    // Credentials.
    ParseCase{"http://user:pa:ss@host/", nullptr, "http://user:pa%3Ass@host/"},
    ParseCase{"http://a@b@c/", nullptr, "http://a%40b@c/"},
    ParseCase{"http://:@host/", nullptr, "http://host/"},
    ParseCase{"http://:pw@host/", nullptr, "http://:pw@host/"},
    ParseCase{"https://us er@host", nullptr, "https://us%20er@host/"},
    // Percent-encoding of path, query and fragment.
    ParseCase{"http://h/{}^`\"<> ?", nullptr, "http://h/%7B%7D%5E%60%22%3C%3E%20?"},
    ParseCase{"http://h/?a'b \"<>`{}#f g\"<>`'{}", nullptr, "http://h/?a%27b%20%22%3C%3E`{}#f%20g%22%3C%3E%60'{}"},
    ParseCase{"sc://h/?a'b", nullptr, "sc://h/?a'b"},
    ParseCase{"http://h/caf\xC3\xA9?\xC3\xA9#\xC3\xA9", nullptr, "http://h/caf%C3%A9?%C3%A9#%C3%A9"},
    ParseCase{"http://h/\xFF", nullptr, "http://h/%EF%BF%BD"},
    ParseCase{"http://h/a?#", nullptr, "http://h/a?#"},
    // Non-special schemes: opaque hosts and opaque paths.
    ParseCase{"sc://x/", nullptr, "sc://x/"},
    ParseCase{"sc://\xC3\xB1.test/", nullptr, "sc://%C3%B1.test/"},
    ParseCase{"sc://Ex%41mple/", nullptr, "sc://Ex%41mple/"},
    ParseCase{"foo://", nullptr, "foo://"},
    ParseCase{"sc:\\../", nullptr, "sc:\\../"},
    ParseCase{"sc::a@example.net", nullptr, "sc::a@example.net"},
    ParseCase{"mailto:Someone@Example.com", nullptr, "mailto:Someone@Example.com"},
    ParseCase{"data:text/plain,a b", nullptr, "data:text/plain,a b"},
    ParseCase{"sc:ab ?q", nullptr, "sc:ab%20?q"},
    ParseCase{"sc:ab #f", nullptr, "sc:ab%20#f"},
    ParseCase{"sc:\x01\x7F\xC3\xA9", nullptr, "sc:%01%7F%C3%A9"},
    ParseCase{"non-spec:/.//", nullptr, "non-spec:/.//"},
    ParseCase{"non-spec:/..//p", nullptr, "non-spec:/.//p"},
    ParseCase{"non-spec:/a/../b", nullptr, "non-spec:/b"},
    ParseCase{"sc://h/a\\..\\b", nullptr, "sc://h/a\\..\\b"},
    // file: URLs and Windows drive letters.
    ParseCase{"file://localhost/etc/x", nullptr, "file:///etc/x"},
    ParseCase{"file://LOCALHOST/x", nullptr, "file:///x"},
    ParseCase{"file://Host/C:/x", nullptr, "file://host/C:/x"},
    ParseCase{"file://C|/x", nullptr, "file:///C:/x"},
    ParseCase{"file:c:\\foo\\bar.html", nullptr, "file:///c:/foo/bar.html"},
    ParseCase{"file:///C:/../..", nullptr, "file:///C:/"},
    ParseCase{"file:/a/../../b", nullptr, "file:///b"},
    ParseCase{"file://1.2.3.4/x", nullptr, "file://1.2.3.4/x"},
    ParseCase{"file:x", nullptr, "file:///x"}));

INSTANTIATE_TEST_SUITE_P(Hosts, UrlParseTest, testing::Values(
    ParseCase{"https://0x7f.1/", nullptr, "https://127.0.0.1/"},
    ParseCase{"https://127.0.0.1./", nullptr, "https://127.0.0.1/"},
    ParseCase{"http://0300.0250.01.01/", nullptr, "http://192.168.1.1/"},
    ParseCase{"http://192.168.257/", nullptr, "http://192.168.1.1/"},
    ParseCase{"http://3232235777/", nullptr, "http://192.168.1.1/"},
    ParseCase{"http://0xffffffff/", nullptr, "http://255.255.255.255/"},
    ParseCase{"http://0x/", nullptr, "http://0.0.0.0/"},
    ParseCase{"http://00000000000000000000001/", nullptr, "http://0.0.0.1/"},
    ParseCase{"http://%30%78%37%66.1/", nullptr, "http://127.0.0.1/"},
    ParseCase{"http://EX%41MPLE.com/", nullptr, "http://example.com/"},
    ParseCase{"http://1.2.3.4x/", nullptr, "http://1.2.3.4x/"},
    ParseCase{"http://foo.bar.baz1/", nullptr, "http://foo.bar.baz1/"},
    ParseCase{"http://./", nullptr, "http://./"},
    ParseCase{"http://a_b-c!$&'()*+,;=.test/", nullptr, "http://a_b-c!$&'()*+,;=.test/"},
    ParseCase{"http://xn--mnchen-3ya.de/", nullptr, "http://xn--mnchen-3ya.de/"},
    ParseCase{"http://XN--MNCHEN-3YA.de/", nullptr, "http://xn--mnchen-3ya.de/"},
    ParseCase{"https://[0:0::1]", nullptr, "https://[::1]/"},
    ParseCase{"http://[1:0::]", nullptr, "http://[1::]/"},
    ParseCase{"http://[::]", nullptr, "http://[::]/"},
    ParseCase{"http://[1:2:3:4:5:6:7:8]/", nullptr, "http://[1:2:3:4:5:6:7:8]/"},
    ParseCase{"http://[0:f:0:0:f:f:0:0]/", nullptr, "http://[0:f::f:f:0:0]/"},
    ParseCase{"http://[1:0:0:2::3:0]/", nullptr, "http://[1::2:0:0:3:0]/"},
    ParseCase{"http://[1:0:2:3:4:5:6:7]/", nullptr, "http://[1:0:2:3:4:5:6:7]/"},
    ParseCase{"http://[ABCD:00ef::0]/", nullptr, "http://[abcd:ef::]/"},
    ParseCase{"http://[::127.0.0.1]/", nullptr, "http://[::7f00:1]/"},
    ParseCase{"http://[0:0:0:0:0:ffff:1.2.3.4]:8080/", nullptr, "http://[::ffff:102:304]:8080/"},
    ParseCase{"sc://[::1]/", nullptr, "sc://[::1]/"}));

INSTANTIATE_TEST_SUITE_P(Relative, UrlParseTest, testing::Values(
    // The standard's examples.
    ParseCase{"hello:world", "https://example.com/", "hello:world"},
    ParseCase{"https:example.org", "https://example.com/", "https://example.com/example.org"},
    ParseCase{"\\example\\..\\demo/.\\", "https://example.com/", "https://example.com/demo/"},
    ParseCase{"example", "https://example.com/demo", "https://example.com/example"},
    ParseCase{"..", "file:///C:/demo", "file:///C:/"},
    // Classic reference resolution.
    ParseCase{"g:h", "http://a/b/c/d;p?q", "g:h"},
    ParseCase{"g", "http://a/b/c/d;p?q", "http://a/b/c/g"},
    ParseCase{"./g", "http://a/b/c/d;p?q", "http://a/b/c/g"},
    ParseCase{"g/", "http://a/b/c/d;p?q", "http://a/b/c/g/"},
    ParseCase{"/g", "http://a/b/c/d;p?q", "http://a/g"},
    ParseCase{"//g", "http://a/b/c/d;p?q", "http://g/"},
    ParseCase{"?y", "http://a/b/c/d;p?q", "http://a/b/c/d;p?y"},
    ParseCase{"g?y", "http://a/b/c/d;p?q", "http://a/b/c/g?y"},
    ParseCase{"#s", "http://a/b/c/d;p?q", "http://a/b/c/d;p?q#s"},
    ParseCase{"g#s", "http://a/b/c/d;p?q", "http://a/b/c/g#s"},
    ParseCase{";x", "http://a/b/c/d;p?q", "http://a/b/c/;x"},
    ParseCase{"", "http://a/b/c/d;p?q#f", "http://a/b/c/d;p?q"},
    ParseCase{".", "http://a/b/c/d;p?q", "http://a/b/c/"},
    ParseCase{"..", "http://a/b/c/d;p?q", "http://a/b/"},
    ParseCase{"../..", "http://a/b/c/d;p?q", "http://a/"},
    ParseCase{"../../../g", "http://a/b/c/d;p?q", "http://a/g"},
    ParseCase{"/./g", "http://a/b/c/d;p?q", "http://a/g"},
    ParseCase{"g..", "http://a/b/c/d;p?q", "http://a/b/c/g.."},
    ParseCase{"g;x=1/../y", "http://a/b/c/d;p?q", "http://a/b/c/y"},
    ParseCase{"%2e%2E/g", "http://a/b/c/d;p?q", "http://a/b/g"},
    ParseCase{"  \t/g\n ", "http://a/b/c/d;p?q", "http://a/g"},
    // Scheme-relative and same-scheme forms.
    ParseCase{"http:g", "http://a/b/c/d", "http://a/b/c/g"},
    ParseCase{"http:/g", "http://a/b/c/d", "http://a/g"},
    ParseCase{"https:g", "http://a/b/c/d", "https://g/"},
    ParseCase{"\\\\other\\x", "http://a/b/c/d", "http://other/x"},
    ParseCase{"/g", "http://user:pw@a:8080/b", "http://user:pw@a:8080/g"},
    // Non-special base: backslash is an ordinary character.
    ParseCase{"../c", "sc://host/a/b", "sc://host/c"},
    ParseCase{"\\c", "sc://host/a/b", "sc://host/a/\\c"},
    ParseCase{"//other/x", "sc://host/a/b", "sc://other/x"},
    // Opaque base: only a fragment can be resolved.
    ParseCase{"#frag", "mailto:x@y.z?s", "mailto:x@y.z?s#frag"},
    // file: bases keep the drive letter and the host.
    ParseCase{"/foo", "file:///C:/x", "file:///C:/foo"},
    ParseCase{"/d:/foo", "file:///C:/x", "file:///d:/foo"},
    ParseCase{"d|", "file:///C:/x", "file:///d:"},
    ParseCase{"d:", "file:///C:/x", "d:"},
    ParseCase{"y", "file://host/a/x", "file://host/a/y"},
    ParseCase{"?q", "file://host/a/x?old", "file://host/a/x?q"},
    ParseCase{"//h2/z", "file://host/a/x", "file://h2/z"}));

struct FailureCase {
    std::string_view input;
    const char* base;
    std::string_view fault;  // part of the message
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << '"' << c.input << '"'; }

class UrlFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(UrlFailureTest, IsRefusedNamingTheFault) {
    const FailureCase& c = GetParam();
    Result<Url> url = parseWithBase(c.input, c.base);
    ASSERT_FALSE(url.ok()) << "parsed as " << url->href();
    EXPECT_TRUE(url.message().starts_with("invalid URL: ")) << url.message();
    EXPECT_NE(url.message().find(c.fault), std::string::npos) << url.message();
}

INSTANTIATE_TEST_SUITE_P(All, UrlFailureTest, testing::Values(
    FailureCase{"example", nullptr, "missing scheme"},
    FailureCase{"", nullptr, "missing scheme"},
    FailureCase{"1http://x/", nullptr, "missing scheme"},
    FailureCase{"y", "mailto:x@y.z", "hierarchical"},
    FailureCase{"https://ex ample.org/", nullptr, "forbidden code point"},
    FailureCase{"http://ex%20ample/", nullptr, "forbidden code point"},
    FailureCase{"http://ex%00ample/", nullptr, "forbidden code point"},
    FailureCase{"http://%zz/", nullptr, "forbidden code point"},
    FailureCase{"http://a<b/", nullptr, "forbidden code point"},
    FailureCase{"sc://a b/", nullptr, "forbidden code point"},
    FailureCase{"sc://a^b/", nullptr, "forbidden code point"},
    FailureCase{"sc://h\\a/", nullptr, "forbidden code point"},
    FailureCase{"http://[www.example.com]/", nullptr, "IPv6"},
    FailureCase{"http://[::1.2.3.4x]", nullptr, "IPv6"},
    FailureCase{"http://[::1.2.3.]", nullptr, "IPv6"},
    FailureCase{"http://[::1.2.]", nullptr, "IPv6"},
    FailureCase{"http://[::1.]", nullptr, "IPv6"},
    FailureCase{"http://[::01.2.3.4]", nullptr, "IPv6"},
    FailureCase{"http://[::1.2.3.256]", nullptr, "IPv6"},
    FailureCase{"http://[1:2:3:4:5:6:7:8:9]", nullptr, "IPv6"},
    FailureCase{"http://[1:2:3:4:5:6:7]", nullptr, "IPv6"},
    FailureCase{"http://[1::2::3]", nullptr, "IPv6"},
    FailureCase{"http://[:1]", nullptr, "IPv6"},
    FailureCase{"http://[1:]", nullptr, "IPv6"},
    FailureCase{"http://[12345::]", nullptr, "IPv6"},
    FailureCase{"http://[::1/", nullptr, "IPv6"},
    FailureCase{"https://1.2.3.4.5/", nullptr, "IPv4"},
    FailureCase{"https://test.42", nullptr, "IPv4"},
    FailureCase{"https://255.255.4000.1", nullptr, "IPv4"},
    FailureCase{"http://4294967296/", nullptr, "IPv4"},
    FailureCase{"http://1.2.3.256/", nullptr, "IPv4"},
    FailureCase{"http://1.2.3.09/", nullptr, "IPv4"},
    FailureCase{"http://foo.0x/", nullptr, "IPv4"},
    FailureCase{"http://99999999999999999999999/", nullptr, "IPv4"},
    FailureCase{"http://ex\xC3\xA4mple.org/", nullptr, "internationalised domain names are not supported"},
    FailureCase{"http://ex%C3%A4mple.org/", nullptr, "internationalised domain names are not supported"},
    FailureCase{"http://xn--/", nullptr, "Punycode"},
    FailureCase{"http://xn--abc-/", nullptr, "Punycode"},
    FailureCase{"http://a.xn--9/", nullptr, "Punycode"},
    FailureCase{"https://example.com:demo", nullptr, "port"},
    FailureCase{"http://x:65536/", nullptr, "port out of range"},
    FailureCase{"http://x:99999999999999999999/", nullptr, "port out of range"},
    FailureCase{"http://:80/", nullptr, "missing host"},
    FailureCase{"https:///", nullptr, "missing host"},
    FailureCase{"http://?q", nullptr, "missing host"},
    FailureCase{"http://user@/", nullptr, "credentials without a host"},
    FailureCase{"sc://te@s:t@/x", nullptr, "credentials without a host"},
    FailureCase{"file://a b/", nullptr, "forbidden code point"}));

TEST(UrlComponents, GettersOfAFullUrl) {
    Result<Url> url = parse("HTTPS://us%65r:p%40ss@Example.COM:8443/p/a%2Fb/?q=1&r#frag");
    ASSERT_TRUE(url.ok()) << url.message();
    EXPECT_TRUE(url->isSpecial());
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->username, "us%65r");
    EXPECT_EQ(url->password, "p%40ss");
    EXPECT_EQ(url->hostname(), "example.com");
    EXPECT_EQ(url->port, std::uint16_t{8443});
    EXPECT_EQ(url->portText(), "8443");
    EXPECT_EQ(url->path, (std::vector<std::string>{"p", "a%2Fb", ""}));
    EXPECT_EQ(url->pathname(), "/p/a%2Fb/");
    EXPECT_EQ(url->search(), "?q=1&r");
    EXPECT_EQ(url->hash(), "#frag");
    EXPECT_EQ(url->origin(), "https://example.com:8443");
}

TEST(UrlComponents, EmptyQueryAndFragmentAreKeptButHiddenFromTheGetters) {
    Result<Url> url = parse("http://h/?#");
    ASSERT_TRUE(url.ok()) << url.message();
    EXPECT_EQ(url->query, "");
    EXPECT_EQ(url->fragment, "");
    EXPECT_EQ(url->search(), "");
    EXPECT_EQ(url->hash(), "");
    EXPECT_EQ(url->href(), "http://h/?#");
}

TEST(UrlComponents, OpaquePathUrlHasNoHost) {
    Result<Url> url = parse("mailto:someone@example.com?subject=hi");
    ASSERT_TRUE(url.ok()) << url.message();
    EXPECT_FALSE(url->isSpecial());
    EXPECT_FALSE(url->host.has_value());
    EXPECT_EQ(url->hostname(), "");
    EXPECT_EQ(url->opaquePath, "someone@example.com");
    EXPECT_TRUE(url->path.empty());
    EXPECT_EQ(url->pathname(), "someone@example.com");
    EXPECT_EQ(url->search(), "?subject=hi");
}

TEST(UrlComponents, EmptyHostIsDistinctFromNoHost) {
    Result<Url> withEmptyHost = parse("sc:///x");
    Result<Url> withoutHost = parse("sc:/x");
    ASSERT_TRUE(withEmptyHost.ok() && withoutHost.ok());
    EXPECT_EQ(withEmptyHost->host, "");
    EXPECT_FALSE(withoutHost->host.has_value());
    EXPECT_EQ(withEmptyHost->href(), "sc:///x");
    EXPECT_EQ(withoutHost->href(), "sc:/x");
}

struct OriginCase {
    std::string_view input;
    std::string_view origin;
};

std::ostream& operator<<(std::ostream& os, const OriginCase& c) { return os << '"' << c.input << '"'; }

class UrlOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(UrlOriginTest, SerialisesTheOrigin) {
    Result<Url> url = parse(GetParam().input);
    ASSERT_TRUE(url.ok()) << url.message();
    EXPECT_EQ(url->origin(), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(All, UrlOriginTest, testing::Values(
    OriginCase{"https://example.com/a?b#c", "https://example.com"},
    OriginCase{"https://user:pw@example.com:8443/", "https://example.com:8443"},
    OriginCase{"http://example.com:80/", "http://example.com"},
    OriginCase{"http://example.com:443/", "http://example.com:443"},
    OriginCase{"http://[::1]:8080/", "http://[::1]:8080"},
    OriginCase{"http://0x7f.1/", "http://127.0.0.1"},
    OriginCase{"ws://example.com:81/", "ws://example.com:81"},
    OriginCase{"wss://example.com/", "wss://example.com"},
    OriginCase{"ftp://example.com/x", "ftp://example.com"},
    OriginCase{"blob:https://example.com:443/uuid", "https://example.com"},
    OriginCase{"blob:http://example.com:8080/uuid", "http://example.com:8080"},
    OriginCase{"blob:ftp://example.com/uuid", "null"},
    OriginCase{"blob:d3958f5c-0777-0845-9dcf-2cb28783acaf", "null"},
    OriginCase{"file:///etc/hosts", "null"},
    OriginCase{"data:text/plain,hi", "null"},
    OriginCase{"sc://example.com/", "null"},
    OriginCase{"javascript:alert(1)", "null"}));

TEST(UrlPercent, DecodeLeavesMalformedEscapesAlone) {
    EXPECT_EQ(percentDecodeBytes("%41%zz%4"), "A%zz%4");
    EXPECT_EQ(percentDecodeBytes("%%41%"), "%A%");
    EXPECT_EQ(percentDecodeBytes("%2f%2F%00"), "//\0"sv);
    EXPECT_EQ(percentDecodeBytes("%FF"), "\xFF");
}

TEST(UrlPercent, LossyDecodeReplacesInvalidUtf8) {
    EXPECT_EQ(percentDecodeUtf8Lossy("caf%C3%A9"), "caf\xC3\xA9");
    EXPECT_EQ(percentDecodeUtf8Lossy("%FFa"), std::string(kReplacement) + "a");
    EXPECT_EQ(percentDecodeUtf8Lossy("plain"), "plain");
    EXPECT_EQ(percentDecodeUtf8Lossy(""), "");
    EXPECT_EQ(percentDecodeUtf8Lossy("%41%zz%4"), "A%zz%4");
    EXPECT_EQ(percentDecodeUtf8Lossy("a\xC3\xA9%C3"), "a\xC3\xA9" + std::string(kReplacement));
    EXPECT_EQ(percentDecodeUtf8Lossy("%E2%9C"), kReplacement);
}

TEST(UrlPercent, Utf8LossyReplacesEachMaximalInvalidSubsequence) {
    const std::string r(kReplacement);
    struct Case {
        std::string_view bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"plain \xE2\x82\xAC \xF0\x9F\x98\x80", "plain \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC3", r},                                    // truncated at the end
        {"\xF0\x9F\x98" "A", r + "A"},                  // truncated before ASCII: one replacement
        {"\xC0\xAF", r + r},                            // overlong lead bytes are never valid
        {"\xE0\x80\x80", r + r + r},                    // overlong three-byte form
        {"\xED\xA0\x80", r + r + r},                    // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},            // above U+10FFFF
        {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},   // broken sequence followed by a good one
        {"\x80\xBF", r + r},                            // stray continuation bytes
    };
    for (const Case& c : cases) EXPECT_EQ(toUtf8Lossy(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(UrlPercent, EncodeSetsNestAsDefined) {
    const std::string_view input = " \"#$%&'+,/:;<=>?@[\\]^`{|}~\x7F\xC3\xA9";
    struct Case {
        EncodeSet set;
        std::string_view expected;
    };
    const Case cases[] = {
        {EncodeSet::C0Control, " \"#$%&'+,/:;<=>?@[\\]^`{|}~%7F%C3%A9"},
        {EncodeSet::Fragment, "%20%22#$%&'+,/:;%3C=%3E?@[\\]^%60{|}~%7F%C3%A9"},
        {EncodeSet::Query, "%20%22%23$%&'+,/:;%3C=%3E?@[\\]^`{|}~%7F%C3%A9"},
        {EncodeSet::SpecialQuery, "%20%22%23$%&%27+,/:;%3C=%3E?@[\\]^`{|}~%7F%C3%A9"},
        {EncodeSet::Path, "%20%22%23$%&'+,/:;%3C=%3E%3F@[\\]%5E%60%7B|%7D~%7F%C3%A9"},
        {EncodeSet::Userinfo, "%20%22%23$%&'+,%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D~%7F%C3%A9"},
        {EncodeSet::Component,
         "%20%22%23%24%25%26'%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D~%7F%C3%A9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentEncode(input, c.set), c.expected) << static_cast<int>(c.set);
    }
    EXPECT_EQ(percentEncode("\x01\x1F" "a", EncodeSet::C0Control), "%01%1Fa");
    EXPECT_EQ(percentEncode("\xFF", EncodeSet::C0Control), "%EF%BF%BD");
}

}  // namespace
}  // namespace porthole::url
