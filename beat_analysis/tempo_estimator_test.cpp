#include "tempo_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace brevant;

namespace {

constexpr double kPi = std::numbers::pi;

struct Estimate {
    float folded = -1.0f;
    float raw = -1.0f;
    std::int32_t best = -1;
};

Estimate RunEstimator(const std::vector<float>& samples, std::int32_t rate, std::int32_t bands = 3) {
    TempoEstimator* e = nullptr;
    EXPECT_EQ(TempoEstimator::Create(bands, 2048, 256, static_cast<std::int32_t>(samples.size()), rate, &e), OK);
    if (!e) return {};
    e->Process(samples.data());
    Estimate r;
    r.raw = e->rawTempo();
    r.best = e->bestBand();
    r.folded = e->GetTempo();
    EXPECT_EQ(e->rawTempo(), r.folded);  // the fold is kept
    TempoEstimator::Destroy(e);
    return r;
}

struct Lcg {
    std::uint32_t seed = 2024u;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
};

// A kick (decaying 55 Hz tone with a noise click) on every beat and a noise burst between beats.
std::vector<float> Drums(double bpm, std::int32_t rate, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    const double period = 60.0 * rate / bpm;
    Lcg noise;
    for (int beat = 0;; ++beat) {
        const auto start = static_cast<std::size_t>(0.05 * rate + beat * period);
        if (start >= out.size()) break;
        const float accent = beat % 4 == 0 ? 1.0f : 0.7f;
        for (std::size_t i = 0; i < static_cast<std::size_t>(rate / 5) && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            float s = static_cast<float>(0.8 * std::sin(2.0 * kPi * 55.0 * t) * std::exp(-t * 18.0));
            if (i < 80) s += 0.6f * noise();
            out[start + i] += accent * s;
        }
        const auto hat = static_cast<std::size_t>(start + period / 2);
        for (std::size_t i = 0; i < static_cast<std::size_t>(rate / 25) && hat + i < out.size(); ++i)
            out[hat + i] += 0.25f * noise() * static_cast<float>(std::exp(-static_cast<double>(i) / (rate / 200.0)));
    }
    return out;
}

// Smooth 6 kHz tone bursts: the only rises are in the top band.
std::vector<float> HighBursts(double bpm, std::int32_t rate, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    const double period = 60.0 * rate / bpm;
    const std::size_t attack = static_cast<std::size_t>(rate / 100), length = static_cast<std::size_t>(rate / 10);
    for (int beat = 0;; ++beat) {
        const auto start = static_cast<std::size_t>(0.05 * rate + beat * period);
        if (start >= out.size()) break;
        for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
            const double env = i < attack ? 0.5 - 0.5 * std::cos(kPi * i / attack)
                                          : 0.5 + 0.5 * std::cos(kPi * (i - attack) / (length - attack));
            out[start + i] += static_cast<float>(0.5 * env * std::sin(2.0 * kPi * 6000.0 * i / rate));
        }
    }
    return out;
}

bool IsTempoOrOctave(float tempo, double bpm) {
    for (double f : {0.5, 1.0, 2.0})
        if (std::fabs(tempo - bpm * f) <= 0.02 * bpm * f) return true;
    return false;
}

}  // namespace

TEST(TempoEstimator, BandsFramesAndSizesFollowTheSampleRate) {
    struct Case {
        std::int32_t rate;
        std::int32_t bands;
    };
    const Case cases[] = {{44100, 3}, {48000, 3}, {30000, 3}, {29998, 2}, {22050, 2}, {11025, 2}, {4400, 2}, {4000, 1}, {300, 0}};
    for (const Case& c : cases) {
        TempoEstimator* e = nullptr;
        ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, 24 * c.rate, c.rate, &e), OK) << c.rate;
        EXPECT_EQ(e->bandCount(), c.bands) << c.rate;
        for (int b = 0; b < c.bands; ++b) EXPECT_LE(e->band(b).hi(), 1024) << c.rate;
        TempoEstimator::Destroy(e);
    }

    TempoEstimator* e = nullptr;
    ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, 24 * 44100, 44100, &e), OK);
    EXPECT_EQ(e->frameCount(), 4126);
    const std::int32_t ranges[3][2] = {{0, 9}, {36, 102}, {185, 697}};
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(e->band(b).lo(), ranges[b][0]);
        EXPECT_EQ(e->band(b).hi(), ranges[b][1]);
        EXPECT_EQ(e->band(b).autocorrelator().size(), 16384);
    }
    TempoEstimator::Destroy(e);

    ASSERT_EQ(TempoEstimator::Create(1, 2048, 256, 2048 + 256 * 1024, 44100, &e), OK);
    EXPECT_EQ(e->band(0).autocorrelator().size(), 2048);  // F a power of two: exactly 2F
    TempoEstimator::Destroy(e);
}

