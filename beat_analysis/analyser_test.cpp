/*
 * Exercises BeatAnalyser and the C handle built over it with synthetic drum audio. Make builds an
 * analyser through Create. Feed splits a mono signal into scaled channel planes and hands them
 * over in fixed-size blocks. Beats reads every tracked beat back through GetBeatCount and GetBeat.
 * Most tests follow the order the analyser needs (feed, Analyse, then TrackBeats or GetState) and
 * check results and sentinels at each step, while ReconcileTempo, IntervalTempoOf and
 * TempoRelation are checked with tables of worked cases.
 */
#include "beat_analysis/analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "beat_analysis/beat_tracker.h"
#include "beat_analysis/include/brevant.h"
#include "beat_analysis/test_signal.h"

using namespace brevant;
using brevant::testing::DrumPattern;
using brevant::testing::Drums;
using brevant::testing::IsTempoOrOctave;
using brevant::testing::SynthDrums;

namespace {

// IBeatAnalyser's destructor is protected and not virtual, so deletion has to go through a
// BeatAnalyser pointer; this deleter keeps the unique_ptr typed that way.
struct Deleter {
    void operator()(BeatAnalyser* a) const { delete a; }
};
using AnalyserPtr = std::unique_ptr<BeatAnalyser, Deleter>;

AnalyserPtr Make(std::int32_t rate, std::int32_t channels) {
    BeatAnalyser* a = nullptr;
    // EXPECT is used rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void. On failure the test goes on with a null analyser.
    EXPECT_EQ(BeatAnalyser::Create(rate, channels, &a), OK);
    return AnalyserPtr(a);
}

// Channel c carries (c + 1) / channels of the mono signal, so the plain sum is a known multiple.
void Feed(BeatAnalyser& a, const std::vector<float>& mono, std::int32_t block, std::size_t from = 0,
          std::size_t to = std::numeric_limits<std::size_t>::max()) {
    const std::int32_t nch = a.channelCount();
    to = std::min(to, mono.size());
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(nch));
    std::vector<const float*> ptrs(static_cast<std::size_t>(nch));
    // Each pass sends at most block frames, and the last pass takes what is left. For example,
    // 3969 frames with block 512 end with a pass of 385 frames.
    for (std::size_t pos = from; pos < to;) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(block), to - pos));
        for (std::int32_t c = 0; c < nch; ++c) {
            auto& p = planes[static_cast<std::size_t>(c)];
            // Planes are refilled on each pass, so each pointer in ptrs stays valid until
            // AddSamples returns.
            p.assign(mono.begin() + static_cast<std::ptrdiff_t>(pos),
                     mono.begin() + static_cast<std::ptrdiff_t>(pos + n));
            // A mono analyser gets the signal unscaled. With two channels the planes carry 0.5 and
            // 1.0 of it, whose sum is 1.5 times the signal.
            if (nch > 1)
                for (float& v : p) v *= static_cast<float>(c + 1) / static_cast<float>(nch);
            ptrs[static_cast<std::size_t>(c)] = p.data();
        }
        // ASSERT here returns only from Feed, so the calling test carries on after a refused
        // block.
        ASSERT_EQ(a.AddSamples(ptrs.data(), n), OK);
        pos += static_cast<std::size_t>(n);
    }
}

std::vector<BeatInfo> Beats(BeatAnalyser& a) {
    // The count is read once, and each index below it must answer OK.
    std::vector<BeatInfo> out(static_cast<std::size_t>(a.GetBeatCount()));
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(a.GetBeat(&out[i], static_cast<std::int32_t>(i)), OK);
    return out;
}

}  // namespace

// ---- building and handles without analyser ----

TEST(Analyser, CreateRefusesBadRatesAndChannelCountsWithNoMemory) {
    struct Case {
        std::int32_t rate, channels;
        bool ok;
    };
    // 11025 Hz is accepted and 11024 refused, which pins the lowest accepted rate. INT32_MAX is
    // refused because 24 s of it does not fit in int32.
    const Case cases[] = {
        {44100, 2, true},  {11025, 1, true},   {96000, 6, true}, {11024, 1, false},
        {44100, 0, false}, {44100, -3, false}, {0, 1, false},    {std::numeric_limits<std::int32_t>::max(), 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        // A non-null sentinel checks that Create writes null on failure instead of leaving out as
        // it was. delete then sees either a built analyser or null.
        BeatAnalyser* a = reinterpret_cast<BeatAnalyser*>(1);
        EXPECT_EQ(BeatAnalyser::Create(c.rate, c.channels, &a), c.ok ? OK : ERR_NO_MEMORY);
        EXPECT_EQ(a != nullptr, c.ok);
        delete a;

        // CreateInstance returns a handle even when no analyser could be built; only its analyser
        // member tells the two apart, and Release is called either way.
        BrevantHandle* h = CreateInstance(c.rate, c.channels);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->analyser != nullptr, c.ok);
        h->ops->Release(h);
    }
}

