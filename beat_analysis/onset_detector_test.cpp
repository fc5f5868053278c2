/*
 * Checks OnsetDetector against fixed expectations and against a slow oracle detector. Helpers
 * build decaying-noise click signals, feed them through one fresh detector in blocks of a chosen
 * size and copy out the resulting list. This lets tests compare lists from different block sizes,
 * channel splits and sample rates for exact equality. Other tests cover the factory's argument
 * checks, the sizes derived from the rate, silence, Flush, and the merge and normalisation rule,
 * which SetOnsets drives directly.
 */
#include "beat_analysis/onset_detector.h"
#include "beat_analysis/test_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace brevant;

namespace {

// Owns one detector for a test's scope. Create is expected to succeed, and Destroy runs on scope
// exit, which also copes with the null left by a failed Create.
struct DetectorPtr {
    OnsetDetector* d = nullptr;
    DetectorPtr(std::int32_t rate, std::int32_t channels) { EXPECT_EQ(OnsetDetector::Create(rate, channels, &d), OK); }
    ~DetectorPtr() { OnsetDetector::Destroy(d); }
    OnsetDetector* operator->() const { return d; }
};

// Decaying noise bursts at the given sample positions over a faint noise floor.
std::vector<float> Clicks(std::int32_t frames, const std::vector<std::int32_t>& at, float floor = 1e-3f) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    // A fixed seed makes every call with the same arguments return the same samples, which the
    // exact comparisons between feeds rely on. The floor and the bursts draw from one stream, so
    // the burst noise also depends on the click list.
    brevant::testing::Lcg noise{99u};
    for (auto& s : out) s = noise() * floor;
    for (std::int32_t p : at) {
        float env = 0.9f;
        // Each burst lasts at most 2000 samples and is cut at the buffer end. Its envelope starts
        // at 0.9 and after 2000 steps of 0.997 is down to about 0.0022, near the default floor.
        // Bursts closer than 2000 samples overlap and add.
        for (std::int32_t i = 0; i < 2000 && p + i < frames; ++i) {
            out[static_cast<std::size_t>(p + i)] += noise() * env;
            env *= 0.997f;
        }
    }
    return out;
}

// Runs one fresh detector over the channels in blocks of `block` frames. Every channel must be as
// long as channel 0, and the last block is shortened: for example, 10000 frames in blocks of 4096
// give 4096, 4096 and 1808.
std::vector<EventRecord> Feed(std::int32_t rate, const std::vector<std::vector<float>>& channels, std::int32_t block,
                              bool flush = true) {
    DetectorPtr d(rate, static_cast<std::int32_t>(channels.size()));
    const auto frames = static_cast<std::int32_t>(channels[0].size());
    std::vector<const float*> ptrs(channels.size());
    for (std::int32_t at = 0; at < frames; at += block) {
        for (std::size_t c = 0; c < channels.size(); ++c) ptrs[c] = channels[c].data() + at;
        EXPECT_EQ(d->Process(ptrs.data(), std::min(block, frames - at)), OK);
    }
    if (flush) d->Flush();
    const EventList& l = d->Onsets();
    // Copies the records out because the list is destroyed with the detector at the end of this
    // scope.
    return std::vector<EventRecord>(l.items(), l.items() + l.count());
}

// Values are compared with EXPECT_EQ, not a tolerance, so differently split feeds must give
// bit-identical results.
void ExpectSame(const std::vector<EventRecord>& a, const std::vector<EventRecord>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].value, b[i].value) << i;
    }
}

// Replaces the list so MergeAndNormalise can be checked on hand-made input, independent of the
// analysis.
void SetOnsets(OnsetDetector* d, const std::vector<std::pair<std::int32_t, float>>& list) {
    d->Onsets().Clear();
    for (auto [p, v] : list) d->Onsets().Append(p, v);
}

}  // namespace

