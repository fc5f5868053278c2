#pragma once
// What the voice's files and their tests share: the building blocks and the waveform recipes.
#include <cstdint>

#include "companions/drum_engine/drum_synth.h"

namespace detail {

constexpr double kPi = 3.14159265358979323846;
constexpr int kControlPeriod = 16;  // frames between control updates, counted from the voice's start
constexpr int kMaxPartials = 6;
constexpr int kMaxHarmonic = 13;
constexpr float kSilence = 1e-4f;  // -80 dB: below this a part counts as ended

constexpr int kSineSize = 4096;
extern float gSineTable[kSineSize + 1];
void EnsureSineTable();  // before the first voice renders; not on the audio path

// Sine of a phase in turns (0..1), from the table with linear interpolation.
inline float SineOfPhase(float phase) {
    const float x = phase * kSineSize;
    int i = static_cast<int>(x);
    const float frac = x - static_cast<float>(i);
    i &= kSineSize - 1;
    return gSineTable[i] + (gSineTable[i + 1] - gSineTable[i]) * frac;
}

// Uniform in -1..1 from a 32-bit xorshift state (never zero).
inline float NextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
}

// Topology-preserving state-variable filter: stable for every cutoff below Nyquist.
struct TSvf {
    float Ic1 = 0, Ic2 = 0, A1 = 0, A2 = 0, A3 = 0, K = 1.4142f;
    void Set(double cutoffHz, double q, double sampleRate);
    void Flush();
    void Process(float in, float& low, float& band, float& high) {
        const float v3 = in - Ic2;
        const float v1 = A1 * Ic1 + A2 * v3;
        const float v2 = Ic2 + A2 * Ic1 + A3 * v3;
        Ic1 = 2 * v1 - Ic1;
        Ic2 = 2 * v2 - Ic2;
        low = v2;
        band = v1;
        high = in - K * v1 - v2;
    }
    // Band-pass with unity gain at the centre.
    float Band(float in) {
        float l, b, h;
        Process(in, l, b, h);
        return K * b;
    }
};

// Q of a second-order band-pass whose -3 dB points lie octaves apart.
double QOfOctaves(double octaves);

enum class TPartialKind : uint8_t { Sine, Square };
enum class TWaveFilter : uint8_t { None, Band, High };

// One synthesised waveform: up to six partials (each with its own T60 decay), an optional
// filter over them, a noise part with its own decay and filter, and a pitch drop.
struct TWaveRecipe {
    TPartialKind Kind;
    int Count;
    float Freq[kMaxPartials];
    float Amp[kMaxPartials];
    float DecayMs[kMaxPartials];
    TWaveFilter Filter;
    float FilterHz, FilterQ;
    float NoiseAmp, NoiseDecayMs;
    TWaveFilter NoiseFilter;
    float NoiseHz, NoiseQ;
    float DropOctaves, DropMs;  // partials start this far above and fall back (T60)
};
const TWaveRecipe& WaveRecipe(int index);  // 0..kWaveformCount-1

}  // namespace detail
