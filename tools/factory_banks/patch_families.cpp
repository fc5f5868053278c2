// The drum families the factory banks are made of, in musical units (Hz, ms, octaves), turned
// into parameter values by the inverse of the engine's mappings.
#include "tools/factory_banks/patch_families.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to nearest with halves away from zero, then clamps to the parameter's range.
int Round(double x, int lo, int hi) { return std::clamp(static_cast<int>(std::lround(x)), lo, hi); }

}  // namespace

// A hundred steps per octave above 20 Hz: 20 Hz gives 0, 400 Hz 432, 3500 Hz 745, and 1000 is ten
// octaves up at 20480 Hz.
int SliderOfHz(double hz) { return Round(100 * std::log2(hz / 20), 0, 1000); }
// Logarithmic: 1 ms gives 0, 25 ms 44, 500 ms 86; anything below 1 ms clamps to 0.
int T1Of(double ms) { return Round(127 * std::log(ms) / 9.210341, 0, 127); }
// A shifted log scale: 0.1 ms gives 0, 1 ms 34, 10 ms 69, and about 500 ms reaches 127.
int T2Of(double ms) { return Round(127 * (std::log(ms) + 2.3022) / 8.5169, 0, 127); }
// Log of the width in semitones: 1/12 octave gives 0, 3 octaves 94, 4 octaves 101, 8 octaves 119.
int BandOf(double octaves) { return Round(127 / 7.0 * std::log2(octaves * 12), 0, 127); }
// Linear: 6 octaves gives 127 and 0.6 octaves 13.
int SweepOf(double octaves) { return Round(octaves * 127 / 6, 0, 127); }
// Square root of the gain: 0.25 gives 64, 0.6 gives 98, 0.95 gives 124, 1.0 gives 127.
int LevelOf(double gain) { return Round(std::sqrt(gain) * 127, 0, 127); }
// Steps of 0.24 semitone, so -50..50 spans ±12 semitones; -4 semitones gives -17.
int TuneOf(double semitones) { return Round(semitones / 0.24, -50, 50); }

// Every family starts from this and overwrites only the slots it needs; slots not set here stay 0
// from the zeroed array.
TFactoryPatch Blank(const std::string& name, TFactoryPatch::TKind kind) {
    TFactoryPatch p;
    p.Name = name;
    p.Kind = kind;
    auto& v = p.P;
    // Main overwrites local 0 with the chosen level, and local 37 with 64, before saving.
    v[0] = 85;
    // Both frequency sliders start at 500, which SliderOfHz's scale puts at 640 Hz.
    v[4] = v[10] = 500;
    v[6] = v[7] = v[13] = 64;
    v[11] = 64;
    // -1 in slot 15 is the value Hat and Tom treat as no wave.
    v[15] = -1;
    v[19] = v[20] = 40;
    v[21] = 121;  // one-shot: the note-off is not waited for
    v[24] = 1;    // poly
    v[26] = v[28] = 25;
    v[30] = 10;
    v[37] = 64;
    return p;
}

TFactoryPatch Kick(const std::string& name, double endHz, double sweepOct, double sweepMs, double decayMs,
                   double clickNoise, int harmonics, int tone, int dc) {
    TFactoryPatch p = Blank(name, TFactoryPatch::Kick);
    auto& v = p.P;
    // The tone part: pitch, sweep depth, sweep time and decay, at level 0.95 (124).
    v[4] = SliderOfHz(endHz), v[5] = SweepOf(sweepOct), v[6] = T1Of(sweepMs), v[7] = T1Of(decayMs);
    v[8] = LevelOf(0.95), v[3] = harmonics, v[2] = tone, v[23] = dc;
    // Only a positive clickNoise adds the click, a 4-octave band (101) at 3500 Hz (745) decaying
    // in 25 ms (44); at 0 the noise level stays 0.
    if (clickNoise > 0) {
        v[10] = SliderOfHz(3500), v[11] = BandOf(4), v[12] = 0, v[13] = T1Of(25), v[14] = LevelOf(clickNoise);
    }
    return p;
}

TFactoryPatch Snare(const std::string& name, double toneHz, double toneMs, double noiseHz, double noiseOct,
                    double noiseMs, double toneLevel, double noiseLevel, int shape, int wave, int waveMix) {
    TFactoryPatch p = Blank(name, TFactoryPatch::Snare);
    auto& v = p.P;
    // The tone always sweeps 0.6 octaves (13) in 15 ms (37).
    v[4] = SliderOfHz(toneHz), v[5] = SweepOf(0.6), v[6] = T1Of(15), v[7] = T1Of(toneMs), v[8] = LevelOf(toneLevel);
    v[3] = -10;
    v[10] = SliderOfHz(noiseHz), v[11] = BandOf(noiseOct), v[12] = 0, v[13] = T1Of(noiseMs);
    v[14] = LevelOf(noiseLevel), v[9] = shape, v[15] = wave, v[17] = waveMix;
    return p;
}

TFactoryPatch Clap(const std::string& name, double hz, double octaves, int count, double rateMs, double burstMs,
                   double tailMs, int tone) {
    TFactoryPatch p = Blank(name, TFactoryPatch::Clap);
    auto& v = p.P;
    // The burst spacing is on the T2Of scale and the burst length on T1Of.
    v[10] = SliderOfHz(hz), v[11] = BandOf(octaves), v[18] = count, v[19] = T2Of(rateMs), v[20] = T1Of(burstMs);
    v[12] = 0, v[13] = T1Of(tailMs), v[14] = LevelOf(1.0), v[2] = tone;
    return p;
}