// The {0, 0} and {INT32_MAX, 0} rows have both arguments wrong and expect the rate error, so the
// rate must be checked first.
TEST(OnsetDetector, FactoryChecksRateThenChannels) {
    const struct {
        std::int32_t rate, channels, expect;
    } cases[] = {
        {11024, 2, ERR_SAMPLE_RATE},
        {0, 0, ERR_SAMPLE_RATE},
        {-44100, 1, ERR_SAMPLE_RATE},
        {44100, 0, ERR_CHANNELS},
        {44100, -1, ERR_CHANNELS},
        {11025, 1, OK},
        {96000, 8, OK},
        {357913941, 1, OK},
        {357913942, 1, ERR_SAMPLE_RATE},  // six seconds still fit int32
        {INT32_MAX, 0, ERR_SAMPLE_RATE},
    };
    for (const auto& c : cases) {
        // Starts non-null, pointing at itself, so the test sees whether a failing Create writes
        // null into *out.
        OnsetDetector* d = reinterpret_cast<OnsetDetector*>(&d);
        EXPECT_EQ(OnsetDetector::Create(c.rate, c.channels, &d), c.expect) << c.rate << "/" << c.channels;
        EXPECT_EQ(d == nullptr, c.expect != OK);
        OnsetDetector::Destroy(d);
    }
    // A null out pointer is rejected as invalid.
    EXPECT_EQ(OnsetDetector::Create(44100, 2, nullptr), ERR_INVALID);
}

// At 44100 Hz the gap of 2205 samples is 50 ms and the offset of 485 is about 11 ms. At 22050 Hz,
// 0.05 × 22050 = 1102.5 becomes 1102, so the gap is truncated. 48001 Hz is the first rate with the
// 4096 frame.
TEST(OnsetDetector, SizesFollowTheSampleRate) {
    const struct {
        std::int32_t rate, frame, history, taps, refractory, gap, lead, offset, extension;
    } cases[] = {
        {44100, 2048, 67, 16, 20, 2205, 8, 485, 0}, {48000, 2048, 73, 18, 22, 2400, 9, 528, 0},
        {48001, 4096, 73, 18, 22, 2400, 9, 528, 2}, {96000, 4096, 145, 36, 45, 4800, 18, 1056, 0},
        {22050, 2048, 34, 8, 10, 1102, 4, 242, 3},  {11025, 2048, 17, 4, 5, 551, 2, 121, 5},
    };
    for (const auto& c : cases) {
        DetectorPtr d(c.rate, 1);
        EXPECT_EQ(d->frameSize(), c.frame) << c.rate;
        EXPECT_EQ(d->historyLength(), c.history) << c.rate;
        // Half is the history length halved in integer arithmetic, for example 67 / 2 = 33.
        EXPECT_EQ(d->half(), c.history / 2) << c.rate;
        EXPECT_EQ(d->smoothingTaps(), c.taps) << c.rate;
        EXPECT_EQ(d->refractoryLength(), c.refractory) << c.rate;
        EXPECT_EQ(d->minimumGap(), c.gap) << c.rate;
        EXPECT_EQ(d->lead(), c.lead) << c.rate;
        EXPECT_EQ(d->onsetOffset(), c.offset) << c.rate;
        EXPECT_EQ(d->leadExtension(), c.extension) << c.rate;
    }
    DetectorPtr d(44100, 1);
    const float* c = d->smoothingCoefficients();
    // Tap i is sin² of (i + 1)·π / (taps + 1). With 16 taps the denominator is 17, so c[7] is one
    // of the two equal middle taps.
    EXPECT_NEAR(c[0], std::pow(std::sin(3.1415927 / 17), 2), 1e-6);
    EXPECT_NEAR(c[7], std::pow(std::sin(8 * 3.1415927 / 17), 2), 1e-6);
    const float* r = d->refractoryWindow();
    EXPECT_EQ(r[4], 1.0f);  // an onset 5 frames on must at least match the last score
    EXPECT_EQ(r[9], 1.0f);
    // From index length / 2 onwards, r[i] is sin²((i + 1)·π / (length + 1)), falling from r[10]
    // towards zero at r[19].
    EXPECT_NEAR(r[10], std::pow(std::sin(11 * 3.1415927 / 21), 2), 1e-6);
    EXPECT_NEAR(r[19], std::pow(std::sin(20 * 3.1415927 / 21), 2), 1e-6);
}

