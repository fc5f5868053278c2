/*
 * Google Benchmark timings for the DSP layer: the windowed FFT as separate transform and magnitude
 * passes, the fused windowed-magnitude call, the bare real FFT, and a whole onset analysis. Each
 * FFT benchmark is parameterised by transform size and by a CpuBuild passed as its enum number (0
 * and 2), and gets its routines for that build. It creates its object before the timed loop,
 * reuses one source signal, and destroys the object afterwards. A failed create marks the
 * benchmark as skipped instead of timing nothing. The onset benchmark rebuilds its detector inside
 * the loop, so setup is part of each timed iteration.
 */
#include "beat_analysis/dsp_layer.h"
#include "beat_analysis/onset_detector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace brevant;

namespace {

// The signal is deterministic: the sum of two sines at unrelated frequencies, so the spectrum is
// not trivially sparse and every run sees the same data.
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
        // This times the two-step path, a full transform then a separate magnitude pass over n/2
        // bins in place, to compare against the fused call below.
        v.MagnitudeSpectrum(dst.data(), dst.data(), n / 2);
        benchmark::DoNotOptimize(dst.data());
    }
    v.DestroyWindowedFft(&f);
}
BENCHMARK(BM_WindowedFft)->ArgsProduct({{2048, 4096}, {0, 2}});

// The detector's call: window, transform and magnitudes in one.
void BM_WindowedFftMagnitude(benchmark::State& state) {
    const auto build = static_cast<CpuBuild>(state.range(1));
    const int n = static_cast<int>(state.range(0));
    const VectorRoutines& v = VectorRoutinesFor(build);
    WindowedFft* f = nullptr;
    if (v.CreateWindowedFft(&f, n, 1, WINDOW_BLACKMAN_SYMMETRIC) != OK) {
        state.SkipWithError("create failed");
        return;
    }
    // The fused call writes one value per bin, so its output holds only n/2 floats.
    std::vector<float> src = Signal(n), dst(static_cast<std::size_t>(n / 2));
    for (auto _ : state) {
        f->ForwardMagnitude(dst.data(), src.data(), 0.01f);
        benchmark::DoNotOptimize(dst.data());
    }
    v.DestroyWindowedFft(&f);
}
BENCHMARK(BM_WindowedFftMagnitude)->ArgsProduct({{2048, 4096}, {0, 2}});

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
        p = src;  // 8 KB at 2048 points: small beside the transform, and cheaper than pausing the clock
        f->Forward(p.data());
        benchmark::DoNotOptimize(p.data());
    }
    // RealFft is released through its own method, whereas WindowedFft goes back through the
    // routine table that made it.
    f->Destroy();
}
BENCHMARK(BM_RealFftForward)->ArgsProduct({{2048, 16384}, {0, 2}});

// The detector's whole share of an analysis: 4 minutes of 44.1 kHz stereo in 4096-frame blocks.
void BM_OnsetDetector4MinStereo(benchmark::State& state) {
    const int rate = 44100, frames = 240 * rate, block = 4096;
    // The right channel is the left one reversed, so the two channels carry different data.
    std::vector<float> left = Signal(frames), right(left.rbegin(), left.rend());
    for (auto _ : state) {
        OnsetDetector* d = nullptr;
        if (OnsetDetector::Create(rate, 2, &d) != OK) {
            state.SkipWithError("create failed");
            return;
        }
        for (int at = 0; at < frames; at += block) {
            const float* ch[] = {left.data() + at, right.data() + at};
            // 240 s at 44.1 kHz is 10,584,000 frames, which is 2583 full blocks and a last block
            // of 4032 frames, hence the min.
            d->Process(ch, std::min(block, frames - at));
        }
        d->Flush();
        // Flush must come before Onsets so the tail of the last block is analysed; the count is
        // kept live so the work cannot be discarded.
        benchmark::DoNotOptimize(d->Onsets().count());
        OnsetDetector::Destroy(d);
    }
    // Each iteration analyses 240 s of audio and kIsRate divides by elapsed time, so the counter
    // reads as times faster than real time.
    state.counters["realtime_x"] = benchmark::Counter(240.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OnsetDetector4MinStereo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
