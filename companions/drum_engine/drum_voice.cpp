// One drum voice: start-up from a parameter set, then frame by frame.
#include <algorithm>
#include <cmath>
#include <limits>

#include "companions/drum_engine/drum_synth_internal.h"

namespace detail {

// Burst stages decay by BurstCoef, Attack ramps linearly to 1, and Decay blends an exponential and
// a linear fall.
enum class TEnvStage : uint8_t { Burst, Attack, Decay };
// Flat bypasses the tone filter; Low and High take the filter's low-pass or high-pass output.
enum class TToneMode : uint8_t { Flat, Low, High };

// All per-note state: Start replaces it wholesale, Control updates it every kControlPeriod frames,
// and Render advances it frame by frame.
struct TVoiceState {
    double Rate = kDefaultSampleRate;
    // Frames rendered since Start; control timing, triggers, the cap and the fade are all measured
    // against it.
    int64_t Frame = 0;
    // Finished starts true, so a voice that was never started renders nothing.
    bool Active = false, Finished = true;

    // Osc1
    bool Osc1Noise = false;
    float Osc1Gain = 0;  // level, velocity and phase sign
    float Env1 = 0, Env1Coef = 0;
    // Phases are in turns, 0..1; Inc1Step is added every frame so Inc1 reaches the sweep's value
    // at the next control frame.
    float Phase1 = 0, Inc1 = 0, Inc1Step = 0;
    // The sweep frequency at a frame is Osc1EndHz × 2^(SweepOct × e^(-SweepK × frame)).
    double Osc1EndHz = 0, SweepOct = 0, SweepK = 0;
    // Indexed by harmonic number: HarmBase holds the normalised weights, HarmW those weights after
    // NyquistFade at the current pitch.
    float HarmBase[kMaxHarmonic + 1] = {}, HarmW[kMaxHarmonic + 1] = {};
    bool HarmOn = false;
    // Highest harmonic Control refreshes; 1 when harmonics are off.
    int HarmTop = 1;
    TSvf Osc1Band;
    float Osc1NoiseGain = 0;
    // Xorshift states; Start makes each one odd, so none is ever zero.
    uint32_t Noise1 = 1, Noise2 = 1, NoiseW = 1;

    // Osc2 and its envelope
    float Osc2Gain = 0, NoiseMix = 0, WaveMix = 0, Ring = 0;
    TSvf Osc2Band;
    TEnvStage Stage = TEnvStage::Burst;
    int RetrigLeft = 0;
    // Frame of the next burst or of the attack; int64 max once the attack has begun.
    int64_t NextTrigger = 0, RetrigInterval = 1, AttackFrames = 1, AttackPos = 0;
    // AttackFrom is the level the attack starts from, so the ramp continues without a jump; Shape
    // 0..1 weights the linear decay against the exponential one.
    float AttackFrom = 0, BurstCoef = 0, DecayCoef = 0, LinStep = 0, Shape = 0;
    // Env2 is the envelope applied; Env2Exp and Env2Lin are its two decay components.
    float Env2 = 0, Env2Exp = 0, Env2Lin = 0;

    // The waveform
    bool WaveOn = false;
    const TWaveRecipe* Recipe = nullptr;
    int WCount = 0;
    float WPhase[kMaxPartials] = {}, WInc[kMaxPartials] = {}, WBaseInc[kMaxPartials] = {}, WAmp[kMaxPartials] = {},
          WEnv[kMaxPartials] = {}, WCoef[kMaxPartials] = {};
    float DropOct = 0;
    // The drop ratio is 2^(DropOct × e^(-DropK × frame)), applied to WBaseInc.
    double DropK = 0;
    TSvf WFilter, WNoiseFilter;
    float WNoiseEnv = 0, WNoiseCoef = 0;

    // Click, tone, release, end
    float Click = 0, ClickCoef = 0;
    TToneMode ToneMode = TToneMode::Flat;
    TSvf Tone;
    bool Released = false, ReleaseIgnored = false;
    float RelEnv = 1, RelCoef = 1;
    // FadeStart stays -1 until Control finds the voice ended; the fade then lasts FadeFrames.
    int64_t CapFrames = 0, FadeStart = -1, FadeFrames = 1;
    // Largest output magnitude since the last Control; it keeps the voice alive while its output
    // is still audible.
    float PeriodPeak = 0;

