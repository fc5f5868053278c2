// The building blocks of a voice: value mappings, the sine table, the filter and the 18
// waveform recipes.
#include <algorithm>
#include <cmath>

#include "companions/drum_engine/drum_synth_internal.h"

namespace {

using detail::TPartialKind;
using detail::TWaveFilter;
using detail::TWaveRecipe;
constexpr TPartialKind kSine = TPartialKind::Sine, kSquare = TPartialKind::Square;
constexpr TWaveFilter kNone = TWaveFilter::None, kBand = TWaveFilter::Band, kHigh = TWaveFilter::High;

// Inharmonic square sets: six squares at these frequencies make a metallic noise.
#define METAL_A \
    { 247, 371, 418, 536, 611, 873 }
#define METAL_B \
    { 293, 358, 462, 517, 701, 958 }
#define METAL_C \
    { 331, 452, 489, 610, 727, 1019 }
#define METAL_D \
    { 389, 511, 577, 698, 823, 1131 }
#define SIXTH \
    { 1.f / 6, 1.f / 6, 1.f / 6, 1.f / 6, 1.f / 6, 1.f / 6 }
#define ALL6(x) \
    { x, x, x, x, x, x }

// Kind, count, frequencies, amplitudes, decays (ms to -60 dB), filter, noise part, pitch drop.
const TWaveRecipe kRecipes[kWaveformCount] = {
    // 0: bright cymbal
    {kSquare, 6, METAL_A, SIXTH, ALL6(1400), kBand, 7500, 0.9f, 0.15f, 900, kHigh, 9000, 0.7f, 0, 0},
    // 1: cowbell, two squares through a narrow band
    {kSquare, 2, {560, 838}, {0.5f, 0.5f}, {320, 280}, kBand, 2400, 1.8f, 0, 1, kNone, 0, 0, 0, 0},
    // 2: thin cymbal
    {kSquare, 6, METAL_B, SIXTH, ALL6(900), kBand, 9500, 1.0f, 0.1f, 600, kHigh, 10000, 0.7f, 0, 0},
    // 3: closed hat
    {kSquare, 6, METAL_A, SIXTH, ALL6(55), kHigh, 7500, 0.7f, 0.35f, 40, kHigh, 9000, 0.7f, 0, 0},
    // 4: open hat
    {kSquare, 6, METAL_A, SIXTH, ALL6(480), kHigh, 7500, 0.7f, 0.3f, 380, kHigh, 9000, 0.7f, 0, 0},
    // 5: crash
    {kSquare, 6, METAL_C, SIXTH, ALL6(2600), kBand, 6000, 0.6f, 0.35f, 2000, kHigh, 6000, 0.7f, 0, 0},
    // 6: ride
    {kSquare, 6, METAL_D, SIXTH, ALL6(3200), kBand, 5200, 0.8f, 0.1f, 2000, kHigh, 8000, 0.7f, 0, 0},
    // 7: kick: a falling sine with a click of noise
    {kSine, 2, {55, 110}, {0.9f, 0.15f}, {520, 120}, kNone, 0, 0, 0.35f, 6, kHigh, 3000, 0.7f, 2.2f, 60},
    // 8: snare: drum-head modes and a band of noise
    {kSine,
     3,
     {180, 285, 335},
     {0.45f, 0.3f, 0.15f},
     {160, 110, 90},
     kNone,
     0,
     0,
     0.8f,
     260,
     kBand,
     4200,
     0.5f,
     0.3f,
     25},
    // 9: rim shot
    {kSine,
     4,
     {480, 1650, 2310, 3200},
     {0.4f, 0.35f, 0.25f, 0.15f},
     {35, 25, 20, 15},
     kNone,
     0,
     0,
     0.4f,
     5,
     kHigh,
     2500,
     0.7f,
     0,
     0},
    // 10: dark hat
    {kSquare, 6, METAL_B, SIXTH, ALL6(70), kHigh, 9000, 0.7f, 0.5f, 70, kHigh, 10000, 0.7f, 0, 0},
    // 11: tambourine: high jingles and noise
    {kSine,
     6,
     {5200, 6600, 7900, 9100, 10400, 11800},
     ALL6(0.12f),
     ALL6(220),
     kNone,
     0,
     0,
     0.5f,
     180,
     kHigh,
     7000,
     0.7f,
     0,
     0},
    // 12: conga
    {kSine, 2, {220, 352}, {0.8f, 0.2f}, {300, 120}, kNone, 0, 0, 0.15f, 4, kHigh, 2000, 0.7f, 0.35f, 30},
    // 13: tom: the modes of a stretched membrane
    {kSine,
     6,
     {110, 175.3f, 235, 252.6f, 291.8f, 321},
     {0.7f, 0.35f, 0.2f, 0.15f, 0.1f, 0.08f},
     {650, 380, 260, 230, 180, 150},
     kNone,
     0,
     0,
     0.15f,
     10,
     kBand,
     1500,
     0.7f,
     0.2f,
     50},
    // 14: wood block: the modes of a free bar, short
    {kSine, 3, {820, 2263, 4428}, {0.7f, 0.25f, 0.1f}, {90, 45, 25}, kNone, 0, 0, 0.2f, 3, kHigh, 3000, 0.7f, 0, 0},
    // 15: struck metal bar
    {kSine,
     4,
     {520, 1433, 2810, 4645},
     {0.55f, 0.3f, 0.2f, 0.12f},
     {1800, 1100, 700, 400},
     kNone,
     0,
     0,
     0.05f,
     3,
     kHigh,
     4000,
     0.7f,
     0,
     0},
    // 16: glass bowl
    {kSine,
     4,
     {880, 2042, 3740, 5834},
     {0.6f, 0.25f, 0.15f, 0.08f},
     {2400, 1500, 900, 500},
     kNone,
     0,
     0,
     0.03f,
     3,
     kHigh,
     5000,
     0.7f,
     0,
     0},
    // 17: floor tom
    {kSine,
     5,
     {72, 108.3f, 125.4f, 144, 161.6f},
     {0.7f, 0.35f, 0.25f, 0.18f, 0.12f},
     {1200, 800, 700, 600, 400},
     kNone,
     0,
     0,
     0.12f,
     12,
     kBand,
     800,
     0.7f,
     0.12f,
     80},
};

}  // namespace

