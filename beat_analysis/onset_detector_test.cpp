#include "onset_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace brevant;

namespace {

struct DetectorPtr {
    OnsetDetector* d = nullptr;
    DetectorPtr(std::int32_t rate, std::int32_t channels) {
        EXPECT_EQ(OnsetDetector::Create(rate, channels, &d), OK);
    }
    ~DetectorPtr() { OnsetDetector::Destroy(d); }
    OnsetDetector* operator->() const { return d; }
};

// Decaying noise bursts at the given sample positions over a faint noise floor.
std::vector<float> Clicks(std::int32_t frames, const std::vector<std::int32_t>& at, float floor = 1e-3f) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    std::uint32_t seed = 99u;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    for (auto& s : out) s = noise() * floor;
    for (std::int32_t p : at) {
        float env = 0.9f;
        for (std::int32_t i = 0; i < 2000 && p + i < frames; ++i) {
            out[static_cast<std::size_t>(p + i)] += noise() * env;
            env *= 0.997f;
        }
    }
    return out;
}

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
    return std::vector<EventRecord>(l.items(), l.items() + l.count());
}

void ExpectSame(const std::vector<EventRecord>& a, const std::vector<EventRecord>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].value, b[i].value) << i;
    }
}

void SetOnsets(OnsetDetector* d, const std::vector<std::pair<std::int32_t, float>>& list) {
    d->Onsets().Clear();
    for (auto [p, v] : list) d->Onsets().Append(p, v);
}

}  // namespace

TEST(OnsetDetector, FactoryChecksRateThenChannels) {
    const struct {
        std::int32_t rate, channels, expect;
    } cases[] = {
        {11024, 2, ERR_SAMPLE_RATE}, {0, 0, ERR_SAMPLE_RATE}, {-44100, 1, ERR_SAMPLE_RATE},
        {44100, 0, ERR_CHANNELS},    {44100, -1, ERR_CHANNELS}, {11025, 1, OK}, {96000, 8, OK},
    };
    for (const auto& c : cases) {
        OnsetDetector* d = reinterpret_cast<OnsetDetector*>(&d);
        EXPECT_EQ(OnsetDetector::Create(c.rate, c.channels, &d), c.expect) << c.rate << "/" << c.channels;
        EXPECT_EQ(d == nullptr, c.expect != OK);
        OnsetDetector::Destroy(d);
    }
    EXPECT_EQ(OnsetDetector::Create(44100, 2, nullptr), ERR_INVALID);
}

