/*
 * Implements the analyser behind the exported handle, in one of two modes. In the specified mode,
 * a mono mix is buffered for tempo estimation while an onset detector sees every block, and a beat
 * tracker then builds agents from the onsets. In the accurate mode, most calls go to the
 * AccurateTracker or the Accurate* routines. The usual order is AddSamples, optionally
 * EstimateTempo, then Analyse. Analyse sets analysed_, which unlocks GetState, TrackBeats and the
 * beat getters; SetState can instead restore onsets and agents saved by GetState. The C entry
 * points reach the analyser through a fifteen-function table, and every entry but Release catches
 * all exceptions.
 */
#include "beat_analysis/analyser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "beat_analysis/accurate_tracker.h"
#include "beat_analysis/beat_tracker.h"
#include "beat_analysis/finite.h"
#include "beat_analysis/include/brevant.h"
#include "beat_analysis/onset_detector.h"
#include "beat_analysis/tempo_estimator.h"

#if defined(_WIN32)
#define BREVANT_EXPORT
#else
// Non-Windows builds export the creation functions with default visibility; on Windows the macro
// is empty.
#define BREVANT_EXPORT __attribute__((visibility("default")))
#endif

namespace brevant {

namespace {

// Analyse, ValidState and SetState copy kAgentBlockSize bytes as kAgentCount TrackerAgent records,
// which needs these sizes to match.
static_assert(sizeof(TrackerAgent) * kAgentCount == kAgentBlockSize);

// Used by EnsureTracker and at the end of Analyse. Analyse's own Update passes run with weight 0.
constexpr float kTrackingStrengthWeight = 0.05f;

}  // namespace

BeatAnalyser::BeatAnalyser(std::int32_t sampleRate, std::int32_t channelCount)
    : sampleRate_(sampleRate), channelCount_(channelCount) {}

std::int32_t BeatAnalyser::Create(std::int32_t sampleRate, std::int32_t channelCount, AnalysisMode mode,
                                  BeatAnalyser** out) {
    // Specified goes to the plain Create. Any mode other than Specified or Accurate gives
    // ERR_NO_MEMORY with *out null.
    if (mode == AnalysisMode::Specified) return Create(sampleRate, channelCount, out);
    if (!out) return ERR_INVALID;
    *out = nullptr;
    if (mode != AnalysisMode::Accurate) return ERR_NO_MEMORY;
    auto* a = new (std::nothrow) BeatAnalyser(sampleRate, channelCount);
    if (!a) return ERR_NO_MEMORY;
    // Any result other than OK from CreateAccurate is reported as ERR_NO_MEMORY, and the partly
    // built analyser is deleted.
    if (a->CreateAccurate() != OK) {
        delete a;
        return ERR_NO_MEMORY;
    }
    *out = a;
    return OK;
}

std::int32_t BeatAnalyser::Create(std::int32_t sampleRate, std::int32_t channelCount, BeatAnalyser** out) {
    if (!out) return ERR_INVALID;
    *out = nullptr;
    // 24 s of samples must be countable in an int32 (positions and counts are int32).
    if (sampleRate <= 0 ||
        static_cast<std::int64_t>(sampleRate) * kBufferSeconds > std::numeric_limits<std::int32_t>::max())
        return ERR_NO_MEMORY;
    auto* a = new (std::nothrow) BeatAnalyser(sampleRate, channelCount);
    if (!a) return ERR_NO_MEMORY;
    // Sized by bufferCapacity() in mono frames, since AddSamples mixes all channels into one.
    a->monoBuffer_ = static_cast<float*>(std::malloc(sizeof(float) * static_cast<std::size_t>(a->bufferCapacity())));
    bool ok = a->monoBuffer_ != nullptr && a->beatList_.Reserve(kBeatCapacity) == OK;
    if (ok) {
        // Clear follows Reserve so the beat list starts empty.
        a->beatList_.Clear();
        // Success also requires a non-null detector.
        ok = OnsetDetector::Create(sampleRate, channelCount, &a->detector_) == OK && a->detector_;
    }
    if (!ok) {
        // The destructor copes with members that are still null.
        delete a;
        return ERR_NO_MEMORY;
    }
    // Onsets are read in place from the detector's own list, so this is set only once the detector
    // exists.
    a->onsetList_ = &a->detector_->Onsets();
    *out = a;
    return OK;
}

BeatAnalyser::~BeatAnalyser() {
    // The tracker, built on the detector's onset list, is released before the detector.
    if (tracker_) tracker_->Destroy();
    if (detector_) OnsetDetector::Destroy(detector_);
    delete accurate_;
    std::free(monoBuffer_);
}

std::int32_t BREVANT_CALL BeatAnalyser::Reset() {
    if (accurate_) {
        AccurateReset();
        return OK;
    }
    // Forgets onsets, beats, tempo, analysis and the buffered count, and restarts the tracker at
    // tempo 0 from the saved agent block. A buffer released by Analyse stays released, so later
    // samples only reach the detector.
    tempoRelation_ = -1;
    onsetList_->Clear();
    beatList_.Clear();
    if (tracker_) tracker_->Restart(0.0f, agentBlock_, exponent_, 0);
    tempo_ = 0.0f;
    analysed_ = 0;
    bufferedFrames_ = 0;
    return OK;
}

std::int32_t BREVANT_CALL BeatAnalyser::AddSamples(const float* const* channels, std::int32_t frames) {
    // Zero frames succeed even with null channels; a negative count is invalid.
    if (frames < 0 || (frames > 0 && !channels)) return ERR_INVALID;
    if (frames == 0) return OK;
    for (std::int32_t c = 0; c < channelCount_; ++c)
        if (!channels[c]) return ERR_INVALID;

    if (accurate_) {
        // In the accurate mode bufferedFrames_ only counts up to capacity, for IsBufferFull, while
        // every frame still goes to the tracker.
        const std::int32_t room = bufferCapacity() - bufferedFrames_;
        bufferedFrames_ += frames < room ? frames : room;
        accurate_->Process(channels, frames);
        return OK;
    }
    // Once Analyse released the buffer, blocks only reach the detector.
    if (monoBuffer_) {
        const std::int32_t room = bufferCapacity() - bufferedFrames_;
        // Channels are summed without scaling. Frames beyond the buffer's capacity are not stored
        // but still reach the detector below.
        const std::int32_t m = frames < room ? frames : room;
        if (m > 0) {
            float* dst = monoBuffer_ + bufferedFrames_;
            std::memcpy(dst, channels[0], sizeof(float) * static_cast<std::size_t>(m));
            for (std::int32_t c = 1; c < channelCount_; ++c) {
                const float* src = channels[c];
                for (std::int32_t i = 0; i < m; ++i) dst[i] += src[i];
            }
            bufferedFrames_ += m;
        }
    }
    detector_->Process(channels, frames);
    return OK;
}

// True only when the count is exactly at capacity; Reset sets the count back to 0.
bool BREVANT_CALL BeatAnalyser::IsBufferFull() { return bufferedFrames_ == bufferCapacity(); }

float BeatAnalyser::RunEstimator() const {
    TempoEstimator* est = nullptr;
    // Reads bufferedFrames_ samples of monoBuffer_, so both callers check that the buffer exists
    // first. Returns 0 when the estimator cannot be created.
    if (TempoEstimator::Create(3, 2048, 256, bufferedFrames_, sampleRate_, &est) != OK || !est) return 0.0f;
    est->Process(monoBuffer_);
    const float t = est->GetTempo();  // folded
    TempoEstimator::Destroy(est);
    return t;
}

float BREVANT_CALL BeatAnalyser::EstimateTempo() {
    if (accurate_) return AccurateEstimateTempo();
    if (!monoBuffer_) return tempo_;  // the audio is gone: nothing new to estimate from
    // Unlike Analyse, this keeps the buffer and does not double low estimates. Too little audio
    // clears tempo_ to 0.
    if (bufferedFrames_ < kMinEstimateFrames) {
        tempo_ = 0.0f;
        return 0.0f;
    }
    tempo_ = RunEstimator();
    return tempo_;
}

bool BeatAnalyser::EnsureTracker() {
    if (tracker_) return true;
    // Created only once and bound to the onset and beat lists, starting at the current tempo_.
    tracker_ = new (std::nothrow) BeatTracker(*onsetList_, beatList_, tempo_, sampleRate_);
    if (!tracker_) return false;
    // Track as after Analyse, so that a restored state gives the beats it gave before.
    tracker_->SetStrengthWeight(kTrackingStrengthWeight);
    return true;
}

std::int32_t BREVANT_CALL BeatAnalyser::Analyse(bool estimate) {
    if (accurate_) return AccurateAnalyse(estimate);
    double est = 0.0;
    // When estimating, an estimate of 55 or less is doubled (50 becomes 100). The buffer is freed
    // whatever the estimate gave, so a later EstimateTempo returns tempo_ unchanged. Without
    // estimate, tempo_ keeps its value from SetTempo or EstimateTempo.
    if (estimate && monoBuffer_) {
        if (bufferedFrames_ < kMinEstimateFrames) {
            tempo_ = 0.0f;
        } else {
            est = RunEstimator();
            if (!(est > 55.0)) est *= 2.0;
            tempo_ = static_cast<float>(est);
        }
        std::free(monoBuffer_);
        monoBuffer_ = nullptr;
    }

    // Flushing puts the last onsets into the list before the tracker reads it.
    detector_->Flush();

    // A fresh tracker keeps earlier SetState or TrackBeats calls from carrying over into the two
    // Update passes.
    if (tracker_) tracker_->Destroy();
    tracker_ = nullptr;
    if (!EnsureTracker()) return ERR_NO_MEMORY;
    tracker_->SetStrengthWeight(0.0f);
    tracker_->SetAdaptiveSmoothing(1);
    tracker_->Update();
    tracker_->Update();

    void* agents = nullptr;
    float exponent = 1.0f;
    const std::int32_t n = tracker_->GetAgents(&agents, &exponent);
    // agentBlock_ is overwritten only when the tracker reports exactly kAgentCount agents;
    // otherwise the previous block stays.
    if (agents && n == kAgentCount) std::memcpy(agentBlock_, agents, kAgentBlockSize);
    exponent_ = exponent;
    // Must precede IntervalTempo, whose TrackBeats call returns ERR_NOT_READY while analysed_ is
    // 0.
    analysed_ = 1;

    // A tempo above 150 is halved before reconciliation: 160 becomes 80.
    if (tempo_ > 150.0f) tempo_ *= 0.5f;
    std::int32_t usedBins = 0;
    const float iot = IntervalTempo(&usedBins);

    // With tempo_ at 0, reconciliation is skipped and tempoRelation_ keeps its earlier value. est
    // stays 0 when no estimate ran in this call, and TempoRelation then returns 0.
    if (tempo_ > 0.0f) {
        tempo_ = ReconcileTempo(tempo_, iot, usedBins > 0);
        tempoRelation_ = TempoRelation(est, tempo_);
    }

    // Later TrackBeats calls use weight 0.05.
    tracker_->SetStrengthWeight(kTrackingStrengthWeight);
    return OK;
}

float ReconcileTempo(float tempo, float intervalTempo, bool intervalsFound) {
    // A zero, negative or NaN tempo is returned unchanged.
    if (!(tempo > 0.0f)) return tempo;
    if (intervalTempo > 150.0f) intervalTempo *= 0.5f;
    // Without a single beat tempo the histogram says nothing: keep the tempo.
    if (intervalsFound && 1.0f - std::fabs(tempo - intervalTempo) / tempo < 0.94f) tempo = intervalTempo;
    if (tempo <= 55.0f) tempo *= 2.0f;
    return tempo;
}

// Picks the factor that brings the estimate closest to the tempo and returns its class. Estimate
// 100 against tempo 150 matches 1.5 and gives class 2; against 200 it matches 2.0 and gives 0. An
// estimate of 0 ties every factor, so factor 1 gives 0.
std::int32_t TempoRelation(double estimate, float tempo) {
    static const double kFactor[] = {1.0, 1.25, 0.75, 1.5, 2.0, 0.5};
    static const std::int32_t kClass[] = {0, 1, 2, 2, 0, 0};
    double best = 1e38;
    std::int32_t relation = 0;
    for (int i = 0; i < 6; ++i) {
        const double d = std::fabs(estimate * kFactor[i] - tempo);
        if (d < best) {  // ties keep the earlier factor
            best = d;
            relation = kClass[i];
        }
    }
    return relation;
}

float IntervalTempoOf(const EventList& beats, std::int32_t sampleRate, std::int32_t* usedBins) {
    if (usedBins) *usedBins = 0;
    // At 44100 Hz hi is floor(529.2) = 529 and lo is floor(110.25) = 110, giving 420 bins, within
    // the stack table. lo reaches 0 for rates below 400.
    const std::int32_t hi = static_cast<std::int32_t>(std::floor(0.6 * sampleRate / 50.0));
    const std::int32_t lo = static_cast<std::int32_t>(std::floor(0.6 * sampleRate / 240.0));
    const std::int32_t bins = hi - lo + 1;
    if (lo <= 0 || bins <= 0) return 0.0f;
    // At most 0.6 * 89478485 / 50 bins; a small stack table covers the usual rates.
    constexpr std::int32_t kStackBins = 4096;
    std::int32_t stackHist[kStackBins];
    std::int32_t* hist =
        bins <= kStackBins
            ? stackHist
            : static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t) * static_cast<std::size_t>(bins)));
    if (!hist) return 0.0f;
    std::memset(hist, 0, sizeof(std::int32_t) * static_cast<std::size_t>(bins));

    for (std::int32_t i = 0; i < beats.count(); ++i) {
        const float v = beats[i].aux1;
        // Only beat tempos strictly between 50 and 240 are counted, and the clamps keep edge
        // values in range.
        if (v > 50.0f && v < 240.0f) {
            std::int32_t b = static_cast<std::int32_t>(std::floor(0.6 * sampleRate / v)) - lo;
            if (b < 0) b = 0;
            if (b >= bins) b = bins - 1;
            ++hist[b];
        }
    }
    // Ties keep the lowest bin, i.e. the highest tempo. An empty histogram leaves best at 0 and
    // usedBins at 0, giving 240 at 44100 Hz.
    std::int32_t best = 0, used = hist[0] > 0 ? 1 : 0;
    for (std::int32_t b = 1; b < bins; ++b) {
        if (hist[b] > 0) ++used;
        if (hist[b] > hist[best]) best = b;
    }
    if (usedBins) *usedBins = used;
    if (hist != stackHist) std::free(hist);
    const std::int64_t lag = lo + best;
    // Beats at 120 BPM at 44100 Hz land at lag floor(220.5) = 220, and 60·44100/(220·100) = 120.27
    // floors to 120.
    return static_cast<float>(std::floor(60.0 * sampleRate / (static_cast<double>(lag) * 100.0)));
}

