#pragma once
// The engine's portable side: the current parameter set, the sample rate and a pool of voices
// made up front. Voice handles carry a generation, so a handle kept after its voice ended
// finds nothing instead of another voice.
#include <array>
#include <cstdint>
#include <memory>

#include "companions/drum_engine/drum_synth.h"

class TDrumEngine {
public:
    static constexpr int kVoiceCount = 64;

    explicit TDrumEngine(uint32_t seed = 0x5EED1234u);

    // Values are stored as given; a voice clamps them to their ranges when it starts.
    void SetParam(int index, int32_t value);  // ignored outside 0..kEngParamCount-1
    int32_t Param(int index) const;           // 0 outside
    // false (and the rate unchanged) outside kMinSampleRate..kMaxSampleRate.
    bool SetSampleRate(double rate);
    double SampleRate() const { return FRate; }

    // A handle above 0, or 0 when every voice is busy. The voice copies the current set.
    int32_t StartVoice(int velocity, int transposeCents);
    void ReleaseVoice(int32_t handle);
    void EndVoice(int32_t handle);
    // count frames into out; true once the voice has finished (an unknown handle: silence, true).
    bool RenderVoice(int32_t handle, float* out, int count);
    int ActiveVoices() const;

    void SetVectorOps(const TVectorOps& ops) { FOps = ops; }

private:
    struct TSlot {
        std::unique_ptr<TDrumVoice> Voice;
        uint32_t Generation = 0;
        bool Busy = false;
    };
    TSlot* Find(int32_t handle);

    std::array<int32_t, kEngParamCount> FParams{};
    double FRate = kDefaultSampleRate;
    uint32_t FSeed;
    TVectorOps FOps;
    std::array<TSlot, kVoiceCount> FSlots;
};