TEST(Analyser, HandleWithoutAnalyserAnswersEveryOperationSafely) {
    // 8000 Hz is below the 11025 Hz floor, so the handle comes back without an analyser.
    BrevantHandle* h = CreateInstance(8000, 2);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->analyser, nullptr);
    const BrevantOps& ops = *h->ops;
    float samples[16] = {};
    const float* chans[2] = {samples, samples};
    BrevantEventRecord* onsets = nullptr;
    // The -7 and 42 sentinels show that refused calls write nothing through their outputs, as the
    // checks on count and beat.position confirm.
    std::int32_t count = -7, agentCount = -7;
    void* agents = nullptr;
    float exponent = -7;
    unsigned char block[252] = {};
    BrevantBeatInfo beat{42, 1, 2};

    EXPECT_EQ(ops.Reset(h), BREVANT_ERR_INVALID);
    EXPECT_EQ(ops.AddSamples(h, chans, 16), BREVANT_ERR_INVALID);
    EXPECT_EQ(ops.Analyse(h, 1), BREVANT_ERR_INVALID);
    // Operations with no result code answer neutral values: false, a zero tempo, zero beats, bar
    // phase -1 and relation -1.
    EXPECT_EQ(ops.IsBufferFull(h), 0);
    EXPECT_EQ(ops.EstimateTempo(h), 0.0f);
    EXPECT_EQ(ops.GetState(h, &onsets, &count, &agents, &agentCount, &exponent), BREVANT_ERR_INVALID);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(ops.SetState(h, nullptr, 0, block, 7, 1.0f), BREVANT_ERR_INVALID);
    EXPECT_EQ(ops.GetTempo(h), 0.0f);
    EXPECT_EQ(ops.SetTempo(h, 120.0f), BREVANT_ERR_INVALID);
    EXPECT_EQ(ops.TrackBeats(h, 1.1f, 0, 0, 1), BREVANT_ERR_INVALID);
    EXPECT_EQ(ops.GetBeatCount(h), 0);
    EXPECT_EQ(ops.GetBarPhase(h), -1);
    EXPECT_EQ(ops.GetBeat(h, &beat, 0), BREVANT_ERR_INVALID);
    EXPECT_EQ(beat.position, 42);
    EXPECT_EQ(ops.GetTempoRelation(h), -1);
    ops.Release(h);
}

// ---- feeding ----

TEST(Analyser, BufferKeepsTheChannelSumOfTheFirst24SecondsOnly) {
    auto a = Make(44100, 2);
    // 24 s at 44100 Hz is 1058400 frames.
    const std::int32_t capacity = 24 * 44100;
    EXPECT_EQ(a->bufferCapacity(), 1058400);
    // A block that crosses the limit is buffered in part; the detector still gets all of it.
    const auto mono = Drums(120, 26.0);
    // Blocks of 20000 stop 5000 frames short of the capacity. The next Feed's first block then
    // crosses it, so only 5000 of its 20000 frames are buffered.
    Feed(*a, mono, 20000, 0, static_cast<std::size_t>(capacity - 5000));
    EXPECT_FALSE(a->IsBufferFull());
    Feed(*a, mono, 20000, static_cast<std::size_t>(capacity - 5000));
    EXPECT_TRUE(a->IsBufferFull());
    EXPECT_EQ(a->bufferedFrames(), capacity);
    // Channels carry 1/2 and 2/2 of the signal: the plain sum is 1.5 times it.
    for (std::int32_t i : {0, 4410, 22050 + 100, capacity - 1})
        EXPECT_FLOAT_EQ(a->monoBuffer()[i],
                        mono[static_cast<std::size_t>(i)] * 0.5f + mono[static_cast<std::size_t>(i)])
            << i;

    // An estimating Analyse frees the buffer. The last onset lying past the capacity shows that
    // the detector saw the whole 26 s.
    a->Analyse(true);
    EXPECT_FALSE(a->hasBuffer());
    ASSERT_GT(a->onsets().count(), 0);
    EXPECT_GT(a->onsets()[a->onsets().count() - 1].position, capacity);  // onsets past 24 s
}

