#include "beat_analysis/accurate_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "beat_analysis/result_codes.h"
#include "beat_analysis/test_signal.h"

namespace brevant {
namespace {

using testing::Drum;
using testing::Hit;

constexpr Drum K = Drum::Kick, S = Drum::Snare, H = Drum::Hat;

struct Groove {
    std::string name;
    std::vector<Hit> bar;
    int beatsPerBar;
    float bpm;  // of the tapped pulse
    int meter;  // expected beats per bar; 0 when the accents leave it open
};

std::vector<Hit> Rock() {
    return {{0, K, 1.0f}, {0, H, 0.6f}, {0.5, H, 0.4f}, {1, S, 0.8f}, {1, H, 0.6f}, {1.5, H, 0.4f},
            {2, K, 0.8f}, {2, H, 0.6f}, {2.5, H, 0.4f}, {3, S, 0.8f}, {3, H, 0.6f}, {3.5, H, 0.4f}};
}
std::vector<Hit> Swing() {
    std::vector<Hit> bar = {{0, K, 1.0f}, {1, S, 0.7f}, {2, K, 0.8f}, {3, S, 0.7f}};
    for (int b = 0; b < 4; ++b) {
        bar.push_back({double(b), H, 0.5f});
        bar.push_back({b + 2.0 / 3.0, H, 0.35f});
    }
    return bar;
}
std::vector<Hit> Waltz() {
    return {{0, K, 1.0f}, {1, S, 0.45f}, {1, H, 0.4f}, {2, S, 0.45f}, {2, H, 0.4f}, {0, H, 0.4f}};
}
// 6/8 tapped in dotted quarters: two pulses of three eighths.
std::vector<Hit> SixEight() {
    std::vector<Hit> bar = {{0, K, 1.0f}, {1, S, 0.6f}};
    for (int e = 0; e < 6; ++e) bar.push_back({e / 3.0, H, e % 3 == 0 ? 0.5f : 0.3f});
    return bar;
}

// Quarter notes only, kick and snare alternating: a slow ballad or a fast break.
std::vector<Hit> Ballad() {
    return {{0, K, 1.0f}, {0, H, 0.4f}, {1, S, 0.6f}, {1, H, 0.4f},
            {2, K, 0.8f}, {2, H, 0.4f}, {3, S, 0.6f}, {3, H, 0.4f}};
}

std::vector<Groove> Grooves() {
    return {
        {"ballad 60", Ballad(), 4, 60, 4},  {"rock 100", Rock(), 4, 100, 4},   {"rock 128", Rock(), 4, 128, 4},
        {"break 160", Ballad(), 4, 160, 4}, {"swing 120", Swing(), 4, 120, 4}, {"swing 84", Swing(), 4, 84, 4},
        {"waltz 90", Waltz(), 3, 90, 3},    {"waltz 150", Waltz(), 3, 150, 3}, {"6/8 at 70", SixEight(), 2, 70, 2},
    };
}

AccurateBeats Decode(const std::vector<float>& mono, std::int32_t rate = 44100, std::int32_t block = 4096) {
    AccurateTracker* t = nullptr;
    EXPECT_EQ(AccurateTracker::Create(rate, 1, &t), OK);
    for (std::size_t i = 0; i < mono.size(); i += block) {
        const float* ch[] = {mono.data() + i};
        t->Process(ch, static_cast<std::int32_t>(std::min<std::size_t>(block, mono.size() - i)));
    }
    AccurateBeats r = t->Track(0.0f);
    r = t->Track(r.tempo);
    delete t;
    return r;
}

TEST(AccurateTracker, FindsTheTappedPulseOfEachGroove) {
    const double seconds = 30.0, rate = 44100.0;
    for (const Groove& g : Grooves()) {
        SCOPED_TRACE(g.name);
        const std::vector<float> mono = testing::SynthGroove(g.bar, g.beatsPerBar, g.bpm, seconds);
        const AccurateBeats r = Decode(mono);
        EXPECT_NEAR(r.tempo, g.bpm, 0.01 * g.bpm);
        // Every played beat after the first two seconds has one tracked beat within 50 ms, and
        // nothing is tracked between them.
        const double period = 60.0 * rate / g.bpm;
        int hit = 0, expected = 0;
        for (double p = 0.1 * rate; p < (seconds - 1.0) * rate; p += period) {
            if (p < 2.0 * rate) continue;
            ++expected;
            for (const EventRecord& b : r.beats)
                if (std::fabs(b.position - p) <= 0.05 * rate) {
                    ++hit;
                    break;
                }
        }
        EXPECT_GE(hit, expected * 95 / 100) << expected;
        EXPECT_LE(static_cast<int>(r.beats.size()), (seconds - 0.1) * g.bpm / 60.0 + 2);
        if (g.meter > 0) {
            // Accents that repeat every two beats of a 4/4 bar may read as bars of two.
            EXPECT_TRUE(r.meter == g.meter || (g.meter == 4 && r.meter == 2)) << r.meter;
            // The first beat of a bar (0.1 s, then every bar) falls on the phase reported.
            if (r.meter > 0 && r.barPhase >= 0 && !r.beats.empty()) {
                const double first = r.beats[r.barPhase].position / rate - 0.1;
                const double bars = first / (r.meter * 60.0 / g.bpm);
                EXPECT_NEAR(bars, std::round(bars), 0.05) << first;
            }
        }
    }
}

}  // namespace
}  // namespace brevant