TFactoryPatch Hat(const std::string& name, int wave, double decayMs, double bandHz, int mix, int tone, int group) {
    TFactoryPatch p = Blank(name, TFactoryPatch::Hat);
    auto& v = p.P;
    // A negative wave forces mix 0 whatever mix is passed.
    v[15] = wave, v[17] = wave < 0 ? 0 : mix, v[10] = SliderOfHz(bandHz), v[11] = BandOf(3), v[12] = 0;
    // Slot 24 takes group, replacing the poly value 1 from Blank.
    v[13] = T1Of(decayMs), v[14] = LevelOf(0.95), v[2] = tone, v[24] = group;
    return p;
}

TFactoryPatch Tom(const std::string& name, double hz, double decayMs, double sweepOct, int wave, double tune,
                  double waveLevel) {
    TFactoryPatch p = Blank(name, TFactoryPatch::Tom);
    auto& v = p.P;
    // Sweep time is fixed at 90 ms, level at 0.9 and slot 3 at -8.
    v[4] = SliderOfHz(hz), v[5] = SweepOf(sweepOct), v[6] = T1Of(90), v[7] = T1Of(decayMs), v[8] = LevelOf(0.9);
    v[3] = -8;
    // With a wave, the noise band sits at three times the pitch (80 Hz gives 240 Hz, 358), 6
    // octaves wide, decaying in 0.8 of the tone's time; a negative wave keeps Blank's -1 and
    // leaves the noise level at 0.
    if (wave >= 0) {
        v[15] = wave, v[16] = TuneOf(tune), v[17] = 110, v[10] = SliderOfHz(hz * 3), v[11] = BandOf(6);
        v[13] = T1Of(decayMs * 0.8), v[14] = LevelOf(waveLevel);
    }
    return p;
}

TFactoryPatch Cymbal(const std::string& name, int wave, double decayMs, double bandHz, int tone, int mix, int shape) {
    TFactoryPatch p = Blank(name, TFactoryPatch::Cymbal);
    auto& v = p.P;
    // Slot 12 is T2Of(1), 34, where most other noise families write 0.
    v[15] = wave, v[17] = mix, v[10] = SliderOfHz(bandHz), v[11] = BandOf(4), v[12] = T2Of(1);
    v[13] = T1Of(decayMs), v[14] = LevelOf(0.9), v[2] = tone, v[9] = shape;
    return p;
}

TFactoryPatch WavePerc(const std::string& name, int wave, double tune, double decayMs, double bandHz, double octaves,
                       int tone, TFactoryPatch::TKind kind) {
    TFactoryPatch p = Blank(name, kind);
    auto& v = p.P;
    // Mix is fixed at 120, and the tune in semitones goes through TuneOf.
    v[15] = wave, v[16] = TuneOf(tune), v[17] = 120, v[10] = SliderOfHz(bandHz), v[11] = BandOf(octaves);
    v[12] = 0, v[13] = T1Of(decayMs), v[14] = LevelOf(0.95), v[2] = tone;
    return p;
}

TFactoryPatch SinePerc(const std::string& name, double hz, double decayMs, int harmonics, double sweepOct,
                       double sweepMs, TFactoryPatch::TKind kind) {
    TFactoryPatch p = Blank(name, kind);
    auto& v = p.P;
    // Tone only: the noise level in slot 14 stays 0.
    v[4] = SliderOfHz(hz), v[5] = SweepOf(sweepOct), v[6] = T1Of(sweepMs), v[7] = T1Of(decayMs);
    v[8] = LevelOf(0.9), v[3] = harmonics;
    return p;
}

TFactoryPatch NoisePerc(const std::string& name, double hz, double octaves, double attackMs, double decayMs, int shape,
                        int count, double rateMs, double burstMs, TFactoryPatch::TKind kind) {
    TFactoryPatch p = Blank(name, kind);
    auto& v = p.P;
    // Noise only; the attack uses the T2Of scale, so 0.1 ms maps to 0.
    v[10] = SliderOfHz(hz), v[11] = BandOf(octaves), v[12] = T2Of(attackMs), v[13] = T1Of(decayMs);
    v[14] = LevelOf(0.95), v[9] = shape, v[18] = count, v[19] = T2Of(rateMs), v[20] = T1Of(burstMs);
    return p;
}

TFactoryPatch RingPerc(const std::string& name, double hz1, double hz2, double decayMs, int ring,
                       TFactoryPatch::TKind kind) {
    TFactoryPatch p = Blank(name, kind);
    auto& v = p.P;
    // A quiet tone at 0.25 (64) and a 0.15-octave band (15) at 0.9 (120) share one decay time;
    // slot 33 takes the ring amount.
    v[4] = SliderOfHz(hz1), v[7] = T1Of(decayMs), v[8] = LevelOf(0.25);
    v[10] = SliderOfHz(hz2), v[11] = BandOf(0.15), v[12] = 0, v[13] = T1Of(decayMs), v[14] = LevelOf(0.9);
    v[33] = ring;
    return p;
}

TFactoryPatch BandNoise(const std::string& name, double hz, double octaves, double decayMs, TFactoryPatch::TKind kind) {
    TFactoryPatch p = Blank(name, kind);
    auto& v = p.P;
    // Slot 5 gets a BandOf width here where the other families write a SweepOf depth, with slot 32
    // set to 1.
    v[32] = 1, v[4] = SliderOfHz(hz), v[5] = BandOf(octaves), v[7] = T1Of(decayMs), v[8] = LevelOf(0.95);
    return p;
}
