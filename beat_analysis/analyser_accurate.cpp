// The accurate mode's side of the analyser: the same operations over AccurateTracker. The
// stream is only counted here (no audio is kept); the offline pass runs in Analyse and
// TrackBeats, where allocation is allowed.
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "beat_analysis/accurate_tracker.h"
#include "beat_analysis/analyser.h"
#include "beat_analysis/beat_tracker.h"
#include "beat_analysis/finite.h"

namespace brevant {

// Runs the accurate mode's operations by handing them to AccurateTracker and copying its results
// into the analyser's shared members (beatList_, tempo_, meter_, barPhase_, analysed_). Analyse or
// SetState must set analysed_ before GetState or TrackBeats will answer. Both tracking paths end
// in AccurateTrack, which replaces the beat list and the bar data together. GetState packs meter,
// bar phase and tempo into agentBlock_ behind a magic value and a mark, and SetState accepts only
// a block carrying both. Allocation failures inside the tracker are caught and become
// ERR_NO_MEMORY or a zero tempo.
static_assert(sizeof(AccurateStateBlock) <= kAgentBlockSize);
static_assert(offsetof(AccurateStateBlock, mark) == offsetof(TrackerAgent, lastBeat));

std::int32_t BeatAnalyser::CreateAccurate() {
    // The rate must be positive and 24 s of it must fit in int32, so a rate of INT32_MAX fails
    // here. Every failure is reported as ERR_NO_MEMORY, as the header promises for Create.
    if (sampleRate_ <= 0 ||
        static_cast<std::int64_t>(sampleRate_) * kBufferSeconds > std::numeric_limits<std::int32_t>::max())
        return ERR_NO_MEMORY;
    // Room for kBeatCapacity beats is reserved at creation, and Clear then leaves the list holding
    // no beats.
    if (beatList_.Reserve(kBeatCapacity) != OK) return ERR_NO_MEMORY;
    beatList_.Clear();
    return AccurateTracker::Create(sampleRate_, channelCount_, &accurate_);
}

void BeatAnalyser::AccurateReset() {
    accurate_->Reset();
    beatList_.Clear();
    tempo_ = 0.0f;
    analysed_ = 0;
    bufferedFrames_ = 0;
    meter_ = 0;
    barPhase_ = -1;
}

float BeatAnalyser::AccurateEstimateTempo() {
    try {
        // On bad_alloc the assignment never happens, so tempo_ keeps its previous value while the
        // caller gets 0.
        tempo_ = accurate_->EstimateTempo();
    } catch (const std::bad_alloc&) {
        return 0.0f;
    }
    return tempo_;
}

std::int32_t BeatAnalyser::AccurateTrack() {
    try {
        const AccurateBeats r = accurate_->Track(tempo_);
        // If Assign fails, meter_ and barPhase_ keep their old values.
        if (beatList_.Assign(r.beats.data(), static_cast<std::int32_t>(r.beats.size())) != OK) return ERR_NO_MEMORY;
        meter_ = r.meter;
        barPhase_ = r.barPhase;
    } catch (const std::bad_alloc&) {
        return ERR_NO_MEMORY;
    }
    return OK;
}

std::int32_t BeatAnalyser::AccurateAnalyse(bool estimate) {
    beatList_.Clear();
    meter_ = 0;
    barPhase_ = -1;
    // analysed_ is set before the length check, so short input still counts as analysed. GetState
    // then answers, while TrackBeats refuses on the frame count.
    analysed_ = 1;
    // With estimate the tempo is derived afresh. Without it, a positive tempo already in tempo_ is
    // tracked with as it is.
    if (estimate) tempo_ = 0.0f;
    if (accurate_->FrameCount() < kAccurateMinFrames) return OK;
    // The negated comparison also sends a NaN tempo into the first pass.
    if (!(tempo_ > 0.0f)) {
        // The first pass finds the pulse; its beats' median interval is the tempo tracked with.
        try {
            tempo_ = accurate_->Track(0.0f).tempo;
        } catch (const std::bad_alloc&) {
            return ERR_NO_MEMORY;
        }
    }
    return AccurateTrack();
}

std::int32_t BeatAnalyser::AccurateGetState(EventRecord** onsets, std::int32_t* onsetCount, void** agents,
                                            std::int32_t* agentCount, float* exponent) {
    if (!analysed_) return ERR_NOT_READY;
    if (!onsets || !onsetCount || !agents || !agentCount || !exponent) return ERR_INVALID;
    const AccurateStateBlock block{kAccurateStateMagic, kAccurateStateMark, meter_, barPhase_, tempo_};
    // Zeroing first leaves every byte after the block zero in the 252-byte hand-out.
    std::memset(agentBlock_, 0, kAgentBlockSize);
    std::memcpy(agentBlock_, &block, sizeof block);
    *onsets = accurate_->FrameCount() > 0 ? const_cast<EventRecord*>(accurate_->Envelope()) : nullptr;
    *onsetCount = accurate_->FrameCount();
    *agents = agentBlock_;
    *agentCount = kAgentCount;
    *exponent = 1.0f;
    return OK;
}

std::int32_t BeatAnalyser::AccurateSetState(const EventRecord* onsets, std::int32_t onsetCount, const void* agents,
                                            float exponent) {
    if (onsetCount < 0 || (onsetCount > 0 && !onsets) || !agents || !IsFinite(exponent)) return ERR_INVALID;
    AccurateStateBlock block;
    // Copying into a local reads the caller's bytes without assuming their alignment. agents must
    // supply at least sizeof(AccurateStateBlock) bytes.
    std::memcpy(&block, agents, sizeof block);
    // A state of the specified mode (or anything else) is refused: the mode is part of the state.
    if (block.magic != kAccurateStateMagic || block.mark != kAccurateStateMark ||
        !(block.tempo >= 0.0f && block.tempo <= kMaxTempo) || block.meter < 0 || block.meter > 4 ||
        block.barPhase < -1 || block.barPhase >= 4)
        return ERR_INVALID;
    // Starting at the smallest int32 lets any first position pass. Equal neighbouring positions
    // are accepted; only a step back is refused.
    std::int32_t last = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t i = 0; i < onsetCount; ++i) {
        const EventRecord& r = onsets[i];
        if (r.position < last || !IsFinite(r.value) || !IsFinite(r.aux1) || !IsFinite(r.aux2) || r.value < 0.0f ||
            r.aux1 < 0.0f)
            return ERR_INVALID;
        last = r.position;
    }
    // Members change only after every check and the tracker's Assign have succeeded.
    if (!accurate_->Assign(onsets, onsetCount)) return ERR_INVALID;
    meter_ = block.meter;
    barPhase_ = block.barPhase;
    analysed_ = 1;
    return OK;
}

std::int32_t BeatAnalyser::AccurateTrackBeats(float gain) {
    // These checks run before the gain check, so an unanalysed or too-short analyser answers
    // ERR_NOT_READY even when the gain is NaN.
    if (!analysed_ || accurate_->FrameCount() < kAccurateMinFrames) return ERR_NOT_READY;
    if (!IsFinite(gain)) return ERR_INVALID;
    return AccurateTrack();
}

}  // namespace brevant
