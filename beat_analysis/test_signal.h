#pragma once
// Deterministic drum patterns for tests and benchmarks, and the tempo check they are read with.
// The signals use only +, * and integer arithmetic, so every build (x87-free i686 and x86-64)
// produces the same bits.
#include <cmath>
#include <cstdint>
#include <vector>

namespace brevant::testing {

// The noise of every test signal: uniform in [-1, 1), the same sequence for the same seed.
struct Lcg {
    std::uint32_t seed;
    std::uint32_t Next() { return seed = seed * 1664525u + 1013904223u; }
    float operator()() { return static_cast<float>(Next() >> 8) / 8388608.0f - 1.0f; }
};

struct DrumPattern {
    std::int32_t sampleRate = 44100;
    float bpm = 120.0f;
    std::int32_t frames = 0;
    bool hats = true;            // noise bursts on the off-beats
    float offsetSeconds = 0.1f;  // silence before the first hit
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
    Lcg noise{12345u};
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

// The default pattern (hats, first hit at 0.1 s) at a tempo, for a length in seconds.
inline std::vector<float> Drums(float bpm, double seconds, std::int32_t rate = 44100) {
    DrumPattern p;
    p.sampleRate = rate;
    p.bpm = bpm;
    p.frames = static_cast<std::int32_t>(seconds * rate);
    return SynthDrums(p);
}

// One drum hit of a groove: where in the bar (in beats), which drum, how loud.
enum class Drum { Kick, Snare, Hat };
struct Hit {
    double beat;
    Drum drum;
    float level;
};

// Mono groove: the bar's hits repeated at bpm (beats of the tapped pulse) from offsetSeconds.
inline std::vector<float> SynthGroove(const std::vector<Hit>& bar, int beatsPerBar, float bpm, double seconds,
                                      std::int32_t rate = 44100, double offsetSeconds = 0.1) {
    const auto frames = static_cast<std::int64_t>(seconds * rate);
    std::vector<float> out(static_cast<std::size_t>(frames), 0.0f);
    const double period = 60.0 * rate / bpm;
    Lcg noise{777u};
    for (int b = 0;; ++b) {
        const double barStart = offsetSeconds * rate + b * beatsPerBar * period;
        if (barStart >= frames) break;
        for (const Hit& h : bar) {
            const auto start = static_cast<std::int64_t>(barStart + h.beat * period);
            const double hz = h.drum == Drum::Kick ? 60.0 : 190.0;
            const float c2 = 2.0f * SmallCos(2.0 * 3.14159265358979 * hz / rate);
            const std::int32_t len = h.drum == Drum::Hat ? rate / 25 : rate / 4;
            const float decay = h.drum == Drum::Kick ? 0.99985f : (h.drum == Drum::Snare ? 0.9997f : 0.9990f);
            float y1 = 0.0f, y2 = -0.05f, env = h.level, last = 0.0f;
            for (std::int32_t i = 0; i < len && start + i < frames; ++i) {
                const float y = c2 * y1 - y2;
                y2 = y1;
                y1 = y;
                float s = 0.0f;
                if (h.drum == Drum::Kick) {
                    s = y * 0.14f * env + (i < 64 ? noise() * env * 0.8f : 0.0f);
                } else if (h.drum == Drum::Snare) {
                    s = (y * 0.05f + noise() * 0.5f) * env;
                } else {
                    const float n = noise();
                    s = (n - last) * 0.25f * env;  // a difference: bright
                    last = n;
                }
                out[static_cast<std::size_t>(start + i)] += s;
                env *= decay;
            }
        }
    }
    return out;
}

// Whether tempo is bpm or bpm times 2^k for |k| <= octaves, within tolerance BPM scaled by 2^k
// too: a detector may well settle on half or double the played tempo.
inline bool IsTempoOrOctave(double tempo, double bpm, double tolerance, int octaves = 1) {
    for (int k = -octaves; k <= octaves; ++k) {
        const double f = std::ldexp(1.0, k);
        if (std::fabs(tempo - bpm * f) <= tolerance * f) return true;
    }
    return false;
}

}  // namespace brevant::testing
