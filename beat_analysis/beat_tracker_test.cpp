/*
 * Tests BeatTracker against synthetic onset lists built here, so every expected number can be
 * worked out by hand. Steady lays onsets on a fixed grid, Block builds a seven-agent state with
 * the standard multiples, and DistanceToNearest and ExpectAllFinite check what the tracker wrote.
 * TrackBothWays repeats the analyser's order of calls: two Updates, a copy of the agents taken
 * with GetAgents, Start from that copy, then a backward pass and a forward pass. The tests cover
 * period derivation, following new onsets, anchoring, Restart's derived gain, bar phase,
 * degenerate and malformed input, and a one-step numeric trace.
 */
#include "beat_analysis/beat_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using namespace brevant;

namespace {

// At 120 BPM the unit period is 30 * 44100 / 120 = 11025 samples, the figure many expectations
// below are built from.
constexpr std::int32_t kRate = 44100;
// In agent slot order, so slot 2 (multiple 1) is the reference agent the tests read and slot 4
// (multiple 6) the longest.
constexpr float kMultiples[7] = {4.0f, 2.0f, 1.0f, 0.5f, 6.0f, 3.0f, 1.5f};

// The tracker keeps references to both lists, so a Lists object must outlive every tracker built
// on it; each list reserves room for 8192 records.
struct Lists {
    EventList onsets;
    EventList beats;
    Lists() {
        onsets.Reserve(8192);
        beats.Reserve(8192);
    }
};

// Onsets every `interval` samples from `first`, `count` of them, all of one strength.
void Steady(EventList& l, int first, double interval, int count, float strength = 0.9f) {
    // Each position is rounded from i * interval, not summed step by step, so a fractional
    // interval such as 30 * 44100 / 95 = 13926.3 stays within half a sample of the ideal grid
    // instead of drifting.
    for (int i = 0; i < count; ++i) l.Append(first + static_cast<int>(std::lround(i * interval)), strength);
}

// The standard agent block with every field but the multiples zero.
std::vector<TrackerAgent> Block() {
    std::vector<TrackerAgent> b(7);
    // 252 bytes is the whole block, 7 agents of 36 bytes, which Start and Restart read as one
    // unit.
    std::memset(b.data(), 0, 252);
    for (int i = 0; i < 7; ++i) {
        b[i].multiple = kMultiples[i];
        b[i].inverseMultiple = 1.0f / kMultiples[i];
        // 0.4 is also the confidence the first Update's derivation gives every agent.
        b[i].confidence = 0.4f;
    }
    return b;
}

// Linear scan over all onsets; an empty list returns INT_MAX, which fails any distance bound.
int DistanceToNearest(const EventList& onsets, int position) {
    int best = std::numeric_limits<int>::max();
    for (int i = 0; i < onsets.count(); ++i) best = std::min(best, std::abs(onsets[i].position - position));
    return best;
}

// onsetIndex is an int and beat positions are ints, so only the float fields, the exponent and
// each beat's value, aux1 and aux2 are checked.
void ExpectAllFinite(const BeatTracker& t, const EventList& beats) {
    for (int i = 0; i < 7; ++i) {
        const TrackerAgent& a = t.agents()[i];
        for (float f :
             {a.lastBeat, a.period, a.nextBeat, a.multiple, a.inverseMultiple, a.tempo, a.confidence, a.matchQuality})
            EXPECT_TRUE(std::isfinite(f)) << "agent " << i;
    }
    EXPECT_TRUE(std::isfinite(t.exponent()));
    for (int i = 0; i < beats.count(); ++i)
        for (float f : {beats[i].value, beats[i].aux1, beats[i].aux2}) EXPECT_TRUE(std::isfinite(f)) << "beat " << i;
}

// What the analyser does: derive and follow, then anchor and track both ways.
void TrackBothWays(BeatTracker& t, EventList& beats, float tempo, float gain, std::int32_t start = 0,
                   std::int32_t adaptive = 1) {
    // Derivation runs with strength weight 0 and adaptive smoothing on whatever `adaptive` is;
    // only the tracking passes use weight 0.05 and the caller's smoothing choice.
    t.SetStrengthWeight(0.0f);
    t.SetAdaptiveSmoothing(1);
    t.Update();
    t.Update();
    // The block is copied out because GetAgents hands back the tracker's own agents, which Start
    // then overwrites from the copy.
    std::vector<TrackerAgent> block(7);
    void* agents = nullptr;
    float exponent = 0.0f;
    ASSERT_EQ(t.GetAgents(&agents, &exponent), 7);
    std::memcpy(block.data(), agents, 252);
    t.SetStrengthWeight(0.05f);
    t.Start(tempo, gain, block.data(), exponent, start);
    t.SetAdaptiveSmoothing(adaptive);
    // The backward pass ends with the agents on the earliest beat, so clearing its beats and
    // running forward from there yields one complete list from the start.
    beats.Clear();
    t.TrackBackward();
    beats.Clear();
    t.TrackForward();
}

}  // namespace