float BeatAnalyser::IntervalTempo(std::int32_t* usedBins) {
    // Runs with gain 1.1 from position 0, keeps only forward beats and uses adaptive smoothing;
    // the beats it leaves in beatList_ feed the histogram.
    TrackBeats(1.1f, 0, false, true);  // when refused, the beats left by Update are counted
    return IntervalTempoOf(beatList_, sampleRate_, usedBins);
}

std::int32_t BREVANT_CALL BeatAnalyser::GetState(EventRecord** onsets, std::int32_t* onsetCount, void** agents,
                                                 std::int32_t* agentCount, float* exponent) {
    if (accurate_) return AccurateGetState(onsets, onsetCount, agents, agentCount, exponent);
    if (!analysed_) return ERR_NOT_READY;
    if (!onsets || !onsetCount || !agents || !agentCount || !exponent) return ERR_INVALID;
    *onsets = onsetList_->count() > 0 ? &(*onsetList_)[0] : nullptr;
    *onsetCount = onsetList_->count();
    *agents = agentBlock_;
    *agentCount = kAgentCount;
    *exponent = exponent_;
    return OK;
}

bool BeatAnalyser::ValidState(const EventRecord* onsets, std::int32_t onsetCount, const void* agents, float exponent) {
    // Rejects a negative count, null onsets with a positive count, null agents and a non-finite
    // exponent. An onset count of 0 with null onsets passes.
    if (onsetCount < 0 || (onsetCount > 0 && !onsets) || !agents || !IsFinite(exponent)) return false;
    std::int32_t last = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t i = 0; i < onsetCount; ++i) {
        const EventRecord& r = onsets[i];
        // Positions must not decrease (equal neighbours pass), and every float field must be
        // finite.
        if (r.position < last || !IsFinite(r.value) || !IsFinite(r.aux1) || !IsFinite(r.aux2)) return false;
        last = r.position;
    }
    TrackerAgent block[kAgentCount];
    // Copying into a local TrackerAgent array lets the fields be read whatever the alignment of
    // the untyped block.
    std::memcpy(block, agents, sizeof block);
    for (const TrackerAgent& a : block) {
        const float fields[] = {a.lastBeat,        a.period, a.nextBeat,   a.multiple,
                                a.inverseMultiple, a.tempo,  a.confidence, a.matchQuality};
        for (float v : fields)
            if (!IsFinite(v)) return false;
    }
    return true;
}

