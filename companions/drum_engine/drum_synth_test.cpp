// The synthesis core: every parameter's extremes at every rate, block-size independence, and
// analysis of what the parameters promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <random>
#include <vector>

#include "companions/drum_engine/drum_engine.h"
#include "companions/drum_engine/drum_synth_internal.h"
#include "drum_plugin/param_model.h"

namespace {

using TParams = std::array<int32_t, kEngParamCount>;

// The editor's layout defaults, waveform off: a short two-oscillator drum.
TParams DefaultPatch() {
    TParams p{};
    // Parameters 2..33 take the editor's layout defaults; any other index keeps the zero from the
    // value-initialised array.
    for (int k = 2; k <= 33; ++k) p[k] = ParamInfo(k).LayoutDefault;
    // With the waveform off, the default drum is only Osc1 and Osc2 with their noise.
    p[kEngWaveform] = kWaveOff;
    return p;
}

// Only Osc1, a sine that ends at the slider's frequency.
TParams SineOnly(int freq, int decay = 110) {
    TParams p = DefaultPatch();
    p[kEngOsc2Level] = 0;
    p[kEngOsc1Freq] = freq;
    p[kEngOsc1Width] = 0;  // no sweep
    p[kEngOsc1Decay] = decay;
    p[kEngOsc1Level] = 127;
    // At full velocity VelShift is zero, so harmonics 0 leaves HarmOn false in Start and Osc1
    // plays only its fundamental.
    p[kEngOsc1Harmonics] = 0;
    return p;
}

// Only Osc2 over noise.
TParams NoiseOnly(int freq, int width, int decay = 100) {
    TParams p = DefaultPatch();
    p[kEngOsc1Level] = 0;
    p[kEngOsc2Freq] = freq;
    p[kEngOsc2Width] = width;
    p[kEngOsc2Decay] = decay;
    // Attack 0, shape 0, wave mix 0 and ring 0 give Osc2 the shortest attack, a purely exponential
    // decay, all noise and no modulation by Osc1.
    p[kEngOsc2Attack] = 0;
    p[kEngOsc2Shape] = 0;
    p[kEngOsc2Level] = 127;
    p[kEngWaveMix] = 0;
    p[kEngRing] = 0;
    return p;
}

struct TRender {
    std::vector<float> Samples;
    // Ended is what RenderVoice last returned; when true, Samples has its trailing zeros trimmed.
    bool Ended = false;
};

// Renders one voice in blocks until it ends or maxSeconds pass; releaseAt < 0: never released.
TRender Render(const TParams& p, double rate, int velocity = 127, int block = 512, double maxSeconds = 25,
               int64_t releaseAt = -1, int cents = 0) {
    TDrumEngine engine;
    engine.SetSampleRate(rate);
    for (int i = 0; i < kEngParamCount; ++i) engine.SetParam(i, p[i]);
    const int32_t h = engine.StartVoice(velocity, cents);
    TRender r;
    // Cap in frames, so a voice that never ends leaves Ended false instead of looping forever.
    const auto limit = static_cast<size_t>(maxSeconds * rate);
    std::vector<float> buf(static_cast<size_t>(block));
    while (r.Samples.size() < limit) {
        int n = block;
        // Blocks are shortened so that one of them ends exactly at releaseAt, and the release is
        // sent before frame releaseAt renders, so the release lands on the same frame for every
        // block size.
        if (releaseAt >= 0) {
            const auto at = static_cast<size_t>(releaseAt);
            if (r.Samples.size() == at) engine.ReleaseVoice(h);
            if (r.Samples.size() < at) n = static_cast<int>(std::min<size_t>(n, at - r.Samples.size()));
        }
        // RenderVoice returns true once the voice has finished, and the frames after the end are
        // zeroed.
        r.Ended = engine.RenderVoice(h, buf.data(), n);
        r.Samples.insert(r.Samples.end(), buf.begin(), buf.begin() + n);
        if (r.Ended) break;
    }
    // An ended voice fills the rest of its last block with silence.
    if (r.Ended)
        while (!r.Samples.empty() && r.Samples.back() == 0) r.Samples.pop_back();
    return r;
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
    // Measures over [from, to), clipped to the buffer; an empty range gives 0, not a division by
    // zero.
    to = std::min(to, x.size());
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
    return to > from ? std::sqrt(s / double(to - from)) : 0;
}

// Power at one frequency over a Hann window (Goertzel).
double PowerAt(const std::vector<float>& x, size_t from, size_t len, double hz, double rate) {
    // Goertzel recursion: c is 2cos(w), where w is the analysed frequency in radians per frame.
    const double w = 2 * detail::kPi * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < len && from + i < x.size(); ++i) {
        // Hann weight over len frames; if the buffer runs out first, the loop stops early and the
        // window is left unfinished.
        const double win = 0.5 - 0.5 * std::cos(2 * detail::kPi * double(i) / double(len));
        const double s = x[from + i] * win + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude of the last two states gives the power at hz.
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency in lo..hi, searched on a fine logarithmic grid.
double PeakFrequency(const std::vector<float>& x, size_t from, size_t len, double lo, double hi, double rate) {
    double best = lo, bestPower = -1;
    // Steps are 0.2% apart, so 100..4000 Hz takes about 1846 probes and the result is within about
    // 0.2% of the true peak.
    for (double f = lo; f <= hi; f *= 1.002) {
        const double pw = PowerAt(x, from, len, f, rate);
        // Strict comparison keeps the lowest frequency among equal powers.
        if (pw > bestPower) bestPower = pw, best = f;
    }
    return best;
}

size_t At(double seconds, double rate) { return static_cast<size_t>(seconds * rate); }

constexpr double kRates[] = {22050, 44100, 96000, 192000};

TEST(DrumSynth, EveryParameterAtItsExtremesAndAtRandomRendersBoundedAudioThatEnds) {
    std::mt19937 rng(1234);
    for (double rate : kRates) {
        for (int k = 2; k <= 33; ++k) {
            if (k == 24) continue;  // the front-end's voice mode
            const TParamInfo& info = ParamInfo(k);
            // The random third value comes from a generator with a fixed seed, so every run tests
            // the same values.
            const int values[] = {info.Min, info.Max, std::uniform_int_distribution<int>(info.Min, info.Max)(rng)};
            for (int v : values) {
                TParams p = DefaultPatch();
                p[kEngWaveform] = 7;  // a waveform, so that the wave's parameters act
                p[kEngWaveMix] = 64;
                // Any negative value of the waveform parameter is replaced by kWaveOff.
                p[k] = k == kEngWaveform && v < 0 ? kWaveOff : v;
                const TRender r = Render(p, rate);
                SCOPED_TRACE(testing::Message() << "rate " << rate << " parameter " << k << " = " << v);
                // Every case must end within Render's 25 s default.
                ASSERT_TRUE(r.Ended);
                float peak = 0;
                for (float s : r.Samples) {
                    ASSERT_TRUE(std::isfinite(s));
                    ASSERT_TRUE(s == 0 || std::fabs(s) >= 1e-20f);  // no denormal leaves
                    peak = std::max(peak, std::fabs(s));
                }
                EXPECT_LE(peak, kOutputBound);
            }
        }
    }
}

TEST(DrumSynth, TheLongestPatchStillEndsAtTheCap) {
    TParams p = DefaultPatch();
    p[kEngOsc1Decay] = p[kEngOsc2Decay] = p[kEngRetrigDecay] = 127;
    p[kEngOsc2Attack] = p[kEngRetrigRate] = 127;
    p[kEngRetrigCount] = 100;  // 100 bursts of 500 ms would be 50 s
    p[kEngOsc2Shape] = 127;
    p[kEngWaveform] = 6;
    // Large blocks at the lowest rate keep the test fast; 30 s leaves room beyond the cap, so
    // Ended proves the cap itself stopped the voice.
    const TRender r = Render(p, 22050, 127, 4096, 30);
    ASSERT_TRUE(r.Ended);
    // The 0.2 s slack covers the 5 ms closing fade and the 16-frame control steps after the cap is
    // reached.
    EXPECT_LE(r.Samples.size(), At(kMaxVoiceSeconds + 0.2, 22050));
}

// Everything a voice can do at once, released part-way.
TParams BusyPatch() {
    TParams p = DefaultPatch();
    p[kEngWaveform] = 3;
    p[kEngWaveMix] = 90;
    p[kEngRetrigCount] = 3;
    p[kEngRetrigRate] = 60;
    p[kEngClick] = 95;
    p[kEngOsc1Harmonics] = -30;
    p[kEngOsc1Width] = 90;
    p[kEngTone] = -20;
    p[kEngRing] = 40;
    p[kEngOsc2Shape] = 60;
    p[kEngRelease] = 40;
    return p;
}

TEST(DrumSynth, OutputDoesNotDependOnTheBlockSize) {
    const TParams p = BusyPatch();
    // The reference uses 4096-frame blocks and a release at frame 3000.
    const TRender ref = Render(p, 44100, 100, 4096, 25, 3000);
    ASSERT_TRUE(ref.Ended);
    // 1 and 511 are not multiples of the 16-frame control period, so these pieces split
    // differently from the reference's.
    for (int block : {1, 64, 511}) {
        const TRender r = Render(p, 44100, 100, block, 25, 3000);
        ASSERT_EQ(r.Samples.size(), ref.Samples.size()) << block;
        // Compared bit for bit, not within a tolerance.
        EXPECT_EQ(0, std::memcmp(r.Samples.data(), ref.Samples.data(), r.Samples.size() * sizeof(float))) << block;
    }
}

TEST(DrumSynth, SweptToneEndsAtTheSliderFrequencyAndStartsHigher) {
    struct TCase {
        int Slider;
        double Rate;
    } cases[] = {{132, 44100}, {300, 22050}, {500, 96000}, {700, 192000}, {250, 44100}};
    for (const auto& c : cases) {
        TParams p = SineOnly(c.Slider);
        p[kEngOsc1Width] = 64;  // about three octaves above
        p[kEngOsc1Sweep] = 50;  // 38 ms
        const TRender r = Render(p, c.Rate);
        const double want = FreqOfSlider(c.Slider);
        // Measured over 0.3..0.5 s, after the sweep has settled, within half an octave either side
        // of the target.
        const double got = PeakFrequency(r.Samples, At(0.3, c.Rate), At(0.2, c.Rate), want / 1.5, want * 1.5, c.Rate);
        EXPECT_NEAR(got, want, want * 0.01) << c.Slider << " at " << c.Rate;
        // 2 ms in, the tone is still well above its end.
        const double early =
            PeakFrequency(r.Samples, 0, At(0.004, c.Rate), want, std::min(want * 12, 0.45 * c.Rate), c.Rate);
        EXPECT_GT(early, want * 2) << c.Slider;
    }
    // A sweep time above the editor's range is "Off": the tone starts where it ends.
    TParams p = SineOnly(300);
    p[kEngOsc1Width] = 64;
    // 128 is above 127, so Start sets SweepOct to 0.
    p[kEngOsc1Sweep] = 128;
    const TRender r = Render(p, 44100);
    const double want = FreqOfSlider(300);
    // Only the first 10 ms (441 frames) are read, hence the looser 15% tolerance.
    EXPECT_NEAR(PeakFrequency(r.Samples, 0, 441, want / 2, want * 8, 44100), want, want * 0.15);
}

TEST(DrumSynth, TransposeAndVelocityMoveTheFrequency) {
    TParams p = SineOnly(300);
    const double base = FreqOfSlider(300);
    // +1200 cents doubles the frequency: exp2(1200 / 1200) is 2.
    const TRender up = Render(p, 44100, 127, 512, 25, -1, 1200);
    EXPECT_NEAR(PeakFrequency(up.Samples, 4410, 8192, base, base * 3, 44100), base * 2, base * 0.02);
    p[kEngVelOsc1Freq] = 50;  // a soft note sounds up to two octaves lower
    const TRender soft = Render(p, 44100, 64);
    // Depth 50 reads as 1 and w is 64/127, so VelShift is about -0.496 and the factor exp2(2 ×
    // -0.496) is about 0.503, nearly an octave down.
    const double want = base * std::exp2(2 * (64 / 127.0 - 1));
    EXPECT_NEAR(PeakFrequency(soft.Samples, 4410, 8192, base / 3, base * 1.5, 44100), want, want * 0.02);
}

// Each depth at +50 makes a soft note (velocity 40) measure lower than a full one.
TEST(DrumSynth, VelocityDepthsLowerTheirTargetForSofterNotes) {
    // Ratio of power at 6 and 9 kHz to power at 150 and 300 Hz.
    auto highShare = [](const std::vector<float>& x) {
        double low = 0, high = 0;
        for (double f : {150.0, 300.0}) low += PowerAt(x, 1000, 8192, f, 44100);
        for (double f : {6000.0, 9000.0}) high += PowerAt(x, 1000, 8192, f, 44100);
        return high / low;
    };
    // Power of the third harmonic relative to the fundamental of slider 300.
    auto third = [](const std::vector<float>& x) {
        const double f = FreqOfSlider(300);
        return PowerAt(x, 2000, 8192, 3 * f, 44100) / PowerAt(x, 2000, 8192, f, 44100);
    };
    auto pitch = [](const std::vector<float>& x) { return PeakFrequency(x, 2000, 8192, 100, 4000, 44100); };
    auto loudness = [](const std::vector<float>& x) { return Rms(x, 0, 4410); };
    TParams narrow = NoiseOnly(500, 5, 110);
    TParams bar = NoiseOnly(500, 127, 110);
    // Full wave mix turns NoiseMix to zero, so only the waveform passes through Osc2.
    bar[kEngWaveform] = 15;
    bar[kEngWaveMix] = 127;
    TParams odd = SineOnly(300);
    odd[kEngOsc1Harmonics] = -50;
    struct TCase {
        const char* What;
        int Depth;
        TParams Patch;
        double (*Measure)(const std::vector<float>&);
    } cases[] = {
        {"osc2 level", kEngVelOsc2Level, NoiseOnly(500, 64), loudness},
        {"osc2 frequency", kEngVelOsc2Freq, narrow, pitch},
        {"wave tuning", kEngVelWaveTune, bar, pitch},
        {"tone filter", kEngVelTone, NoiseOnly(500, 127, 110), highShare},
        {"harmonics", kEngVelHarmonics, odd, third},
    };
    for (auto& c : cases) {
        // A depth of 50 reads as 1.0 in Start's depth() helper.
        c.Patch[c.Depth] = 50;
        const double soft = c.Measure(Render(c.Patch, 44100, 40).Samples);
        const double full = c.Measure(Render(c.Patch, 44100, 127).Samples);
        // A soft note must measure below 80% of the full note.
        EXPECT_LT(soft, full * 0.8) << c.What;
        c.Patch[c.Depth] = 0;  // no depth: velocity changes nothing here
        // With depth 0 the soft note must match the full one within 25%.
        EXPECT_NEAR(c.Measure(Render(c.Patch, 44100, 40).Samples), full * 1.0, full * 0.25) << c.What;
    }
}

TEST(DrumSynth, DecayTimeIsTheTimeToFallBy60Decibels) {
    for (int decay : {40, 70, 100}) {
        const TRender r = Render(SineOnly(300, decay), 44100);
        // The parameter's T60 in seconds.
        const double t60 = TimeT1Ms(decay) / 1000;
        const double start = Rms(r.Samples, 0, At(0.002, 44100));
        // The level 40 dB down is reached two thirds of the way.
        const size_t win = At(0.002, 44100);
        size_t i = 0;
        while (i + win < r.Samples.size() && Rms(r.Samples, i, i + win) > start * 0.01) i += win / 4;
        // A decay that loses 60 dB over t60 loses 40 dB at 2/3 of it; the tolerance allows 8% plus
        // one window.
        EXPECT_NEAR(double(i) / 44100, t60 * 2 / 3, t60 * 0.08 + 0.002) << decay;
    }
}

TEST(DrumSynth, ToneFilterTiltsTheSpectrum) {
    auto tilt = [](int tone) {
        TParams p = NoiseOnly(500, 127, 110);
        p[kEngTone] = tone;
        const TRender r = Render(p, 44100);
        double low = 0, high = 0;
        for (double f : {100.0, 150.0, 200.0}) low += PowerAt(r.Samples, 2000, 16384, f, 44100);
        for (double f : {6000.0, 8000.0, 10000.0}) high += PowerAt(r.Samples, 2000, 16384, f, 44100);
        // High-to-low power ratio in dB.
        return 10 * std::log10(high / low);
    };
    const double flat = tilt(0), bass = tilt(-50), treble = tilt(50);
    // Full tone settings must tilt by at least 30 dB, half settings by at least 6 dB.
    EXPECT_LT(bass, flat - 30);
    EXPECT_GT(treble, flat + 30);
    EXPECT_LT(tilt(-25), flat - 6);
    EXPECT_GT(tilt(25), flat + 6);
}

TEST(DrumSynth, NoiseBandsSitAtTheirSliderFrequency) {
    for (bool osc1 : {false, true}) {
        for (int slider : {300, 500, 800}) {
            TParams p = NoiseOnly(slider, 10, 110);
            if (osc1) {
                p = SineOnly(slider, 110);
                // Mode 1 puts Osc1 into its band-passed noise path in Start.
                p[kEngOsc1Mode] = 1;
                p[kEngOsc1Width] = 10;
            }
            const TRender r = Render(p, 44100);
            const double want = FreqOfSlider(slider);
            // Averaged over several windows: a noise spectrum is rough.
            double sumLog = 0;
            for (int w = 0; w < 4; ++w)
                sumLog +=
                    std::log(PeakFrequency(r.Samples, At(0.01 + 0.1 * w, 44100), 4096, want / 2, want * 2, 44100));
            // The geometric mean of four peak estimates must be within 6% of the slider frequency.
            EXPECT_NEAR(std::exp(sumLog / 4), want, want * 0.06) << (osc1 ? "osc1 " : "osc2 ") << slider;
        }
    }
}

TEST(DrumSynth, HarmonicsAreOddOrEvenAndStayBelowNyquist) {
    // Second and third harmonic powers in dB relative to the fundamental.
    auto bands = [](int harmonics, double& second, double& third) {
        TParams p = SineOnly(300);
        p[kEngOsc1Harmonics] = harmonics;
        const TRender r = Render(p, 44100);
        const double f = FreqOfSlider(300), one = PowerAt(r.Samples, 4410, 8192, f, 44100);
        second = 10 * std::log10(PowerAt(r.Samples, 4410, 8192, 2 * f, 44100) / one);
        third = 10 * std::log10(PowerAt(r.Samples, 4410, 8192, 3 * f, 44100) / one);
    };
    double s, t;
    // A negative setting means odd harmonics only, since Start's even flag needs a value above
    // zero.
    bands(-50, s, t);
    EXPECT_GT(t, -15);
    EXPECT_LT(s, -60);
    bands(50, s, t);
    EXPECT_GT(s, -15);
    EXPECT_LT(t, -60);
    bands(0, s, t);
    EXPECT_LT(std::max(s, t), -60);

    // 7.2 kHz at 22.05 kHz with odd harmonics: the third would fold back to 330 Hz.
    TParams p = SineOnly(850);
    p[kEngOsc1Harmonics] = -50;
    const TRender r = Render(p, 22050);
    // The third harmonic would alias to the rate minus 3f.
    const double f = FreqOfSlider(850), folded = 22050 - 3 * f;
    // NyquistFade gives the third harmonic zero weight, so only leakage may show, at least 80 dB
    // down.
    EXPECT_LT(10 * std::log10(PowerAt(r.Samples, 2205, 8192, folded, 22050) / PowerAt(r.Samples, 2205, 8192, f, 22050)),
              -80);
}

TEST(DrumSynth, LevelVelocityPhaseAndClick) {
    TParams p = SineOnly(300);
    p[kEngVelOsc1Level] = 50;
    const double loud = Rms(Render(p, 44100, 127).Samples, 0, 4410);
    const double soft = Rms(Render(p, 44100, 64).Samples, 0, 4410);
    // VelLevel(1, w) is w, so velocity 64 gives a level of 64/127, about 0.504.
    EXPECT_NEAR(soft / loud, 64 / 127.0, 0.01);
    p[kEngOsc1Level] = 64;
    // The level is squared: 64/127 at level 64 gives about 0.254.
    EXPECT_NEAR(Rms(Render(p, 44100, 127).Samples, 0, 4410) / loud, (64 / 127.0) * (64 / 127.0), 0.01);

    // Inverting Osc1 negates it exactly.
    p = BusyPatch();
    // With Osc2 and the click silenced, only Osc1 and the stages after it remain.
    p[kEngOsc2Level] = 0;
    p[kEngClick] = 0;
    const TRender normal = Render(p, 44100);
    p[kEngPhaseInvert] = 1;
    const TRender inverted = Render(p, 44100);
    ASSERT_EQ(normal.Samples.size(), inverted.Samples.size());
    // Each later stage is linear or symmetric about zero, so the negation must hold exactly.
    for (size_t i = 0; i < normal.Samples.size(); ++i) ASSERT_EQ(normal.Samples[i], -inverted.Samples[i]) << i;

    // The click opens the note at its height; above 90 the height is random but reproducible.
    TParams click = SineOnly(300);
    click[kEngOsc1Level] = 0;
    click[kEngClick] = 45;
    // Click 45 gives 45/90 = 0.5, added to the first sample before it decays.
    EXPECT_NEAR(Render(click, 44100).Samples[0], 0.5f, 1e-6);
    click[kEngClick] = 100;
    TDrumEngine a, b;
    // Two engines with equal parameters; the test expects them to pass equal start seeds, note for
    // note.
    for (int i = 0; i < kEngParamCount; ++i) a.SetParam(i, click[i]), b.SetParam(i, click[i]);
    std::vector<float> firsts;
    for (int n = 0; n < 8; ++n) {
        float x[4], y[4];
        int32_t ha = a.StartVoice(127, 0), hb = b.StartVoice(127, 0);
        a.RenderVoice(ha, x, 4);
        b.RenderVoice(hb, y, 4);
        EXPECT_EQ(x[0], y[0]);
        // Start draws clicks above 90 with a height of 0.2..1.0.
        EXPECT_GE(std::fabs(x[0]), 0.2f);
        EXPECT_LE(std::fabs(x[0]), 1.0f);
        firsts.push_back(x[0]);
        a.EndVoice(ha);
        b.EndVoice(hb);
    }
    std::sort(firsts.begin(), firsts.end());
    // More than four distinct values among eight notes shows that the draw varies from note to
    // note.
    EXPECT_GT(std::unique(firsts.begin(), firsts.end()) - firsts.begin(), 4);
}

TEST(DrumSynth, RetriggersComeAtTheirRateBeforeTheMainEnvelope) {
    TParams p = NoiseOnly(600, 127, 60);
    p[kEngRetrigCount] = 3;
    // These exact timings come from TimeT2Ms and TimeT1Ms.
    p[kEngRetrigRate] = 90;   // 43 ms apart
    p[kEngRetrigDecay] = 30;  // 9 ms bursts
    const TRender r = Render(p, 44100);
    const double gap = TimeT2Ms(90) / 1000;
    const size_t w = At(0.003, 44100);
    // k = 0..2 are bursts; at k = 3 RetrigLeft has reached zero, so that onset is the main attack.
    for (int k = 0; k <= 3; ++k) {
        const size_t onset = At(gap * k, 44100);
        // Skips the first 10 frames, then compares the onset against the 3 ms just before it.
        const double head = Rms(r.Samples, onset + 10, onset + w);
        const double before = k ? Rms(r.Samples, onset - w, onset) : 0;
        EXPECT_GT(head, 5 * before + 0.01) << "trigger " << k;
    }
}

TEST(DrumSynth, RingModulationMovesOsc2AwayFromItsCentre) {
    auto powers = [](int ring, double& centre, double& side) {
        // A width of 0 gives a narrow band at the centre; Osc1 is a steady sine at slider 400.
        TParams p = NoiseOnly(500, 0, 110);
        p[kEngOsc1Freq] = 400;
        p[kEngOsc1Width] = 0;
        // Ring 100 makes Ring 1.0, so Osc2 is multiplied by Osc1's raw signal and its power moves
        // to the sum and difference frequencies.
        p[kEngRing] = ring;
        const TRender r = Render(p, 44100);
        const double fc = FreqOfSlider(500), f1 = FreqOfSlider(400);
        centre = PowerAt(r.Samples, 4410, 8192, fc, 44100);
        side = PowerAt(r.Samples, 4410, 8192, fc + f1, 44100);
    };
    double c0, s0, c1, s1;
    powers(0, c0, s0);
    powers(100, c1, s1);
    // The centre must drop over 30 times and the upper sideband rise over 10 times.
    EXPECT_LT(c1, c0 / 30);
    EXPECT_GT(s1, s0 * 10);
}

TEST(DrumSynth, ReleaseFadesTheVoiceUnlessOff) {
    TParams p = SineOnly(300, 127);  // ten seconds long
    p[kEngRelease] = 60;
    const TRender released = Render(p, 44100, 127, 512, 25, 4410);
    ASSERT_TRUE(released.Ended);
    // RelEnv falls 60 dB per ReleaseMs, so the -80 dB end test is met at 4/3 of it; 1.4 and 20 ms
    // cover that plus the fade and control steps.
    EXPECT_LE(released.Samples.size(), 4410 + At(ReleaseMs(60) / 1000 * 1.4 + 0.02, 44100));
    // Above 120, Start sets ReleaseIgnored, so the note runs its full decay.
    p[kEngRelease] = 121;
    const TRender ignored = Render(p, 44100, 127, 512, 25, 4410);
    EXPECT_GT(ignored.Samples.size(), At(9, 44100));
}

TEST(DrumSynth, EveryWaveformSoundsAndEnds) {
    for (int wave = 0; wave < kWaveformCount; ++wave) {
        TParams p = NoiseOnly(500, 127, 127);
        p[kEngWaveform] = wave;
        // With mix 127, NoiseMix is zero, so Control's Osc2 level counts only the waveform's
        // envelopes.
        p[kEngWaveMix] = 127;
        p[kEngOsc2Shape] = 0;
        const TRender r = Render(p, 44100);
        ASSERT_TRUE(r.Ended) << wave;
        EXPECT_GT(Rms(r.Samples, 0, 4410), 0.01) << wave;
        // The waveform's own decay ends the voice, long before Osc2's 10 s.
        EXPECT_LT(r.Samples.size(), At(6, 44100)) << wave;
    }
}

TEST(DrumEngine, PoolHandlesAndParameterCopies) {
    TDrumEngine engine;
    // 1000 Hz is rejected and the rate stays at the default.
    EXPECT_FALSE(engine.SetSampleRate(1000));
    EXPECT_EQ(engine.SampleRate(), kDefaultSampleRate);
    EXPECT_TRUE(engine.SetSampleRate(48000));
    const TParams p = SineOnly(300);
    for (int i = 0; i < kEngParamCount; ++i) engine.SetParam(i, p[i]);
    std::vector<int32_t> handles;
    for (int i = 0; i < TDrumEngine::kVoiceCount; ++i) handles.push_back(engine.StartVoice(100, 0));
    // A full pool answers with handle 0.
    EXPECT_EQ(engine.StartVoice(100, 0), 0);
    const int32_t stale = handles[3];
    engine.EndVoice(stale);
    const int32_t fresh = engine.StartVoice(100, 0);
    // Reusing the freed slot must give a handle that differs from the stale one.
    EXPECT_NE(fresh, stale);
    float buf[64];
    std::fill(std::begin(buf), std::end(buf), 1.0f);
    // A stale handle renders as finished and zero-fills the buffer.
    EXPECT_TRUE(engine.RenderVoice(stale, buf, 64));
    EXPECT_TRUE(std::all_of(std::begin(buf), std::end(buf), [](float x) { return x == 0; }));

    // A sounding voice keeps the set it started with.
    const TRender ref = Render(p, 48000);
    TDrumEngine changing;
    changing.SetSampleRate(48000);
    for (int i = 0; i < kEngParamCount; ++i) changing.SetParam(i, p[i]);
    const int32_t h = changing.StartVoice(127, 0);
    std::vector<float> out(ref.Samples.size());
    changing.RenderVoice(h, out.data(), 1000);
    // Parameters and rate change after 1000 frames; Start already copied the old values into the
    // voice's state.
    for (int i = 2; i <= 33; ++i) changing.SetParam(i, 0);
    changing.SetSampleRate(22050);
    changing.RenderVoice(h, out.data() + 1000, static_cast<int>(out.size()) - 1000);
    EXPECT_EQ(0, std::memcmp(out.data(), ref.Samples.data(), out.size() * sizeof(float)));
}

}  // namespace
