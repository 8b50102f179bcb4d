// Reading request bodies under the limit, and the JSON bounds on what a page may send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/app/request_body.h"
#include "core/bridge/json_text.h"

namespace porthole {
namespace {

// A body of `size` bytes delivered in chunks of at most `chunk`, failing once `failAt` bytes were
// delivered; counts what it was asked for.
struct FakeStream {
    std::size_t size = 0;
    std::size_t chunk = 4096;
    std::optional<std::size_t> failAt;
    std::size_t delivered = 0;

    BodyChunkReader reader() {
        return [this](std::uint8_t* buffer, std::size_t capacity) -> Result<std::size_t> {
            if (failAt && delivered >= *failAt) return fail("connection reset");
            std::size_t n = std::min({capacity, chunk, size - delivered});
            if (failAt) n = std::min(n, *failAt - delivered);
            for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<std::uint8_t>((delivered + i) % 251);
            delivered += n;
            return n;
        };
    }
};

TEST(RequestBody, OutcomesAroundTheLimit) {
    constexpr std::size_t kLimit = 10000;
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t chunk;
        std::optional<std::size_t> failAt;
        BodyRead::Outcome outcome;
        std::size_t bytes;
    };
    const std::vector<Case> cases{
        {"empty body", 0, 4096, std::nullopt, BodyRead::Outcome::Complete, 0},
        {"short body", 17, 4096, std::nullopt, BodyRead::Outcome::Complete, 17},
        {"exactly the limit", kLimit, 4096, std::nullopt, BodyRead::Outcome::Complete, kLimit},
        {"exactly the limit, byte by byte", kLimit, 1, std::nullopt, BodyRead::Outcome::Complete, kLimit},
        {"one byte over", kLimit + 1, 4096, std::nullopt, BodyRead::Outcome::TooLarge, 0},
        {"one byte over, one chunk", kLimit + 1, kLimit + 1, std::nullopt, BodyRead::Outcome::TooLarge, 0},
        {"far over", 50 * kLimit, 4096, std::nullopt, BodyRead::Outcome::TooLarge, 0},
        {"fails at once", 100, 4096, 0, BodyRead::Outcome::Failed, 0},
        {"fails half way", 5000, 1000, 2500, BodyRead::Outcome::Failed, 0},
    };
    for (const Case& c : cases) {
        FakeStream stream{c.size, c.chunk, c.failAt};
        BodyRead read = readRequestBody(stream.reader(), kLimit);
        EXPECT_EQ(read.outcome, c.outcome) << c.what;
        EXPECT_EQ(read.bytes.size(), c.bytes) << c.what;
        EXPECT_LE(stream.delivered, kLimit + 1) << c.what << ": read past the limit";
        if (c.outcome == BodyRead::Outcome::Failed) {
            EXPECT_EQ(read.error, "connection reset") << c.what;
        }
        if (c.outcome == BodyRead::Outcome::Complete) {
            for (std::size_t i = 0; i < read.bytes.size(); ++i)
                ASSERT_EQ(read.bytes[i], i % 251) << c.what << " at byte " << i;
        }
    }
}

TEST(RequestBody, AnEndlessBodyStopsOneBytePastTheLimit) {
    std::size_t delivered = 0;
    BodyRead read = readRequestBody(
        [&](std::uint8_t* buffer, std::size_t capacity) -> Result<std::size_t> {
            std::memset(buffer, 'x', capacity);
            delivered += capacity;
            return capacity;
        },
        1 << 20);
    EXPECT_EQ(read.outcome, BodyRead::Outcome::TooLarge);
    EXPECT_EQ(delivered, (1u << 20) + 1);
}

TEST(RequestBody, AReaderClaimingMoreThanItWasGivenRoomForIsAFailure) {
    BodyRead read = readRequestBody([](std::uint8_t*, std::size_t capacity) -> Result<std::size_t> { return capacity + 1; },
                                    100);
    EXPECT_EQ(read.outcome, BodyRead::Outcome::Failed);
    EXPECT_TRUE(read.bytes.empty());
}

TEST(RequestBody, AKnownLengthOverTheLimitIsRefusedUnread) {
    for (std::uint64_t length : {std::uint64_t{101}, std::uint64_t{1} << 40}) {
        FakeStream stream{200};
        BodyRead read = readRequestBody(stream.reader(), 100, length);
        EXPECT_EQ(read.outcome, BodyRead::Outcome::TooLarge) << length;
        EXPECT_EQ(stream.delivered, 0u) << length;
    }
    // A length within the limit is only a hint: the body read is what counts.
    FakeStream longer{150};
    EXPECT_EQ(readRequestBody(longer.reader(), 100, 50).outcome, BodyRead::Outcome::TooLarge);
    FakeStream exact{100};
    BodyRead read = readRequestBody(exact.reader(), 100, 100);
    EXPECT_EQ(read.outcome, BodyRead::Outcome::Complete);
    EXPECT_EQ(read.bytes.size(), 100u);
}

TEST(RequestBody, TheProgramLimitIs64MiB) { EXPECT_EQ(kMaxRequestBodyBytes, 64u * 1024 * 1024); }

TEST(RequestBody, TooLargeAndFailedAnswers) {
    HttpResponse tooLarge = payloadTooLargeResponse();
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.bodyText(), "Payload Too Large");
    EXPECT_EQ(tooLarge.header("Access-Control-Allow-Origin"), "*");
    HttpResponse failed = bodyReadFailedResponse("connection reset");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.bodyText(), "failed to read the request body: connection reset");
}