std::int32_t BREVANT_CALL BeatAnalyser::SetState(const EventRecord* onsets, std::int32_t onsetCount, const void* agents,
                                                 std::int32_t /*agentCount*/, float exponent) {
    if (accurate_) return AccurateSetState(onsets, onsetCount, agents, exponent);
    // Validation comes before anything is changed, so a rejected state leaves the handle as it
    // was. agentCount is ignored: kAgentBlockSize bytes are always read.
    if (!ValidState(onsets, onsetCount, agents, exponent)) return ERR_INVALID;
    if (!EnsureTracker()) return ERR_NO_MEMORY;
    if (onsetList_->Assign(onsets, onsetCount) != OK) return ERR_NO_MEMORY;
    tracker_->Restart(tempo_, agents, exponent, 0);
    // Keep the block as handed out, not as Restart re-derived it: tracking with a given gain
    // reads its confidences, and the restored handle must track as the saving one did.
    // agents may be this handle's own block, as GetState handed it out.
    std::memmove(agentBlock_, agents, kAgentBlockSize);
    exponent_ = exponent;
    // Lets GetState and TrackBeats work on a restored state without Analyse.
    analysed_ = 1;
    return OK;
}

float BREVANT_CALL BeatAnalyser::GetTempo() { return tempo_; }