TEST(BeatTracker, StartWithTempoSetsEveryPeriodFromTheUnitPeriod) {
    Lists l;
    Steady(l.onsets, 1000, 11025, 20);
    BeatTracker t(l.onsets, l.beats, 0.0f, kRate);
    auto block = Block();
    block[3].confidence = 0.7f;
    // Gain 0 and exponent 2 are given so the clamp and the pass-through of the exponent can both
    // be seen.
    t.Start(120.0f, 0.0f, block.data(), 2.0f, 0);
    // Each entry is the multiple times 11025, e.g. 0.5 * 11025 = 5512.5 and 6 * 11025 = 66150.
    const float expected[7] = {44100, 22050, 11025, 5512.5f, 66150, 33075, 16537.5f};
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(t.agents()[i].period, expected[i]);
        EXPECT_FLOAT_EQ(t.agents()[i].tempo, 120.0f);
        EXPECT_FLOAT_EQ(t.agents()[i].nextBeat, t.agents()[i].lastBeat + expected[i]);
    }
    EXPECT_FLOAT_EQ(t.agents()[3].confidence, 0.7f);  // Start keeps loaded confidences
    EXPECT_EQ(t.refAgent(), 2);
    EXPECT_EQ(t.longestAgent(), 4);
    // max(0, 0.01).
    EXPECT_FLOAT_EQ(t.gain(), 0.01f);
    EXPECT_FLOAT_EQ(t.exponent(), 2.0f);
    // Start anchors the agents but does not count as the first derivation; only Update sets this
    // flag.
    EXPECT_FALSE(t.initialised());
}

TEST(BeatTracker, InitAgentsFromTempoCarriesHalfTheTempo) {
    Lists l;
    Steady(l.onsets, 500, 11025, 6);
    // Six onsets is just enough for the first Update to derive the agents from the construction
    // tempo of 120.
    BeatTracker t(l.onsets, l.beats, 120.0f, kRate);
    EXPECT_EQ(t.Update(), 0);
    ASSERT_TRUE(t.initialised());
    for (int i = 0; i < 7; ++i) {
        const TrackerAgent& a = t.agents()[i];
        EXPECT_FLOAT_EQ(a.period, kMultiples[i] * 11025.0f);
        EXPECT_FLOAT_EQ(a.tempo, 60.0f);
        // Every agent starts on the first onset, index 0 at sample 500.
        EXPECT_FLOAT_EQ(a.lastBeat, 500.0f);
        EXPECT_FLOAT_EQ(a.confidence, 0.4f);
        EXPECT_EQ(a.onsetIndex, 0);
    }
}

