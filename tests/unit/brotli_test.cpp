// Brotli decoder tests. In core_tests (every platform) they decode streams made at build time by the
// host encoder and hand-built streams. Native builds also compile this file with
// MELUDORA_BROTLI_ORACLE into brotli_oracle_tests, which compares the decoder with the host's
// brotli library on many inputs, settings and corrupted streams.
#include "core/brotli/decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace porthole::brotli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The string_view stops before the terminating zero, so bytesOf("hello") is exactly the 5 bytes
// that the decoder must produce.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Streams written bit by bit from the format's definition.
struct HandBuiltStream {
    // Printed by SCOPED_TRACE when a check on this entry fails, so it should tell the entries
    // apart.
    const char* name;
    Bytes stream;
    // An empty vector and nullopt mean different things here: Bytes{} is a valid stream that
    // decodes to nothing, nullopt is a stream that must fail.
    std::optional<Bytes> expected;  // nullopt: must be rejected
};

// Shared by the test of our decoder and, in the oracle build, by a test that runs the same table
// through the host decoder. An expectation added here therefore has to hold for both.
std::vector<HandBuiltStream> handBuiltStreams() {
    // Bits are taken from the lowest bit of each byte up. 0x06 is 0,1,1 and then zeros: window bit
    // 0, ISLAST 1, ISLASTEMPTY 1, zero padding. 0x0E differs in bit 3 alone, which is padding, so
    // it must be refused. In 0x40 0x00 0x10 the 16-bit length field starts at bit 4 and holds 4,
    // meaning 5 bytes, and bit 4 of the third byte marks them as uncompressed.
    return {
        // 16-bit window, then ISLAST + ISLASTEMPTY.
        {"empty last meta-block", {0x06}, Bytes{}},
        // Default 22-bit window, empty.
        {"empty with 22-bit window", {0x3B}, Bytes{}},
        // A 3-byte metadata block, skipped, then the empty last meta-block.
        {"metadata block", {0x2C, 0x01, 'x', 'y', 'z', 0x03}, Bytes{}},
        // A 5-byte uncompressed meta-block.
        {"uncompressed meta-block", {0x40, 0x00, 0x10, 'h', 'e', 'l', 'l', 'o', 0x03}, bytesOf("hello")},
        {"nothing at all", {}, std::nullopt},
        // Window field 0010001: the large-window form.
        {"large-window header", {0x11, 0x03}, std::nullopt},
        {"byte after the end", {0x06, 0x00}, std::nullopt},
        {"set padding bit after the end", {0x0E}, std::nullopt},
        {"reserved metadata bit", {0x3C, 0x01, 'x', 'y', 'z', 0x03}, std::nullopt},
        // Two length bytes whose last is zero.
        {"superfluous metadata length byte", {0x4C, 0x01, 0x00, 'x', 0x03}, std::nullopt},
        {"metadata longer than the input", {0x2C, 0x01, 'x', 'y'}, std::nullopt},
        {"set padding bit before uncompressed bytes", {0x40, 0x00, 0x30, 'h', 'e', 'l', 'l', 'o', 0x03}, std::nullopt},
        {"uncompressed bytes cut short", {0x40, 0x00, 0x10, 'h', 'e', 'l'}, std::nullopt},
    };
}

TEST(BrotliDecode, HandBuiltStreams) {
    // One loop covers valid and invalid entries; which checks apply depends on whether the entry
    // has an expected value.
    for (const auto& item : handBuiltStreams()) {
        SCOPED_TRACE(item.name);
        auto result = decode(item.stream);
        if (item.expected) {
            // This has to be an ASSERT, because the next line dereferences the result.
            ASSERT_TRUE(result.ok()) << result.message();
            EXPECT_EQ(*result, *item.expected);
        } else {
            ASSERT_FALSE(result.ok());
            // Each error text has to name brotli, so a message that surfaces far from the decoder
            // still shows where it came from.
            EXPECT_NE(result.message().find("brotli"), std::string::npos) << result.message();
        }
    }
}