std::int32_t BREVANT_CALL BeatAnalyser::SetTempo(float bpm) {
    // Accepts 0 to kMaxTempo inclusive; NaN fails both comparisons.
    if (!(bpm >= 0.0f && bpm <= kMaxTempo)) return ERR_INVALID;
    if (accurate_) {
        tempo_ = bpm;  // the next TrackBeats decodes at it
        return OK;
    }
    if (!EnsureTracker()) return ERR_NO_MEMORY;
    tempo_ = bpm;
    // In the specified mode, the agents are restarted at the new tempo from the saved block.
    tracker_->Restart(bpm, agentBlock_, exponent_, 0);
    return OK;
}

std::int32_t BREVANT_CALL BeatAnalyser::TrackBeats(float gain, std::int32_t startPosition, bool keepBackward,
                                                   bool adaptiveSmoothing) {
    if (accurate_) return AccurateTrackBeats(gain);
    // Needs an analysis and at least 7 onsets; a non-finite gain is rejected.
    if (!analysed_ || onsetList_->count() < 7) return ERR_NOT_READY;
    if (!IsFinite(gain)) return ERR_INVALID;
    if (!EnsureTracker()) return ERR_NO_MEMORY;
    // A nonzero gain starts the agents with that gain, and zero restarts them; both start from
    // agentBlock_ at startPosition.
    auto anchor = [&] {
        if (gain != 0.0f)
            tracker_->Start(tempo_, gain, agentBlock_, exponent_, startPosition);
        else
            tracker_->Restart(tempo_, agentBlock_, exponent_, startPosition);
    };
    anchor();
    // Checked after anchoring because it reads the agents anchor just set. When refused, beatList_
    // keeps its earlier beats.
    if (!Trackable()) return ERR_NOT_READY;
    beatList_.Clear();
    tracker_->SetAdaptiveSmoothing(adaptiveSmoothing ? 1 : 0);
    tracker_->TrackBackward();
    // With keepBackward the agents are re-anchored and the forward pass appends to the backward
    // beats; otherwise only forward beats remain.
    if (keepBackward)
        anchor();
    else
        beatList_.Clear();
    tracker_->TrackForward();
    beatItems_ = beatList_.items();
    return OK;
}