TEST(Analyser, AddSamplesRefusesNullPointersAndNegativeLengths) {
    auto a = Make(44100, 2);
    float s[4] = {};
    const float* good[2] = {s, s};
    const float* holed[2] = {s, nullptr};
    // A null channel array, a null plane and a negative length are each refused. A zero-length
    // call succeeds even with a null array, and then the 4 valid frames are buffered.
    EXPECT_EQ(a->AddSamples(nullptr, 4), ERR_INVALID);
    EXPECT_EQ(a->AddSamples(holed, 4), ERR_INVALID);
    EXPECT_EQ(a->AddSamples(good, -1), ERR_INVALID);
    EXPECT_EQ(a->AddSamples(nullptr, 0), OK);
    EXPECT_EQ(a->AddSamples(good, 4), OK);
    EXPECT_EQ(a->bufferedFrames(), 4);
}

TEST(Analyser, HugeBlocksGiveTheSameOnsetsAsSmallOnes) {
    const auto mono = Drums(100, 12.0);
    std::vector<std::vector<EventRecord>> results;
    // The sizes range from 256 frames to 200000, which still splits the 12 s (529200 frames) into
    // several calls.
    for (std::int32_t block : {256, 1000, 32768, 200000}) {
        auto a = Make(44100, 2);
        Feed(*a, mono, block);
        a->Analyse(true);
        results.emplace_back(a->onsets().items(), a->onsets().items() + a->onsets().count());
    }
    ASSERT_GT(results[0].size(), 10u);
    for (std::size_t r = 1; r < results.size(); ++r) {
        ASSERT_EQ(results[r].size(), results[0].size()) << r;
        // memcmp demands identical bytes, not close values, so the way the input is split must not
        // change any onset.
        EXPECT_EQ(std::memcmp(results[r].data(), results[0].data(), results[0].size() * sizeof(EventRecord)), 0) << r;
    }
}

// ---- results ----

TEST(Analyser, NothingAnswersBeforeAnalysis) {
    auto a = Make(44100, 1);
    EventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    float exponent = 0;
    BeatInfo beat{};
    // Before any Analyse or SetState, GetState and TrackBeats answer ERR_NOT_READY. GetBeat at
    // index 0 is ERR_INVALID because there are no beats.
    EXPECT_EQ(a->GetState(&onsets, &count, &agents, &agentCount, &exponent), ERR_NOT_READY);
    EXPECT_EQ(a->TrackBeats(1.1f, 0, false, true), ERR_NOT_READY);
    EXPECT_EQ(a->GetBeatCount(), 0);
    EXPECT_EQ(a->GetBarPhase(), -1);
    EXPECT_EQ(a->GetBeat(&beat, 0), ERR_INVALID);
    EXPECT_EQ(a->GetTempoRelation(), -1);
    EXPECT_EQ(a->GetTempo(), 0.0f);
}

TEST(Analyser, DrumPatternYieldsItsTempoAndBeatsOnTheHits) {
    struct Case {
        float bpm;
        std::int32_t rate;
    };
    // The 48000 and 22050 Hz cases check that tempos and grids scale with the sample rate.
    for (const Case c : {Case{120.0f, 44100}, Case{95.0f, 48000}, Case{95.0f, 22050}}) {
        SCOPED_TRACE(::testing::Message() << c.bpm << " BPM at " << c.rate << " Hz");
        auto a = Make(c.rate, 2);
        const auto mono = Drums(c.bpm, 20.0, c.rate);
        Feed(*a, mono, 4096);
        EXPECT_TRUE(IsTempoOrOctave(a->EstimateTempo(), c.bpm, 2.0, 2)) << a->EstimateTempo();
        EXPECT_EQ(a->Analyse(true), OK);
        const float tempo = a->GetTempo();
        EXPECT_TRUE(IsTempoOrOctave(tempo, c.bpm, 2.0, 2)) << tempo;
        EXPECT_EQ(a->GetTempoRelation(), 0);

        ASSERT_EQ(a->TrackBeats(1.1f, 0, false, true), OK);
        const auto beats = Beats(*a);
        ASSERT_GT(beats.size(), 20u);
        // Every beat sits on a hit: kicks on the beat, hats halfway between.
        const double half = 30.0 * c.rate / c.bpm, first = 0.1 * c.rate;
        // This is 1323 samples at 44100 Hz.
        const double tolerance = 0.03 * c.rate;
        std::size_t onGrid = 0;
        for (const BeatInfo& b : beats) {
            // k is the nearest half-beat grid index. For example, a beat at 26600 gives k =
            // round(22190 / 11025) = 2 and lies 140 samples from 26460, within the tolerance.
            const double k = std::round((b.position - first) / half);
            if (std::fabs(b.position - (first + k * half)) <= tolerance) ++onGrid;
            EXPECT_TRUE(IsTempoOrOctave(b.tempo, c.bpm, 4.0, 2)) << b.tempo;
            EXPECT_GE(b.weight, 0.0f);
            EXPECT_LE(b.weight, 1.0f);
        }
        // The bound uses integer division, so with 25 beats at least 22 must sit on the grid.
        EXPECT_GE(onGrid, beats.size() * 9 / 10);
        EXPECT_GE(a->GetBarPhase(), 0);
        EXPECT_LE(a->GetBarPhase(), 3);
    }
}

