/*
 * Tests TempoEstimator on synthetic signals. They check how bands, frame count and transform size
 * follow the sample rate, that bad arguments are refused, how the fold works, and that drum and
 * burst tempos are found. Silence, short and null input must give zero. A plain rewrite of the
 * rules, EstimatePlainly, recomputes every band's rises, lag and salience, the chosen band and the
 * raw tempo, and the estimator must agree with it. RunEstimator wraps the Create, Process, read
 * and Destroy sequence that each tempo check shares.
 */
#include "beat_analysis/tempo_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "beat_analysis/test_signal.h"

using namespace brevant;
using brevant::testing::IsTempoOrOctave;

namespace {

constexpr double kPi = std::numbers::pi;

// The -1 defaults let a failed Create, which returns this struct untouched, be told apart from a
// real tempo of 0.
struct Estimate {
    float folded = -1.0f;
    float raw = -1.0f;
    std::int32_t best = -1;
};

Estimate RunEstimator(const std::vector<float>& samples, std::int32_t rate, std::int32_t bands = 3) {
    TempoEstimator* e = nullptr;
    EXPECT_EQ(TempoEstimator::Create(bands, 2048, 256, static_cast<std::int32_t>(samples.size()), rate, &e), OK);
    // The failed Create has already been reported by the EXPECT above.
    if (!e) return {};
    e->Process(samples.data());
    Estimate r;
    // Raw tempo and best band are read before GetTempo, because GetTempo replaces the stored tempo
    // with its folded value, as the check below confirms.
    r.raw = e->rawTempo();
    r.best = e->bestBand();
    r.folded = e->GetTempo();
    EXPECT_EQ(e->rawTempo(), r.folded);  // the fold is kept
    TempoEstimator::Destroy(e);
    return r;
}

// A kick (decaying 55 Hz tone with a noise click) on every beat and a noise burst between beats.
std::vector<float> Drums(double bpm, std::int32_t rate, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    // Beat period in samples: 120 BPM at 44100 Hz gives 22050.
    const double period = 60.0 * rate / bpm;
    brevant::testing::Lcg noise{2024u};
    for (int beat = 0;; ++beat) {
        // Each start is computed from the beat index, not by adding periods, so truncation errors
        // do not build up. The first hit is at 0.05 s.
        const auto start = static_cast<std::size_t>(0.05 * rate + beat * period);
        if (start >= out.size()) break;
        const float accent = beat % 4 == 0 ? 1.0f : 0.7f;
        // The kick lasts rate/5 samples (0.2 s), with a 55 Hz tone under exp(-18 t) and noise only
        // in its first 80 samples. One Lcg with a fixed seed feeds both kick and hat, so the
        // signal is the same on every run.
        for (std::size_t i = 0; i < static_cast<std::size_t>(rate / 5) && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            float s = static_cast<float>(0.8 * std::sin(2.0 * kPi * 55.0 * t) * std::exp(-t * 18.0));
            if (i < 80) s += 0.6f * noise();
            out[start + i] += accent * s;
        }
        // The hat sits half a period after the beat, lasts rate/25 samples (40 ms) and decays with
        // a time constant of rate/200 samples (5 ms).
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
    // A 10 ms raised-cosine attack rises from 0 to 1, then a cosine fall reaches 0 at 100 ms. No
    // sharp edge spreads energy outside 6 kHz, which at 44100 Hz is near bin 279 and inside the
    // top band.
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

}  // namespace

TEST(TempoEstimator, BandsFramesAndSizesFollowTheSampleRate) {
    struct Case {
        std::int32_t rate;
        std::int32_t bands;
    };
    // Bands drop as the rate falls, and at 300 Hz none is left, yet Create still returns OK.
    const Case cases[] = {{44100, 3}, {48000, 3}, {30000, 3}, {29998, 2}, {22050, 2},
                          {11025, 2}, {4400, 2},  {4000, 1},  {300, 0}};
    for (const Case& c : cases) {
        TempoEstimator* e = nullptr;
        ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, 24 * c.rate, c.rate, &e), OK) << c.rate;
        EXPECT_EQ(e->bandCount(), c.bands) << c.rate;
        // Every kept band must end at or below bin 1024, the frameSize/2 limit.
        for (int b = 0; b < c.bands; ++b) EXPECT_LE(e->band(b).hi(), 1024) << c.rate;
        TempoEstimator::Destroy(e);
    }

