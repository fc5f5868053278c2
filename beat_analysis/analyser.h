#pragma once
#include <cstddef>
#include <cstdint>

#include "beat_analysis/call_convention.h"
#include "beat_analysis/event_list.h"
#include "beat_analysis/result_codes.h"

namespace brevant {

class OnsetDetector;
class BeatTracker;
class AccurateTracker;

// Which tracker answers the operations: the specified one, or the opt-in accurate one (one beat
// per tapped pulse).
enum class AnalysisMode : std::int32_t { Specified = 0, Accurate = 1 };

constexpr std::int32_t kAgentBlockSize = 252;
constexpr std::int32_t kAgentCount = 7;
constexpr std::int32_t kBufferSeconds = 24;
constexpr std::int32_t kMinEstimateFrames = 4096;
constexpr std::int32_t kBeatCapacity = 8192;
constexpr float kMaxTempo = 1000.0f;

// Filled by GetBeat; the caller sees these bytes.
struct BeatInfo {
    std::int32_t position;
    float tempo;
    float weight;
};
static_assert(sizeof(BeatInfo) == 12);
static_assert(offsetof(BeatInfo, position) == 0);
static_assert(offsetof(BeatInfo, tempo) == 4);
static_assert(offsetof(BeatInfo, weight) == 8);

// The handle's operations 1..14, in the same order (the handle adds Release in front).
class IBeatAnalyser {
public:
    virtual std::int32_t BREVANT_CALL Reset() = 0;
    virtual std::int32_t BREVANT_CALL AddSamples(const float* const* channels, std::int32_t frames) = 0;
    virtual std::int32_t BREVANT_CALL Analyse(bool estimate) = 0;
    virtual bool BREVANT_CALL IsBufferFull() = 0;
    virtual float BREVANT_CALL EstimateTempo() = 0;
    virtual std::int32_t BREVANT_CALL GetState(EventRecord** onsets, std::int32_t* onsetCount, void** agents,
                                               std::int32_t* agentCount, float* exponent) = 0;
    virtual std::int32_t BREVANT_CALL SetState(const EventRecord* onsets, std::int32_t onsetCount, const void* agents,
                                               std::int32_t agentCount, float exponent) = 0;
    virtual float BREVANT_CALL GetTempo() = 0;
    virtual std::int32_t BREVANT_CALL SetTempo(float bpm) = 0;
    virtual std::int32_t BREVANT_CALL TrackBeats(float gain, std::int32_t startPosition, bool keepBackward,
                                                 bool adaptiveSmoothing) = 0;
    virtual std::int32_t BREVANT_CALL GetBeatCount() = 0;
    virtual std::int32_t BREVANT_CALL GetBarPhase() = 0;
    virtual std::int32_t BREVANT_CALL GetBeat(BeatInfo* out, std::int32_t index) = 0;
    virtual std::int32_t BREVANT_CALL GetTempoRelation() = 0;

protected:
    ~IBeatAnalyser() = default;
};

// The tracked tempo (already halved above 150) checked against the interval tempo: replaced by
// it when more than 6 % apart, then doubled when 55 or less. Non-positive tempos stay as they are.
float ReconcileTempo(float tempo, float intervalTempo, bool intervalsFound);
// Class of the factor (1, 1.25, 0.75, 1.5, 2, 0.5) that brings the estimate nearest the tempo:
// 0 same or octave, 1 for 5/4, 2 for 3/4 or 3/2.
std::int32_t TempoRelation(double estimate, float tempo);
// Tempo of the most common beat period among beats whose tempo (aux1) lies strictly between 50
// and 240 BPM, periods binned by 100 samples; ties and an empty histogram take the first bin
// (the fastest tempo). *usedBins counts the non-empty bins.
float IntervalTempoOf(const EventList& beats, std::int32_t sampleRate, std::int32_t* usedBins);

// Analyses one stream at a fixed rate and channel count: buffers the first 24 s for the offline
// tempo estimate, streams every block through the onset detector, and tracks beats on demand.
// Methods throw nothing: failures are result codes or sentinels.
class BeatAnalyser final : public IBeatAnalyser {
public:
    // Builds an analyser; any failure (bad rate or channel count included) is ERR_NO_MEMORY.
    static std::int32_t Create(std::int32_t sampleRate, std::int32_t channelCount, BeatAnalyser** out);
    static std::int32_t Create(std::int32_t sampleRate, std::int32_t channelCount, AnalysisMode mode,
                               BeatAnalyser** out);
    ~BeatAnalyser();
    BeatAnalyser(const BeatAnalyser&) = delete;
    BeatAnalyser& operator=(const BeatAnalyser&) = delete;