// Agents restored from outside (with tempo 0, which keeps their periods) may carry periods so
// short that a pass would write a beat every few samples. Any tempo SetTempo accepts, and
// anything the tracker derives from onsets, stays above this floor.
bool BeatAnalyser::Trackable() const {
    // 15·sampleRate/kMaxTempo samples. A NaN period fails the >= test.
    const float minPeriod = 0.5f * 30.0f * static_cast<float>(sampleRate_) / kMaxTempo;
    for (std::int32_t i = 0; i < kAgentCount; ++i) {
        const TrackerAgent& a = tracker_->agents()[i];
        if (!(a.period >= minPeriod) || !IsFinite(a.period) || !IsFinite(a.nextBeat)) return false;
    }
    return true;
}

// Reports 0 before any analysis.
std::int32_t BREVANT_CALL BeatAnalyser::GetBeatCount() { return analysed_ ? beatList_.count() : 0; }

std::int32_t BREVANT_CALL BeatAnalyser::GetBarPhase() {
    if (accurate_) return analysed_ ? barPhase_ : -1;
    if (!analysed_ || !tracker_) return -1;
    // Bar phase for a four-beat bar, or -1 without an analysis or a tracker.
    return tracker_->GetBarPhase(4);
}

std::int32_t BREVANT_CALL BeatAnalyser::GetBeat(BeatInfo* out, std::int32_t index) {
    // The list storage must exist and index must lie within the count. The result takes aux1 as
    // the tempo and aux2 as the weight.
    if (!out || !beatList_.items() || index < 0 || index >= beatList_.count()) return ERR_INVALID;
    const EventRecord& r = beatList_[index];
    *out = BeatInfo{r.position, r.aux1, r.aux2};
    return OK;
}