    TempoEstimator* e = nullptr;
    ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, 24 * 44100, 44100, &e), OK);
    // (24*44100 - 2048) / 256 = 4126.375, truncated to 4126.
    EXPECT_EQ(e->frameCount(), 4126);
    // With bin width 44100/2048 ≈ 21.53 Hz: 200 Hz rounds to bin 9; 800 Hz to 37, minus one gives
    // 36; 2200 Hz to 102; 4000 Hz to 186, minus one gives 185; 15000 Hz to 697.
    const std::int32_t ranges[3][2] = {{0, 9}, {36, 102}, {185, 697}};
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(e->band(b).lo(), ranges[b][0]);
        EXPECT_EQ(e->band(b).hi(), ranges[b][1]);
        // The transform size is the smallest power of two at or above 2*4126 = 8252.
        EXPECT_EQ(e->band(b).autocorrelator().size(), 16384);
    }
    TempoEstimator::Destroy(e);

    // 2048 + 256*1024 samples give exactly 1024 frames.
    ASSERT_EQ(TempoEstimator::Create(1, 2048, 256, 2048 + 256 * 1024, 44100, &e), OK);
    EXPECT_EQ(e->band(0).autocorrelator().size(), 2048);  // F a power of two: exactly 2F
    TempoEstimator::Destroy(e);
}

TEST(TempoEstimator, CreateRefusesBadArguments) {
    struct Case {
        std::int32_t frameSize, hop, samples, rate;
    };
    // In turn: a frame size that is not a power of two, a zero hop, a negative sample count and a
    // zero rate.
    const Case cases[] = {
        {2000, 256, 44100, 44100}, {2048, 0, 44100, 44100}, {2048, 256, -1, 44100}, {2048, 256, 44100, 0}};
    for (const Case& c : cases) {
        // The non-null preset shows that Create writes null to *out when it refuses.
        TempoEstimator* e = reinterpret_cast<TempoEstimator*>(1);
        EXPECT_EQ(TempoEstimator::Create(3, c.frameSize, c.hop, c.samples, c.rate, &e), ERR_INVALID);
        EXPECT_EQ(e, nullptr);
    }
    EXPECT_EQ(TempoEstimator::Create(3, 2048, 256, 1000, 44100, nullptr), ERR_INVALID);
    TempoEstimator::Destroy(nullptr);
}

