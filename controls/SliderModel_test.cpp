/*
 * Checks the slider's tick layout and the number bar's smoothing against worked numbers.
 * TSliderTicks::Of is fed ranges, frequencies and big-tick spacings, and its count and long ticks
 * are compared with a table. TSmoothing is stepped one tick at a time or many in one call, and
 * compared with the closed form of its decay. Each smoothing test calls SetTiming before Start,
 * since every Step uses the factor SetTiming sets.
 */
#include "controls/SliderModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

// Indices of the long ticks in order, so a case can list them instead of probing Long one index at
// a time.
std::vector<int> LongTicks(const TSliderTicks& t) {
    std::vector<int> out;
    for (int i = 0; i < t.Count; ++i)
        if (t.Long(i)) out.push_back(i);
    return out;
}

TEST(SliderTicks, CountSpacingAndLongOnes) {
    struct Case {
        const char* what;
        int min, max, frequency, bigTicks;
        int count;
        std::vector<int> longOnes;
    } cases[] = {
        {"nBigTicks 0: long only at both ends", 0, 1000, 50, 0, 21, {0, 20}},
        {"nBigTicks 3: every fifth", 0, 1000, 50, 3, 21, {0, 5, 10, 15, 20}},
        {"range not a multiple: the last is long", 0, 110, 50, 1, 4, {0, 2, 3}},
        {"one value: both ends", 7, 7, 50, 3, 2, {0, 1}},
        {"no frequency: none", 0, 1000, 0, 3, 0, {}},
        {"negative nBigTicks: as 0", 0, 1000, 50, -1, 21, {0, 20}},
        {"more ticks than pixels: the ends", INT_MIN, INT_MAX, 1, 3, 2, {0, 1}},
        {"more ticks than pixels, plausible range", 0, 1000, 1, 3, 2, {0, 1}},
    };
    // The header's formula gives 999 div 50 + 2 = 21 ticks for 0..1000 at frequency 50, and 109
    // div 50 + 2 = 4 for 0..110; 0..1000 at frequency 1 would give 1001 ticks on 170 pixels, so
    // only the ends remain.
    for (const auto& c : cases) {
        const TSliderTicks t = TSliderTicks::Of(c.min, c.max, c.frequency, c.bigTicks, 15, 170);
        EXPECT_EQ(t.Count, c.count) << c.what;
        EXPECT_EQ(LongTicks(t), c.longOnes) << c.what;
    }
    // With 21 ticks over 170 pixels the spacing is 8.5, so tick 10 lands at 15 + 85 = 100 and tick
    // 20 at 185, the track's end.
    const TSliderTicks t = TSliderTicks::Of(0, 1000, 50, 0, 15, 170);
    EXPECT_EQ(t.At(0), 15);
    EXPECT_EQ(t.At(10), 100);
    EXPECT_EQ(t.At(20), 185);
    EXPECT_EQ(t.Length(0), 7);
    EXPECT_EQ(t.Length(1), 4);
}

TEST(Smoothing, OnePercentLeftAfterSmoothingTime) {
    TSmoothing s;
    s.SetTiming(240, 24);  // ten ticks
    s.Start(0);
    // Ten ticks at this factor leave 1 % of the 1000 still to go, so the value is 990.
    EXPECT_EQ(s.Step(1000, 10), 990);
    EXPECT_NEAR(s.Value(), 990, 1e-9);
    EXPECT_TRUE(s.Running());
    // The run ends once the rounded value is the target.
    int steps = 10;
    // The cap of 100 steps keeps the loop bounded even if the run keeps going.
    while (s.Running() && steps < 100) {
        s.Step(1000, 1);
        ++steps;
    }
    EXPECT_EQ(s.Rounded(), 1000);
    EXPECT_LT(steps, 40);

    // Under one tick's worth of time the factor is that of one tick.
    for (int time : {0, 10, 24}) {
        s.SetTiming(time, 24);
        EXPECT_NEAR(s.Factor(), 0.01, 1e-12) << time;
    }
    // A tick period of 0 falls back to the one-tick factor too.
    s.SetTiming(350, 0);
    EXPECT_NEAR(s.Factor(), 0.01, 1e-12);
}

TEST(Smoothing, MissedTicksAreMadeUpInOneEvent) {
    TSmoothing late, onTime;
    late.SetTiming(350, 24);
    onTime.SetTiming(350, 24);
    late.Start(0);
    onTime.Start(0);
    // Six ticks made up in one Step must land exactly where six single Steps do.
    late.Step(200, 6);
    for (int i = 0; i < 6; ++i) onTime.Step(200, 1);
    EXPECT_DOUBLE_EQ(late.Value(), onTime.Value());
    // k is the share of the distance left after one tick: 350 ms at 24 ms ticks is about 14.58
    // ticks, and k to that power is 0.01.
    const double k = std::exp(std::log(0.01) / (350.0 / 24));
    EXPECT_EQ(late.Rounded(), static_cast<int>(std::lround(200 - 200 * std::pow(k, 6))));
    // Many missed ticks stop where nothing more shows.
    late.Step(200, 1000000);
    EXPECT_EQ(late.Rounded(), 200);
    EXPECT_FALSE(late.Running());

    // A range change limits a running value.
    TSmoothing s;
    s.SetTiming(350, 24);
    // Starting at -50 and limiting to 0..100 lifts the running value to the new Min.
    s.Start(-50);
    s.Limit(0, 100);
    EXPECT_EQ(s.Rounded(), 0);
}

}  // namespace