// Pins fragments of the messages and not their whole text, so wording around them may change. One
// stream each is used for bytes after the end, an unsupported window and input that stops early;
// the last announces 5 uncompressed bytes and carries one.
TEST(BrotliDecode, ErrorsSayWhatIsWrong) {
    EXPECT_NE(decode(Bytes{0x06, 0x00}).message().find("data follows the end of the stream"), std::string::npos);
    EXPECT_NE(decode(Bytes{0x11, 0x03}).message().find("window"), std::string::npos);
    EXPECT_NE(decode(Bytes{0x40, 0x00, 0x10, 'h'}).message().find("ends before"), std::string::npos);
}

}  // namespace
}  // namespace porthole::brotli

#ifndef MELUDORA_BROTLI_ORACLE

#include <algorithm>
#include <random>

#include "brotli/test_streams.h"
#include "core/brotli/bit_reader.h"
#include "core/brotli/huffman.h"

namespace porthole::brotli {
namespace {

// Lengths of a random complete code over `alphabet` symbols: leaves of a binary tree grown by
// splitting random leaves, no deeper than kMaxCodeLength, handed to random symbols.
std::vector<std::uint8_t> randomCompleteCode(std::mt19937& random, unsigned alphabet, unsigned symbols) {
    // A single leaf at depth 0 is a complete tree. Each pass replaces a leaf of depth d by two of
    // depth d + 1, which keeps the sum of 2^-depth at 1: {0} becomes {1, 1}, then for example {2,
    // 1, 2}.
    std::vector<std::uint8_t> depths = {0};
    // The caller must ask for at least 2 symbols, since a lone leaf keeps depth 0, which means
    // unused in the result. It must also ask for no more than `alphabet`, or the indexing of
    // `order` below runs past its end.
    while (depths.size() < symbols) {
        const std::size_t leaf = random() % depths.size();
        // A leaf at the greatest depth cannot be split, so another is drawn. The loop ends as long
        // as the requested count fits in a tree of that depth.
        if (depths[leaf] == kMaxCodeLength) continue;
        ++depths[leaf];
        // The increment above made the old leaf one child; this adds its sibling at the same new
        // depth.
        depths.push_back(depths[leaf]);
    }
    // A shuffled list of all symbols gives each leaf a distinct symbol, so no length overwrites
    // another. Symbols left over keep length 0.
    std::vector<unsigned> order(alphabet);
    for (unsigned i = 0; i < alphabet; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::uint8_t> lengths(alphabet, 0);
    for (std::size_t i = 0; i < depths.size(); ++i) lengths[order[i]] = depths[i];
    return lengths;
}

// Every used symbol's canonical code (shorter codes first, then by symbol), as the bits a stream
// carries it in: the code's first bit is the stream's first.
std::vector<std::pair<unsigned, std::uint32_t>> canonicalStreamBits(const std::vector<std::uint8_t>& lengths) {
    std::vector<unsigned> symbols;
    for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) symbols.push_back(symbol);
    }
    // Stability matters: `symbols` is already in ascending order, and symbols of equal length must
    // stay that way for their codes to be canonical.
    std::stable_sort(symbols.begin(), symbols.end(), [&](unsigned a, unsigned b) { return lengths[a] < lengths[b]; });
    std::vector<std::pair<unsigned, std::uint32_t>> codes;
    std::uint32_t code = 0;
    // Needs at least one used symbol, because front() of an empty vector is undefined.
    unsigned previousLength = lengths[symbols.front()];
    for (unsigned symbol : symbols) {
        // Moving to a longer length appends zero bits to the next free code. With lengths {2, 1,
        // 0, 2}, symbol 1 gets 0, symbol 0 gets 10 (1 shifted left once) and symbol 3 gets 11.
        code <<= lengths[symbol] - previousLength;
        previousLength = lengths[symbol];
        std::uint32_t streamBits = 0;
        for (unsigned bit = 0; bit < lengths[symbol]; ++bit) {
            // Reverses the code, because the reader takes the lowest bit of a byte first. The
            // 2-bit code 10 becomes the value 1: its leading 1 lands in bit 0 and its 0 in bit 1.
            streamBits |= ((code >> (lengths[symbol] - 1 - bit)) & 1u) << bit;
        }
        codes.emplace_back(symbol, streamBits);
        ++code;
    }
    return codes;
}

// Each used symbol's code, followed by a marker byte, decodes to the symbol and takes exactly the
// code's bits.
void expectTableDecodesEveryCode(const std::vector<std::uint8_t>& lengths) {
    std::vector<HuffmanEntry> tables(37);  // another table before this one: offsets are relative
    std::size_t offset = 0;
    // On success the function appends to `tables` and reports where the new table starts, which
    // must be right after the 37 entries already there.
    ASSERT_TRUE(appendHuffmanTable(tables, lengths, kRootBits, offset));
    ASSERT_EQ(offset, 37u);
    // canonicalStreamBits works out the codes without the table, so a fault in the table builder
    // is not repeated in the expected values.
    for (const auto& [symbol, streamBits] : canonicalStreamBits(lengths)) {
        const std::uint64_t marker = 0xA5;
        // The marker sits directly above the code. With stream bits 1 and length 2 the value is 1
        // | (0xA5 << 2) = 0x295, so reading 2 bits leaves 0xA5 next in line, while any other count
        // reads a different byte.
        const std::uint64_t value = streamBits | (marker << lengths[symbol]);
        std::uint8_t bytes[8];
        // Stores the value lowest byte first, the order in which the reader consumes it. The zero
        // bytes after the marker give lookups that peek past a short code something to read.
        for (unsigned i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        BitReader reader(bytes);
        // The lookup starts at the offset of the new table; starting at the beginning of the
        // vector would hit the filler entries.
        ASSERT_EQ(readSymbol(tables.data() + offset, reader), symbol) << "length " << unsigned{lengths[symbol]};
        ASSERT_EQ(reader.read(8), marker) << "symbol " << symbol << " took the wrong number of bits";
    }
}

TEST(BrotliPrefixCode, TablesDecodeEveryCodeOfCompleteCodes) {
    // Shapes at the edges of the two-level table: every code shorter than the root, every code
    // exactly as long as the root, one code of each length down to the deepest (second-level
    // tables of every width), and two codes of the longest length under one root slot.
    std::vector<std::uint8_t> twoSymbols(4, 0);
    twoSymbols[1] = twoSymbols[3] = 1;
    // 256 codes of one length fill the code space just when that length is 8, so this shape
    // depends on the value of kRootBits.
    const std::vector<std::uint8_t> allOfRootLength(256, kRootBits);
    std::vector<std::uint8_t> chain(704, 0);
    // Gives lengths 1 to 14 to symbols 40, 80 and so on up to 560. Their shares 1/2 + 1/4 + ...
    // leave 1/2^14 free, which the two codes of length 15 on the next line fill exactly.
    for (unsigned length = 1; length < kMaxCodeLength; ++length) chain[length * 40] = static_cast<std::uint8_t>(length);
    chain[3] = chain[700] = kMaxCodeLength;
    for (const auto& lengths : {twoSymbols, allOfRootLength, chain}) {
        SCOPED_TRACE(lengths.size());
        expectTableDecodesEveryCode(lengths);
    }

    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(7932);
    for (unsigned round = 0; round < 300; ++round) {
        // Walks through six alphabet sizes in turn, so 300 rounds give each of them 50 codes.
        const unsigned alphabet = std::vector<unsigned>{18, 26, 64, 256, 520, 704}[round % 6];
        // Yields 2 up to `alphabet` inclusive, the range randomCompleteCode needs: for 18 symbols
        // it is 2 + (0 to 16).
        const unsigned symbols = 2 + random() % (alphabet - 1);
        const auto lengths = randomCompleteCode(random, alphabet, symbols);
        SCOPED_TRACE("round " + std::to_string(round));
        expectTableDecodesEveryCode(lengths);
    }
}

TEST(BrotliPrefixCode, IncompleteAndOversubscribedCodesAreRefused) {
    // A code is complete when the sum of 2^-length over its used symbols is exactly 1. {1, 2}
    // reaches 3/4 and {1, 1, 1} reaches 3/2, so both must fail; {2, 2, 2, 2} alone reaches 1 and
    // the extra 15 tips it over.
    const std::vector<std::vector<std::uint8_t>> refused = {
        {1, 0, 0},           // one code of length 1: half the code space unused
        {1, 2, 0, 0},        // a quarter unused
        {1, 1, 1},           // oversubscribed
        {2, 2, 2, 2, 15},    // one code too many, at the deepest length
        {16, 16},            // longer than a code may be
    };
    for (const auto& lengths : refused) {
        std::vector<HuffmanEntry> tables;
        std::size_t offset = 0;
        EXPECT_FALSE(appendHuffmanTable(tables, lengths, kRootBits, offset)) << lengths.size();
    }
}

// A view without a copy; it stays valid because the streams are arrays built into the test
// program.
std::span<const std::uint8_t> compressedOf(const test_streams::Stream& stream) {
    return {stream.compressed, stream.compressedSize};
}

TEST(BrotliDecode, HostEncoderStreams) {
    for (const auto& stream : test_streams::kStreams) {
        SCOPED_TRACE(stream.name);
        // Capacity as the asset handler passes it, and none at all.
        for (std::size_t capacity : {stream.compressedSize, std::size_t{0}}) {
            // The capacity is a hint about room and must not affect the output, so both values
            // have to give the same bytes.
            auto result = decode(compressedOf(stream), capacity);
            ASSERT_TRUE(result.ok()) << result.message();
            EXPECT_EQ(*result, Bytes(stream.original, stream.original + stream.originalSize));
        }
    }
}

TEST(BrotliDecode, EveryTruncationIsReported) {
    for (const auto& stream : test_streams::kStreams) {
        SCOPED_TRACE(stream.name);
        const auto whole = compressedOf(stream);
        // Every cut inside the headers, then a sample of cuts through the commands.
        for (std::size_t length = 0; length < whole.size(); length += length < 512 ? 1 : 7) {
            // A prefix of length 0 is included, while the whole stream is not, because the loop
            // stops short of its size. Cuts move one byte at a time up to 512 and then in steps of
            // 7: 512, 519, 526.
            auto result = decode(whole.first(length));
            ASSERT_FALSE(result.ok()) << "prefix of " << length << " bytes decoded";
            // The message is checked too, so that a cut is reported as missing input and not as
            // some other kind of damage.
            ASSERT_NE(result.message().find("ends before"), std::string::npos) << result.message();
        }
    }
}

TEST(BrotliDecode, TrailingBytesAreRejected) {
    for (const auto& stream : test_streams::kStreams) {
        SCOPED_TRACE(stream.name);
        Bytes extended(stream.compressed, stream.compressed + stream.compressedSize);
        // Even a zero byte counts: it is a whole byte beyond the stream, not padding within its
        // last byte.
        extended.push_back(0);
        EXPECT_FALSE(decode(extended).ok());
    }
}

}  // namespace
}  // namespace porthole::brotli