TEST(TempoEstimator, FoldKeepsTheTempoWithinFiftyAndOneEighty) {
    // 400 halves twice to 100 and 20 doubles twice to 80. Both bounds are inclusive. Zero,
    // negative, NaN and infinity all give 0.
    const float cases[][2] = {{400, 100}, {20, 80}, {180, 180}, {50, 50}, {181, 90.5f},
                              {49, 98},   {0, 0},   {-30, 0},   {NAN, 0}, {INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(TempoEstimator::Fold(c[0]), c[1]) << c[0];
}

TEST(TempoEstimator, DrumPatternsGiveTheirTempo) {
    for (const double bpm : {120.0, 95.0}) {
        for (const std::int32_t rate : {44100, 22050}) {
            const Estimate r = RunEstimator(Drums(bpm, rate, 24.0), rate);
            // The tolerance is 2% of the played tempo, and half or double the tempo is also
            // accepted.
            EXPECT_TRUE(IsTempoOrOctave(r.folded, bpm, 0.02 * bpm))
                << bpm << " BPM at " << rate << " Hz gave " << r.folded;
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
    // 1000 samples are fewer than one 2048-sample frame, so no frame is analysed.
    r = RunEstimator(std::vector<float>(1000, 0.5f), 44100);  // shorter than one frame
    EXPECT_EQ(r.folded, 0.0f);

    TempoEstimator* e = nullptr;
    ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, 44100, 44100, &e), OK);
    e->Process(nullptr);
    EXPECT_EQ(e->GetTempo(), 0.0f);
    TempoEstimator::Destroy(e);
}

// With no peaks, every band reports lag 0 and salience 0.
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

namespace {

// The estimate written plainly from the rules: band rises over the same magnitudes, direct
// autocorrelation, peak picking, harmonic support and removal, and the band choice.
struct PlainEstimate {
    // rises[b][k] holds the rise of frame k+1. Indices 0, 1 and the last one stay 0.
    std::vector<std::vector<float>> rises;
    std::vector<float> salience;
    std::vector<std::int32_t> lags;
    std::int32_t best = 0;
    double tempo = 0.0;
};

// This version keeps the whole history and computes the autocorrelation directly. The test
// compares its results with what the estimator produces.
PlainEstimate EstimatePlainly(const std::vector<float>& x, std::int32_t rate, std::int32_t bands) {
    // Frame i covers x[i*hop, i*hop+N). A frame count of F keeps every analysed frame inside x.
    // Analysis starts at frame 1.
    const std::int32_t N = 2048, hop = 256, F = (static_cast<std::int32_t>(x.size()) - N) / hop;
    const float binWidth = static_cast<float>(rate) / N;
    const float lowHz[3] = {0, 800, 4000}, highHz[3] = {200, 2200, 15000};
    RealFft* fft = nullptr;
    EXPECT_EQ(CreateRealFft(&fft, N, WINDOW_BLACKMAN_N), OK);
    PlainEstimate r;
    r.rises.assign(bands, std::vector<float>(F, 0.0f));
    std::vector<std::vector<std::vector<float>>> hist(bands);  // newest first
    std::vector<float> work(N);
    for (std::int32_t i = 1; i < F; ++i) {
        std::copy(x.begin() + i * hop, x.begin() + i * hop + N, work.begin());
        fft->Forward(work.data());
        fft->Magnitude(work.data());
        fft->ClampSmall(work.data(), N / 2);
        for (std::int32_t b = 0; b < bands; ++b) {
            // Band 0 starts at bin 0. The other bands start one bin below their rounded lower
            // edge, and any result below 1 is clamped to 0.
            std::int32_t lo = b == 0 ? 0 : static_cast<std::int32_t>(std::floor(lowHz[b] / binWidth + 0.5f)) - 1;
            if (lo < 1) lo = 0;
            const std::int32_t hi = static_cast<std::int32_t>(std::floor(highHz[b] / binWidth + 0.5f));
            // Rows are stored newest first. Only the newest four rows are read.
            hist[b].insert(hist[b].begin(), std::vector<float>(work.begin() + lo, work.begin() + hi + 1));
            // Frames 1 and 2 lack the two older rows that the test needs.
            if (i <= 2) continue;
            const auto &h0 = hist[b][0], &h1 = hist[b][1], &h2 = hist[b][2];
            // At frame 3 only three rows exist, so the fourth row is zeros.
            const std::vector<float> h3 = hist[b].size() > 3 ? hist[b][3] : std::vector<float>(h0.size(), 0.0f);
            float rise = 0.0f;
            // The first and last bins are skipped, because the test reads both neighbours.
            for (std::size_t j = 1; j + 1 < h0.size(); ++j) {
                const float ref = std::max({h2[j - 1], h2[j], h2[j + 1], h3[j]});
                // Bin j counts when the previous frame and all three current neighbours exceed
                // ref. For example, h2 = {1,2,1} and h3[j] = 1.5 give ref = 2. Then h1[j] = 3 and
                // h0 = {2.5,4,3} add 4 - 2 = 2.
                if (h1[j] > ref && std::min({h0[j - 1], h0[j], h0[j + 1]}) > ref) rise += std::max(h1[j], h0[j]) - ref;
            }
            r.rises[b][i - 1] = rise;
        }
    }
    fft->Destroy();

    // The >= lets a later band win ties, so in silence, where every salience is 0, the last band
    // is chosen.
    float bestSalience = 0.0f;
    for (std::int32_t b = 0; b < bands; ++b) {
        const std::vector<float>& o = r.rises[b];
        // Unscaled, and without the Nyquist term, as the transform pair gives it.
        std::int32_t M = 2;
        while (M < 2 * F) M *= 2;
        double nyquist = 0.0;
        // The alternating sum equals the transform's Nyquist bin.
        for (std::int32_t s = 0; s < F; ++s) nyquist += s % 2 ? -double(o[s]) : double(o[s]);
        std::vector<double> a(F + 1, 0.0);
        for (std::int32_t t = 0; t <= F; ++t) {
            for (std::int32_t s = 0; s + t < F; ++s) a[t] += double(o[s]) * o[s + t];
            // Zero-padding to M >= 2F makes the circular result equal M times the linear sum.
            // Dropping the Nyquist bin removes (-1)^t * nyquist^2 from every lag.
            a[t] = M * a[t] - (t % 2 ? -1.0 : 1.0) * nyquist * nyquist;
        }
        std::vector<std::pair<std::int32_t, double>> peaks;
        // Lags are skipped until the first local minimum, which passes the zero-lag lobe. Strict
        // local maxima from there up to F-2 become peaks. If the curve never dips, there are none.
        std::int32_t t = 2;
        while (t < F - 2 && !(a[t] < a[t - 1] && a[t] < a[t + 1])) ++t;
        for (; t <= F - 2; ++t)
            if (a[t] > a[t - 1] && a[t] > a[t + 1]) peaks.push_back({t, a[t]});
        // This returns the lag of the largest positive peak, or the fallback when no peak exceeds
        // 0.
        auto highest = [&](std::int32_t fallback) {
            std::int32_t lag = fallback;
            double v = 0.0;
            for (auto& p : peaks)
                if (p.second > v) v = p.second, lag = p.first;
            return lag;
        };
        std::vector<std::int32_t> listed;
        auto support = [&](std::int32_t A) {
            // For A = 86 and F = 4126, e = 4, so the listed lags are 21, 28 and 43, then 86, 172,
            // … up to 47*86 = 4042, giving 50 in all. Because k*A <= F-1, reading a[l+1] stays in
            // range.
            const std::int32_t e = (A + 24) / 25, m = (F - 1) / A;
            listed.clear();
            // Sub-multiples are listed in ascending order, followed by the ascending multiples.
            // The cursor walk below relies on this order.
            for (std::int32_t n = e; n >= 2; --n) listed.push_back(A / n);
            for (std::int32_t k = 1; k <= m; ++k) listed.push_back(k * A);
            double sum = 0.0;
            for (std::int32_t l : listed) sum += std::max({a[l - 1], a[l], a[l + 1]});
            return sum / (e - 1 + m);
        };
        const std::int32_t lag = highest(0);
        r.lags.push_back(lag);
        if (lag == 0) {
            r.salience.push_back(0.0f);
        } else {
            const double x1 = support(lag);
            std::size_t cursor = 0;
            for (auto& p : peaks) {
                if (cursor < listed.size() && listed[cursor] < p.first) ++cursor;
                // A peak within one lag of a listed lag is zeroed, so the next highest peak is one
                // unrelated to the best lag.
                if (cursor < listed.size() && std::abs(p.first - listed[cursor]) <= 1) p.second = 0.0, ++cursor;
            }
            // With no peak left, the fallback lag repeats, x2 equals x1 and the salience is 1.
            const double x2 = support(highest(lag));
            r.salience.push_back(static_cast<float>(x1 / x2));
        }
        if (r.salience[b] >= bestSalience) bestSalience = r.salience[b], r.best = b;
    }
    // The tempo is scaled by a factor of 2 in band 1 and 4 in band 2. This is the quadrupling that
    // the top-band test expects.
    if (r.lags[r.best] > 0) r.tempo = (1 << r.best) * 120.0 * rate / (r.lags[r.best] * 256.0);
    return r;
}

}  // namespace

TEST(TempoEstimator, AgreesWithAnEstimateWrittenPlainlyFromTheRules) {
    struct Case {
        std::vector<float> samples;
        std::int32_t rate;
    };
    // Each 8 s case has periodicity in different bands: low and high drums at two rates, and
    // bursts in the top band only.
    const Case cases[] = {
        {Drums(120.0, 44100, 8.0), 44100},
        {Drums(95.0, 22050, 8.0), 22050},
        {HighBursts(132.0, 44100, 8.0), 44100},
    };
    for (const Case& c : cases) {
        TempoEstimator* e = nullptr;
        ASSERT_EQ(TempoEstimator::Create(3, 2048, 256, static_cast<std::int32_t>(c.samples.size()), c.rate, &e), OK);
        e->Process(c.samples.data());
        // The plain estimate uses the estimator's band count, so both agree even where a low rate
        // has dropped a band.
        const PlainEstimate p = EstimatePlainly(c.samples, c.rate, e->bandCount());
        for (std::int32_t b = 0; b < e->bandCount(); ++b) {
            // Rises must match exactly. Lags must be equal. Salience and raw tempo only need to
            // agree within 0.1%.
            for (std::int32_t i = 0; i < e->frameCount(); ++i)
                ASSERT_EQ(e->bandOnsets(b)[i], p.rises[b][i]) << c.rate << " band " << b << " frame " << i;
            EXPECT_EQ(e->band(b).lag(), p.lags[b]) << c.rate << " band " << b;
            EXPECT_NEAR(e->salience(b), p.salience[b], 1e-3 * p.salience[b])
                << c.rate << " band " << b << " case " << (&c - cases);
        }
        EXPECT_EQ(e->bestBand(), p.best) << c.rate;
        EXPECT_NEAR(e->rawTempo(), p.tempo, 1e-3 * p.tempo) << c.rate;
        TempoEstimator::Destroy(e);
    }
}