TEST(Analyser, SlowEstimateIsDoubledByAnalyseOnly) {
    auto a = Make(44100, 1);
    DrumPattern p;
    // 54 BPM is 55 or less, so Analyse doubles it to about 108, while EstimateTempo reports the
    // raw value.
    p.bpm = 54.0f;
    p.hats = false;
    // Exactly 24 s of audio fills the buffer.
    p.frames = 44100 * 24;
    Feed(*a, SynthDrums(p), 4096);
    EXPECT_TRUE(a->IsBufferFull());
    const float estimate = a->EstimateTempo();
    EXPECT_NEAR(estimate, 54.0f, 1.0f);
    EXPECT_TRUE(a->hasBuffer());  // an early estimate keeps the audio
    EXPECT_EQ(a->Analyse(true), OK);
    EXPECT_FALSE(a->hasBuffer());
    EXPECT_FLOAT_EQ(a->GetTempo(), 2.0f * estimate);
    EXPECT_EQ(a->GetTempoRelation(), 0);
}

TEST(Analyser, ShortAudioAnalysesWithTempoZeroAndNoRelation) {
    auto a = Make(44100, 1);
    // 0.09 s at 44100 Hz is 3969 frames, below the 4096-frame minimum for an estimate.
    const auto mono = Drums(120, 0.09);  // fewer than 4096 frames
    ASSERT_LT(mono.size(), 4096u);
    Feed(*a, mono, 512);
    EXPECT_EQ(a->EstimateTempo(), 0.0f);
    EXPECT_EQ(a->Analyse(true), OK);
    EXPECT_EQ(a->GetTempo(), 0.0f);
    EXPECT_EQ(a->GetTempoRelation(), -1);
    EXPECT_EQ(a->TrackBeats(1.1f, 0, false, true), ERR_NOT_READY);
}

TEST(Analyser, TooFewOnsetsRefuseTrackingAndLeaveTheBeats) {
    auto a = Make(44100, 1);
    DrumPattern p;
    p.bpm = 60.0f;
    p.hats = false;
    p.frames = 44100 * 4;  // four kicks
    Feed(*a, SynthDrums(p), 4096);
    const float estimate = a->EstimateTempo();
    a->Analyse(true);
    ASSERT_LT(a->onsets().count(), 6);  // too few even for the tracker's own derivation
    EXPECT_EQ(a->GetBeatCount(), 0);
    EXPECT_EQ(a->TrackBeats(1.1f, 0, false, true), ERR_NOT_READY);
    EXPECT_EQ(a->GetBeatCount(), 0);
    // No beat tempo falls in the histogram: the first bin wins, lag = floor(0.6 * 44100 / 240)...
    std::int32_t used = -1;
    // The empty histogram falls back to lag 110, i.e. 11000 samples: 60 * 44100 / 11000 = 240.5,
    // which is floored to 240.
    EXPECT_EQ(a->IntervalTempo(&used), std::floor(60.0f * 44100 / (110 * 100)));
    EXPECT_EQ(used, 0);
    // ...and that empty histogram does not override the estimate.
    float expected = estimate > 55.0f ? estimate : 2.0f * estimate;
    if (expected > 150.0f) expected *= 0.5f;
    if (expected > 0.0f && expected <= 55.0f) expected *= 2.0f;
    EXPECT_FLOAT_EQ(a->GetTempo(), expected);
    EXPECT_NE(a->GetTempo(), 120.0f);
}

