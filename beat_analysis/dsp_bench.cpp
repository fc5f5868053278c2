#include "dsp_layer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace brevant;

namespace {

std::vector<float> Signal(int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = std::sin(0.01f * i) + 0.3f * std::sin(0.37f * i);
    return v;
}

void BM_WindowedFft(benchmark::State& state) {
    const auto build = static_cast<CpuBuild>(state.range(1));
    const int n = static_cast<int>(state.range(0));
    const VectorRoutines& v = VectorRoutinesFor(build);
    WindowedFft* f = nullptr;
    if (v.CreateWindowedFft(&f, n, 1, WINDOW_BLACKMAN_SYMMETRIC) != OK) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<float> src = Signal(n), dst(static_cast<std::size_t>(n));
    for (auto _ : state) {
        f->Forward(dst.data(), src.data());
        v.MagnitudeSpectrum(dst.data(), dst.data(), n / 2);
        benchmark::DoNotOptimize(dst.data());
    }
    v.DestroyWindowedFft(&f);
}
BENCHMARK(BM_WindowedFft)->ArgsProduct({{2048, 4096}, {0, 2}});

void BM_RealFftForward(benchmark::State& state) {
    const auto build = static_cast<CpuBuild>(state.range(1));
    const int n = static_cast<int>(state.range(0));
    RealFft* f = nullptr;
    if (CreateRealFftFor(build, &f, n, WINDOW_NONE) != OK) {
        state.SkipWithError("create failed");
        return;
    }
    const std::vector<float> src = Signal(n);
    std::vector<float> p(src);
    for (auto _ : state) {
        state.PauseTiming();
        p = src;
        state.ResumeTiming();
        f->Forward(p.data());
        benchmark::DoNotOptimize(p.data());
    }
    f->Destroy();
}
BENCHMARK(BM_RealFftForward)->ArgsProduct({{2048, 16384}, {0, 2}});

}  // namespace

BENCHMARK_MAIN();
