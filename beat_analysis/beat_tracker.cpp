/*
 * Tracks beats over a list of onsets with seven agents, each predicting beats at a fixed multiple
 * of one shared unit period. Update initialises the agents once six onsets exist, then steps
 * forward while onsets lie past the longest agent's next beat. TrackForward appends beats while
 * onsets lie past the reference agent's next beat, and TrackBackward walks from the end toward
 * position 0, inserting beats at the front. Each step scores every agent against its nearest onset
 * (ScoreAgents), takes the winner's unit, tolerance and smoothing (StepOf), then realigns all
 * agents together by Jump or Correct. Start and Restart load agent state and anchor the agents,
 * and clear initialised_ so the next Update runs InitAgents again.
 */
#include "beat_analysis/beat_tracker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "beat_analysis/finite.h"

namespace brevant {

namespace {

// Agent i predicts beats every kMultiples[i] units; index 2 (multiple 1) is the reference agent
// and index 4 (multiple 6) the longest, as InitAgents sets.
constexpr float kMultiples[BeatTracker::kAgents] = {4.0f, 2.0f, 1.0f, 0.5f, 6.0f, 3.0f, 1.5f};
// With confidence above 0.2 the tolerance is 0.05 / confidence units, else 0.25 units; confidence
// 0.5 gives 0.1 of the unit.
constexpr double kConfidenceThreshold = 0.2;
constexpr double kToleranceNumerator = 0.05;
constexpr double kToleranceFallback = 0.25;
// Lowest quality a matched onset keeps, so a match never reads as the 0 that marks no match;
// Advance also keeps its correction at least this far from zero.
constexpr float kQualityFloor = 5.8774718e-37f;
constexpr double kDenormalLimit = 1.1754944e-38;
constexpr float kExponentCap = 50.0f;
constexpr double kFallbackTempo = 120.0;

double FlushDenormal(double v) { return std::fabs(v) < kDenormalLimit ? 0.0 : v; }

// Every value written to an agent or a beat goes through here: nothing non-finite is stored.
float Store(double v) { return (std::isfinite(v) && std::fabs(v) <= FLT_MAX) ? static_cast<float>(v) : 0.0f; }

// Saturating conversion: NaN gives 0, and 3e9 gives INT32_MAX instead of overflowing.
std::int32_t ToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Only references to the lists are kept, so both must outlive the tracker.
BeatTracker::BeatTracker(EventList& onsetList, EventList& beatList, float tempo, std::int32_t sampleRate)
    : onsetList_(onsetList), beatList_(beatList), sampleRate_(static_cast<float>(sampleRate)), initialTempo_(tempo) {}

// The tracker must come from new and must not be used after this call.
void BREVANT_CALL BeatTracker::Destroy() { delete this; }

void BREVANT_CALL BeatTracker::SetStrengthWeight(float weight) { strengthWeight_ = Store(weight); }

void BREVANT_CALL BeatTracker::SetAdaptiveSmoothing(std::int32_t on) { adaptiveSmoothing_ = on != 0 ? 1 : 0; }

// Hands out the live agent array, not a copy; Start and Restart can load such a block back,
// copying sizeof(agents_) bytes from it.
std::int32_t BREVANT_CALL BeatTracker::GetAgents(void** agentBlock, float* exponent) {
    if (agentBlock) *agentBlock = agents_;
    if (exponent) *exponent = exponent_;
    return kAgents;
}

// With a tempo the unit is 30 * sr / tempo: 44100 Hz at 120 gives 11025 samples, so the multiple-4
// agent gets a period of 44100.
void BeatTracker::InitAgents() {
    const double sr = sampleRate_;
    double unit = 0.0;
    double confidence = 0.4;
    if (IsPositiveFinite(initialTempo_)) {
        unit = 30.0 * sr / initialTempo_;
    } else {
        auto interval = [&](std::int32_t i) { return static_cast<double>(onsetList_.Interval(i)); };
        // A zero interval stands for an unbounded rate, as the division would give.
        auto rate = [&](double g) { return g != 0.0 ? 30.0 * sr / g : HUGE_VAL; };
        // Without a tempo, intervals are summed until the rate drops to 180 or less, using at most
        // six; at 44100 Hz, 5000 alone gives 264.6, and adding 6000 gives 11000 and about 120.3.
        double g = interval(0);
        double f = rate(g);
        for (std::int32_t i = 1; f > 180.0 && i <= 5; ++i) {
            g += interval(i);
            f = rate(g);
        }
        // Positive g settles within a few dozen halvings or doublings; zero or negative g never does.
        for (int guard = 0; guard < 80; ++guard) {
            if (f > 200.0) {
                g = 2.0 * g;
            } else if (f < 80.0) {
                g = std::floor(g / 2.0);
            } else {
                break;
            }
            f = rate(g);
        }
        // Onsets that never advance (only possible through a restored state) give no period.
        unit = g > 0.0 ? g : 30.0 * sr / kFallbackTempo;
        const double i0 = interval(0), i1 = interval(1);
        const double ratio = i1 != 0.0 ? i0 / i1 : 0.0;
        // Confidence is the fractional part of the first two intervals' ratio, clamped to 0..0.4:
        // 5000 / 6000 gives 0.833, kept as 0.4.
        confidence = std::clamp(ratio - std::trunc(ratio), 0.0, 0.4);
    }
    const double first = onsetList_.GetPosition(0);
    for (std::int32_t i = 0; i < kAgents; ++i) {
        TrackerAgent& a = agents_[i];
        a.onsetIndex = 0;
        a.lastBeat = Store(first);
        a.period = Store(kMultiples[i] * unit);
        a.nextBeat = Store(static_cast<double>(a.lastBeat) + a.period);
        a.multiple = kMultiples[i];
        a.inverseMultiple = 1.0f / kMultiples[i];
        // Tempo is 15 * multiple * sr / period, which for every agent reduces to 15 * sr / unit.
        a.tempo = a.period > 0.0f ? Store(15.0 * kMultiples[i] * sr / a.period) : 0.0f;
        a.confidence = Store(confidence);
        a.matchQuality = 0.0f;
    }
    refAgent_ = 2;
    longestAgent_ = 4;
    initialised_ = 1;
}

// Returns the same onset as FindNearest(0, position); the binary search is valid only while
// onsetsInOrder_ holds, which TrackBackward checks.
std::int32_t BeatTracker::NearestFromStart(std::int32_t position) const {
    if (!onsetsInOrder_) return onsetList_.FindNearest(0, position);
    // In position order the walk from 0 never stops before the last onset at or before the
    // position, so it may start there: same answer, without a walk over the whole list.
    const EventRecord* first = onsetList_.items();
    const EventRecord* end = first + onsetList_.count();
    const EventRecord* after =
        std::upper_bound(first, end, position, [](std::int32_t p, const EventRecord& r) { return p < r.position; });
    // upper_bound gives the first onset past the position; one before it is the last at or before
    // it, clamped to 0 when none is.
    return onsetList_.FindNearest(std::max(static_cast<std::int32_t>(after - first) - 1, 0), position);
}

// The winner is the most confident agent whose matched onset lies strictly past start in the
// travel direction; if no agent qualifies it stays longestAgent_ and the other Score fields keep
// their defaults.
BeatTracker::Score BeatTracker::ScoreAgents(std::int32_t start, bool forward) {
    Score s;
    s.winner = longestAgent_;
    // Confidence decay d: 0.98 normally; with adaptive smoothing a reference tempo of 120 gives
    // 0.98 - 0.1 * 0.25 = 0.955, and 100 or lower hits the 0.9 floor.
    double d = 0.98;
    if (adaptiveSmoothing_) {
        const double x = std::max(140.0 - agents_[refAgent_].tempo, 0.0);
        d = std::max(0.98 - 0.1 * (x / 40.0) * (x / 40.0), 0.9);
    }
    const double refPeriod = agents_[refAgent_].period;
    for (std::int32_t i = 0; i < kAgents; ++i) {
        TrackerAgent& a = agents_[i];
        const std::int32_t e =
            forward ? onsetList_.FindNearest(start, ToInt(a.nextBeat)) : NearestFromStart(ToInt(a.nextBeat));
        const double p = onsetList_.GetPosition(e);
        const double dev = forward ? p - a.nextBeat : a.nextBeat - p;
        const double dist = std::fabs(dev);
        float o = 0.0f;
        // An onset a whole period away, by the reference's or the agent's own, or no onset at all
        // (-1), scores nothing.
        if (dist >= refPeriod || dist >= a.period || e == -1) {
            a.matchQuality = 0.0f;
        } else {
            const double w = dist / a.period;
            const double strength = onsetList_.GetValue(e);
            // Quality is closeness times a strength mix, raised to exponent_: w 0.25, strength 1
            // and weight 0.5 give 0.75, and exponent 2 gives 0.5625.
            const double base = (1.0 - w) * (1.0 - strengthWeight_ + strength * strengthWeight_);
            const double raised = base > 0.0 ? std::pow(base, static_cast<double>(exponent_)) : 0.0;
            o = std::max(Store(raised), kQualityFloor);
            a.matchQuality = o;
        }
        // Confidence is an exponential average of quality; with no onset it only decays.
        double c = d * a.confidence;
        if (e != -1) c += (1.0 - d) * o;
        a.confidence = Store(c);
        // The reference agent's onset supplies the strength value stored with the next beat.
        if (i == refAgent_) refMatch_ = e;
        const bool ahead = forward ? e > start : e < start;
        if (a.confidence > s.best && ahead && e != -1) {
            s.best = a.confidence;
            s.winner = i;
            s.deviation = Store(dev);
            s.absDeviation = Store(dist);
            s.matched = e;
        }
        // Set even when no onset was found, so the next forward search starts from -1.
        a.onsetIndex = e;
    }
    return s;
}

// The unit is the winner's period over its multiple, floored: period 44100 at multiple 4 gives
// 11025, and confidence 0.5 then gives tolerance 1102.5. Adaptive smoothing runs from 0.7 at tempo
// 160 or more up to about 0.755 at tempo 100.
BeatTracker::Step BeatTracker::StepOf(std::int32_t winner) const {
    const TrackerAgent& a = agents_[winner];
    Step s;
    s.unit = std::floor(static_cast<double>(a.period) * a.inverseMultiple);
    s.tolerance =
        (a.confidence > kConfidenceThreshold ? kToleranceNumerator / a.confidence : kToleranceFallback) * s.unit;
    if (adaptiveSmoothing_) {
        const double x = std::max(160.0 - a.tempo, 0.0) * 0.0039;
        s.smoothing = x * x + 0.7;
    } else {
        s.smoothing = 0.9;
    }
    return s;
}

// Every agent moves to the same beat with period (unit + q) * multiple, and its tempo moves toward
// the new period's tempo; smoothing weights the old tempo.
void BeatTracker::Correct(double beat, double q, const Step& s, bool forward) {
    for (TrackerAgent& a : agents_) {
        a.lastBeat = Store(beat);
        a.period = Store((s.unit + q) * a.multiple);
        a.nextBeat = Store(forward ? beat + a.period : beat - a.period);
        // A period that vanished says nothing about tempo: keep the old one.
        const double t = a.period > 0.0f ? a.multiple * static_cast<double>(sampleRate_) * 30.0 / a.period : a.tempo;
        a.tempo = Store(s.smoothing * a.tempo + (1.0 - s.smoothing) * t);
    }
}

// Snaps every agent to the reference's predicted beat with a period rebuilt from the winner's
// tempo, without smoothing.
void BeatTracker::Jump(std::int32_t winner, const Step& s, bool forward) {
    const double beat = std::floor(static_cast<double>(agents_[refAgent_].nextBeat));
    const double tempo = agents_[winner].tempo;
    // Without a tempo the winner's whole-sample unit period is the best guess.
    const double unit = tempo > 0.0 ? 30.0 * sampleRate_ / tempo : s.unit;
    for (TrackerAgent& a : agents_) {
        a.lastBeat = Store(beat);
        a.period = Store(unit * a.multiple);
        a.nextBeat = Store(forward ? beat + a.period : beat - a.period);
        if (a.period > 0.0f) a.tempo = Store(a.multiple * static_cast<double>(sampleRate_) * 30.0 / a.period);
    }
}

// Exponent moves a tenth of the way toward weight / (1 - confidence)^2, capped at kExponentCap:
// exponent 1, confidence 0.5 and weight 1 give 1.3, and confidence 1 gives the cap.
void BeatTracker::RaiseExponent(double confidence, double weight) {
    const double gap = (1.0 - confidence) * (1.0 - confidence);
    const double raised = gap > 0.0 ? 0.9 * exponent_ + 0.1 * weight / gap : HUGE_VAL;
    exponent_ =
        std::isfinite(raised) ? std::min(static_cast<float>(std::min(raised, 1e30)), kExponentCap) : kExponentCap;
}

// Reference confidence taken to the 1 / exponent power: 0.64 with exponent 2 gives 0.8.
float BeatTracker::Weight() const {
    const double c = agents_[refAgent_].confidence;
    return c > 0.0 && exponent_ > 0.0f ? Store(std::pow(c, 1.0 / exponent_)) : 0.0f;
}

void BeatTracker::AppendBeat(bool floorPosition, float aux2) {
    const TrackerAgent& ref = agents_[refAgent_];
    // floor and trunc differ only for negative positions: -2.5 gives -3 or -2.
    const double beat =
        floorPosition ? std::floor(static_cast<double>(ref.lastBeat)) : std::trunc(static_cast<double>(ref.lastBeat));
    beatList_.Append4(ToInt(beat), onsetList_.GetValue(refMatch_), ref.tempo, aux2);
}

// Returns -1 while the last onset is still before the longest agent's next beat. The loop also
// stops once the longest agent has matched the last onset, and each step raises the exponent with
// weight 1 and resets it to 1 after a jump.
std::int32_t BREVANT_CALL BeatTracker::Update() {
    const std::int32_t count = onsetList_.count();
    if (initialised_ && onsetList_.LastPosition() < agents_[longestAgent_].nextBeat) return -1;
    if (!initialised_) {
        if (count >= 6) InitAgents();
        return 0;
    }
    while (onsetList_.LastPosition() > agents_[longestAgent_].nextBeat &&
           agents_[longestAgent_].onsetIndex + 1 < count) {
        AppendBeat(false, agents_[refAgent_].matchQuality);
        const float before = agents_[refAgent_].lastBeat;
        const Score sc = ScoreAgents(agents_[refAgent_].onsetIndex, true);
        const Step step = StepOf(sc.winner);
        const TrackerAgent& w = agents_[sc.winner];
        // Correction in whole samples, from the winner's quality, confidence and signed deviation
        // per unit.
        const double l = std::floor(
            FlushDenormal(static_cast<double>(w.matchQuality) * w.confidence * w.inverseMultiple * sc.deviation));
        const double y =
            FlushDenormal(static_cast<double>(w.inverseMultiple) * sc.absDeviation * w.confidence * w.matchQuality);
        RaiseExponent(w.confidence, 1.0);
        if (y > step.tolerance) {
            Jump(sc.winner, step, true);
            exponent_ = 1.0f;
        } else {
            Correct(std::floor(static_cast<double>(w.lastBeat) + step.unit), l, step, true);
        }
        // Stops when the reference beat fails to move forward, which would otherwise loop without
        // end.
        if (!(agents_[refAgent_].lastBeat > before)) break;  // a degenerate state would never advance
    }
    return 0;
}

// One tracking step after scoring: a jump when the winner is too far off, else a correction.
void BeatTracker::Advance(const Score& sc, bool forward) {
    // v is the winner's distance per unit in whole samples; q takes the deviation's sign, and a
    // zero deviation takes -kQualityFloor. The exponent here follows reference confidence and
    // gain_.
    const Step step = StepOf(sc.winner);
    const TrackerAgent& w = agents_[sc.winner];
    const double v = std::floor(FlushDenormal(static_cast<double>(w.inverseMultiple) * sc.absDeviation));
    double q = static_cast<double>(w.inverseMultiple) * sc.deviation * w.confidence * w.matchQuality;
    q = sc.deviation > 0.0f ? std::max(q, static_cast<double>(kQualityFloor))
                            : std::min(q, -static_cast<double>(kQualityFloor));
    RaiseExponent(agents_[refAgent_].confidence, gain_);
    if (v > step.tolerance) {
        Jump(sc.winner, step, forward);
    } else if (forward) {
        Correct(std::floor(static_cast<double>(w.lastBeat) + step.unit), q, step, true);
    } else {
        // The first step back starts from agents whose last beats differ by their own periods;
        // stepping from the reference keeps the grid free of a gap before the anchor.
        Correct(std::floor(static_cast<double>(agents_[refAgent_].lastBeat) - step.unit), q, step, false);
    }
}

// Each beat is appended before the step that moves past it; the append after the loop stores the
// position the last step reached.
std::int32_t BREVANT_CALL BeatTracker::TrackForward() {
    while (onsetList_.LastPosition() > agents_[refAgent_].nextBeat) {
        AppendBeat(true, Weight());
        const float before = agents_[refAgent_].lastBeat;
        const Score sc = ScoreAgents(agents_[refAgent_].onsetIndex, true);
        Advance(sc, true);
        if (!(agents_[refAgent_].lastBeat > before)) break;
    }
    AppendBeat(true, Weight());
    return 0;
}

// Onset order is checked first, since NearestFromStart searches in position order.
std::int32_t BREVANT_CALL BeatTracker::TrackBackward() {
    const std::int32_t count = onsetList_.count();
    onsetsInOrder_ = true;
    for (std::int32_t i = 1; i < count && onsetsInOrder_; ++i)
        onsetsInOrder_ = onsetList_[i - 1].position <= onsetList_[i].position;
    refMatch_ = count - 1;
    // Each last beat moves back one floored period and each next beat back three, which leaves the
    // next beat about one period before the new last beat.
    for (TrackerAgent& a : agents_) {
        a.onsetIndex = count - 1;
        a.lastBeat = Store(static_cast<double>(a.lastBeat) - std::floor(static_cast<double>(a.period)));
        a.nextBeat = Store(static_cast<double>(a.nextBeat) - std::floor(3.0 * a.period));
    }
    bool reachedStart = false;
    for (;;) {
        const TrackerAgent& ref = agents_[refAgent_];
        const double beat = std::floor(static_cast<double>(ref.lastBeat));
        // Reaching a negative reference beat ends the walk and triggers the realignment below.
        if (!(beat >= 0.0)) {
            reachedStart = true;
            break;
        }
        beatList_.Insert(0, ToInt(beat), onsetList_.GetValue(refMatch_), ref.tempo, Weight());
        const float before = ref.lastBeat;
        const Score sc = ScoreAgents(agents_[refAgent_].onsetIndex, false);
        // With no onset for the reference there is nothing to step toward, so the walk ends.
        if (refMatch_ == -1) break;
        Advance(sc, false);
        if (!(agents_[refAgent_].lastBeat < before)) break;
    }
    if (reachedStart) {
        double p;
        if (beatList_.count() > 0) {
            p = beatList_.GetPosition(0);
        } else {
            // The first whole number of periods that brings the reference beat to 0 or later.
            const double last = agents_[refAgent_].lastBeat;
            const double period = agents_[refAgent_].period;
            // Moves a negative last beat forward by whole periods: -500 with period 1200 gives
            // 700, and -2400 gives 0.
            p = period > 0.0 ? last + std::ceil(-last / period) * period : 0.0;
            // Rounding can leave p slightly below 0; one more period, or 0 when no period exists,
            // corrects it.
            if (p < 0.0) p += period > 0.0 ? period : -p;
        }
        // Every agent starts from the earliest beat, ready for forward tracking.
        for (TrackerAgent& a : agents_) {
            a.lastBeat = Store(p);
            a.nextBeat = Store(a.period + p);
        }
    }
    return 0;
}

void BeatTracker::Load(float tempo, const void* agentBlock, float exponent) {
    // agentBlock must hold at least sizeof(agents_) bytes.
    if (agentBlock) std::memmove(agents_, agentBlock, sizeof(agents_));
    // A block from outside may hold anything; keep every field finite and every multiple usable.
    for (std::int32_t i = 0; i < kAgents; ++i) {
        TrackerAgent& a = agents_[i];
        if (!IsPositiveFinite(a.multiple)) a.multiple = kMultiples[i];
        if (!IsFinite(a.inverseMultiple)) a.inverseMultiple = 1.0f / a.multiple;
        for (float* f : {&a.lastBeat, &a.period, &a.nextBeat, &a.tempo, &a.confidence, &a.matchQuality})
            if (!IsFinite(*f)) *f = 0.0f;
    }
    // Non-positive or non-finite exponents become 1, and large ones stop at kExponentCap.
    exponent_ = IsPositiveFinite(exponent) ? std::min(exponent, kExponentCap) : 1.0f;
    // A positive tempo overrides every loaded period and tempo.
    if (IsPositiveFinite(tempo)) {
        for (TrackerAgent& a : agents_) {
            a.period = Store(a.multiple * 30.0 * sampleRate_ / tempo);
            a.tempo = tempo;
        }
    }
    // Longest is the first agent with the largest multiple; reference is the last one with
    // multiple 1, and with none refAgent_ keeps its previous value.
    longestAgent_ = 0;
    for (std::int32_t i = 1; i < kAgents; ++i)
        if (agents_[i].multiple > agents_[longestAgent_].multiple) longestAgent_ = i;
    for (std::int32_t i = 0; i < kAgents; ++i)
        if (agents_[i].multiple == 1.0f) refAgent_ = i;
}

// Position 0 picks the strongest onset among indices 5% to 25% of the list, 2 to 9 for 40 onsets;
// a position inside the onsets is used as is, and anything else snaps to the nearest onset.
double BeatTracker::AnchorOf(std::int32_t startPosition) const {
    const std::int32_t count = onsetList_.count();
    if (startPosition == 0) {
        std::int32_t best = 0;
        float strongest = 0.0f;
        for (std::int32_t i = static_cast<std::int32_t>(0.05 * count); i < 0.25 * count; ++i) {
            if (onsetList_[i].value > strongest) {
                strongest = onsetList_[i].value;
                best = i;
            }
        }
        return onsetList_.GetPosition(best);
    }
    if (startPosition > 0 && startPosition < onsetList_.LastPosition()) return startPosition;
    return onsetList_.GetPosition(onsetList_.FindNearest(0, startPosition));
}

// Clearing initialised_ makes the next Update rebuild the agents from the onsets once six exist.
void BeatTracker::Anchor(double position) {
    for (TrackerAgent& a : agents_) {
        a.lastBeat = Store(position);
        a.nextBeat = Store(position + a.period);
        a.matchQuality = 0.0f;
        a.onsetIndex = 0;
    }
    initialised_ = 0;
}

std::int32_t BREVANT_CALL BeatTracker::Start(float tempo, float gain, const void* agentBlock, float exponent,
                                             std::int32_t startPosition) {
    Load(tempo, agentBlock, exponent);
    const double anchor = AnchorOf(startPosition);
    // Gain is at least 0.01, and NaN or infinity becomes 0.01.
    gain_ = gain > 0.01f && IsFinite(gain) ? gain : 0.01f;
    Anchor(anchor);
    return 0;
}

std::int32_t BREVANT_CALL BeatTracker::Restart(float tempo, const void* agentBlock, float exponent,
                                               std::int32_t startPosition) {
    Load(tempo, agentBlock, exponent);
    const double anchor = AnchorOf(startPosition);
    const std::int32_t count = onsetList_.count();
    // Positive intervals are summed and divided by the onset count, not the interval count.
    double sum = 0.0;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const std::int32_t iv = onsetList_.Interval(i);
        if (iv > 0) sum += iv;
    }
    const double n = count < 2 ? 1.0 : count;
    double q = (sum / n) / std::max(static_cast<double>(agents_[refAgent_].period), 1.0);
    // q is the mean interval in reference periods; values below 1 map into 1..1.25. A mean of
    // 11025 over a period of 11025 gives q 1, gain 5 and confidence 0.95.
    if (q < 1.0) q = 1.0 + 0.25 * (1.0 - q);
    gain_ = static_cast<float>(std::min(std::max(0.5 * std::pow(10.0, q), 1.0), static_cast<double>(FLT_MAX)));
    const float confidence = Store(std::min(1.0 - std::fabs(q - std::floor(q + 0.5)), 0.95));
    for (TrackerAgent& a : agents_) a.confidence = confidence;
    refMatch_ = 0;
    Anchor(anchor);
    return 0;
}

// Finds the residue whose beats have the largest value * aux2 sum, then shifts it by half a bar: 4
// beats per bar with residue 1 gives 3. Returns -1 for a non-positive bar length.
std::int32_t BREVANT_CALL BeatTracker::GetBarPhase(std::int32_t beatsPerBar) {
    if (beatsPerBar <= 0) return -1;
    const std::int32_t count = beatList_.count();
    // Residues past the last beat sum to 0 and never beat the starting value.
    const std::int32_t residues = std::min(beatsPerBar, count);
    std::int32_t best = 0;
    double bestSum = 0.0;
    for (std::int32_t r = 0; r < residues; ++r) {
        double sum = 0.0;
        // A 64-bit index keeps i += beatsPerBar from overflowing near INT32_MAX.
        for (std::int64_t i = r; i < count; i += beatsPerBar)
            sum += static_cast<double>(beatList_[static_cast<std::int32_t>(i)].value) *
                   beatList_[static_cast<std::int32_t>(i)].aux2;
        if (sum > bestSum) {
            bestSum = sum;
            best = r;
        }
    }
    return static_cast<std::int32_t>((static_cast<std::int64_t>(best) + beatsPerBar / 2) % beatsPerBar);
}

}  // namespace brevant