#else  // MELUDORA_BROTLI_ORACLE

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstring>

#include "core/brotli/context.h"
#include "core/brotli/dictionary.h"
#include "core/brotli/length_codes.h"
#include "core/brotli/transform.h"
#include "host_brotli.h"
#include "sample_data.h"

extern "C" {
// Tables the host library exports for its own decoder and encoder.
extern const std::uint8_t _kBrotliContextLookupTable[2048];
// Must match the layout of the library's own struct. The linker matches the symbol by name alone,
// so a different field order or width would compile and then read wrong numbers.
struct HostPrefixCodeRange {
    std::uint16_t offset;
    std::uint8_t nbits;
};
extern const HostPrefixCodeRange _kBrotliPrefixCodeRanges[26];
}

namespace porthole::brotli {
namespace {

using brotli_samples::WordPool;

// Built on first use from the host library's dictionary and then shared by every test that makes
// text samples.
const WordPool& words() {
    static const WordPool pool = [] {
        const HostBrotliDictionary* d = BrotliGetDictionary();
        return brotli_samples::wordPool(d->data, d->sizeBitsByLength, d->offsetsByLength);
    }();
    return pool;
}

// The tests fill this by position, as in {quality, 18, postfix, direct}, so reordering fields or
// inserting one in the middle silently changes what they ask for. Fields left out keep the
// defaults given here.
struct EncoderSettings {
    int quality = 11;
    int windowBits = 22;
    int postfixBits = 0;
    int directDistances = 0;
    BrotliEncoderMode mode = BROTLI_MODE_GENERIC;
    int blockBits = 0;  // 0: encoder's choice
    bool literalContextModeling = true;
};

// Compresses the whole input in one call and returns the finished stream. The parameters have to
// be set before compression starts.
Bytes hostEncode(const Bytes& input, const EncoderSettings& settings) {
    BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(settings.quality));
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGWIN, static_cast<std::uint32_t>(settings.windowBits));
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_MODE, settings.mode);
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_NPOSTFIX, static_cast<std::uint32_t>(settings.postfixBits));
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_NDIRECT, static_cast<std::uint32_t>(settings.directDistances));
    // Keeps the encoder to the standard format; the decoder under test rejects large-window
    // headers.
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LARGE_WINDOW, 0);
    if (settings.blockBits != 0) {
        BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGBLOCK, static_cast<std::uint32_t>(settings.blockBits));
    }
    // The host parameter switches modelling off, so the flag is inverted.
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_DISABLE_LITERAL_CONTEXT_MODELING,
                              settings.literalContextModeling ? 0 : 1);
    // The output must hold the entire stream, because the encoder is called once and not in a
    // loop. If the room ran out, BrotliEncoderIsFinished would be false and the check below would
    // fail.
    Bytes output(BrotliEncoderMaxCompressedSize(input.size()) + 1024);
    std::size_t availableIn = input.size();
    const std::uint8_t* nextIn = input.data();
    std::size_t availableOut = output.size();
    std::uint8_t* nextOut = output.data();
    const bool ok = BrotliEncoderCompressStream(encoder, BROTLI_OPERATION_FINISH, &availableIn, &nextIn, &availableOut,
                                                &nextOut, nullptr) &&
                    BrotliEncoderIsFinished(encoder);
    BrotliEncoderDestroyInstance(encoder);
    // Checked after the encoder is destroyed so it is freed on failure as well. EXPECT is used
    // because ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(ok);
    // By now availableOut holds the unused room, so the difference is the number of bytes written.
    output.resize(output.size() - availableOut);
    return output;
}