TEST(Analyser, TrackedTempoIsCheckedAgainstTheIntervalTempo) {
    struct Case {
        float tempo, iot;
        bool found;
        float expected;
    };
    // 124 is 3.3 % from 120 and is kept. 216 halves to 108, which is 8 % above 100 and replaces
    // it. With found false only the 150 and 55 rules act, which is why 50 becomes 100.
    const Case cases[] = {
        {120.0f, 124.0f, true, 120.0f},                                 // within 6 %: kept
        {120.0f, 110.0f, true, 110.0f},                                 // 8.3 % apart: the interval tempo wins
        {100.0f, 216.0f, true, 108.0f},                                 // interval tempo above 150 is halved first
        {100.0f, 150.0f, true, 150.0f},                                 // exactly 150 is not halved
        {55.0f, 55.0f, true, 110.0f},                                   // 55 itself is doubled
        {56.0f, 56.0f, true, 56.0f},     {120.0f, 60.0f, true, 60.0f},  // an octave apart is still replaced
        {120.0f, 50.0f, true, 100.0f},                                  // replaced, then doubled
        {120.0f, 240.0f, false, 120.0f},                                // empty histogram: no override
        {50.0f, 240.0f, false, 100.0f},  {0.0f, 120.0f, true, 0.0f},    // no tempo: nothing to check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tempo << " vs " << c.iot);
        EXPECT_FLOAT_EQ(ReconcileTempo(c.tempo, c.iot, c.found), c.expected);
    }
}

TEST(Analyser, IntervalTempoTakesTheMostCommonBeatPeriod) {
    struct Case {
        std::int32_t rate;
        std::vector<float> tempos;  // the beats' local tempos
        float expected;
        std::int32_t used;
    };
    // Beats are placed 1000 samples apart, yet the results follow their aux1 tempos. Each tempo
    // becomes a lag floor(0.6 * rate / tempo) in 100-sample units, and the winning lag turns back
    // into floor(60 * rate / (100 * lag)). For example, 120 BPM at 44100 Hz gives lag floor(220.5)
    // = 220, and that lag gives back floor(120.27) = 120.
    const Case cases[] = {
        {44100, {120, 120, 100, 100}, 120.0f, 2},       // a tie keeps the first (shorter) period
        {44100, {120, 120, 100, 100, 100}, 100.0f, 2},  // lag 264: floor(100.23)
        {44100, {133, 134}, 134.0f, 2},                 // lags 198 and 197 are bins apart
        {44100, {133, 133, 134}, 133.0f, 2},
        {44100, {50.5f}, 50.0f, 1},              // last lag 523 of bins 110..529
        {44100, {239}, 240.0f, 1},               // first lag 110
        {44100, {50, 240, 30, 300}, 240.0f, 0},  // bounds excluded: empty, first bin
        {44100, {}, 240.0f, 0},
        {48000, {120}, 120.0f, 1},
        {22050, {95, 95, 140}, 95.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.tempos.size() << " beats");
        EventList beats;
        std::int32_t pos = 0;
        // Append4 fills position, value, aux1 (the tempo the histogram reads) and aux2.
        for (float t : c.tempos) ASSERT_EQ(beats.Append4(pos += 1000, 0.5f, t, 0.25f), OK);
        std::int32_t used = -1;
        EXPECT_EQ(IntervalTempoOf(beats, c.rate, &used), c.expected);
        EXPECT_EQ(used, c.used);
    }
}