TEST(BeatTracker, InitAgentsFromOnsetsAccumulatesFastIntervalsBeforeFolding) {
    struct Case {
        std::vector<int> positions;
        float unit;
        float confidence;
    };
    const Case cases[] = {
        // 2000-sample intervals mean 661 BPM: four of them (165 BPM) is the first rate at most 180.
        {{0, 2000, 4000, 6000, 8000, 10000, 12000}, 8000.0f, 0.0f},
        // 20000 samples is 66 BPM: halved once into range; confidence = frac(20000 / 16000).
        {{0, 20000, 36000, 56000, 76000, 96000, 116000}, 10000.0f, 0.25f},
        // 5000 then 10000: 264 BPM accumulates to 88 BPM (15000); frac(0.5) is capped at 0.4.
        {{0, 5000, 15000, 25000, 35000, 45000}, 15000.0f, 0.4f},
        // 500-sample intervals: only five more are added (3000, 441 BPM), then doubled twice.
        {{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}, 12000.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Lists l;
        // Strength is the same for every onset, so only the intervals decide the derived unit
        // period.
        for (int p : c.positions) l.onsets.Append(p, 0.5f);
        BeatTracker t(l.onsets, l.beats, 0.0f, kRate);
        t.Update();
        ASSERT_TRUE(t.initialised());
        EXPECT_FLOAT_EQ(t.agents()[2].period, c.unit) << c.positions[1];
        EXPECT_FLOAT_EQ(t.agents()[0].period, 4 * c.unit);
        // Agent 0 is checked as one representative; the derivation's confidence is expected to be
        // the same figure the case lists.
        EXPECT_NEAR(t.agents()[0].confidence, c.confidence, 1e-6);
    }
}

TEST(BeatTracker, UpdateWaitsForSixOnsetsThenFollowsThem) {
    Lists l;
    // Five onsets, one short of what the first derivation needs.
    Steady(l.onsets, 3000, 11025, 5);
    BeatTracker t(l.onsets, l.beats, 120.0f, kRate);
    EXPECT_EQ(t.Update(), 0);
    EXPECT_FALSE(t.initialised());
    // The added 35 continue the same 11025-sample grid, so the list reads as one steady run of 40.
    Steady(l.onsets, 3000 + 5 * 11025, 11025, 35);
    EXPECT_EQ(t.Update(), 0);
    EXPECT_TRUE(t.initialised());
    // The call that derives the agents appends no beats; following starts on the next Update.
    EXPECT_EQ(l.beats.count(), 0);
    EXPECT_EQ(t.Update(), 0);
    ASSERT_GT(l.beats.count(), 25);
    // Index 0 is skipped; from the second beat on each must sit within 2 samples of an onset and
    // 11025 +/- 2 samples after the previous beat.
    for (int i = 1; i < l.beats.count(); ++i) {
        EXPECT_LE(DistanceToNearest(l.onsets, l.beats[i].position), 2) << i;
        EXPECT_NEAR(l.beats[i].position - l.beats[i - 1].position, 11025, 2) << i;
    }
    const int followed = l.beats.count();
    // With no onsets past the agents this call may return -1; only the unchanged beat count is
    // checked.
    t.Update();
    EXPECT_EQ(l.beats.count(), followed);  // nothing new to follow
}

TEST(BeatTracker, SteadyOnsetsGiveOneBeatPerOnsetAtTheirTempo) {
    // 120 BPM has a whole-sample unit period of 11025; 95 BPM gives 13926.3, which exercises the
    // whole-sample stepping, with and without adaptive smoothing.
    for (const auto& [bpm, adaptive] : {std::pair{120.0, 1}, std::pair{95.0, 1}, std::pair{95.0, 0}}) {
        Lists l;
        const double unit = 30.0 * kRate / bpm;
        Steady(l.onsets, 7000, unit, 80);
        BeatTracker t(l.onsets, l.beats, static_cast<float>(bpm), kRate);
        // Start position 0 asks the tracker to choose its own anchor, as the AnchorChoices cases
        // show.
        TrackBothWays(t, l.beats, static_cast<float>(bpm), 1.1f, 0, adaptive);
        const EventList& b = l.beats;
        // At least 78 beats for 80 onsets.
        ASSERT_GE(b.count(), 78) << bpm;
        // The backward pass must reach the first onset and the forward pass at least onset 78,
        // each within 0.2 % of the unit period (about 28 samples at 95 BPM).
        EXPECT_LE(b[0].position, l.onsets[0].position + 0.002 * unit);
        EXPECT_GE(b[b.count() - 1].position, l.onsets[78].position - 0.002 * unit);
        for (int i = 0; i < b.count(); ++i) {
            // Whole-sample steps let a fractional period drift by a few samples before it is corrected.
            EXPECT_LE(DistanceToNearest(l.onsets, b[i].position), 0.002 * unit) << bpm << " beat " << i;
            // aux1 carries the tempo, so each beat must report the grid's BPM within 0.5.
            EXPECT_NEAR(b[i].aux1, bpm, 0.5) << i;
            // aux2 is the beat weight, kept in (0, 1].
            EXPECT_GT(b[i].aux2, 0.0f);
            EXPECT_LE(b[i].aux2, 1.0f);
        }
        ExpectAllFinite(t, b);
    }
}

TEST(BeatTracker, BackwardPassCoversTheStartAndKeepsTheAnchor) {
    Lists l;
    Steady(l.onsets, 4000, 11025, 60);
    BeatTracker t(l.onsets, l.beats, 120.0f, kRate);
    t.Update();
    t.Update();
    void* agents = nullptr;
    float exponent = 0;
    t.GetAgents(&agents, &exponent);
    std::vector<TrackerAgent> block(7);
    std::memcpy(block.data(), agents, 252);

    // Onset 30 lies at 4000 + 30 * 11025 = 334750, so exactly 30 onsets precede the anchor.
    const int anchor = l.onsets[30].position;
    t.Start(120.0f, 1.1f, block.data(), exponent, anchor);
    l.beats.Clear();
    t.TrackBackward();
    ASSERT_EQ(l.beats.count(), 30);  // one beat per onset before the anchor
    EXPECT_EQ(l.beats[0].position, 4000);
    EXPECT_EQ(l.beats[29].position, l.onsets[29].position);
    // Agents wait on the earliest beat, ready to run forward.
    EXPECT_FLOAT_EQ(t.agents()[2].lastBeat, 4000.0f);
    EXPECT_FLOAT_EQ(t.agents()[2].nextBeat, 4000.0f + t.agents()[2].period);

    // Re-anchoring without clearing keeps the 30 backward beats, so the forward beats are appended
    // after them.
    t.Start(120.0f, 1.1f, block.data(), exponent, anchor);  // keep the backward beats
    t.TrackForward();
    ASSERT_GE(l.beats.count(), 59);
    // The i-th beat matching the i-th onset within 2 samples shows the two passes join at the
    // anchor without a duplicate or a gap.
    for (int i = 0; i < l.beats.count(); ++i) EXPECT_LE(std::abs(l.beats[i].position - l.onsets[i].position), 2) << i;
}

TEST(BeatTracker, FollowsATempoChange) {
    Lists l;
    // 30 * 44100 / 132 = 10022.7 samples per beat after the change.
    const double slow = 11025.0, fast = 30.0 * kRate / 132.0;  // 120 then 132 BPM
    Steady(l.onsets, 2000, slow, 40);
    const int join = l.onsets.LastPosition();
    // The first fast onset comes one fast interval after the last slow one, so the change happens
    // with no pause.
    Steady(l.onsets, join + static_cast<int>(fast), fast, 60);
    BeatTracker t(l.onsets, l.beats, 120.0f, kRate);
    // Start position 1 lies before the first onset at 2000, which the AnchorChoices cases show
    // anchors on the nearest onset.
    TrackBothWays(t, l.beats, 120.0f, 1.1f, 1);
    const EventList& b = l.beats;
    ASSERT_GT(b.count(), 80);
    int late = 0;
    for (int i = 0; i < b.count(); ++i) {
        // Only beats at least 20 fast periods past the join are checked, leaving the tracker that
        // long to settle on the new tempo.
        if (b[i].position < join + 20 * fast) continue;
        ++late;
        // 2 % of the fast period is about 200 samples.
        EXPECT_LE(DistanceToNearest(l.onsets, b[i].position), 0.02 * fast) << i;
        EXPECT_NEAR(b[i].aux1, 132.0, 2.0) << i;
    }
    EXPECT_GT(late, 30);
}

TEST(BeatTracker, AnchorChoices) {
    struct Case {
        std::int32_t start;
        float anchor;
    };
    Lists l;
    // 40 onsets from 1000 to 391000; 5 % and 25 % of the list are onset indices 2 and 10.
    Steady(l.onsets, 1000, 10000, 40);
    l.onsets[1].value = 0.95f;   // stronger, but before 5 % of the list (index 2)
    l.onsets[10].value = 0.95f;  // stronger, but from 25 % on (index 10)
    l.onsets[6].value = 0.92f;   // strongest within
    l.onsets[8].value = 0.92f;   // equal, later: loses
    const Case cases[] = {
        {0, 61000.0f},        // strongest onset in the 5 %..25 % window
        {123456, 123456.0f},  // inside the list: taken as given
        {-50, 1000.0f},       // before the list: nearest onset
        {391000, -1.0f},      // at the last onset: nothing to anchor on
        {500000, -1.0f},
    };
    for (const Case& c : cases) {
        BeatTracker t(l.onsets, l.beats, 0.0f, kRate);
        auto block = Block();
        t.Start(120.0f, 1.0f, block.data(), 1.0f, c.start);
        EXPECT_FLOAT_EQ(t.agents()[0].lastBeat, c.anchor) << c.start;
        // Agent 6 has multiple 1.5, so its next beat is the anchor plus 1.5 * 11025 = 16537.5.
        EXPECT_FLOAT_EQ(t.agents()[6].nextBeat, c.anchor + 16537.5f) << c.start;
    }
}

TEST(BeatTracker, AnchorBeyondTheOnsetsMovesUpToTheFirstWholePeriod) {
    Lists l;
    Steady(l.onsets, 1000, 10000, 30);
    BeatTracker t(l.onsets, l.beats, 0.0f, kRate);
    auto block = Block();
    t.Start(120.0f, 1.0f, block.data(), 1.0f, 1 << 30);
    // The start lies beyond every onset, so the anchor is -1 and the backward pass has no onset to
    // place a beat on.
    t.TrackBackward();
    EXPECT_EQ(l.beats.count(), 0);
    const TrackerAgent& ref = t.agents()[2];
    // -1 - 11025 moved up by 11025 twice.
    EXPECT_FLOAT_EQ(ref.lastBeat, 11024.0f);
    EXPECT_FLOAT_EQ(ref.nextBeat, 22049.0f);
}

TEST(BeatTracker, RestartDerivesGainAndConfidenceFromTheIntervals) {
    Lists l;
    // 41 onsets 20000 apart, the first at sample 0.
    Steady(l.onsets, 0, 20000, 41);
    BeatTracker t(l.onsets, l.beats, 0.0f, kRate);
    auto block = Block();
    t.Restart(120.0f, block.data(), 1.0f, 0);
    // q = (40 * 20000 / 41) / 11025 = 1.770: gain 0.5 * 10^q, confidence 1 - |q - 2|.
    const double q = 40.0 * 20000.0 / 41.0 / 11025.0;
    EXPECT_NEAR(t.gain(), 0.5 * std::pow(10.0, q), 1e-3);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(t.agents()[i].confidence, 1.0 - (2.0 - q), 1e-6);
    EXPECT_EQ(t.refMatch(), 0);

    Lists empty;
    BeatTracker e(empty.onsets, empty.beats, 0.0f, kRate);
    e.Restart(120.0f, block.data(), 1.0f, 0);  // no intervals: q = 1.25
    // q = 1.25 gives a gain of about 8.89.
    EXPECT_NEAR(e.gain(), 0.5 * std::pow(10.0, 1.25), 1e-3);
    EXPECT_NEAR(e.agents()[0].confidence, 0.75, 1e-6);
}

TEST(BeatTracker, BarPhaseOfGivenBeats) {
    struct Case {
        std::vector<float> strengths;  // weight 1 each
        std::int32_t beatsPerBar;
        std::int32_t phase;
    };
    const Case cases[] = {
        {{0.1f, 0.9f, 0.2f, 0.3f}, 4, 3},                          // peak at residue 1
        {{0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f}, 4, 2},  // peak at 0
        {{0.5f, 0.5f, 0.5f, 0.5f}, 4, 2},                          // tie: first residue
        {{-1.0f, -1.0f}, 4, 2},                                    // nothing positive: residue 0
        {{0.1f, 0.1f, 0.8f}, 3, 0},                                // (2 + 1) mod 3
        {{}, 4, 2},
        {{0.5f}, 0, -1},
    };
    for (const Case& c : cases) {
        Lists l;
        BeatTracker t(l.onsets, l.beats, 120.0f, kRate);
        for (std::size_t i = 0; i < c.strengths.size(); ++i)
            l.beats.Append4(static_cast<int>(i) * 100, c.strengths[i], 120.0f, 1.0f);
        EXPECT_EQ(t.GetBarPhase(c.beatsPerBar), c.phase) << c.strengths.size() << "/" << c.beatsPerBar;
    }
}

TEST(BeatTracker, BarPhaseFollowsTheAccents) {
    for (int accent = 0; accent < 4; ++accent) {
        Lists l;
        Steady(l.onsets, 6000, 11025, 64);
        // Every fourth onset, starting at `accent`, gets 0.95 and the rest 0.3.
        for (int i = 0; i < 64; ++i) l.onsets[i].value = (i % 4 == accent) ? 0.95f : 0.3f;
        BeatTracker t(l.onsets, l.beats, 120.0f, kRate);
        TrackBothWays(t, l.beats, 120.0f, 1.1f);
        // Find which residue of the beat list the accented onsets fell on.
        int residue = -1;
        // The first beat within 2 samples of any accented onset fixes the residue, and the outer
        // loop stops as soon as it is found.
        for (int i = 0; i < l.beats.count() && residue < 0; ++i)
            for (int j = accent; j < 64; j += 4)
                if (std::abs(l.beats[i].position - l.onsets[j].position) <= 2) residue = i % 4;
        ASSERT_GE(residue, 0);
        // A beat carries the strength of the onset matched, one step earlier, at its own position.
        EXPECT_EQ(t.GetBarPhase(4), (residue + 2) % 4) << accent;
    }
}

TEST(BeatTracker, DegenerateInputsStayFiniteAndEnd) {
    // No onsets, one onset, onsets that never advance: every pass ends and nothing is inf or NaN.
    const std::vector<std::vector<int>> lists = {{}, {5000}, {7000, 7000, 7000, 7000, 7000, 7000, 7000}};
    for (const auto& positions : lists) {
        // Tempo 0 and -60 both mean no tempo, so the periods are neither derived from the tempo
        // nor re-derived on Start.
        for (const float tempo : {0.0f, 120.0f, -60.0f}) {
            Lists l;
            for (int p : positions) l.onsets.Append(p, 0.5f);
            BeatTracker t(l.onsets, l.beats, tempo, kRate);
            t.Update();
            t.Update();
            auto zero = std::vector<TrackerAgent>(7);
            std::memset(zero.data(), 0, 252);
            // An all-zero block has zero multiples and periods; with tempo 0 or -60 nothing
            // re-derives them before the passes run.
            t.Start(tempo, 1.0f, zero.data(), 0.0f, 0);  // zero periods, zero exponent
            t.TrackBackward();
            t.TrackForward();
            t.Restart(tempo, zero.data(), 1.0f, 0);
            t.TrackBackward();
            t.TrackForward();
            t.GetBarPhase(4);
            ExpectAllFinite(t, l.beats);
            // A bound far below what a pass that never ended would append.
            EXPECT_LT(l.beats.count(), 16) << positions.size() << " " << tempo;
        }
    }
}

TEST(BeatTracker, RepeatedOnsetsDeriveAFallbackPeriod) {
    Lists l;
    // Eight onsets at one position give zero intervals, so no interval can yield a period.
    for (int i = 0; i < 8; ++i) l.onsets.Append(7000, 0.5f);
    BeatTracker t(l.onsets, l.beats, 0.0f, kRate);
    t.Update();
    ASSERT_TRUE(t.initialised());
    // 11025 is the unit period of 120 BPM.
    EXPECT_FLOAT_EQ(t.agents()[2].period, 11025.0f);  // 120 BPM
    ExpectAllFinite(t, l.beats);
}

TEST(BeatTracker, MalformedAgentBlockIsMadeFinite) {
    Lists l;
    Steady(l.onsets, 1000, 11025, 40);
    BeatTracker t(l.onsets, l.beats, 120.0f, kRate);
    auto block = Block();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN, infinite and negative infinite fields in four slots, plus a NaN exponent on the first
    // Start.
    block[0].multiple = nan;
    block[1].inverseMultiple = inf;
    block[2].confidence = 1.0f;  // exponent update would divide by zero
    block[5].tempo = -inf;
    block[6].period = nan;
    // Tempo 0 leaves the periods as loaded, so this Start shows that the multiples, inverse
    // multiples and exponent are replaced by finite standard values on their own.
    t.Start(0.0f, 1.0f, block.data(), nan, 1);
    EXPECT_FLOAT_EQ(t.agents()[0].multiple, 4.0f);
    EXPECT_FLOAT_EQ(t.agents()[1].inverseMultiple, 0.5f);
    EXPECT_FLOAT_EQ(t.exponent(), 1.0f);
    // Tempo 120 then re-derives every period, including slot 6's NaN, before tracking.
    t.Start(120.0f, 1.0f, block.data(), 1.0f, 1);
    t.TrackForward();
    ExpectAllFinite(t, l.beats);
    // The exponent grows with confidence, and a confidence of 1 is loaded in slot 2, yet it must
    // stay at 50 or less.
    EXPECT_LE(t.exponent(), 50.0f);
    EXPECT_GT(l.beats.count(), 30);
}

TEST(BeatTracker, OneForwardStepSmoothsConfidenceAndTempoByTheReferenceTempo) {
    // Two onsets: the anchor and one a few samples after the reference agent's prediction, so
    // exactly one step runs and only the reference agent matches an onset past the anchor.
    struct Case {
        float tempo;
        std::int32_t adaptive;
        double d;  // confidence smoothing
        double h;  // tempo smoothing
    };
    // d weights the old confidence and h the old tempo. At 120 BPM: d = 0.955 and h = 0.7 +
    // 0.156^2 = 0.7243.
    const Case cases[] = {
        {100.0f, 1, 0.9, 0.7 + (60 * 0.0039) * (60 * 0.0039)},  // 0.88 raised to the floor
        {120.0f, 1, 0.98 - 0.1 * 0.25, 0.7 + (40 * 0.0039) * (40 * 0.0039)},
        {140.0f, 1, 0.98, 0.7 + (20 * 0.0039) * (20 * 0.0039)},
        {160.0f, 1, 0.98, 0.7},
        {180.0f, 1, 0.98, 0.7},
        {100.0f, 0, 0.98, 0.9},
    };
    for (const Case& c : cases) {
        Lists l;
        const double u = 30.0 * kRate / c.tempo;
        const int anchor = 10000;
        // floor(u) + 3 puts the second onset 3 samples after a whole-sample step; at 120 BPM that
        // is sample 21028.
        const int second = anchor + static_cast<int>(std::floor(u)) + 3;
        l.onsets.Append(anchor, 0.6f);
        l.onsets.Append(second, 0.8f);
        BeatTracker t(l.onsets, l.beats, 0.0f, kRate);
        auto block = Block();
        for (auto& a : block) a.confidence = 0.5f;
        t.SetAdaptiveSmoothing(c.adaptive);
        t.Start(c.tempo, 1.0f, block.data(), 1.0f, anchor);
        t.TrackForward();

        // The tracker keeps periods as floats, so u is rounded to float before any expectation is
        // computed.
        const double period = static_cast<float>(u);
        // At 120 BPM: dev = 21028 - 21025 = 3 and o = 1 - 3 / 11025 = 0.99973.
        const double dev = second - (anchor + period);
        const double o = 1.0 - dev / period;
        // At 120 BPM: conf = 0.955 * 0.5 + 0.045 * 0.99973 = 0.52249, and the exponent becomes 0.9
        // + 0.1 / 0.47751^2 = 1.3386.
        const double conf = c.d * 0.5 + (1.0 - c.d) * o;
        const double exponent = 0.9 + 0.1 / ((1.0 - conf) * (1.0 - conf));
        const double k = std::floor(period);
        // The grid moves by the whole-sample part k, and the period becomes k plus q; at 120 BPM q
        // = 3 * 0.52249 * 0.99973 = 1.567.
        const double q = dev * conf * o;
        // At 120 BPM: 0.7243 * 120 + 0.2757 * 1323000 / 11026.567, about 119.995 BPM.
        const double tempo = c.h * c.tempo + (1.0 - c.h) * 30.0 * kRate / (k + q);
        const TrackerAgent& ref = t.agents()[2];
        EXPECT_NEAR(ref.confidence, conf, 1e-6) << c.tempo << "/" << c.adaptive;
        EXPECT_NEAR(ref.matchQuality, o, 1e-6) << c.tempo;
        // Agent 4's 66150-sample prediction is nowhere near an onset, so its confidence only
        // decays, from 0.5 to d * 0.5.
        EXPECT_NEAR(t.agents()[4].confidence, c.d * 0.5, 1e-6) << c.tempo;  // no onset: decay only
        EXPECT_NEAR(t.exponent(), exponent, 1e-4) << c.tempo;
        EXPECT_NEAR(ref.period, k + q, 1e-3) << c.tempo;
        EXPECT_NEAR(ref.tempo, tempo, 1e-3) << c.tempo << "/" << c.adaptive;

        ASSERT_EQ(l.beats.count(), 2) << c.tempo;
        EXPECT_EQ(l.beats[0].position, anchor);
        // This matches the 0.5 confidence loaded into every agent.
        EXPECT_FLOAT_EQ(l.beats[0].aux2, 0.5f);
        // The beat lands on the whole-sample step, 3 samples before the onset it matched.
        EXPECT_EQ(l.beats[1].position, anchor + static_cast<int>(k));
        EXPECT_FLOAT_EQ(l.beats[1].value, 0.8f);  // the onset the reference agent matched
        EXPECT_NEAR(l.beats[1].aux1, tempo, 1e-3);
        // The weight is conf raised to 1 / exponent; at 120 BPM 0.52249^(1 / 1.3386) is about
        // 0.616.
        EXPECT_NEAR(l.beats[1].aux2, std::pow(conf, 1.0 / exponent), 1e-5);
    }
}
