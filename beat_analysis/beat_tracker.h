#pragma once
// Beat tracker: places a regular grid of beats on an onset list with seven competing period
// hypotheses ("agents") whose periods are fixed multiples (4, 2, 1, 0.5, 6, 3, 1.5) of one unit
// period u = 30 * sampleRate / tempo samples. The written beat grid advances by one unit period
// per step.
//
// Typical use (what the analyser does):
//   BeatTracker t(onsets, beats, tempo, sampleRate);   // lists are borrowed, not owned
//   t.SetStrengthWeight(0); t.SetAdaptiveSmoothing(1);
//   t.Update(); t.Update();                            // derive the agents, then follow all onsets
//   t.GetAgents(&block, &exponent);                    // save the 252-byte block and the exponent
//   ...
//   t.Start(tempo, gain, block, exponent, startPos);   // or Restart(tempo, block, exponent, startPos)
//   beats.Clear(); t.TrackBackward();                  // beats before the anchor (inserted at front)
//   t.TrackForward();                                  // beats from the anchor on (appended)
//   t.GetBarPhase(4);
//
// Beat records: position (samples), value = strength of the onset the reference agent matched
// before that beat (-1 when none), aux1 = tempo, aux2 = weight (Update writes the match quality).
//
// Nothing here allocates except the beat list's growth; nothing throws. Every pass ends: a step
// that fails to move the grid (zero or negative periods from a degenerate state) stops the pass.
// No infinite or NaN value is written to an agent or a beat.
#include <cstddef>
#include <cstdint>

#include "beat_analysis/call_convention.h"
#include "beat_analysis/event_list.h"

namespace brevant {

// One period hypothesis; seven of these are the opaque 252-byte agent block of the saved state.
struct TrackerAgent {
    std::int32_t onsetIndex;  // onset matched at the last scoring, -1 if none
    float lastBeat;           // samples
    float period;             // samples: multiple * unit period
    float nextBeat;           // lastBeat +/- period (direction of the pass)
    float multiple;           // 4, 2, 1, 0.5, 6, 3 or 1.5
    float inverseMultiple;    // 1 / multiple
    float tempo;              // BPM scale of the analyser
    float confidence;         // smoothed match quality, 0..1
    float matchQuality;       // quality of the last match, 0 if none
};
static_assert(sizeof(TrackerAgent) == 36);
static_assert(offsetof(TrackerAgent, onsetIndex) == 0);
static_assert(offsetof(TrackerAgent, lastBeat) == 4);
static_assert(offsetof(TrackerAgent, period) == 8);
static_assert(offsetof(TrackerAgent, nextBeat) == 12);
static_assert(offsetof(TrackerAgent, multiple) == 16);
static_assert(offsetof(TrackerAgent, inverseMultiple) == 20);
static_assert(offsetof(TrackerAgent, tempo) == 24);
static_assert(offsetof(TrackerAgent, confidence) == 28);
static_assert(offsetof(TrackerAgent, matchQuality) == 32);
static_assert(sizeof(TrackerAgent[7]) == 252);

// The tracker's table of operations; virtual order is the slot order.
class IBeatTracker {
public:
    virtual void BREVANT_CALL Destroy() = 0;  // 0: deletes the tracker (the lists survive)
    // 1: loads the 252-byte agent block (null keeps the current agents), sets the exponent,
    //    re-derives the periods from tempo when tempo > 0, anchors every agent (see Anchor) and
    //    sets gain = max(gain, 0.01); confidences stay as loaded. Returns 0.
    virtual std::int32_t BREVANT_CALL Start(float tempo, float gain, const void* agentBlock, float exponent,
                                            std::int32_t startPosition) = 0;
    // 2: as Start, but gain and every confidence are derived from how the mean onset interval
    //    relates to the reference period. Returns 0.
    virtual std::int32_t BREVANT_CALL Restart(float tempo, const void* agentBlock, float exponent,
                                              std::int32_t startPosition) = 0;
    // 3: *agentBlock = the tracker's 7 agents (252 bytes, valid while the tracker lives),
    //    *exponent = the adaptive exponent; either pointer may be null. Returns 7.
    virtual std::int32_t BREVANT_CALL GetAgents(void** agentBlock, float* exponent) = 0;
    // 4: appends beats from the anchor until the reference agent passes the last onset. Returns 0.
    virtual std::int32_t BREVANT_CALL TrackForward() = 0;
    // 5: inserts beats in front of the beat list, walking back from the anchor towards sample 0;
    //    when it reaches the start, leaves the agents on the earliest beat. Returns 0.
    virtual std::int32_t BREVANT_CALL TrackBackward() = 0;
    // 6: first call with >= 6 onsets derives the agents (from the construction tempo, or from the
    //    onset intervals when that is 0); later calls follow new onsets and append beats.
    //    Returns 0, or -1 when the agents already lie beyond the last onset.
    virtual std::int32_t BREVANT_CALL Update() = 0;
    // 7: residue r (0..n-1) whose beats (index mod n) carry the largest sum of value * aux2,
    //    returned as (r + n/2) mod n; -1 when beatsPerBar <= 0.
    virtual std::int32_t BREVANT_CALL GetBarPhase(std::int32_t beatsPerBar) = 0;
    virtual void BREVANT_CALL SetStrengthWeight(float weight) = 0;        // 8: weight of onset strength in matching
    virtual void BREVANT_CALL SetAdaptiveSmoothing(std::int32_t on) = 0;  // 9: tempo-dependent smoothing

protected:
    ~IBeatTracker() = default;  // destroyed through slot 0 only
};

class BeatTracker final : public IBeatTracker {
public:
    static constexpr std::int32_t kAgents = 7;
    static constexpr std::int32_t kBlockBytes = 252;

