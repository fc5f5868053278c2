#pragma once
// The drum-synthesis core behind Boomforge_Eng.dll: portable, no window or system call.
//
// A voice is two oscillators and a tone filter. Osc1 is a swept tone with odd or even
// harmonics, or a band of noise; Osc2 is a band of noise whose source is a mix of noise and one
// of 18 synthesised waveforms, shaped by an attack/decay envelope that can be re-triggered
// (claps) and ring-modulated by Osc1. A DC click can open the note; a release fades it.
//
// Everything a voice does is counted on its own frame counter, so its output does not depend
// on how its frames are split into render calls.
#include <cstdint>
#include <memory>

// Engine parameter numbers (the front-end's local parameter numbers).
enum : int {
    kEngTone = 2,
    kEngOsc1Harmonics = 3,
    kEngOsc1Freq = 4,
    kEngOsc1Width = 5,  // bandwidth in noise-band mode, sweep start in swept-tone mode
    kEngOsc1Sweep = 6,
    kEngOsc1Decay = 7,
    kEngOsc1Level = 8,
    kEngOsc2Shape = 9,
    kEngOsc2Freq = 10,
    kEngOsc2Width = 11,
    kEngOsc2Attack = 12,
    kEngOsc2Decay = 13,
    kEngOsc2Level = 14,
    kEngWaveform = 15,  // 0..17; anything else (the front-end sends 128) is no waveform
    kEngWaveTune = 16,
    kEngWaveMix = 17,
    kEngRetrigCount = 18,
    kEngRetrigRate = 19,
    kEngRetrigDecay = 20,
    kEngRelease = 21,
    kEngPhaseInvert = 22,
    kEngClick = 23,
    kEngVelOsc1Freq = 25,
    kEngVelOsc1Level = 26,
    kEngVelOsc2Freq = 27,
    kEngVelOsc2Level = 28,
    kEngVelWaveTune = 29,
    kEngVelTone = 30,
    kEngVelHarmonics = 31,
    kEngOsc1Mode = 32,
    kEngRing = 33,
};
constexpr int kEngParamCount = 64;  // what ParamAccess stores; 2..33 are used
constexpr int kWaveformCount = 18;
constexpr int kWaveOff = 128;

constexpr double kMinSampleRate = 8000, kMaxSampleRate = 384000, kDefaultSampleRate = 44100;
// No voice sounds longer than this; it then fades out.
constexpr double kMaxVoiceSeconds = 20.0;
// The output never leaves -kOutputBound..kOutputBound.
constexpr float kOutputBound = 4.0f;

// Value mappings shared by the voice and its tests.
double FreqOfSlider(int value);  // 0..1000 -> 20 Hz * 2^(value / 100)
double TimeT1Ms(int value);      // 0..127 -> 1..10000 ms
double TimeT2Ms(int value);      // 0..127 -> 0.1..500 ms
double BandOctaves(int value);   // 0..127 -> a semitone .. about 11 octaves
double ReleaseMs(int value);     // 0..120 -> 5..2000 ms; above 120 the note-off is ignored
double SweepOctaves(int value);  // 0..127 -> 0..6 octaves above the end frequency

// Where the voice hands its exact vector work (copies, sums, zero fills). The defaults are
// plain loops; the Windows wrapper points them at the vector library when it is present.
struct TVectorOps {
    void (*Zero)(float* dst, int count);
    void (*Add)(const float* src, float* srcDst, int count);  // srcDst += src
};
const TVectorOps& PlainVectorOps();

// What a voice is started with besides the parameters.
struct TVoiceStart {
    int Velocity = 127;      // 1..127 (clamped)
    int TransposeCents = 0;  // clamped to +-kMaxTransposeCents
    uint32_t Seed = 1;       // noise and random click; equal seeds render equal voices
};
constexpr int kMaxTransposeCents = 4800;

namespace detail {
struct TVoiceState;
}

// One sounding drum. Its state is allocated when the voice object is made (a pool of them is
// made with the engine); starting and rendering allocate nothing.
class TDrumVoice {
public:
    TDrumVoice();
    ~TDrumVoice();
    TDrumVoice(const TDrumVoice&) = delete;
    TDrumVoice& operator=(const TDrumVoice&) = delete;

    // params holds kEngParamCount values (out-of-range values are clamped); they are copied.
    void Start(const int32_t* params, double sampleRate, const TVoiceStart& start);
    void Release();
    // Writes count frames (silence once finished); true once the voice has ended and is silent.
    bool Render(float* out, int count, const TVectorOps& ops);
    bool Finished() const;
    int64_t FramesRendered() const;

private:
    std::unique_ptr<detail::TVoiceState> FState;  // made once, with the voice
};