// The host decoder's verdict on a complete stream; bytes after the stream's end make it invalid.
std::optional<Bytes> hostDecode(std::span<const std::uint8_t> input) {
    BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::size_t availableIn = input.size();
    const std::uint8_t* nextIn = input.data();
    Bytes output;
    BrotliDecoderResult result;
    do {
        // Output is collected in pieces of 64 KiB, so its size need not be known beforehand. The
        // loop repeats as long as the decoder stops for lack of room.
        std::uint8_t chunk[1 << 16];
        std::size_t availableOut = sizeof chunk;
        std::uint8_t* nextOut = chunk;
        result = BrotliDecoderDecompressStream(decoder, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        // nextOut has moved to the end of what was written, so only the filled part of the chunk
        // is appended, including bytes produced just before an error.
        output.insert(output.end(), chunk, nextOut);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(decoder);
    // A truncated stream ends the loop asking for more input, which counts as invalid here. The
    // decoder reports success at the stream's end even with input left over, hence the extra test
    // of availableIn.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0) return std::nullopt;
    return output;
}

std::string describe(const EncoderSettings& s) {
    return "q" + std::to_string(s.quality) + " lgwin " + std::to_string(s.windowBits) + " npostfix " +
           std::to_string(s.postfixBits) + " ndirect " + std::to_string(s.directDistances) + " mode " +
           std::to_string(int{s.mode}) + " lgblock " + std::to_string(s.blockBits) +
           (s.literalContextModeling ? "" : " no-context-modeling");
}

// One round trip: the host encodes, our decoder must return the original, and the host decoder
// must too. That last check separates a mistake in the encoder helper from one in our decoder. A
// failed ASSERT leaves this helper, not the test, so the calling loop goes on with its next
// settings.
void expectDecodesLikeHost(const Bytes& original, const EncoderSettings& settings) {
    SCOPED_TRACE(describe(settings));
    const Bytes compressed = hostEncode(original, settings);
    auto ours = decode(compressed, compressed.size());
    ASSERT_TRUE(ours.ok()) << ours.message();
    // Sizes are compared first for a short, clear failure. The contents are then compared with a
    // plain ==, which keeps large buffers out of the log.
    ASSERT_EQ(ours->size(), original.size());
    ASSERT_TRUE(*ours == original);
    ASSERT_EQ(hostDecode(compressed), std::optional<Bytes>(original));
}

struct Sample {
    const char* name;
    Bytes bytes;
};

std::vector<Sample> samples() {
    using namespace brotli_samples;
    // Joins text, noise and markup, so the statistics of the data change twice within one stream.
    Bytes mixed = proseText(words(), 40000, 11);
    const Bytes noise = randomBytes(12000, 12);
    const Bytes markup = markupText(words(), 30000, 13);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), markup.begin(), markup.end());
    // The empty and one-byte samples cover the smallest streams, the rest range from random bytes
    // to highly repetitive ones. Each sample has its own seed.
    return {
        {"empty", {}},
        {"one byte", {'x'}},
        {"prose", proseText(words(), 60000, 21)},
        {"markup", markupText(words(), 40000, 22)},
        {"utf8", utf8Text(words(), 30000, 23)},
        {"random", randomBytes(20000, 24)},
        {"short period", shortPeriodBytes(50000, 25)},
        {"mixed", mixed},
    };
}