std::int32_t BREVANT_CALL BeatAnalyser::GetTempoRelation() {
    // The accurate mode reports its meter in this slot, or -1 when none was found.
    if (accurate_) return analysed_ && meter_ > 0 ? meter_ : -1;
    return tempoRelation_;
}

}  // namespace brevant

// ---- the handle ----

namespace {

using brevant::BeatAnalyser;
using brevant::ERR_INVALID;
using brevant::ERR_NO_MEMORY;

// The public C records match the internal layout field by field, so OpGetState, OpSetState and
// OpGetBeat can reinterpret them without copying.
static_assert(sizeof(BrevantEventRecord) == sizeof(brevant::EventRecord));
static_assert(offsetof(BrevantEventRecord, position) == offsetof(brevant::EventRecord, position));
static_assert(offsetof(BrevantEventRecord, value) == offsetof(brevant::EventRecord, value));
static_assert(offsetof(BrevantEventRecord, aux1) == offsetof(brevant::EventRecord, aux1));
static_assert(offsetof(BrevantEventRecord, aux2) == offsetof(brevant::EventRecord, aux2));
static_assert(sizeof(BrevantBeatInfo) == sizeof(brevant::BeatInfo));
static_assert(offsetof(BrevantBeatInfo, tempo) == offsetof(brevant::BeatInfo, tempo));
static_assert(offsetof(BrevantBeatInfo, weight) == offsetof(brevant::BeatInfo, weight));
// A handle is the ops pointer followed by the analyser pointer.
static_assert(sizeof(BrevantHandle) == 2 * sizeof(void*));
static_assert(offsetof(BrevantHandle, ops) == 0);
static_assert(offsetof(BrevantHandle, analyser) == sizeof(void*));
// The fifteen slots have a fixed order, and kOps must list the functions in that same order.
static_assert(sizeof(BrevantOps) == 15 * sizeof(void*));
static_assert(offsetof(BrevantOps, Release) == 0 * sizeof(void*));
static_assert(offsetof(BrevantOps, Reset) == 1 * sizeof(void*));
static_assert(offsetof(BrevantOps, AddSamples) == 2 * sizeof(void*));
static_assert(offsetof(BrevantOps, Analyse) == 3 * sizeof(void*));
static_assert(offsetof(BrevantOps, IsBufferFull) == 4 * sizeof(void*));
static_assert(offsetof(BrevantOps, EstimateTempo) == 5 * sizeof(void*));
static_assert(offsetof(BrevantOps, GetState) == 6 * sizeof(void*));
static_assert(offsetof(BrevantOps, SetState) == 7 * sizeof(void*));
static_assert(offsetof(BrevantOps, GetTempo) == 8 * sizeof(void*));
static_assert(offsetof(BrevantOps, SetTempo) == 9 * sizeof(void*));
static_assert(offsetof(BrevantOps, TrackBeats) == 10 * sizeof(void*));
static_assert(offsetof(BrevantOps, GetBeatCount) == 11 * sizeof(void*));
static_assert(offsetof(BrevantOps, GetBarPhase) == 12 * sizeof(void*));
static_assert(offsetof(BrevantOps, GetBeat) == 13 * sizeof(void*));
static_assert(offsetof(BrevantOps, GetTempoRelation) == 14 * sizeof(void*));
#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the handle is 8 bytes and the table 60.
static_assert(sizeof(BrevantHandle) == 8 && sizeof(BrevantOps) == 60);
#endif

// CreateInstanceEx compares the options record's size field against this 12.
static_assert(sizeof(BrevantOptions) == 12);

BeatAnalyser* Of(BrevantHandle* h) { return h ? static_cast<BeatAnalyser*>(h->analyser) : nullptr; }

// Every entry point catches: nothing may unwind into the caller's module.
template <typename R, typename F>
R Guard(BrevantHandle* h, R fallback, F&& f) {
    // A null handle or analyser returns the fallback without running f.
    BeatAnalyser* a = Of(h);
    if (!a) return fallback;
    try {
        return f(*a);
    } catch (const std::bad_alloc&) {
        // bad_alloc becomes ERR_NO_MEMORY for int32 results and the fallback for float results;
        // any other exception gives the fallback.
        if constexpr (std::is_same_v<R, std::int32_t>) return ERR_NO_MEMORY;
        return fallback;
    } catch (...) {
        return fallback;
    }
}

void BREVANT_API OpRelease(BrevantHandle* h) {
    if (!h) return;
    // Both fields are cleared before the handle's memory is freed.
    delete Of(h);  // a handle without analyser is still freed
    h->analyser = nullptr;
    h->ops = nullptr;
    std::free(h);
}
std::int32_t BREVANT_API OpReset(BrevantHandle* h) {
    return Guard<std::int32_t>(h, ERR_INVALID, [](BeatAnalyser& a) { return a.Reset(); });
}
std::int32_t BREVANT_API OpAddSamples(BrevantHandle* h, const float* const* channels, std::int32_t frames) {
    return Guard<std::int32_t>(h, ERR_INVALID, [&](BeatAnalyser& a) { return a.AddSamples(channels, frames); });
}
std::int32_t BREVANT_API OpAnalyse(BrevantHandle* h, std::int32_t estimate) {
    return Guard<std::int32_t>(h, ERR_INVALID, [&](BeatAnalyser& a) { return a.Analyse(estimate != 0); });
}
std::int32_t BREVANT_API OpIsBufferFull(BrevantHandle* h) {
    // A null analyser reads as 0, not full.
    return Guard<std::int32_t>(h, 0, [](BeatAnalyser& a) { return a.IsBufferFull() ? 1 : 0; });
}
float BREVANT_API OpEstimateTempo(BrevantHandle* h) {
    return Guard<float>(h, 0.0f, [](BeatAnalyser& a) { return a.EstimateTempo(); });
}
std::int32_t BREVANT_API OpGetState(BrevantHandle* h, BrevantEventRecord** onsets, std::int32_t* onsetCount,
                                    void** agents, std::int32_t* agentCount, float* exponent) {
    return Guard<std::int32_t>(h, ERR_INVALID, [&](BeatAnalyser& a) {
        return a.GetState(reinterpret_cast<brevant::EventRecord**>(onsets), onsetCount, agents, agentCount, exponent);
    });
}
std::int32_t BREVANT_API OpSetState(BrevantHandle* h, const BrevantEventRecord* onsets, std::int32_t onsetCount,
                                    const void* agents, std::int32_t agentCount, float exponent) {
    return Guard<std::int32_t>(h, ERR_INVALID, [&](BeatAnalyser& a) {
        return a.SetState(reinterpret_cast<const brevant::EventRecord*>(onsets), onsetCount, agents, agentCount,
                          exponent);
    });
}
float BREVANT_API OpGetTempo(BrevantHandle* h) {
    return Guard<float>(h, 0.0f, [](BeatAnalyser& a) { return a.GetTempo(); });
}
std::int32_t BREVANT_API OpSetTempo(BrevantHandle* h, float bpm) {
    return Guard<std::int32_t>(h, ERR_INVALID, [&](BeatAnalyser& a) { return a.SetTempo(bpm); });
}
std::int32_t BREVANT_API OpTrackBeats(BrevantHandle* h, float gain, std::int32_t startPosition,
                                      std::int32_t keepBackward, std::int32_t adaptiveSmoothing) {
    return Guard<std::int32_t>(h, ERR_INVALID, [&](BeatAnalyser& a) {
        return a.TrackBeats(gain, startPosition, keepBackward != 0, adaptiveSmoothing != 0);
    });
}
std::int32_t BREVANT_API OpGetBeatCount(BrevantHandle* h) {
    return Guard<std::int32_t>(h, 0, [](BeatAnalyser& a) { return a.GetBeatCount(); });
}
std::int32_t BREVANT_API OpGetBarPhase(BrevantHandle* h) {
    return Guard<std::int32_t>(h, -1, [](BeatAnalyser& a) { return a.GetBarPhase(); });
}
std::int32_t BREVANT_API OpGetBeat(BrevantHandle* h, BrevantBeatInfo* out, std::int32_t index) {
    return Guard<std::int32_t>(
        h, ERR_INVALID, [&](BeatAnalyser& a) { return a.GetBeat(reinterpret_cast<brevant::BeatInfo*>(out), index); });
}
std::int32_t BREVANT_API OpGetTempoRelation(BrevantHandle* h) {
    return Guard<std::int32_t>(h, -1, [](BeatAnalyser& a) { return a.GetTempoRelation(); });
}

// One table shared by every handle.
const BrevantOps kOps = {
    OpRelease,       OpReset,        OpAddSamples,  OpAnalyse,  OpIsBufferFull,
    OpEstimateTempo, OpGetState,     OpSetState,    OpGetTempo, OpSetTempo,
    OpTrackBeats,    OpGetBeatCount, OpGetBarPhase, OpGetBeat,  OpGetTempoRelation,
};

}  // namespace