    std::int32_t BREVANT_CALL Reset() override;
    std::int32_t BREVANT_CALL AddSamples(const float* const* channels, std::int32_t frames) override;
    std::int32_t BREVANT_CALL Analyse(bool estimate) override;
    bool BREVANT_CALL IsBufferFull() override;
    float BREVANT_CALL EstimateTempo() override;
    std::int32_t BREVANT_CALL GetState(EventRecord** onsets, std::int32_t* onsetCount, void** agents,
                                       std::int32_t* agentCount, float* exponent) override;
    std::int32_t BREVANT_CALL SetState(const EventRecord* onsets, std::int32_t onsetCount, const void* agents,
                                       std::int32_t agentCount, float exponent) override;
    float BREVANT_CALL GetTempo() override;
    std::int32_t BREVANT_CALL SetTempo(float bpm) override;
    std::int32_t BREVANT_CALL TrackBeats(float gain, std::int32_t startPosition, bool keepBackward,
                                         bool adaptiveSmoothing) override;
    std::int32_t BREVANT_CALL GetBeatCount() override;
    std::int32_t BREVANT_CALL GetBarPhase() override;
    std::int32_t BREVANT_CALL GetBeat(BeatInfo* out, std::int32_t index) override;
    std::int32_t BREVANT_CALL GetTempoRelation() override;

    // Tempo from the spread of the tracked beat periods (histogram of 100-sample bins); tracks
    // beats itself. An empty histogram picks its first bin; *usedBins counts the non-empty ones.
    float IntervalTempo(std::int32_t* usedBins = nullptr);

    std::int32_t sampleRate() const { return sampleRate_; }
    std::int32_t channelCount() const { return channelCount_; }
    AnalysisMode mode() const { return accurate_ ? AnalysisMode::Accurate : AnalysisMode::Specified; }
    std::int32_t bufferedFrames() const { return bufferedFrames_; }
    std::int32_t bufferCapacity() const { return kBufferSeconds * sampleRate_; }
    bool hasBuffer() const { return monoBuffer_ != nullptr; }
    const float* monoBuffer() const { return monoBuffer_; }
    bool analysed() const { return analysed_ != 0; }
    const EventList& onsets() const { return *onsetList_; }
    const EventList& beats() const { return beatList_; }

private:
    BeatAnalyser(std::int32_t sampleRate, std::int32_t channelCount);
    float RunEstimator() const;
    bool EnsureTracker();
    bool Trackable() const;
    static bool ValidState(const EventRecord* onsets, std::int32_t onsetCount, const void* agents, float exponent);

    // The accurate mode's answers (analyser_accurate.cpp).
    std::int32_t CreateAccurate();
    void AccurateReset();
    std::int32_t AccurateAnalyse(bool estimate);
    float AccurateEstimateTempo();
    std::int32_t AccurateGetState(EventRecord** onsets, std::int32_t* onsetCount, void** agents,
                                  std::int32_t* agentCount, float* exponent);
    std::int32_t AccurateSetState(const EventRecord* onsets, std::int32_t onsetCount, const void* agents,
                                  float exponent);
    std::int32_t AccurateTrackBeats(float gain);
    std::int32_t AccurateTrack();

    float tempo_ = 0.0f;
    float* monoBuffer_ = nullptr;
    alignas(4) unsigned char agentBlock_[kAgentBlockSize] = {};
    float exponent_ = 1.0f;
    int analysed_ = 0;
    const EventRecord* beatItems_ = nullptr;
    std::int32_t sampleRate_;
    std::int32_t channelCount_;
    std::int32_t bufferedFrames_ = 0;
    std::int32_t tempoRelation_ = -1;
    EventList* onsetList_ = nullptr;  // the detector's
    EventList beatList_;
    BeatTracker* tracker_ = nullptr;
    OnsetDetector* detector_ = nullptr;
    AccurateTracker* accurate_ = nullptr;
    std::int32_t meter_ = 0;
    std::int32_t barPhase_ = -1;
};

}  // namespace brevant
