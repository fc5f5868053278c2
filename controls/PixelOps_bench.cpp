/*
 * Times BlendRect, AlphaRow and DrawLineAA with Google Benchmark on 512 × 256 pixel buffers and
 * reports each as megapixels per second. Each benchmark builds its own Buffers outside the timed
 * loop, and DoNotOptimize on the destination keeps the writes from being dropped.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "controls/PixelOps.h"

namespace {

constexpr int kW = 512, kH = 256;

struct Buffers {
    std::vector<std::uint8_t> a, b, d, s32;
    // A and B hold the constant bytes 90 and 200. s32 is one row of B, G, R, A pixels whose colour
    // is i / 2 and whose alpha is i cut to a byte, so from i = 256 on the alpha wraps back to 0
    // while the colour keeps rising.
    Buffers() : a(kW * 3 * kH, 90), b(kW * 3 * kH, 200), d(kW * 3 * kH, 0), s32(kW * 4, 0) {
        for (int i = 0; i < kW; ++i) {
            s32[i * 4 + 3] = static_cast<std::uint8_t>(i);
            s32[i * 4] = s32[i * 4 + 1] = s32[i * 4 + 2] = static_cast<std::uint8_t>(i / 2);
        }
    }
    TPixelView View(std::vector<std::uint8_t>& v) { return TPixelView{v.data(), kW, kH, kW * 3}; }
};

// kIsRate divides this total of all iterations by the elapsed time.
void MegapixelsPerSecond(benchmark::State& state, std::int64_t pixelsPerIteration) {
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(pixelsPerIteration) * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_BlendRect(benchmark::State& state) {
    Buffers buf;
    for (auto _ : state) {
        BlendRect(buf.View(buf.a), 0, 0, kW, kH, buf.View(buf.b), 0, 0, 100, buf.View(buf.d), 0, 0);
        benchmark::DoNotOptimize(buf.d.data());
    }
    MegapixelsPerSecond(state, kW * kH);
}

void BM_AlphaRow(benchmark::State& state) {
    Buffers buf;
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y) AlphaRow(buf.s32.data(), buf.d.data() + y * kW * 3, kW);
        benchmark::DoNotOptimize(buf.d.data());
    }
    MegapixelsPerSecond(state, kW * kH);
}

// Pixels counted as the length of the line along its major axis.
void BM_DrawLineAA(benchmark::State& state) {
    Buffers buf;
    const int mode = static_cast<int>(state.range(0));
    std::int64_t pixels = 0;
    for (auto _ : state) {
        for (int k = 0; k < 64; ++k) {
            DrawLineAA(buf.View(buf.d), TPixRect{0, 0, kW, kH}, mode, 0x336699, 0.5, k * 3.7, kW - 1.25,
                       kH - 1 - k * 3.7);
            pixels += kW;
        }
        benchmark::DoNotOptimize(buf.d.data());
    }
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_BlendRect);
BENCHMARK(BM_AlphaRow);
// The argument is the mode: 0 times the thin line, 2 the wide one.
BENCHMARK(BM_DrawLineAA)->Arg(0)->Arg(2);
BENCHMARK_MAIN();