    void Control();
    float WaveSample();
    void FlushStates();
};

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Reads a raw parameter and clamps it to the range this code handles.
int Clamped(const int32_t* p, int index, int lo, int hi) { return std::clamp<int>(p[index], lo, hi); }

// Per-frame factor of an exponential that falls by 60 dB in ms milliseconds.
float T60Coef(double ms, double rate) {
    const double frames = std::max(ms * rate / 1000.0, 1.0);
    // The product over `frames` steps is 10^-3, i.e. -60 dB; 100 ms at 44100 Hz is 4410 frames and
    // a factor of about 0.998435.
    return static_cast<float>(std::pow(10.0, -3.0 / frames));
}

// Velocity depths: the patch sounds as set at full velocity; a depth of d changes softer notes.
double VelLevel(double depth, double w) { return depth >= 0 ? 1 - depth * (1 - w) : 1 + depth * w; }
// Zero at full velocity and -depth as velocity nears zero; d = 1 and w = 0.5 give -0.5.
double VelShift(double depth, double w) { return depth * (w - 1); }  // -|depth| .. |depth| units

// Polynomial correction for a step at the phase wrap: within dt after the wrap it rises from -1 to
// 0, and within dt before it from 0 to 1.
float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// 1 well below the band limit, fading to 0 at 0.45 of the rate.
float NyquistFade(double hz, double rate) {
    // Example at 44100 Hz: 1 up to 17640 Hz, falling linearly to 0 at 19845 Hz.
    return static_cast<float>(std::clamp((0.45 * rate - hz) / (0.05 * rate), 0.0, 1.0));
}

// RMS of white noise (uniform in -1..1) after a unity-peak band-pass: its noise bandwidth is
// about pi/2 times the -3 dB width.
float BandNoiseGain(double centreHz, double octaves, double rate) {
    const double half = std::exp2(octaves / 2);
    // The -3 dB width of the band; one octave at 1000 Hz gives 1000 × (1.4142 - 0.7071), about 707
    // Hz.
    const double widthHz = std::clamp(centreHz * (half - 1 / half), 1.0, rate / 2);
    // Uniform noise has RMS sqrt(1/3); the band keeps a share of pi × width / rate of its power,
    // at most all of it.
    const double rms = std::sqrt(1.0 / 3.0) * std::sqrt(std::min(1.0, detail::kPi * widthHz / rate));
    // The gain that brings the band's RMS to 0.35, capped at 30 for very narrow bands.
    return static_cast<float>(std::min(0.35 / rms, 30.0));
}

}  // namespace

// Runs at every control frame: envelopes under 1e-9 snap to zero so they stop decaying into
// denormals; the click can be negative, hence fabs.
void TVoiceState::FlushStates() {
    Osc1Band.Flush();
    Osc2Band.Flush();
    WFilter.Flush();
    WNoiseFilter.Flush();
    Tone.Flush();
    if (Env1 < 1e-9f) Env1 = 0;
    if (Env2Exp < 1e-9f) Env2Exp = 0;
    if (std::fabs(Click) < 1e-9f) Click = 0;
    if (WNoiseEnv < 1e-9f) WNoiseEnv = 0;
    for (int i = 0; i < WCount; ++i)
        if (WEnv[i] < 1e-9f) WEnv[i] = 0;
}