TEST(BrotliOracle, EveryQualityAndWindowSize) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        for (int quality = 0; quality <= 11; ++quality) {
            // With 8 samples, 12 qualities and 4 window sizes this makes 384 round trips.
            for (int windowBits : {10, 16, 22, 24}) expectDecodesLikeHost(sample.bytes, {quality, windowBits});
        }
    }
}

TEST(BrotliOracle, DistanceParametersModesAndBlockSizes) {
    const Bytes markup = brotli_samples::markupText(words(), 60000, 31);
    const Bytes utf8 = brotli_samples::utf8Text(words(), 60000, 32);
    for (int quality : {4, 5, 9, 11}) {
        // The direct distance count must be a multiple of 2^postfix and at most 15 * 2^postfix.
        // {3, 120} and {0, 15} sit at that upper limit (15 * 8 and 15 * 1); {1, 4} and {2, 12} lie
        // inside it.
        for (auto [postfix, direct] : {std::pair{1, 4}, std::pair{2, 12}, std::pair{3, 120}, std::pair{0, 15}}) {
            expectDecodesLikeHost(markup, {quality, 18, postfix, direct});
        }
        expectDecodesLikeHost(utf8, {quality, 22, 0, 0, BROTLI_MODE_TEXT});
        expectDecodesLikeHost(utf8, {quality, 22, 0, 0, BROTLI_MODE_FONT});
        // The trailing 16 is blockBits, which replaces the encoder's own choice of input block
        // size.
        expectDecodesLikeHost(markup, {quality, 22, 0, 0, BROTLI_MODE_GENERIC, 16});
        // blockBits 0 leaves the block size to the encoder, and is spelled out just to reach the
        // last field, which turns literal context modelling off.
        expectDecodesLikeHost(utf8, {quality, 16, 0, 0, BROTLI_MODE_GENERIC, 0, false});
    }
}