TEST(OnsetDetector, ClickTrainGivesOneOnsetPerClick) {
    // Clicks out of near silence, so that the amplitude check of the lead window decides too.
    // Low rates and rates just above the frame switch need the lead window's forward reach.
    const struct {
        std::int32_t rate, earliest, latest;  // onset minus click, in ms
    } cases[] = {{44100, 0, 23},   {48000, 0, 23},   {32000, -10, 23}, {22050, -40, 10},
                 {11025, -70, 10}, {48001, -40, 30}, {50000, -40, 30}, {96000, -10, 30}};
    for (const auto& c : cases) {
        std::vector<std::int32_t> at;
        // Places a click every 0.45 s starting at 0.25 s, giving eighteen clicks in eight seconds.
        // At 44100 Hz they fall at 11025, 30870, 50715 and so on.
        for (std::int32_t p = c.rate / 4; p < 8 * c.rate; p += c.rate * 45 / 100) at.push_back(p);
        const auto onsets = Feed(c.rate, {Clicks(8 * c.rate, at)}, 4096);
        ASSERT_EQ(onsets.size(), at.size()) << c.rate;
        for (std::size_t i = 0; i < at.size(); ++i) {
            // Positive when the onset is reported after the click; the per-rate bounds are in
            // milliseconds.
            const double ms = 1000.0 * (onsets[i].position - at[i]) / c.rate;
            EXPECT_GE(ms, c.earliest) << c.rate << " click " << i;
            EXPECT_LT(ms, c.latest) << c.rate << " click " << i;
            EXPECT_GT(onsets[i].value, 0.0f);
            // 0.9503 leaves float slack above the largest normalised strength, 1 − e⁻³ ≈ 0.9502.
            EXPECT_LE(onsets[i].value, 0.9503f);
        }
    }
}

TEST(OnsetDetector, BlockSizesAndChannelSplitDoNotChangeTheOnsets) {
    const std::int32_t rate = 44100, frames = 5 * rate;
    std::vector<std::int32_t> at;
    // Clicks every 14000 samples from 3000, sixteen of them in the five seconds.
    for (std::int32_t p = 3000; p < frames; p += 14000) at.push_back(p);
    const std::vector<float> mono = Clicks(frames, at);
    // Two channels whose plain sum is the mono signal.
    std::vector<float> left(mono.size()), right(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // The quarter split is not exact in float, so the reference is fed the recomputed sum left
        // + right rather than mono. The detector sums the channels itself and has to reach the
        // same bits.
        left[i] = mono[i] * 0.25f;
        right[i] = mono[i] - left[i];
    }
    std::vector<float> summed(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) summed[i] = left[i] + right[i];

    const auto reference = Feed(rate, {summed}, 256);
    ASSERT_GT(reference.size(), 5u);
    ExpectSame(Feed(rate, {left, right}, 256), reference);
    ExpectSame(Feed(rate, {summed}, frames), reference);  // far beyond the ring: split inside
    ExpectSame(Feed(rate, {summed}, 32768), reference);
    // 1000 is not a multiple of the hop, so frames straddle block borders.
    ExpectSame(Feed(rate, {summed}, 1000), reference);

    const std::int32_t shortFrames = rate;  // sample by sample on one second
    std::vector<float> head(summed.begin(), summed.begin() + shortFrames);
    // One-sample blocks against one block holding the whole second.
    ExpectSame(Feed(rate, {head}, 1), Feed(rate, {head}, shortFrames));
}