double FreqOfSlider(int value) { return 20.0 * std::exp2(std::clamp(value, 0, 1000) / 100.0); }
double TimeT1Ms(int value) { return std::exp(std::clamp(value, 0, 127) * 9.210341 / 127.0); }
double TimeT2Ms(int value) { return std::exp(std::clamp(value, 0, 127) * 8.5169 / 127.0 - 2.3022); }
double BandOctaves(int value) { return std::exp2(std::clamp(value, 0, 127) * 7.0 / 127.0) / 12.0; }
double ReleaseMs(int value) { return 5.0 * std::pow(400.0, std::clamp(value, 0, 120) / 120.0); }
double SweepOctaves(int value) { return 6.0 * std::clamp(value, 0, 127) / 127.0; }

namespace detail {

float gSineTable[kSineSize + 1];

void EnsureSineTable() {
    // Filled once, safely even when two engines are made at the same time.
    static const bool kFilled = [] {
        for (int i = 0; i <= kSineSize; ++i)
            gSineTable[i] = static_cast<float>(std::sin(2 * detail::kPi * i / kSineSize));
        return true;
    }();
    (void)kFilled;
}

void TSvf::Set(double cutoffHz, double q, double sampleRate) {
    // Held below Nyquist, where tan() would run away.
    const double fc = std::clamp(cutoffHz, 5.0, 0.45 * sampleRate);
    const double g = std::tan(detail::kPi * fc / sampleRate);
    const double k = 1.0 / std::max(q, 0.005);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    A1 = static_cast<float>(a1);
    A2 = static_cast<float>(g * a1);
    A3 = static_cast<float>(g * g * a1);
    K = static_cast<float>(k);
}

void TSvf::Flush() {
    if (std::fabs(Ic1) < 1e-15f) Ic1 = 0;
    if (std::fabs(Ic2) < 1e-15f) Ic2 = 0;
}

double QOfOctaves(double octaves) {
    const double r = std::exp2(octaves);
    return std::sqrt(r) / (r - 1.0);
}

const TWaveRecipe& WaveRecipe(int index) { return kRecipes[std::clamp(index, 0, kWaveformCount - 1)]; }

}  // namespace detail