TEST(BrotliOracle, LargeInputsSpanManyMetaBlocks) {
    const Bytes text = brotli_samples::proseText(words(), 1 << 20, 41);
    Bytes mixed = brotli_samples::markupText(words(), 1 << 20, 42);
    const Bytes noise = brotli_samples::randomBytes(300000, 43);
    // Puts incompressible bytes in the middle of compressible markup, so the stream has to change
    // over and back again.
    mixed.insert(mixed.begin() + 500000, noise.begin(), noise.end());
    expectDecodesLikeHost(text, {11, 22});
    expectDecodesLikeHost(text, {5, 16});
    expectDecodesLikeHost(mixed, {9, 24});
    expectDecodesLikeHost(mixed, {1, 10});
}

// Runs of a short pattern are copies from a few bytes back (overlapping the bytes they write when
// the distance is under a copy's chunk) up to the output's very last byte.
TEST(BrotliOracle, ShortDistanceCopiesUpToTheOutputsEnd) {
    for (std::size_t period = 1; period <= 33; ++period) {
        SCOPED_TRACE("period " + std::to_string(period));
        // The seed depends on the period, so each length gets its own pattern.
        const Bytes unit = brotli_samples::randomBytes(period, static_cast<std::uint32_t>(60 + period));
        Bytes runs;
        while (runs.size() < 3000 + period) runs.insert(runs.end(), unit.begin(), unit.end());
        // Decodes with the compressed size as capacity inside the helper and again with 0 below,
        // so the copies at the end are tried with different room behind them. Whole units are
        // appended, so period 7 gives 3010 bytes, the first multiple of 7 that reaches 3007.
        for (int quality : {2, 11}) {
            expectDecodesLikeHost(runs, {quality, 16});
            const Bytes compressed = hostEncode(runs, {quality, 16});
            auto fromNothing = decode(compressed, 0);
            ASSERT_TRUE(fromNothing.ok()) << fromNothing.message();
            ASSERT_TRUE(*fromNothing == runs);
        }
    }
}