TEST(OnsetDetector, SilenceAndNonPositiveInputGiveNoOnsets) {
    const std::int32_t rate = 44100, frames = 3 * rate;
    EXPECT_TRUE(Feed(rate, {std::vector<float>(frames, 0.0f)}, 4096).empty());
    // Loud but never above zero: the lead window holds no positive peak.
    std::vector<std::int32_t> at = {20000, 60000, 100000};
    std::vector<float> neg = Clicks(frames, at);
    for (auto& s : neg) s = -std::fabs(s);
    EXPECT_TRUE(Feed(rate, {neg}, 4096).empty());

    DetectorPtr d(rate, 2);
    // With null channels nothing is appended; the call only analyses what is buffered, which here
    // is nothing.
    EXPECT_EQ(d->Process(nullptr, 100), OK);
    // The negative count is rejected even though channels is null.
    EXPECT_EQ(d->Process(nullptr, -1), ERR_INVALID);
    EXPECT_EQ(d->Flush(), OK);
    EXPECT_EQ(d->Onsets().Count(), 0);
}

TEST(OnsetDetector, FlushAnalysesHalfAHistoryMoreAndStreamGoesOn) {
    const std::int32_t rate = 44100;
    DetectorPtr d(rate, 1);
    std::vector<float> block(10000, 0.0f);
    const float* ch[] = {block.data()};
    d->Process(ch, 10000);
    const std::int32_t before = d->frameCount();
    // (10000 − 2048) / 256 = 31 hops after the first full frame, so 32 frames.
    EXPECT_EQ(before, (10000 - 2048) / 256 + 1);
    d->Flush();
    // Compared with GE, which allows Flush to stop a few frames beyond half more.
    EXPECT_GE(d->frameCount(), before + d->half());
    d->Process(ch, 10000);
    // Process keeps working after Flush and adds frames beyond those.
    EXPECT_GT(d->frameCount(), before + d->half());
}