// Every kControlPeriod frames, at frames counted from the start: the sweep, the harmonics'
// band limit and whether the voice has ended.
void TVoiceState::Control() {
    FlushStates();
    if (!Osc1Noise) {
        auto hzAt = [&](int64_t frame) {
            return Osc1EndHz * std::exp2(SweepOct * std::exp(-SweepK * static_cast<double>(frame)));
        };
        // Only at the first control frame is Inc1 set outright; afterwards it carries on from its
        // ramp.
        if (Frame == 0) Inc1 = static_cast<float>(hzAt(0) / Rate);
        // The target is computed from the absolute frame, so rounding in the per-frame ramp does
        // not build up over the note.
        const double target = hzAt(Frame + kControlPeriod) / Rate;
        Inc1Step = static_cast<float>((target - Inc1) / kControlPeriod);
        const double hz = Inc1 * Rate;
        // Harmonic fades follow the current pitch, so a swept tone's upper harmonics come back in
        // as it falls.
        for (int k = 1; k <= HarmTop; ++k) HarmW[k] = HarmBase[k] * NyquistFade(k * hz, Rate);
    }
    if (WaveOn && DropOct > 0) {
        // The drop ratio falls from 2^DropOctaves toward 1 and is updated in 16-frame steps.
        const float ratio = static_cast<float>(std::exp2(DropOct * std::exp(-DropK * static_cast<double>(Frame))));
        for (int i = 0; i < WCount; ++i) WInc[i] = WBaseInc[i] * ratio;
    }

    float wave = 0;
    if (WaveOn) {
        // Rough waveform level: the loudest partial plus the noise part, scaled by the mix.
        for (int i = 0; i < WCount; ++i) wave = std::max(wave, WEnv[i] * WAmp[i]);
        wave = WaveMix * (wave + WNoiseEnv * Recipe->NoiseAmp);
    }
    const bool envDone = Stage == TEnvStage::Decay && RetrigLeft == 0;
    // Full Env2 counts only while noise is mixed in; otherwise only the waveform's share of it
    // counts.
    const float osc2 = Osc2Gain * Env2 * (NoiseMix > 0 ? 1.0f : 0.0f) + Osc2Gain * Env2 * wave;
    // The voice lives while any part is above -80 dB, the envelope still has triggers or an attack
    // to come, or the last period's output was audible.
    bool alive = std::fabs(Osc1Gain) * Env1 > kSilence || !envDone || osc2 > kSilence || Click > kSilence ||
                 PeriodPeak > 2 * kSilence;
    if (Released && !ReleaseIgnored && RelEnv < kSilence) alive = false;
    if (Frame >= CapFrames) alive = false;
    // FadeStart is only ever set once, so a voice that has started fading cannot revive.
    if (!alive && FadeStart < 0) FadeStart = Frame;
    PeriodPeak = 0;
}

float TVoiceState::WaveSample() {
    const TWaveRecipe& r = *Recipe;
    float sum = 0;
    if (r.Kind == TPartialKind::Sine) {
        for (int i = 0; i < WCount; ++i) {
            // Each partial's envelope and phase advance once per sample.
            sum += WAmp[i] * WEnv[i] * SineOfPhase(WPhase[i]);
            WEnv[i] *= WCoef[i];
            WPhase[i] += WInc[i];
            if (WPhase[i] >= 1) WPhase[i] -= 1;
        }
    } else {
        for (int i = 0; i < WCount; ++i) {
            const float p = WPhase[i], dt = WInc[i];
            float half = p + 0.5f;
            if (half >= 1) half -= 1;
            // +1 for the first half turn and -1 for the second; PolyBlep smooths the rising edge
            // at p and the falling edge half a turn later.
            const float sq = (p < 0.5f ? 1.0f : -1.0f) + PolyBlep(p, dt) - PolyBlep(half, dt);
            sum += WAmp[i] * WEnv[i] * sq;
            WEnv[i] *= WCoef[i];
            WPhase[i] = p + dt;
            if (WPhase[i] >= 1) WPhase[i] -= 1;
        }
    }
    if (r.Filter == TWaveFilter::Band) {
        sum = WFilter.Band(sum);
    } else if (r.Filter == TWaveFilter::High) {
        float l, b, h;
        WFilter.Process(sum, l, b, h);
        sum = h;
    }
    // Noise runs only while its envelope is above zero; FlushStates zeroes it, after which no more
    // noise values are drawn.
    if (WNoiseEnv > 0) {
        float n = NextNoise(NoiseW) * WNoiseEnv * r.NoiseAmp;
        WNoiseEnv *= WNoiseCoef;
        if (r.NoiseFilter == TWaveFilter::Band) {
            n = WNoiseFilter.Band(n);
        } else if (r.NoiseFilter == TWaveFilter::High) {
            float l, b, h;
            WNoiseFilter.Process(n, l, b, h);
            n = h;
        }
        sum += n;
    }
    return sum;
}

}  // namespace detail

using detail::TVoiceState;

// The sine table is filled here, outside Render.
TDrumVoice::TDrumVoice() : FState(std::make_unique<TVoiceState>()) { detail::EnsureSineTable(); }
TDrumVoice::~TDrumVoice() = default;

bool TDrumVoice::Finished() const { return FState->Finished; }
int64_t TDrumVoice::FramesRendered() const { return FState->Frame; }