// One meta-block of 3 MiB: the output grows in the middle of its commands (room is reserved
// ahead for at most 1 MiB at a time).
TEST(BrotliOracle, OutputGrowsInsideALongMetaBlock) {
    const Bytes markup = brotli_samples::markupText(words(), 3 << 20, 61);
    // By position: quality 5, a 24-bit window, no distance parameters, generic mode and 24-bit
    // input blocks. A block of 2^24 bytes is larger than the 3 MiB input, which therefore fits in
    // one.
    const EncoderSettings oneMetaBlock{5, 24, 0, 0, BROTLI_MODE_GENERIC, 24};
    expectDecodesLikeHost(markup, oneMetaBlock);
    // Capacity 0 forces the buffer to grow from nothing as well as from the small compressed size.
    auto fromNothing = decode(hostEncode(markup, oneMetaBlock), 0);
    ASSERT_TRUE(fromNothing.ok()) << fromNothing.message();
    ASSERT_TRUE(*fromNothing == markup);
}

TEST(BrotliOracle, StaticDictionaryMatchesHostLibrary) {
    const HostBrotliDictionary* host = BrotliGetDictionary();
    // Must hold before the memcmp, which reads kDictionarySize bytes from both dictionaries.
    ASSERT_EQ(host->dataSize, kDictionarySize);
    EXPECT_EQ(std::memcmp(host->data, kDictionaryWords, kDictionarySize), 0);
    // Runs from 0 and includes the greatest length, so the entries for lengths without words are
    // compared as well.
    for (unsigned length = 0; length <= kMaxWordLength; ++length) {
        EXPECT_EQ(host->sizeBitsByLength[length], kDictionarySizeBits[length]) << length;
        EXPECT_EQ(host->offsetsByLength[length], kDictionaryOffsets[length]) << length;
    }
}

TEST(BrotliOracle, TransformsMatchHostLibraryOnEveryWord) {
    const BrotliTransforms* hostTransforms = BrotliGetTransforms();
    std::uint8_t ours[kMaxTransformedLength];
    std::uint8_t theirs[256];
    for (unsigned length = kMinWordLength; length <= kMaxWordLength; ++length) {
        // The table stores the number of words of a length as a power of two, so shifting 1 by it
        // gives the count.
        for (std::size_t index = 0; index < (std::size_t{1} << kDictionarySizeBits[length]); ++index) {
            // Words of one length lie back to back without separators: word 3 of length 5 starts
            // 15 bytes after kDictionaryOffsets[5].
            const std::uint8_t* word = kDictionaryWords + kDictionaryOffsets[length] + index * length;
            for (unsigned transform = 0; transform < kTransformCount; ++transform) {
                const std::size_t ourLength = transformWord(ours, word, length, transform);
                const int theirLength = BrotliTransformDictionaryWord(theirs, word, static_cast<int>(length),
                                                                      hostTransforms, static_cast<int>(transform));
                // Vectors are built from the returned lengths, so a difference in length fails
                // just as a difference in content does.
                ASSERT_EQ(Bytes(ours, ours + ourLength), Bytes(theirs, theirs + theirLength))
                    << "word " << index << " of length " << length << ", transform " << transform;
            }
        }
    }
}

TEST(BrotliOracle, ContextLookupMatchesHostLibrary) {
    for (unsigned mode = 0; mode < 4; ++mode) {
        const std::uint8_t* lookup = contextLookup(static_cast<ContextMode>(mode));
        // The host table has 512 entries per mode, so mode 2 starts at 1024. The first 256 are
        // indexed by the last byte and the next 256 by the one before it; OR joins the two into
        // the context.
        const std::uint8_t* host = _kBrotliContextLookupTable + mode * 512;
        for (unsigned last = 0; last < 256; ++last) {
            for (unsigned beforeLast = 0; beforeLast < 256; ++beforeLast) {
                ASSERT_EQ(literalContext(lookup, static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(beforeLast)),
                          unsigned{host[last]} | host[256 + beforeLast])
                    << "mode " << mode << " bytes " << last << ", " << beforeLast;
            }
        }
    }
}