TEST(OnsetDetector, MergeKeepsTheStrongestOfCloseOnsetsAndNormalises) {
    DetectorPtr d(44100, 1);
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, float>> in;
        std::vector<std::pair<std::int32_t, float>> out;
    };
    // The strongest cluster always gets top: its sum equals the largest sum, so its value is 1 −
    // exp(−3 · 1).
    const float top = 1.0f - std::exp(-3.0f);
    // Positions are in samples at 44100 Hz, where the gap is 2205. Onsets 1764 apart merge, while
    // onsets exactly 2205 apart stay separate. In the sums case, 0, 1000 and 3000 all lie within
    // 2205 of the strongest at 1000, so that cluster sums to 2.1, which becomes the divisor for
    // the far 0.05.
    const Case cases[] = {
        {"one onset", {{5000, 0.3f}}, {{5000, top}}},
        {"40 ms apart merge at the stronger", {{1000, 0.5f}, {2764, 1.0f}}, {{2764, top}}},
        {"50 ms apart stay", {{1000, 0.5f}, {3205, 1.0f}}, {{1000, 1.0f - std::exp(-1.5f)}, {3205, top}}},
        {"sums decide the scale",
         {{0, 0.2f}, {1000, 1.0f}, {3000, 0.9f}, {10000, 0.05f}},
         {{1000, top}, {10000, 1.0f - std::exp(-3.0f * 0.05f / 2.1f)}}},
        // A neighbour absorbed twice still counts twice, so the weakest far onset is never visited.
        {"double count drops the last",
         {{0, 1.0f}, {2000, 0.5f}, {4000, 0.8f}, {20000, 0.1f}},
         {{0, top}, {4000, 1.0f - std::exp(-3.0f * 0.8f / 1.5f)}}},
        // A non-positive strength must not erase the cluster found before it.
        {"negative strength", {{0, 0.7f}, {9000, -0.2f}, {20000, -0.1f}}, {{0, top}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SetOnsets(d.d, c.in);
        d->MergeAndNormalise();
        const EventList& l = d->Onsets();
        ASSERT_EQ(l.count(), static_cast<std::int32_t>(c.out.size())) << c.name;
        for (std::size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(l[i].position, c.out[i].first) << c.name;
            EXPECT_NEAR(l[i].value, c.out[i].second, 1e-5) << c.name;
            // Every kept record's aux1 is expected to be zero.
            EXPECT_EQ(l[i].aux1, 0.0f);
        }
    }
}

namespace {

// A plain, slow detector written straight from the rules at 44100 Hz (one band, whole ring moved
// every hop, explicit band edges), as an oracle for the streaming one.
class ReferenceDetector {
public:
    // Uses the generic vector routines and a 2048-point FFT with a symmetric Blackman window. The
    // constants below are the 44100 Hz row of the size table.
    ReferenceDetector() {
        const VectorRoutines& v = VectorRoutinesFor(CpuBuild::Generic);
        EXPECT_EQ(v.CreateWindowedFft(&fft_, N, 1, WINDOW_BLACKMAN_SYMMETRIC), OK);
        for (int i = 0; i < M; ++i) c_[i] = SinSq(i, M);
        // Refractory weights are 1 for the first R / 2 = 10 gaps, so any onset within ten frames
        // must at least match the last score.
        for (int i = 0; i < R; ++i) r_[i] = i < R / 2 ? 1.0f : SinSq(i, R);
    }
    ~ReferenceDetector() { VectorRoutinesFor(CpuBuild::Generic).DestroyWindowedFft(&fft_); }

    void Process(const std::vector<float>& samples) {
        // Keeps every sample; Frame removes one hop from the front per full frame.
        ring_.insert(ring_.end(), samples.begin(), samples.end());
        while (static_cast<int>(ring_.size()) >= N) Frame();
    }

    std::vector<EventRecord> Flush() {
        const int target = frameCount_ + half;
        while (frameCount_ < target) Process(std::vector<float>(N + 256, 0.0f));
        const int n = static_cast<int>(onsets_.size());
        int remaining = n, best = 0;
        float maxSum = 0.0f;
        // Each round takes the largest positive value as a cluster centre and absorbs its
        // contiguous neighbours on each side that are closer than gap. The centre then stores
        // minus the cluster sum, and the absorbed entries become zero.
        while (remaining > 0) {
            float m = 0.0f;
            for (int i = 0; i < n; ++i)
                if (onsets_[i].value > m) best = i, m = onsets_[i].value;
            // Absorbed entries count down remaining even if an earlier round already zeroed them,
            // which is why the double-count case stops before its last onset.
            for (int j = best - 1; j >= 0 && onsets_[best].position - onsets_[j].position < gap; --j)
                m += onsets_[j].value, onsets_[j].value = 0.0f, --remaining;
            for (int j = best + 1; j < n && onsets_[j].position - onsets_[best].position < gap; ++j)
                m += onsets_[j].value, onsets_[j].value = 0.0f, --remaining;
            // The largest cluster sum sets the scale: a cluster with sum s becomes 1 − exp(−3 s /
            // maxSum).
            maxSum = std::max(maxSum, m);
            onsets_[best].value = -m;
            --remaining;
        }
        std::vector<EventRecord> kept;
        for (const EventRecord& e : onsets_)
            if (e.value < 0.0f) kept.push_back({e.position, 1.0f - std::exp(3.0f * e.value / maxSum), 0, 0});
        return kept;
    }

private:
    static constexpr int N = 2048, H = 67, half = 33, M = 16, R = 20, gap = 2205, L = 8, offset = 485;
    // Six seconds of samples at 44100 Hz.
    static constexpr int statsInterval = 264600;
    static float SinSq(int i, int count) {
        // Pi is rounded to float before widening, so the taps follow that float value.
        const double s = std::sin((i + 1) * static_cast<double>(3.1415927f) / (count + 1));
        return static_cast<float>(s * s);
    }

    void Frame() {
        ++frameCount_;
        std::vector<float> cur(ring_.begin(), ring_.begin() + N);
        float peak = 0.0f, sum = 0.0f;
        // The amplitude peak looks only at the frame's first hop and starts at zero, so a hop with
        // no positive sample gives zero.
        for (int i = 0; i < 256; ++i)
            if (cur[i] > peak) peak = cur[i];
        for (float x : cur) sum += x;
        // Removes the frame mean before the transform.
        for (float& x : cur) x -= sum / N;
        peakHistory_.erase(peakHistory_.begin());
        peakHistory_.push_back(peak);
        std::vector<float> packed(N);
        fft_->Forward(packed.data(), cur.data());
        cur.assign(N / 2, 0.0f);
        VectorRoutinesFor(CpuBuild::Generic).MagnitudeSpectrum(cur.data(), packed.data(), N / 2);

        float total = 0.0f;
        // Past the interval each average collapses to a single entry of weight one, so older
        // frames stop outweighing newer material.
        if (statsCounter_ > statsInterval) {
            if (acceptedCount_ != 0) acceptedSum_ /= acceptedCount_, acceptedCount_ = 1;
            if (rejectedCount_ != 0) rejectedSum_ /= rejectedCount_, rejectedCount_ = 1;
            statsCounter_ = 0;
        }
        float flux = 0.0f;
        const int hi = N / 2 - 1;
        // Computes spectral flux per bin against the maximum of the three neighbouring bins two
        // frames back. A bin counts only when both the previous and the current magnitude exceed
        // that reference.
        for (int i = 0; i <= hi; ++i) {
            float ref = older_[i];
            if (i > 0) ref = std::max(ref, older_[i - 1]);
            if (i < hi) ref = std::max(ref, older_[i + 1]);
            if (std::min(previous_[i], cur[i]) > ref) flux += std::max(previous_[i], cur[i]) - ref;
        }
        smoothing_.insert(smoothing_.begin(), flux);
        smoothing_.pop_back();
        float y = 0.0f;
        // Applies the sin² taps to the flux values, newest first.
        for (int j = 0; j < M; ++j) y += smoothing_[j] * c_[j];
        // Running mean of the H history values, updated by dropping the oldest value and adding
        // the newest.
        runningMean_ = runningMean_ - history_[0] / H + y / H;
        history_.erase(history_.begin());
        history_.push_back(y);
        const float score = Score();
        if (score != 0.0f) total += score;
        // Requires more than half frames, so the history centre holds a real frame, plus a
        // non-zero score and an amplitude above 0.01.
        if (frameCount_ > half && total != 0.0f && peakAmplitude_ > 0.01f) {
            onsets_.push_back({onsetPosition_, total, 0, 0});
            previousAmplitude_ = peakAmplitude_;
        }
        // Ages the spectrum to previous and then older, which gives the two-frame look-back used
        // by the flux.
        older_ = previous_;
        previous_ = cur;
        ring_.erase(ring_.begin(), ring_.begin() + 256);
        statsCounter_ += 256;
    }

    float Score() {
        // The candidate is the history centre, half frames old. Only a strict local maximum can
        // score, and the latest strict local minimum is kept as the base for rise.
        const float v = history_[half], left = history_[half - 1], right = history_[half + 1];
        if (v < left && v < right) localMin_ = v;
        if (!(v > left && v > right)) return 0.0f;
        const float thr = 1.28f * runningMean_;
        const float ratio = thr == 0.0f ? 0.0f : v / thr;
        const float rise = v - localMin_;
        const float avgRejected = rejectedCount_ == 0 ? 0.0f : rejectedSum_ / rejectedCount_;
        const float avgAccepted = acceptedCount_ == 0 ? 0.0f : acceptedSum_ / acceptedCount_;
        peakAmplitude_ = 0.0f;
        // The window is the first L peak entries: the candidate frame and the L − 1 frames before
        // it.
        for (int i = 0; i < L; ++i) peakAmplitude_ = std::max(peakAmplitude_, peakHistory_[i]);
        // For example, frameCount 100 gives (100 − 33)·256 − 485 = 16667.
        onsetPosition_ = (frameCount_ - half) * 256 - offset;
        // Compares the last accepted peak flux with this one, scaled by the amplitude change since
        // the last appended onset. The first acceptance route needs this below 4.
        const float level = (v == 0.0f ? 0.0f : lastPeakFlux_ / v) * peakAmplitude_ / previousAmplitude_;
        // A candidate is accepted either above 1.28 × mean with a rise beyond the average rejected
        // rise, or above 0.8 of that threshold with a rise beyond 0.7 of the average accepted
        // rise. Every other candidate feeds the rejected average.
        if (!((v > thr && rise > avgRejected && level < 4.0f) || (ratio > 0.8f && rise > 0.7f * avgAccepted))) {
            rejectedSum_ += rise;
            rejectedCount_ += 1;
            return 0.0f;
        }
        const float score = (0.8f * rise + v) / 2.0f;
        const int frame = onsetPosition_ / 256;
        const int g = frame - lastOnsetFrame_;
        // Within R frames of the last onset the score must reach r[g − 1] times the last score.
        // Candidates dropped here do not update the rejected statistics.
        if (g >= 1 && g <= R && score < r_[g - 1] * lastScore_) return 0.0f;
        lastScore_ = score, lastOnsetFrame_ = frame, lastPeakFlux_ = v;
        // Only candidates above the full threshold feed the accepted average.
        if (ratio > 1.0f) acceptedSum_ += rise, acceptedCount_ += 1;
        return score;
    }

    WindowedFft* fft_ = nullptr;
    float c_[M], r_[R];
    std::vector<float> ring_;
    int frameCount_ = 0;
    std::vector<float> previous_ = std::vector<float>(N / 2, 0.0f), older_ = std::vector<float>(N / 2, 0.0f);
    std::vector<float> peakHistory_ = std::vector<float>(L + half, 0.0f);
    std::vector<float> smoothing_ = std::vector<float>(M, 0.0f);
    std::vector<float> history_ = std::vector<float>(H, 0.0f);
    float runningMean_ = 0, localMin_ = 0, acceptedSum_ = 0, acceptedCount_ = 0, rejectedSum_ = 0, rejectedCount_ = 0;
    float lastScore_ = 0, lastPeakFlux_ = 0, peakAmplitude_ = 0, previousAmplitude_ = 1.0f;
    int lastOnsetFrame_ = 0, onsetPosition_ = 0, statsCounter_ = 0;
    std::vector<EventRecord> onsets_;
};

}  // namespace

TEST(OnsetDetector, AgreesWithAPlainDetectorWrittenFromTheRules) {
    // Twelve seconds, quieter after the statistics are renormalised at six; soft clicks at uneven
    // places and echoes shortly after loud ones give rejected and refractory candidates too.
    const std::int32_t frames = 12 * 44100;
    std::vector<float> signal = brevant::testing::Drums(131.0f, 12.0);
    std::vector<std::int32_t> at;
    brevant::testing::Lcg rng{7u};
    // Click positions advance by 7000 to 15999 samples, and about a third of them get an echo 3000
    // to 4999 samples later.
    for (std::int32_t pos = 3000; pos < frames - 5000;) {
        const std::uint32_t seed = rng.Next();
        at.push_back(pos);
        if (seed % 3 == 0) at.push_back(pos + 3000 + static_cast<std::int32_t>(seed % 2000));  // echo
        pos += 7000 + static_cast<std::int32_t>(seed % 9000);
    }
    std::vector<float> clicks = Clicks(frames, at, 0.002f);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        // The level drop at six seconds coincides with the reference's statistics interval.
        const float level = i < 6 * 44100 ? 0.7f : 0.2f;
        // The click gain steps through 0.05, 0.125, 0.2, 0.275 and 0.35, changing every 7919
        // samples.
        const float soft = 0.05f + 0.3f * static_cast<float>((i / 7919) % 5) / 4.0f;
        signal[i] = level * signal[i] + soft * clicks[i];
    }

    ReferenceDetector ref;
    ref.Process(signal);
    const std::vector<EventRecord> expected = ref.Flush();
    // Blocks of 3000, not a multiple of the hop, against the reference's single block.
    const std::vector<EventRecord> got = Feed(44100, {signal}, 3000);
    ASSERT_GT(expected.size(), 40u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].position, expected[i].position) << i;
        // Positions must match exactly; strengths only need to agree within 1e-4.
        EXPECT_NEAR(got[i].value, expected[i].value, 1e-4) << i;
    }
}