// What a backend's body source gives the core: the bytes, or the answer it made instead.
struct Taken {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<HttpResponse> answer;
};

Taken take(const BodyChunkReader& read, bool declared) {
    Taken taken;
    taken.bytes = takeRequestBody(read, declared, [&taken](HttpResponse response) { taken.answer = std::move(response); });
    return taken;
}

TEST(RequestBody, WhatTheBackendsHandToTheCore) {
    struct Case {
        const char* what;
        std::optional<FakeStream> stream;  // nothing: the engine gave no stream
        bool declared;
        int status;  // 0: the body is passed on, with `size` bytes
        std::size_t size;
    };
    const std::vector<Case> cases{
        {"no stream, no body declared: an empty body", std::nullopt, false, 0, 0},
        {"no stream for a declared body: refused, never run empty", std::nullopt, true, 400, 0},
        {"a stream is read whatever the headers say", FakeStream{300}, false, 0, 300},
        {"a declared body that arrives", FakeStream{300}, true, 0, 300},
        {"a stream that fails", FakeStream{1000, 100, 200}, true, 500, 0},
        {"a body over the limit", FakeStream{kMaxRequestBodyBytes + 1, 1 << 20}, true, 413, 0},
    };
    for (Case c : cases) {
        Taken taken = take(c.stream ? c.stream->reader() : BodyChunkReader{}, c.declared);
        if (c.status == 0) {
            ASSERT_TRUE(taken.bytes) << c.what;
            EXPECT_EQ(taken.bytes->size(), c.size) << c.what;
            EXPECT_FALSE(taken.answer) << c.what;
            continue;
        }
        EXPECT_FALSE(taken.bytes) << c.what;
        ASSERT_TRUE(taken.answer) << c.what;
        EXPECT_EQ(taken.answer->status, c.status) << c.what;
        // The page reads these answers only when they carry the cross-origin headers of every answer.
        EXPECT_EQ(taken.answer->header("Access-Control-Allow-Origin"), "*") << c.what;
        EXPECT_TRUE(taken.answer->header("Access-Control-Expose-Headers")) << c.what;
    }
}

TEST(RequestBody, WhichHeadersDeclareABody) {
    struct Case {
        std::vector<HttpHeader> headers;
        bool declared;
    };
    const std::vector<Case> cases{
        {{}, false},
        {{{"Content-Type", "multipart/form-data; boundary=x"}}, false},
        {{{"Content-Length", "0"}}, false},
        {{{"content-length", " 0 "}}, false},
        {{{"Content-Length", "12"}}, true},
        {{{"CONTENT-LENGTH", "5"}}, true},
        {{{"Content-Length", ""}}, true},
        {{{"Transfer-Encoding", "chunked"}}, true},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& header : c.headers) shown += header.name + ": " + header.value + "; ";
        EXPECT_EQ(declaresBody(HttpRequest{"POST", "ipc://localhost/x", c.headers, {}}), c.declared) << shown;
    }
}

std::string nested(std::size_t depth, std::string_view inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += (i % 2 ? "{\"k\":" : "[");
    text += inner;
    for (std::size_t i = depth; i-- > 0;) text += (i % 2 ? "}" : "]");
    return text;
}

TEST(PageJson, NestingBound) {
    const std::string tooDeep = "JSON nested too deeply: more than 256 levels";
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> error;  // nothing: parses
    };
    const std::vector<Case> cases{
        {"256 levels", nested(256), std::nullopt},
        {"257 levels", nested(257), tooDeep},
        {"a million levels", nested(1000000), tooDeep},
        {"unbalanced, deep", std::string(100000, '['), tooDeep},
        {"brackets inside strings do not count", "[\"" + std::string(1000, '[') + "\"]", std::nullopt},
        {"escaped quotes keep the string open", "[\"\\\"" + std::string(1000, '{') + "\"]", std::nullopt},
        {"an escaped backslash closes the string", "[\"\\\\\"," + nested(300) + "]", tooDeep},
        {"siblings do not add up", "[" + nested(200) + "," + nested(200) + "]", std::nullopt},
        {"bad JSON keeps the parser's message", "[1,", std::string("syntax error")},
        // The parser would stop at a NUL and take what came before it.
        {"a number, then NUL and more", std::string("123\0abc", 7), std::string("NUL")},
        {"an object, then NUL and more", std::string("{\"a\":1}\0{\"b\":2}", 15), std::string("NUL")},
        {"a trailing NUL", std::string("[1]\0", 4), std::string("NUL")},
        {"a NUL alone", std::string("\0", 1), std::string("NUL")},
        {"a raw NUL inside a string", std::string("\"a\0b\"", 5), std::string("NUL")},
        {"an escaped NUL is a character like any other", "\"a\\u0000b\"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = bridge::parsePageJson(c.text);
        if (!c.error) {
            EXPECT_TRUE(parsed.ok()) << c.what << ": " << (parsed.ok() ? "" : parsed.message());
        } else {
            ASSERT_FALSE(parsed.ok()) << c.what;
            EXPECT_NE(parsed.message().find(*c.error), std::string::npos) << c.what << ": " << parsed.message();
        }
    }
}

TEST(PageJson, SizeBound) {
    std::string text(kMaxJsonTextBytes + 1, ' ');
    text[0] = '1';
    auto parsed = bridge::parsePageJson(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.message(), "JSON text too large: 16777217 bytes, at most 16777216");
    text.pop_back();
    EXPECT_TRUE(bridge::parsePageJson(text).ok()) << "exactly the limit is read";
}

}  // namespace
}  // namespace porthole
