/*
 * Checks the wheel geometry against hand-worked values. It covers the pointer angle, tip and start
 * of a 29 × 29 wheel at Min, middle and Max, and the extremes of the int range. It also checks the
 * side strokes of the big line, and the wave wheel's frame choice and blend weight, including
 * empty ranges and strips.
 */
#include "controls/WheelGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(LineWheelPointer, PointsLowerLeftAtMinUpInTheMiddleLowerRightAtMax) {
    struct Case {
        int value;
        double angle, tipX, tipY;
    };
    // 29 × 29: centre 14, radius 15.
    const double d = 15 * std::sqrt(0.5);
    const Case cases[] = {
        {-50, 5 * kPi / 4, 14 - d, 14 + d},
        {0, kPi / 2, 14, -1},
        {50, -kPi / 4, 14 + d, 14 + d},
    };
    for (const Case& c : cases) {
        TWheelPointer p = LineWheelPointer(c.value, -50, 50, 29, 29, 0.5);
        EXPECT_NEAR(p.Angle, c.angle, 1e-12) << c.value;
        EXPECT_NEAR(p.TipX, c.tipX, 1e-9) << c.value;
        EXPECT_NEAR(p.TipY, c.tipY, 1e-9) << c.value;
        // With a startOffset of 0.5, the start lies halfway from the centre to the tip.
        EXPECT_NEAR(p.StartX, 14 + (c.tipX - 14) * 0.5, 1e-9);
        EXPECT_NEAR(p.StartY, 14 + (c.tipY - 14) * 0.5, 1e-9);
    }
}

TEST(LineWheelPointer, NoRangeShowsAsMinAndHugeRangesStayExact) {
    EXPECT_EQ(LineWheelPointer(7, 7, 7, 29, 29, 0).Angle, 5 * kPi / 4);
    // INT_MAX − INT_MIN overflows int, but taken in double it gives exactly 1 here.
    EXPECT_NEAR(LineWheelPointer(INT_MAX, INT_MIN, INT_MAX, 29, 29, 0).Angle, -kPi / 4, 1e-12);
    // 0 in INT_MIN..INT_MAX is 2^31 / (2^32 − 1), just above one half. That is why the looser
    // tolerance is used.
    EXPECT_NEAR(LineWheelPointer(0, INT_MIN, INT_MAX, 29, 29, 0).Angle, kPi / 2, 1e-9);
}

TEST(LineWheelPointer, SideStrokesLieHalfAPixelBesideAndShorter) {
    TWheelPointer p = LineWheelPointer(0, -50, 50, 29, 29, 0);  // straight up from (14, 14)
    TStroke s[2];
    BigLineSideStrokes(p, s);
    // Up: sin 1, cos 0 → shifted ±0.5 in x, pulled 0.3 in y at both ends.
    EXPECT_NEAR(s[0].X1, 14.5, 1e-9);
    // The start is 14 − 0.3 = 13.7 and the tip is −1 + 0.3 = −0.7, both pulled in along y.
    EXPECT_NEAR(s[0].Y1, 13.7, 1e-9);
    EXPECT_NEAR(s[0].X2, 14.5, 1e-9);
    EXPECT_NEAR(s[0].Y2, -0.7, 1e-9);
    EXPECT_NEAR(s[1].X1, 13.5, 1e-9);
    EXPECT_NEAR(s[1].Y2, -0.7, 1e-9);
}

TEST(WavFrames, FramesAndBlendWeights) {
    struct Case {
        int value, min, max, frames;
        TWavSmoothing smoothing;
        int first, second, amount;
    };
    // Traced: 8 in −1..17 is 9/18, so x = 18 · 0.5 = 9. 1 in 0..72 gives x = 0.25 and an Amount of
    // 256 − 64 = 192. With whole frames, x = 0.5 rounds to 0 and x = 1.5 rounds to 2. INT_MAX and
    // 72 in 0..72 both give x = 18, the last frame, which has no neighbour.
    const Case cases[] = {
        {8, -1, 17, 19, TWavSmoothing::Blend, 9, 10, 256},  // exactly frame 9
        {1, 0, 72, 19, TWavSmoothing::Blend, 0, 1, 192},    // a quarter toward frame 1
        {1, 0, 72, 19, TWavSmoothing::WholeFrames, 0, -1, 256},
        {2, 0, 72, 19, TWavSmoothing::WholeFrames, 0, -1, 256},  // x = 0.5: half to even
        {6, 0, 72, 19, TWavSmoothing::WholeFrames, 2, -1, 256},  // x = 1.5
        {72, 0, 72, 19, TWavSmoothing::Blend, 18, -1, 256},      // the last frame has no neighbour
        {5, 5, 5, 19, TWavSmoothing::Blend, 0, 1, 256},          // no range: frame 0
        {3, 0, 10, 1, TWavSmoothing::Blend, 0, -1, 256},         // one frame
        {3, 0, 10, 0, TWavSmoothing::Blend, -1, -1, 256},        // no frames: nothing
        {INT_MAX, INT_MIN, INT_MAX, 19, TWavSmoothing::Blend, 18, -1, 256},
    };
    for (const Case& c : cases) {
        TWavFrames f = WavFrames(c.value, c.min, c.max, c.frames, c.smoothing);
        EXPECT_EQ(f.First, c.first) << c.value << " of " << c.min << ".." << c.max;
        EXPECT_EQ(f.Second, c.second) << c.value;
        EXPECT_EQ(f.Amount, c.amount) << c.value;
    }
}

}  // namespace