TEST(Analyser, TempoRelationNamesTheNearestFactor) {
    struct Case {
        double estimate;
        float tempo;
        std::int32_t relation;
    };
    // The factors are tried in the order 1, 1.25, 0.75, 1.5, 2, 0.5, and a later one wins only
    // when strictly nearer. An estimate of 100 is 12.5 from 87.5 both as 100 and as 75, so factor
    // 1 stays. An estimate of 0 makes every product 0, so factor 1 stays again.
    const Case cases[] = {
        {120.0, 120.0f, 0}, {80.0, 100.0f, 1}, {100.0, 75.0f, 2}, {100.0, 150.0f, 2}, {60.0, 120.0f, 0},
        {200.0, 100.0f, 0}, {0.0, 120.0f, 0},  {100.0, 87.5f, 0},  // 1 and 0.75 tie: the earlier factor stays
        {100.0, 137.5f, 1},                                        // 1.25 and 1.5 tie: 1.25 stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(TempoRelation(c.estimate, c.tempo), c.relation) << c.estimate << " -> " << c.tempo;
}

TEST(Analyser, GetBeatChecksItsIndexAndLeavesOutUntouched) {
    auto a = Make(44100, 1);
    Feed(*a, Drums(120, 10.0), 4096);
    a->Analyse(true);
    ASSERT_EQ(a->TrackBeats(1.1f, 0, false, true), OK);
    const std::int32_t n = a->GetBeatCount();
    ASSERT_GT(n, 0);
    // Putting -5 in every field shows that a refused index leaves out untouched.
    BeatInfo b{-5, -5, -5};
    // -1, the count itself and far past the count are all out of range.
    for (std::int32_t bad : {-1, n, n + 100}) {
        EXPECT_EQ(a->GetBeat(&b, bad), ERR_INVALID) << bad;
        EXPECT_EQ(b.position, -5);
    }
    EXPECT_EQ(a->GetBeat(nullptr, 0), ERR_INVALID);
    EXPECT_EQ(a->GetBeat(&b, n - 1), OK);
    EXPECT_EQ(b.position, a->beats()[n - 1].position);
    // tempo and weight are copied from the beat's aux1 and aux2.
    EXPECT_EQ(b.tempo, a->beats()[n - 1].aux1);
    EXPECT_EQ(b.weight, a->beats()[n - 1].aux2);
}

TEST(Analyser, TrackBeatsOptionsChangeTheGrid) {
    auto a = Make(44100, 1);
    Feed(*a, Drums(120, 16.0), 4096);
    a->Analyse(true);
    ASSERT_EQ(a->TrackBeats(1.1f, 0, false, true), OK);
    const auto automatic = Beats(*a);
    // An anchor off the grid (a third of a step after a hit) moves it.
    const std::int32_t anchor = static_cast<std::int32_t>(0.1 * 44100 + 8 * 11025 + 3675);
    // keepBackward with this anchor puts a beat exactly on it, which the automatic grid never
    // does.
    ASSERT_EQ(a->TrackBeats(1.1f, anchor, true, false), OK);
    const auto anchored = Beats(*a);
    ASSERT_FALSE(anchored.empty());
    auto hits = [anchor](const std::vector<BeatInfo>& beats) {
        for (const auto& b : beats)
            if (b.position == anchor) return true;
        return false;
    };
    EXPECT_FALSE(hits(automatic));
    EXPECT_TRUE(hits(anchored));
    // Gain 0 derives the gain from the onsets and still tracks.
    EXPECT_EQ(a->TrackBeats(0.0f, 0, false, true), OK);
    EXPECT_GT(a->GetBeatCount(), 0);
    EXPECT_EQ(a->TrackBeats(std::numeric_limits<float>::quiet_NaN(), 0, false, true), ERR_INVALID);
}

TEST(Analyser, AfterTheBufferIsReleasedNothingTouchesItAndTheTempoIsKept) {
    auto a = Make(44100, 2);
    const auto mono = Drums(120, 12.0);
    // Only the first 8 s are buffered before the estimating Analyse frees the buffer.
    Feed(*a, mono, 4096, 0, 44100 * 8);
    a->Analyse(true);
    ASSERT_FALSE(a->hasBuffer());
    const float tempo = a->GetTempo();
    // With the buffer gone, EstimateTempo returns the tempo already held.
    EXPECT_EQ(a->EstimateTempo(), tempo);
    Feed(*a, mono, 4096, 44100 * 8);  // detector only
    // Later audio goes only to the detector, so the buffered count stays at 8 s.
    EXPECT_EQ(a->bufferedFrames(), 44100 * 8);
    EXPECT_EQ(a->Analyse(true), OK);
    EXPECT_GT(a->GetTempo(), 0.0f);
    EXPECT_EQ(a->Reset(), OK);
    // After Reset the buffer is not rebuilt: another second of audio leaves the count at 0.
    Feed(*a, mono, 4096, 0, 44100);
    EXPECT_EQ(a->bufferedFrames(), 0);
    EXPECT_FALSE(a->IsBufferFull());
}

TEST(Analyser, ResetForgetsResultsButPositionsKeepCounting) {
    auto a = Make(44100, 1);
    const auto mono = Drums(120, 8.0);
    Feed(*a, mono, 4096);
    a->Analyse(true);
    ASSERT_GT(a->GetBeatCount(), 0);
    EXPECT_EQ(a->Reset(), OK);
    EXPECT_EQ(a->GetTempo(), 0.0f);
    EXPECT_EQ(a->GetTempoRelation(), -1);
    EXPECT_EQ(a->GetBeatCount(), 0);
    EXPECT_EQ(a->GetBarPhase(), -1);
    // Reset empties the onset list as well.
    EXPECT_EQ(a->onsets().count(), 0);
    EventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    float exponent = 0;
    EXPECT_EQ(a->GetState(&onsets, &count, &agents, &agentCount, &exponent), ERR_NOT_READY);

    Feed(*a, mono, 4096);
    a->Analyse(false);
    ASSERT_GT(a->onsets().count(), 0);
    // Reset does not rewind frame positions: the first onset after the second feed lies past the
    // length of the first feed.
    EXPECT_GT(a->onsets()[0].position, static_cast<std::int32_t>(mono.size()));
}

TEST(Analyser, SetTempoThenAnalyseWithoutEstimateKeepsThatTempo) {
    auto a = Make(44100, 1);
    // A tempo set before any audio is kept by an Analyse without estimate.
    EXPECT_EQ(a->SetTempo(120.0f), OK);
    EXPECT_EQ(a->GetTempo(), 120.0f);
    Feed(*a, Drums(120, 12.0), 4096);
    a->Analyse(false);
    EXPECT_TRUE(a->hasBuffer());  // only an estimate releases it
    EXPECT_TRUE(IsTempoOrOctave(a->GetTempo(), 120.0, 2.0, 2)) << a->GetTempo();
    EXPECT_EQ(a->GetTempoRelation(), 0);  // no estimate: every distance is the tempo itself

    // 1e9 exceeds kMaxTempo, and NaN, infinity and negative values are refused too; each refusal
    // leaves the tempo as it was.
    for (float bad : {-1.0f, 1e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const float before = a->GetTempo();
        EXPECT_EQ(a->SetTempo(bad), ERR_INVALID) << bad;
        EXPECT_EQ(a->GetTempo(), before);
    }
}

// ---- state hand-out and restore ----

TEST(Analyser, StateRestoredOnAFreshHandleReproducesTheBeats) {
    auto a = Make(44100, 2);
    Feed(*a, Drums(120, 16.0), 4096);
    a->Analyse(true);
    EventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    float exponent = 0;
    ASSERT_EQ(a->GetState(&onsets, &count, &agents, &agentCount, &exponent), OK);
    EXPECT_EQ(agentCount, 7);
    EXPECT_EQ(count, a->onsets().count());
    // Copies are taken because the returned pointers refer to storage the analyser owns.
    const std::vector<EventRecord> savedOnsets(onsets, onsets + count);
    std::vector<unsigned char> savedAgents(static_cast<const unsigned char*>(agents),
                                           static_cast<const unsigned char*>(agents) + kAgentBlockSize);
    const float savedTempo = a->GetTempo();

    struct Track {
        float gain;
        std::int32_t start;
        bool keepBackward, adaptive;
    };
    // The three option sets are the defaults, a derived gain with keepBackward and no smoothing,
    // and a start at frame 100000 with gain 0.5.
    for (const Track t : {Track{1.1f, 0, false, true}, Track{0.0f, 0, true, false}, Track{0.5f, 100000, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "gain " << t.gain << " start " << t.start);
        ASSERT_EQ(a->TrackBeats(t.gain, t.start, t.keepBackward, t.adaptive), OK);
        const auto expected = Beats(*a);

        auto b = Make(44100, 1);  // the channel count does not matter for a restore
        // The saved state plus the saved tempo must rebuild the same beats bit for bit, bar phase
        // included.
        ASSERT_EQ(b->SetState(savedOnsets.data(), count, savedAgents.data(), 7, exponent), OK);
        ASSERT_EQ(b->SetTempo(savedTempo), OK);
        ASSERT_EQ(b->TrackBeats(t.gain, t.start, t.keepBackward, t.adaptive), OK);
        const auto got = Beats(*b);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].position, expected[i].position) << i;
            EXPECT_EQ(got[i].tempo, expected[i].tempo) << i;
            EXPECT_EQ(got[i].weight, expected[i].weight) << i;
        }
        EXPECT_EQ(b->GetBarPhase(), a->GetBarPhase());
    }
}