extern "C" BREVANT_EXPORT BrevantHandle* BREVANT_API CreateInstance(std::int32_t sampleRate,
                                                                    std::int32_t channelCount) {
    // Returns null only when the handle cannot be allocated. A failed analyser leaves a handle
    // whose calls return their fallbacks and which OpRelease still frees.
    auto* h = static_cast<BrevantHandle*>(std::malloc(sizeof(BrevantHandle)));
    if (!h) return nullptr;
    h->ops = &kOps;
    BeatAnalyser* a = nullptr;
    try {
        BeatAnalyser::Create(sampleRate, channelCount, &a);  // a failure leaves a null analyser
    } catch (...) {
        a = nullptr;
    }
    h->analyser = a;
    return h;
}

extern "C" BREVANT_EXPORT BrevantHandle* BREVANT_API CreateInstanceEx(std::int32_t sampleRate,
                                                                      const BrevantOptions* options) {
    auto* h = static_cast<BrevantHandle*>(std::malloc(sizeof(BrevantHandle)));
    if (!h) return nullptr;
    h->ops = &kOps;
    // The analyser starts null, so a rejected options record still returns a handle without one.
    h->analyser = nullptr;
    // Options from a later, larger header are fine; a smaller record or an unknown mode is not.
    if (!options || options->size < static_cast<std::int32_t>(sizeof(BrevantOptions)) ||
        (options->mode != BREVANT_MODE_SPECIFIED && options->mode != BREVANT_MODE_ACCURATE))
        return h;
    BeatAnalyser* a = nullptr;
    try {
        // The channel count comes from the options, and the mode field picks the accurate or the
        // specified Create.
        BeatAnalyser::Create(
            sampleRate, options->channelCount,
            options->mode == BREVANT_MODE_ACCURATE ? brevant::AnalysisMode::Accurate : brevant::AnalysisMode::Specified,
            &a);
    } catch (...) {
        a = nullptr;
    }
    h->analyser = a;
    return h;
}