TEST(TempoEstimator, CreateRefusesBadArguments) {
    struct Case {
        std::int32_t frameSize, hop, samples, rate;
    };
    const Case cases[] = {{2000, 256, 44100, 44100}, {2048, 0, 44100, 44100}, {2048, 256, -1, 44100}, {2048, 256, 44100, 0}};
    for (const Case& c : cases) {
        TempoEstimator* e = reinterpret_cast<TempoEstimator*>(1);
        EXPECT_EQ(TempoEstimator::Create(3, c.frameSize, c.hop, c.samples, c.rate, &e), ERR_INVALID);
        EXPECT_EQ(e, nullptr);
    }
    EXPECT_EQ(TempoEstimator::Create(3, 2048, 256, 1000, 44100, nullptr), ERR_INVALID);
    TempoEstimator::Destroy(nullptr);
}

TEST(TempoEstimator, FoldKeepsTheTempoWithinFiftyAndOneEighty) {
    const float cases[][2] = {{400, 100}, {20, 80}, {180, 180}, {50, 50}, {181, 90.5f}, {49, 98}, {0, 0}, {-30, 0}, {NAN, 0}, {INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(TempoEstimator::Fold(c[0]), c[1]) << c[0];
}

TEST(TempoEstimator, DrumPatternsGiveTheirTempo) {
    for (const double bpm : {120.0, 95.0}) {
        for (const std::int32_t rate : {44100, 22050}) {
            const Estimate r = RunEstimator(Drums(bpm, rate, 24.0), rate);
            EXPECT_TRUE(IsTempoOrOctave(r.folded, bpm)) << bpm << " BPM at " << rate << " Hz gave " << r.folded;
        }
    }
}

TEST(TempoEstimator, TopBandQuadruplesTheTempoOfItsLag) {
    // A beat period of 0.5 s is 86 frames; the top band reads that as 4 * 120 * 44100 / (86 * 256).
    const Estimate r = RunEstimator(HighBursts(120.0, 44100, 12.0), 44100);
    EXPECT_EQ(r.best, 2);
    EXPECT_NEAR(r.raw, 4 * 120.0 * 44100 / (86 * 256), 0.5);
    EXPECT_NEAR(r.folded, 120.2, 0.1);  // three halvings
}

TEST(TempoEstimator, NoPeriodicityGivesZero) {
    Estimate r = RunEstimator(std::vector<float>(24 * 44100, 0.0f), 44100);
    EXPECT_EQ(r.folded, 0.0f);
    r = RunEstimator(std::vector<float>(1000, 0.5f), 44100);  // shorter than one frame
    EXPECT_EQ(r.folded, 0.0f);

    TempoEstimator* e = nullptr;
    ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, 44100, 44100, &e), OK);
    e->Process(nullptr);
    EXPECT_EQ(e->GetTempo(), 0.0f);
    TempoEstimator::Destroy(e);
}

TEST(TempoEstimator, SilenceLeavesEveryBandWithoutSalience) {
    TempoEstimator* e = nullptr;
    ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, 4 * 44100, 44100, &e), OK);
    const std::vector<float> silence(4 * 44100, 0.0f);
    e->Process(silence.data());
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(e->salience(b), 0.0f);
        EXPECT_EQ(e->band(b).lag(), 0);
    }
    TempoEstimator::Destroy(e);
}
