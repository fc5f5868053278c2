#pragma once
// Deterministic drum patterns for tests and benchmarks. Only +, * and integer arithmetic, so
// every build (x87-free i686 and x86-64) produces the same bits.
#include <cstdint>
#include <vector>

namespace brevant::testing {

struct DrumPattern {
    std::int32_t sampleRate = 44100;
    float bpm = 120.0f;
    std::int32_t frames = 0;
    bool hats = true;           // noise bursts on the off-beats
    float offsetSeconds = 0.1f; // silence before the first hit
};

// cos(x) for small x by its series: enough for the recursive oscillator, and libm-free.
inline float SmallCos(double x) {
    const double x2 = x * x;
    return static_cast<float>(1.0 - x2 / 2.0 + x2 * x2 / 24.0 - x2 * x2 * x2 / 720.0);
}

// Mono: a kick (decaying 60 Hz tone plus a click) on every beat, louder on the first of four,
// and a short noise burst halfway between beats.
inline std::vector<float> SynthDrums(const DrumPattern& p) {
    std::vector<float> out(static_cast<std::size_t>(p.frames), 0.0f);
    const double period = 60.0 * p.sampleRate / p.bpm;
    const double w = 2.0 * 3.14159265358979 * 60.0 / p.sampleRate;
    const float c2 = 2.0f * SmallCos(w);
    std::uint32_t seed = 12345u;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    const std::int32_t kickLen = p.sampleRate / 4, hatLen = p.sampleRate / 20;
    for (int beat = 0;; ++beat) {
        const auto start = static_cast<std::int64_t>(p.offsetSeconds * p.sampleRate + beat * period);
        if (start >= p.frames) break;
        const float accent = beat % 4 == 0 ? 1.0f : 0.6f;
        // Kick: y[n] = c2 y[n-1] - y[n-2] is a sine of fixed frequency.
        float y1 = 0.0f, y2 = -0.05f, env = accent;
        for (std::int32_t i = 0; i < kickLen && start + i < p.frames; ++i) {
            const float y = c2 * y1 - y2;
            y2 = y1;
            y1 = y;
            float s = y * 0.14f * env;
            if (i < 64) s += noise() * env * 0.8f;
            out[static_cast<std::size_t>(start + i)] += s;
            env *= 0.99985f;
        }
        if (!p.hats) continue;
        const auto hatStart = static_cast<std::int64_t>(start + period / 2);
        float henv = 0.3f;
        for (std::int32_t i = 0; i < hatLen && hatStart + i < p.frames; ++i) {
            out[static_cast<std::size_t>(hatStart + i)] += noise() * henv;
            henv *= 0.9990f;
        }
    }
    return out;
}

}  // namespace brevant::testing