void TDrumVoice::Start(const int32_t* p, double sampleRate, const TVoiceStart& start) {
    using namespace detail;
    TVoiceState& s = *FState;
    // Resets everything, filters and phases included, so nothing carries over from the previous
    // note.
    s = TVoiceState{};
    s.Rate = std::clamp(sampleRate, kMinSampleRate, kMaxSampleRate);
    s.Active = true;
    s.Finished = false;
    const double rate = s.Rate;
    // Velocity becomes w in 1/127..1.
    const double w = std::clamp(start.Velocity, 1, 127) / 127.0;
    // +1200 cents gives a factor of 2, -1200 a factor of 0.5.
    const double transpose =
        std::exp2(std::clamp(start.TransposeCents, -kMaxTransposeCents, kMaxTransposeCents) / 1200.0);
    // Velocity depth parameters read as -1..1.
    auto depth = [&](int index) { return Clamped(p, index, -50, 50) / 50.0; };

    // A zero seed is replaced by a fixed constant.
    uint32_t seed = start.Seed ? start.Seed : 0x9E3779B9u;
    auto nextSeed = [&]() {
        seed = seed * 1664525u + 1013904223u;
        // Linear congruential step; OR-ing in 1 makes each result odd and therefore a valid
        // xorshift state.
        return seed | 1u;
    };
    // The draws come in this order, and the click's draw comes fourth, so its value depends on
    // this order.
    s.Noise1 = nextSeed();
    s.Noise2 = nextSeed();
    s.NoiseW = nextSeed();

    // Osc1
    s.Osc1Noise = Clamped(p, kEngOsc1Mode, 0, 1) == 1;
    const double osc1Hz = FreqOfSlider(Clamped(p, kEngOsc1Freq, 0, 1000)) * transpose *
                          std::exp2(2 * VelShift(depth(kEngVelOsc1Freq), w));
    const double level1 = Clamped(p, kEngOsc1Level, 0, 127) / 127.0;
    // Squared level: 64 gives about 0.254. The phase flag only flips the sign.
    s.Osc1Gain = static_cast<float>(level1 * level1 * VelLevel(depth(kEngVelOsc1Level), w) *
                                    (Clamped(p, kEngPhaseInvert, 0, 1) ? -1 : 1));
    s.Env1 = 1;
    s.Env1Coef = T60Coef(TimeT1Ms(Clamped(p, kEngOsc1Decay, 0, 127)), rate);
    if (s.Osc1Noise) {
        const double octaves = BandOctaves(Clamped(p, kEngOsc1Width, 0, 127));
        s.Osc1Band.Set(osc1Hz, QOfOctaves(octaves), rate);
        // The noise band's gain also fades out near Nyquist.
        s.Osc1NoiseGain = BandNoiseGain(osc1Hz, octaves, rate) * NyquistFade(osc1Hz, rate);
    } else {
        s.Osc1EndHz = osc1Hz;
        // A sweep time above 127 reads "Off": the tone holds its frequency.
        s.SweepOct = p[kEngOsc1Sweep] > 127 ? 0.0 : SweepOctaves(Clamped(p, kEngOsc1Width, 0, 127));
        // e^(-SweepK × frame) falls to 1/1000 at the sweep time, so a 3-octave sweep is then
        // within 0.003 octave of its end.
        s.SweepK = std::log(1000.0) / std::max(TimeT1Ms(Clamped(p, kEngOsc1Sweep, 0, 127)) * rate / 1000.0, 1.0);
        const double harm = std::clamp(
            std::fabs(Clamped(p, kEngOsc1Harmonics, -50, 50) / 50.0) + VelShift(depth(kEngVelHarmonics), w), 0.0, 1.0);
        const bool even = p[kEngOsc1Harmonics] > 0;
        s.HarmBase[1] = 1;
        s.HarmOn = harm > 0;
        s.HarmTop = s.HarmOn ? kMaxHarmonic : 1;
        double total = 1;
        for (int k = 2; k <= kMaxHarmonic; ++k) {
            // Keeps harmonics of the chosen parity: odd gives 3, 5, ..., 13, even gives 2, 4, ...,
            // 12.
            if ((k % 2 == 0) == even) {
                s.HarmBase[k] = static_cast<float>(harm / k);
                total += harm / k;
            }
        }
        // Keeps the loudest harmonic mix near the plain sine's peak.
        const float norm = static_cast<float>(1.0 / std::sqrt(total));
        for (int k = 1; k <= kMaxHarmonic; ++k) s.HarmBase[k] *= norm;
    }

    // Osc2: a band over noise and the waveform, then its envelope
    const double osc2Hz = FreqOfSlider(Clamped(p, kEngOsc2Freq, 0, 1000)) * transpose *
                          std::exp2(2 * VelShift(depth(kEngVelOsc2Freq), w));
    const double octaves2 = BandOctaves(Clamped(p, kEngOsc2Width, 0, 127));
    s.Osc2Band.Set(osc2Hz, QOfOctaves(octaves2), rate);
    const double level2 = Clamped(p, kEngOsc2Level, 0, 127) / 127.0;
    s.Osc2Gain = static_cast<float>(level2 * level2 * VelLevel(depth(kEngVelOsc2Level), w));
    const int waveform = p[kEngWaveform];
    // Any value outside 0..kWaveformCount-1 turns the waveform off.
    s.WaveOn = waveform >= 0 && waveform < kWaveformCount;
    const double mix = Clamped(p, kEngWaveMix, 0, 127) / 127.0;
    s.WaveMix = s.WaveOn ? static_cast<float>(mix) : 0.0f;
    // BandNoiseGain brings the band-passed noise near RMS 0.35 at any width; (1 - mix) sets its
    // share.
    s.NoiseMix = static_cast<float>((1 - mix) * BandNoiseGain(osc2Hz, octaves2, rate));
    // Ring runs 0..1.27; above 1.0, the unmodulated term 1 - Ring is negative.
    s.Ring = Clamped(p, kEngRing, 0, 127) / 100.0f;

    s.RetrigLeft = Clamped(p, kEngRetrigCount, 0, 100);
    // At least one frame apart.
    s.RetrigInterval = std::max<int64_t>(1, std::llround(TimeT2Ms(Clamped(p, kEngRetrigRate, 0, 127)) * rate / 1000));
    s.BurstCoef = T60Coef(TimeT1Ms(Clamped(p, kEngRetrigDecay, 0, 127)), rate);
    s.NextTrigger = 0;
    // At least one frame, so the attack's division never divides by zero.
    s.AttackFrames = std::max<int64_t>(1, std::llround(TimeT2Ms(Clamped(p, kEngOsc2Attack, 0, 127)) * rate / 1000));
    const double decay2 = TimeT1Ms(Clamped(p, kEngOsc2Decay, 0, 127));
    s.DecayCoef = T60Coef(decay2, rate);
    // The linear decay component reaches zero at the decay time.
    s.LinStep = static_cast<float>(1.0 / std::max(decay2 * rate / 1000, 1.0));
    s.Shape = Clamped(p, kEngOsc2Shape, 0, 127) / 127.0f;

    if (s.WaveOn) {
        const TWaveRecipe& r = WaveRecipe(waveform);
        s.Recipe = &r;
        // The tune slider spans ±12 semitones (50 × 0.24); velocity can shift down by up to 12
        // more.
        const double semis = Clamped(p, kEngWaveTune, -50, 50) * 0.24 + 12 * VelShift(depth(kEngVelWaveTune), w);
        const double ratio = std::exp2(semis / 12) * transpose;
        s.WCount = r.Count;
        s.DropOct = r.DropOctaves;
        // Dividing by ratio shortens the drop when the waveform is tuned up.
        s.DropK = std::log(1000.0) / std::max(r.DropMs / ratio * rate / 1000, 1.0);
        const double top = std::exp2(r.DropOctaves);
        for (int i = 0; i < r.Count; ++i) {
            const double hz = r.Freq[i] * ratio;
            s.WBaseInc[i] = static_cast<float>(hz / rate);
            s.WInc[i] = static_cast<float>(hz * top / rate);
            // Amplitude fades use the highest frequency, at the start of the drop.
            s.WAmp[i] = r.Amp[i] * NyquistFade(hz * top, rate);
            s.WEnv[i] = 1;
            // Played faster, a struck sound also dies sooner.
            s.WCoef[i] = T60Coef(r.DecayMs[i] / ratio, rate);
        }
        s.WFilter.Set(r.FilterHz * ratio, r.FilterQ, rate);
        s.WNoiseFilter.Set(r.NoiseHz * ratio, r.NoiseQ, rate);
        s.WNoiseEnv = r.NoiseAmp > 0 ? 1.0f : 0.0f;
        s.WNoiseCoef = T60Coef(r.NoiseDecayMs / ratio, rate);
    }

    // DC click: above 90 its height and sign are drawn from the seed.
    const int click = Clamped(p, kEngClick, 0, 100);
    if (click > 90) {
        const uint32_t r = nextSeed();
        // Height 0.2..1.0 from the top 24 bits; the sign uses bit 1 because nextSeed forces bit 0
        // to 1.
        s.Click = (0.2f + 0.8f * static_cast<float>(r >> 8) / 16777216.0f) * ((r & 2) ? 1.0f : -1.0f);
    } else {
        // Settings 0..90 give heights 0..1.
        s.Click = click / 90.0f;
    }
    // Per-frame factor for a 0.7 ms time constant: about 30.9 frames at 44100 Hz.
    s.ClickCoef = static_cast<float>(std::exp(-1.0 / (0.0007 * rate)));

    const double tone = std::clamp(Clamped(p, kEngTone, -50, 50) / 50.0 + VelShift(depth(kEngVelTone), w), -1.0, 1.0);
    // Values within ±0.01 leave the tone flat.
    if (tone < -0.01) {
        s.ToneMode = detail::TToneMode::Low;
        // Low-pass from 20 kHz at tone 0 down to 150 Hz at tone -1, with Q 1/sqrt(2).
        s.Tone.Set(20000 * std::pow(150.0 / 20000, -tone), 0.70710678118654752, rate);
    } else if (tone > 0.01) {
        s.ToneMode = detail::TToneMode::High;
        // High-pass from 20 Hz at tone 0 up to 8 kHz at tone 1.
        s.Tone.Set(20 * std::pow(8000.0 / 20, tone), 0.70710678118654752, rate);
    }

    const int release = Clamped(p, kEngRelease, 0, 127);
    // Above 120 the release is ignored and the note plays out.
    s.ReleaseIgnored = release > 120;
    s.RelCoef = T60Coef(ReleaseMs(release), rate);
    s.CapFrames = static_cast<int64_t>(kMaxVoiceSeconds * rate);
    // A 5 ms closing fade: 221 frames at 44100 Hz.
    s.FadeFrames = std::max<int64_t>(1, std::llround(0.005 * rate));
}