TEST(OnsetDetector, SizesFollowTheSampleRate) {
    const struct {
        std::int32_t rate, frame, history, taps, refractory, gap, lead, offset, extension;
    } cases[] = {
        {44100, 2048, 67, 16, 20, 2205, 8, 485, 0},
        {48000, 2048, 73, 18, 22, 2400, 9, 528, 0},
        {48001, 4096, 73, 18, 22, 2400, 9, 528, 2},
        {96000, 4096, 145, 36, 45, 4800, 18, 1056, 0},
        {22050, 2048, 34, 8, 10, 1102, 4, 242, 3},
        {11025, 2048, 17, 4, 5, 551, 2, 121, 5},
    };
    for (const auto& c : cases) {
        DetectorPtr d(c.rate, 1);
        EXPECT_EQ(d->frameSize(), c.frame) << c.rate;
        EXPECT_EQ(d->historyLength(), c.history) << c.rate;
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
    EXPECT_NEAR(c[0], std::pow(std::sin(3.1415927 / 17), 2), 1e-6);
    EXPECT_NEAR(c[7], std::pow(std::sin(8 * 3.1415927 / 17), 2), 1e-6);
    const float* r = d->refractoryWindow();
    EXPECT_EQ(r[4], 1.0f);  // an onset 5 frames on must at least match the last score
    EXPECT_EQ(r[9], 1.0f);
    EXPECT_NEAR(r[10], std::pow(std::sin(11 * 3.1415927 / 21), 2), 1e-6);
    EXPECT_NEAR(r[19], std::pow(std::sin(20 * 3.1415927 / 21), 2), 1e-6);
}

TEST(OnsetDetector, ClickTrainGivesOneOnsetPerClick) {
    // Clicks out of near silence, so that the amplitude check of the lead window decides too.
    // Low rates and rates just above the frame switch need the lead window's forward reach.
    const struct {
        std::int32_t rate, earliest, latest;  // onset minus click, in ms
    } cases[] = {{44100, 0, 23}, {48000, 0, 23}, {32000, -10, 23}, {22050, -40, 10},
                 {11025, -70, 10}, {48001, -40, 30}, {50000, -40, 30}, {96000, -10, 30}};
    for (const auto& c : cases) {
        std::vector<std::int32_t> at;
        for (std::int32_t p = c.rate / 4; p < 8 * c.rate; p += c.rate * 45 / 100) at.push_back(p);
        const auto onsets = Feed(c.rate, {Clicks(8 * c.rate, at)}, 4096);
        ASSERT_EQ(onsets.size(), at.size()) << c.rate;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const double ms = 1000.0 * (onsets[i].position - at[i]) / c.rate;
            EXPECT_GE(ms, c.earliest) << c.rate << " click " << i;
            EXPECT_LT(ms, c.latest) << c.rate << " click " << i;
            EXPECT_GT(onsets[i].value, 0.0f);
            EXPECT_LE(onsets[i].value, 0.9503f);
        }
    }
}

TEST(OnsetDetector, BlockSizesAndChannelSplitDoNotChangeTheOnsets) {
    const std::int32_t rate = 44100, frames = 5 * rate;
    std::vector<std::int32_t> at;
    for (std::int32_t p = 3000; p < frames; p += 14000) at.push_back(p);
    const std::vector<float> mono = Clicks(frames, at);
    // Two channels whose plain sum is the mono signal.
    std::vector<float> left(mono.size()), right(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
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
    ExpectSame(Feed(rate, {summed}, 1000), reference);

    const std::int32_t shortFrames = rate;  // sample by sample on one second
    std::vector<float> head(summed.begin(), summed.begin() + shortFrames);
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
    EXPECT_EQ(d->Process(nullptr, 100), OK);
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
    EXPECT_EQ(before, (10000 - 2048) / 256 + 1);
    d->Flush();
    EXPECT_GE(d->frameCount(), before + d->half());
    d->Process(ch, 10000);
    EXPECT_GT(d->frameCount(), before + d->half());
}

TEST(OnsetDetector, MergeKeepsTheStrongestOfCloseOnsetsAndNormalises) {
    DetectorPtr d(44100, 1);
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, float>> in;
        std::vector<std::pair<std::int32_t, float>> out;
    };
    const float top = 1.0f - std::exp(-3.0f);
    const Case cases[] = {
        {"one onset", {{5000, 0.3f}}, {{5000, top}}},
        {"40 ms apart merge at the stronger", {{1000, 0.5f}, {2764, 1.0f}}, {{2764, top}}},
        {"50 ms apart stay", {{1000, 0.5f}, {3205, 1.0f}},
         {{1000, 1.0f - std::exp(-1.5f)}, {3205, top}}},
        {"sums decide the scale",
         {{0, 0.2f}, {1000, 1.0f}, {3000, 0.9f}, {10000, 0.05f}},
         {{1000, top}, {10000, 1.0f - std::exp(-3.0f * 0.05f / 2.1f)}}},
        // A neighbour absorbed twice still counts twice, so the weakest far onset is never visited.
        {"double count drops the last", {{0, 1.0f}, {2000, 0.5f}, {4000, 0.8f}, {20000, 0.1f}},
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
            EXPECT_EQ(l[i].aux1, 0.0f);
        }
    }
}