    // tempo: BPM for the first derivation (0 or less: derive the unit period from the onsets).
    // Both lists must outlive the tracker.
    BeatTracker(EventList& onsetList, EventList& beatList, float tempo, std::int32_t sampleRate);
    ~BeatTracker() = default;
    BeatTracker(const BeatTracker&) = delete;
    BeatTracker& operator=(const BeatTracker&) = delete;

    void BREVANT_CALL Destroy() override;
    std::int32_t BREVANT_CALL Start(float tempo, float gain, const void* agentBlock, float exponent,
                                    std::int32_t startPosition) override;
    std::int32_t BREVANT_CALL Restart(float tempo, const void* agentBlock, float exponent,
                                      std::int32_t startPosition) override;
    std::int32_t BREVANT_CALL GetAgents(void** agentBlock, float* exponent) override;
    std::int32_t BREVANT_CALL TrackForward() override;
    std::int32_t BREVANT_CALL TrackBackward() override;
    std::int32_t BREVANT_CALL Update() override;
    std::int32_t BREVANT_CALL GetBarPhase(std::int32_t beatsPerBar) override;
    void BREVANT_CALL SetStrengthWeight(float weight) override;
    void BREVANT_CALL SetAdaptiveSmoothing(std::int32_t on) override;

    const TrackerAgent* agents() const { return agents_; }
    float exponent() const { return exponent_; }
    float gain() const { return gain_; }
    bool initialised() const { return initialised_ != 0; }
    std::int32_t refAgent() const { return refAgent_; }
    std::int32_t longestAgent() const { return longestAgent_; }
    std::int32_t refMatch() const { return refMatch_; }

private:
    struct Score {
        float best = 0.0f;
        float deviation = 0.0f;  // signed, in the pass direction
        float absDeviation = 0.0f;
        std::int32_t winner = 0;
        std::int32_t matched = -1;
    };
    struct Step {
        double unit;       // k: the winner's unit period in whole samples
        double tolerance;  // tol
        double smoothing;  // h
    };

    void InitAgents();
    Score ScoreAgents(std::int32_t start, bool forward);
    std::int32_t NearestFromStart(std::int32_t position) const;  // FindNearest(0, position)
    Step StepOf(std::int32_t winner) const;
    void Correct(double beat, double q, const Step& s, bool forward);
    void Jump(std::int32_t winner, const Step& s, bool forward);
    void Advance(const Score& sc, bool forward);
    void Load(float tempo, const void* agentBlock, float exponent);
    double AnchorOf(std::int32_t startPosition) const;
    void Anchor(double position);
    void AppendBeat(bool floorPosition, float aux2);
    float Weight() const;
    void RaiseExponent(double confidence, double weight);

    TrackerAgent agents_[kAgents] = {};
    float exponent_ = 1.0f;
    EventList& onsetList_;
    EventList& beatList_;
    int initialised_ = 0;
    int adaptiveSmoothing_ = 1;
    std::int32_t refAgent_ = 0;
    std::int32_t longestAgent_ = 0;
    std::int32_t refMatch_ = 0;
    float sampleRate_;
    float initialTempo_;
    float gain_ = 0.1f;
    float strengthWeight_ = 0.0f;
    bool onsetsInOrder_ = false;  // checked at the start of each backward pass
};
static_assert(BeatTracker::kBlockBytes == sizeof(TrackerAgent) * BeatTracker::kAgents);

}  // namespace brevant