TEST(BrotliOracle, BlockLengthCodesMatchHostLibrary) {
    // The bound is the size of our table, which must not exceed the 26 entries declared for the
    // host's.
    for (std::size_t code = 0; code < kBlockLengthCodes.size(); ++code) {
        EXPECT_EQ(kBlockLengthCodes[code].base, _kBrotliPrefixCodeRanges[code].offset) << code;
        EXPECT_EQ(kBlockLengthCodes[code].extraBits, _kBrotliPrefixCodeRanges[code].nbits) << code;
    }
}

TEST(BrotliOracle, HandBuiltStreamsAgreeWithHost) {
    for (const auto& item : handBuiltStreams()) {
        SCOPED_TRACE(item.name);
        // Confirms the hand-written expectations themselves: nullopt on both sides means the host
        // rejects the stream too.
        EXPECT_EQ(hostDecode(item.stream), item.expected);
    }
}

// Our verdict on a damaged stream must be the host decoder's: the same bytes, or an error.
void expectSameVerdict(std::span<const std::uint8_t> stream, const std::string& what) {
    // The host's answer decides which branch applies. Only whether a stream is rejected has to
    // match, not the error text, since the two libraries word their errors differently.
    const auto host = hostDecode(stream);
    auto ours = decode(stream, stream.size());
    if (host) {
        ASSERT_TRUE(ours.ok()) << what << ": host decodes it, we say " << ours.message();
        ASSERT_TRUE(*ours == *host) << what << ": decoded bytes differ";
    } else {
        ASSERT_FALSE(ours.ok()) << what << ": host rejects it, we decode " << ours->size() << " bytes";
    }
}

// Six streams made with different qualities, windows and kinds of data, one of them with distance
// parameters (postfix 2, direct 8). The inputs are kept small because the tests decode each stream
// again for every bit or byte.
std::vector<Bytes> corruptionTargets() {
    const Bytes markup = brotli_samples::markupText(words(), 6000, 51);
    const Bytes utf8 = brotli_samples::utf8Text(words(), 4000, 52);
    return {hostEncode(markup, {11, 22}), hostEncode(markup, {5, 16, 2, 8}), hostEncode(utf8, {9, 18}),
            hostEncode(markup, {1, 22}), hostEncode(brotli_samples::randomBytes(300, 53), {11, 22}),
            hostEncode(brotli_samples::shortPeriodBytes(5000, 54), {3, 10})};
}

TEST(BrotliOracle, BitFlipsAgreeWithHost) {
    for (const Bytes& stream : corruptionTargets()) {
        for (std::size_t bit = 0; bit < stream.size() * 8; ++bit) {
            // Starts from a fresh copy each time, so exactly one bit differs from the valid
            // stream.
            Bytes damaged = stream;
            // Bit 13, for example, is bit 5 of byte 1, mask 0x20.
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            expectSameVerdict(damaged, "bit " + std::to_string(bit) + " of " + std::to_string(stream.size()) + " bytes");
        }
    }
}

TEST(BrotliOracle, TruncationsAndExtensionsAgreeWithHost) {
    for (const Bytes& stream : corruptionTargets()) {
        for (std::size_t length = 0; length < stream.size(); ++length) {
            // Covers each proper prefix without skipping, and leaves the verdict to the host
            // instead of expecting a particular message.
            expectSameVerdict(std::span(stream).first(length), "first " + std::to_string(length) + " bytes");
        }
        for (std::uint8_t extra : {0x00, 0x01, 0xFF}) {
            Bytes extended = stream;
            extended.push_back(extra);
            expectSameVerdict(extended, "extra byte " + std::to_string(extra));
        }
    }
}

TEST(BrotliOracle, RandomInputsAgreeWithHost) {
    for (std::uint32_t seed = 0; seed < 20000; ++seed) {
        // Lengths cycle through 1 to 64 while the seed keeps changing: seed 130 asks for 3 bytes.
        // The seed in the failure message is enough to rebuild the input.
        const Bytes input = brotli_samples::randomBytes(1 + seed % 64, seed);
        expectSameVerdict(input, "random input " + std::to_string(seed));
    }
}

}  // namespace
}  // namespace porthole::brotli

#endif  // MELUDORA_BROTLI_ORACLE
