// Our brotli decoder against the host's libbrotlidec on a bundle-sized page and on 1 MiB of text,
// both compressed at quality 11 with a 22-bit window, as the bundle is.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/brotli/decoder.h"
#include "host_brotli.h"
#include "sample_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Corpus {
    Bytes original;
    Bytes compressed;
};

Corpus makeCorpus(Bytes original) {
    Bytes compressed(BrotliEncoderMaxCompressedSize(original.size()) + 1024);
    std::size_t size = compressed.size();
    BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, original.size(), original.data(), &size, compressed.data());
    compressed.resize(size);
    return {std::move(original), std::move(compressed)};
}

const brotli_samples::WordPool& words() {
    static const brotli_samples::WordPool pool = [] {
        const HostBrotliDictionary* d = BrotliGetDictionary();
        return brotli_samples::wordPool(d->data, d->sizeBitsByLength, d->offsetsByLength);
    }();
    return pool;
}

const Corpus& bundlePage() {
    static const Corpus corpus = makeCorpus(brotli_samples::markupText(words(), 8 * 1024, 7));
    return corpus;
}

const Corpus& textMiB() {
    static const Corpus corpus = makeCorpus(brotli_samples::proseText(words(), 1 << 20, 8));
    return corpus;
}

bool decodeOnceOurs(const Corpus& corpus) {
    auto result = porthole::brotli::decode(corpus.compressed, corpus.compressed.size());
    const bool ok = result.ok() && result->size() == corpus.original.size();
    benchmark::DoNotOptimize(result);
    return ok;
}

bool decodeOnceHost(const Corpus& corpus) {
    Bytes output(corpus.original.size());
    std::size_t size = output.size();
    const bool ok = BrotliDecoderDecompress(corpus.compressed.size(), corpus.compressed.data(), &size,
                                            output.data()) == BROTLI_DECODER_RESULT_SUCCESS;
    benchmark::DoNotOptimize(output);
    return ok;
}

// Decodes in a loop, as many as the benchmark asks for.
template <typename Decode>
void decodeLoop(benchmark::State& state, Decode decodeOnce, const Corpus& corpus) {
    for (auto _ : state) {
        if (!decodeOnce(corpus)) state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.original.size()));
}

void decodeOurs(benchmark::State& state, const Corpus& corpus) {
    decodeLoop(state, decodeOnceOurs, corpus);
}
void decodeHost(benchmark::State& state, const Corpus& corpus) {
    decodeLoop(state, decodeOnceHost, corpus);
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor time of `count` decodes by `decodeOnce`; negative when one fails.
template <typename Decode>
double timed(Decode decodeOnce, const Corpus& corpus, int count) {
    const double start = threadSeconds();
    for (int i = 0; i < count; ++i) {
        if (!decodeOnce(corpus)) return -1.0;
    }
    return threadSeconds() - start;
}

// Ours against the host library in rounds of a millisecond or so, each decoder taking half of
// every round, the one going first alternating: this machine's speed wanders by tens of percent
// from one second to the next, and the two halves of a round share it. Reported as the median
// of the rounds' own ratios (counter "ratio"); its time per iteration is one round's.
void pairedRounds(benchmark::State& state, const Corpus& corpus, int decodesPerHalf) {
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double ours = 0.0;
        double host = 0.0;
        if (oursFirst) {
            ours = timed(decodeOnceOurs, corpus, decodesPerHalf);
            host = timed(decodeOnceHost, corpus, decodesPerHalf);
        } else {
            host = timed(decodeOnceHost, corpus, decodesPerHalf);
            ours = timed(decodeOnceOurs, corpus, decodesPerHalf);
        }
        oursFirst = !oursFirst;
        if (ours < 0.0 || host <= 0.0) {
            state.SkipWithError("decode failed");
            return;
        }
        ratios.push_back(ours / host);
    }
    if (ratios.empty()) return;
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
}

void BM_BrotliOurs_BundlePage(benchmark::State& state) { decodeOurs(state, bundlePage()); }
void BM_BrotliHost_BundlePage(benchmark::State& state) { decodeHost(state, bundlePage()); }
void BM_BrotliOurs_Text1MiB(benchmark::State& state) { decodeOurs(state, textMiB()); }
void BM_BrotliHost_Text1MiB(benchmark::State& state) { decodeHost(state, textMiB()); }

void BM_BrotliPaired_BundlePage(benchmark::State& state) { pairedRounds(state, bundlePage(), 16); }
void BM_BrotliPaired_Text1MiB(benchmark::State& state) { pairedRounds(state, textMiB(), 1); }

BENCHMARK(BM_BrotliOurs_BundlePage);
BENCHMARK(BM_BrotliHost_BundlePage);
BENCHMARK(BM_BrotliOurs_Text1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrotliHost_Text1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrotliPaired_BundlePage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BrotliPaired_Text1MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
