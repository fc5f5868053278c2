#pragma once
// Streaming onset detector: sums the channels of each block, analyses a sliding frame
// (2048 samples, 4096 above 48 kHz; hop 256) and appends onsets (sample position, strength)
// to its EventList about 0.2 s behind the input.
//
// Use:
//   OnsetDetector* d = nullptr;
//   if (OnsetDetector::Create(sampleRate, channelCount, &d) != OK) ...;  // d stays null on failure
//   d->Process(channels, frames);   // as often as wanted; channels[c] points at `frames` floats
//   d->Flush();                     // at the end: pushes silence through, merges and normalises
//   EventList& onsets = d->Onsets(); // position = sample index from the first frame ever fed
//   OnsetDetector::Destroy(d);
//
// No call allocates per frame or throws. One detector is used from one thread at a time.
#include <cstdint>

#include "beat_analysis/dsp_layer.h"
#include "beat_analysis/event_list.h"
#include "beat_analysis/result_codes.h"

namespace brevant {

class OnsetDetector {
public:
    // OK; ERR_SAMPLE_RATE below 11025 Hz or above 357913941 Hz; ERR_CHANNELS for channelCount <= 0;
    // ERR_NO_MEMORY.
    // *out is null unless OK. Fills the process-wide vector routine table on first use.
    static std::int32_t Create(std::int32_t sampleRate, std::int32_t channelCount, OnsetDetector** out);
    static void Destroy(OnsetDetector* detector);  // null is fine

    // Appends `frames` frames (channels: channelCount pointers; a null pointer counts as silence),
    // then analyses every complete frame. Blocks of any length give the same onsets as the same
    // samples in smaller blocks. channels == null analyses what is buffered without adding.
    // OK, or ERR_INVALID for frames < 0 (nothing changes).
    std::int32_t Process(const float* const* channels, std::int32_t frames);

    // Analyses half a history of silence more, then merges onsets closer than 50 ms into the
    // strongest of them and maps strengths to (0, 0.9502]. Process may go on afterwards.
    std::int32_t Flush();

    EventList& Onsets() { return onsets_; }
    const EventList& Onsets() const { return onsets_; }

    std::int32_t sampleRate() const { return sampleRate_; }
    std::int32_t channelCount() const { return channelCount_; }
    std::int32_t frameSize() const { return frameSize_; }
    std::int32_t historyLength() const { return historyLength_; }
    std::int32_t half() const { return half_; }
    std::int32_t smoothingTaps() const { return smoothingTaps_; }
    std::int32_t refractoryLength() const { return refractoryLength_; }
    std::int32_t minimumGap() const { return minimumGap_; }
    std::int32_t lead() const { return lead_; }
    // Frames after the candidate that the amplitude window also takes (0 from about 35 to
    // 48 kHz and from 56 kHz up).
    std::int32_t leadExtension() const { return leadExtension_; }
    std::int32_t onsetOffset() const { return onsetOffset_; }
    std::int32_t frameCount() const { return frameCount_; }
    const float* smoothingCoefficients() const { return smoothing_; }
    const float* refractoryWindow() const { return refractory_; }

    // Merge and normalisation of Flush alone, on whatever the list holds.
    void MergeAndNormalise();

    static constexpr std::int32_t kHop = 256;
    static constexpr std::int32_t kMaxBlock = 32768;

private:
    OnsetDetector(std::int32_t sampleRate, std::int32_t channelCount);
    ~OnsetDetector();
    OnsetDetector(const OnsetDetector&) = delete;
    OnsetDetector& operator=(const OnsetDetector&) = delete;

    bool Allocate();
    void AnalyseFrames();
    void AnalyseFrame(const float* frame, float mean);  // mean: of the frame's samples
    float BandRise() const;
    float PeakScore();

    std::int32_t sampleRate_, channelCount_;
    std::int32_t frameSize_, bins_, ringCapacity_;
    std::int32_t historyLength_, half_, smoothingTaps_, refractoryLength_;
    std::int32_t minimumGap_, lead_, leadExtension_, onsetOffset_, statsInterval_;

    const VectorRoutines* vectors_ = nullptr;
    WindowedFft* fft_ = nullptr;
    float* smoothing_ = nullptr;   // c[i]
    float* refractory_ = nullptr;  // r[i]

    float* ring_ = nullptr;
    std::int32_t ringStart_ = 0;  // first unconsumed sample; moved to the front after each block
    std::int32_t ringFill_ = 0;
    std::int32_t frameCount_ = 0;
    float* spectra_ = nullptr;  // three spectra, each with zeroed guard floats on both sides
    float* current_ = nullptr;
    float* previous_ = nullptr;
    float* older_ = nullptr;
    float* peakHistory_ = nullptr;     // lead + half entries, newest last
    float* smoothingState_ = nullptr;  // newest first
    float* bandHistory_ = nullptr;     // newest last

    float runningMean_ = 0.0f;
    float localMin_ = 0.0f;
    float acceptedSum_ = 0.0f, acceptedCount_ = 0.0f;
    float rejectedSum_ = 0.0f, rejectedCount_ = 0.0f;
    float lastScore_ = 0.0f;
    std::int32_t lastOnsetFrame_ = 0;
    float lastPeakFlux_ = 0.0f;
    std::int32_t onsetPosition_ = 0;
    float peakAmplitude_ = 0.0f;
    float previousAmplitude_ = 1.0f;
    std::int32_t statsCounter_ = 0;

    EventList onsets_;
};

}  // namespace brevant