void TDrumVoice::Release() {
    TVoiceState& s = *FState;
    // Marks only an active voice; Render applies RelEnv unless the release is ignored.
    if (s.Active) s.Released = true;
}

bool TDrumVoice::Render(float* out, int count, const TVectorOps& ops) {
    using namespace detail;
    TVoiceState& s = *FState;
    float osc2Buf[kControlPeriod];
    int done = 0;
    // Pieces never cross a control frame, so a render call's length changes nothing.
    while (done < count && !s.Finished) {
        // The phase comes from the absolute frame, so Control runs at multiples of 16 however the
        // calls are split.
        const int phase = static_cast<int>(s.Frame % kControlPeriod);
        if (phase == 0) s.Control();
        // Each piece stops at the next control frame or at the end of the request.
        const int n = std::min(kControlPeriod - phase, count - done);
        float* o = out + done;
        // Pass 1: the sources, Osc1 and the click into o, Osc2 into its own buffer.
        for (int i = 0; i < n; ++i) {
            float raw1;
            if (s.Osc1Noise) {
                raw1 = s.Osc1Band.Band(NextNoise(s.Noise1)) * s.Osc1NoiseGain;
            } else {
                const float ph = s.Phase1;
                const float sn = SineOfPhase(ph);
                raw1 = s.HarmW[1] * sn;
                if (s.HarmOn) {
                    // Chebyshev recurrence: sin((k+1)x) = 2cos(x) sin(kx) - sin((k-1)x), with the
                    // cosine read a quarter turn ahead and prev starting at sin(0).
                    float cs2 = ph + 0.25f;
                    if (cs2 >= 1) cs2 -= 1;
                    const float twoCos = 2 * SineOfPhase(cs2);
                    float prev = 0, cur = sn;
                    for (int k = 2; k <= kMaxHarmonic; ++k) {
                        const float next = twoCos * cur - prev;
                        prev = cur;
                        cur = next;
                        raw1 += s.HarmW[k] * cur;
                    }
                }
                s.Phase1 += s.Inc1;
                // floor handles an increment of a turn or more.
                if (s.Phase1 >= 1) s.Phase1 -= std::floor(s.Phase1);
                s.Inc1 += s.Inc1Step;
            }
            // The click is added after Osc1's gain, so the phase flag does not flip it and it
            // sounds even at Osc1 level 0.
            o[i] = raw1 * s.Osc1Gain * s.Env1 + s.Click;
            s.Env1 *= s.Env1Coef;
            s.Click *= s.ClickCoef;

            // Osc2's envelope: bursts at the re-trigger rate, then attack and decay.
            const int64_t frame = s.Frame + i;
            // Triggers fire on exact frames, so they fall on the same sample for every piece size.
            if (frame == s.NextTrigger) {
                if (s.RetrigLeft > 0) {
                    --s.RetrigLeft;
                    s.Stage = TEnvStage::Burst;
                    s.Env2 = 1;
                    s.NextTrigger += s.RetrigInterval;
                } else {
                    s.Stage = TEnvStage::Attack;
                    // The attack starts from the envelope's current value; at frame 0 without
                    // bursts that value is 0.
                    s.AttackFrom = s.Env2;
                    s.AttackPos = 0;
                    s.NextTrigger = std::numeric_limits<int64_t>::max();
                }
            }
            switch (s.Stage) {
                case TEnvStage::Burst:
                    s.Env2 *= s.BurstCoef;
                    break;
                case TEnvStage::Attack:
                    ++s.AttackPos;
                    s.Env2 = s.AttackFrom +
                             (1 - s.AttackFrom) * static_cast<float>(s.AttackPos) / static_cast<float>(s.AttackFrames);
                    if (s.AttackPos >= s.AttackFrames) {
                        s.Stage = TEnvStage::Decay;
                        s.Env2Exp = s.Env2Lin = 1;
                    }
                    break;
                case TEnvStage::Decay:
                    s.Env2 = (1 - s.Shape) * s.Env2Exp + s.Shape * s.Env2Lin;
                    s.Env2Exp *= s.DecayCoef;
                    s.Env2Lin = std::max(0.0f, s.Env2Lin - s.LinStep);
                    break;
            }
            float src = NextNoise(s.Noise2) * s.NoiseMix;
            if (s.WaveOn) src += s.WaveSample() * s.WaveMix;
            // raw1 is Osc1 before its gain, envelope and phase sign, so Ring 1 gives pure
            // multiplication by it.
            const float ring = 1 - s.Ring + s.Ring * raw1;
            osc2Buf[i] = s.Osc2Band.Band(src) * s.Env2 * s.Osc2Gain * ring;
        }
        // Pass 2 reads o, so Osc2's buffer is added into it first.
        ops.Add(osc2Buf, o, n);

        // Pass 2: tone filter, release, the closing fade and the output's bounds.
        for (int i = 0; i < n; ++i) {
            float x = o[i];
            if (s.ToneMode != TToneMode::Flat) {
                float l, b, h;
                s.Tone.Process(x, l, b, h);
                x = s.ToneMode == TToneMode::Low ? l : h;
            }
            if (s.Released && !s.ReleaseIgnored) {
                x *= s.RelEnv;
                s.RelEnv *= s.RelCoef;
            }
            if (s.FadeStart >= 0) {
                // into counts from the frame Control marked as the end; the gain falls linearly to
                // 0 over FadeFrames.
                const int64_t into = s.Frame - s.FadeStart;
                if (into >= s.FadeFrames) {
                    s.Finished = true;
                    s.Active = false;
                    // Zeroes this frame and all remaining ones, and the voice becomes finished and
                    // inactive.
                    ops.Zero(o + i, count - done - i);
                    return true;
                }
                x *= 1.0f - static_cast<float>(into) / static_cast<float>(s.FadeFrames);
            }
            // The negated comparison also catches NaN, which is neither above nor below zero and
            // so becomes 0.
            if (!(std::fabs(x) <= kOutputBound)) x = x > 0 ? kOutputBound : (x < 0 ? -kOutputBound : 0.0f);
            // Tiny values become zero, so no denormals are written out.
            if (std::fabs(x) < 1e-20f) x = 0;
            s.PeriodPeak = std::max(s.PeriodPeak, std::fabs(x));
            o[i] = x;
            ++s.Frame;
        }
        done += n;
    }
    // A voice already finished when called, or finished mid-call, zero-fills the rest of the
    // request.
    if (s.Finished && done < count) ops.Zero(out + done, count - done);
    return s.Finished;
}
