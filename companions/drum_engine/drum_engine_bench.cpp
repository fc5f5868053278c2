// Render cost of one voice per 512-frame block, in nanoseconds per frame, for a few kinds of
// patch. Each iteration renders one block; a voice that ends is started again untimed.
#include <benchmark/benchmark.h>

#include <array>

#include "companions/drum_engine/drum_engine.h"

namespace {

using TParams = std::array<int32_t, kEngParamCount>;

TParams Patch(int kind) {
    TParams p{};
    // A swept kick: Osc1 only.
    p[kEngOsc1Freq] = 130, p[kEngOsc1Width] = 60, p[kEngOsc1Sweep] = 45, p[kEngOsc1Decay] = 100;
    p[kEngOsc1Level] = 120, p[kEngOsc2Freq] = 500, p[kEngOsc2Width] = 64, p[kEngOsc2Decay] = 100;
    p[kEngWaveform] = kWaveOff, p[kEngRelease] = 121;
    switch (kind) {
        case 1:  // snare: tone with odd harmonics and a noise band
            p[kEngOsc1Harmonics] = -30, p[kEngOsc2Level] = 110, p[kEngOsc2Freq] = 650;
            break;
        case 2:  // metallic hat: a square-set waveform through Osc2
            p[kEngOsc1Level] = 0, p[kEngOsc2Level] = 120, p[kEngWaveform] = 4, p[kEngWaveMix] = 100;
            p[kEngOsc2Width] = 127, p[kEngTone] = 30;
            break;
        case 3:  // everything: harmonics, waveform of modes, re-triggers, ring, tone filter
            p[kEngOsc1Harmonics] = 40, p[kEngOsc2Level] = 110, p[kEngWaveform] = 13, p[kEngWaveMix] = 64;
            p[kEngRetrigCount] = 3, p[kEngRetrigRate] = 60, p[kEngRing] = 50, p[kEngTone] = -20;
            break;
    }
    return p;
}

void RenderBlock(benchmark::State& state) {
    TDrumEngine engine;
    const TParams p = Patch(static_cast<int>(state.range(0)));
    for (int i = 0; i < kEngParamCount; ++i) engine.SetParam(i, p[i]);
    constexpr int kBlock = 512;
    float buf[kBlock];
    int32_t h = engine.StartVoice(110, 0);
    for (auto _ : state) {
        if (engine.RenderVoice(h, buf, kBlock)) {
            state.PauseTiming();
            engine.EndVoice(h);
            h = engine.StartVoice(110, 0);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(buf);
    }
    state.counters["s/frame"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RenderBlock)->ArgName("kick0_snare1_hat2_busy3")->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