TEST(Analyser, HandingAHandleItsOwnStateBackKeepsItsBeats) {
    auto a = Make(44100, 1);
    Feed(*a, Drums(120, 10.0), 4096);
    a->Analyse(true);
    ASSERT_EQ(a->TrackBeats(1.1f, 0, false, true), OK);
    const auto before = Beats(*a);
    EventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    float exponent = 0;
    ASSERT_EQ(a->GetState(&onsets, &count, &agents, &agentCount, &exponent), OK);
    // The pointers alias the handle's own storage.
    ASSERT_EQ(a->SetState(onsets, count, agents, agentCount, exponent), OK);
    EXPECT_EQ(a->onsets().count(), count);
    ASSERT_EQ(a->TrackBeats(1.1f, 0, false, true), OK);
    const auto after = Beats(*a);
    ASSERT_EQ(after.size(), before.size());
    // Only beat positions are compared after the round trip.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].position, before[i].position) << i;
}

TEST(Analyser, SetStateRefusesMalformedStatesAndChangesNothing) {
    const EventRecord good[] = {{100, 0.5f, 0, 0}, {200, 0.5f, 0, 0}};
    const EventRecord backwards[] = {{200, 0.5f, 0, 0}, {100, 0.5f, 0, 0}};
    const EventRecord nan[] = {{100, std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    // An all-zero agent block passes validation. It serves both as the good block in these cases
    // and as the non-stepping state below.
    unsigned char agents[kAgentBlockSize] = {};
    unsigned char badAgents[kAgentBlockSize] = {};
    const float inf = std::numeric_limits<float>::infinity();
    std::memcpy(badAgents + 36 * 3 + 8, &inf, 4);  // an infinite period
    struct Case {
        const char* name;
        const EventRecord* onsets;
        std::int32_t count;
        const void* agents;
        float exponent;
    };
    const Case cases[] = {
        {"null agents", good, 2, nullptr, 1.0f},
        {"negative count", good, -1, agents, 1.0f},
        {"null onsets", nullptr, 2, agents, 1.0f},
        {"positions going back", backwards, 2, agents, 1.0f},
        {"NaN strength", nan, 1, agents, 1.0f},
        {"infinite agent field", good, 2, badAgents, 1.0f},
        {"NaN exponent", good, 2, agents, std::numeric_limits<float>::quiet_NaN()},
    };
    // Each case gets a fresh analyser, so analysed() being false and the empty onset list show
    // that a refused state changes nothing.
    for (const Case& c : cases) {
        auto a = Make(44100, 1);
        EXPECT_EQ(a->SetState(c.onsets, c.count, c.agents, 7, c.exponent), ERR_INVALID) << c.name;
        EXPECT_FALSE(a->analysed()) << c.name;
        EXPECT_EQ(a->onsets().count(), 0) << c.name;
    }
    // A state whose agents cannot step (all-zero periods, tempo 0) restores but does not track.
    auto a = Make(44100, 1);
    std::vector<EventRecord> many;
    // These are ten onsets half a second (22050 samples) apart.
    for (int i = 0; i < 10; ++i) many.push_back({i * 22050, 0.5f, 0, 0});
    EXPECT_EQ(a->SetState(many.data(), 10, agents, 7, 1.0f), OK);
    EXPECT_TRUE(a->analysed());
    EXPECT_EQ(a->TrackBeats(1.1f, 0, false, true), ERR_NOT_READY);
    // Nor does one whose periods are a few samples (a beat every 2 samples up to 200 000).
    TrackerAgent tiny[kAgentCount] = {};
    for (TrackerAgent& t : tiny) t = TrackerAgent{0, 0.0f, 2.0f, 2.0f, 1.0f, 1.0f, 120.0f, 0.5f, 0.0f};
    EXPECT_EQ(a->SetState(many.data(), 10, tiny, 7, 1.0f), OK);
    EXPECT_EQ(a->TrackBeats(1.1f, 0, false, true), ERR_NOT_READY);
    // A tempo puts the periods back on a musical scale.
    EXPECT_EQ(a->SetTempo(120.0f), OK);
    // With a tempo of 120, tracking succeeds on the same onsets and agents.
    EXPECT_EQ(a->TrackBeats(1.1f, 0, false, true), OK);
}
