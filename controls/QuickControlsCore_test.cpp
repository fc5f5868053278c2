/*
 * Unit tests for the pure helpers behind the quick controls. They cover colour sets derived from a
 * base colour's luma and their tints, and half-to-even rounding under every floating-point
 * rounding mode. They also cover per-channel shift and weighted blend, two-band gradient rows,
 * glass-side weights, arrow span lists, and the relative-mouse wrap logic. The helpers are called
 * directly with hand-worked values, and the mouse logic runs against an in-memory device, so no
 * window or device context is involved.
 */
#include "controls/QuickControlsCore.h"

#include <gtest/gtest.h>

#include <cfenv>

TEST(ColorSet, DepthScalesWithLumaAndClamps) {
    // White's Range of 85.66 moves the channels by 86. Dark becomes 255 - 86 = 169, while Light
    // clamps at 255. Black has zero luma, so its Range and both shades stay zero.
    TColorSet white = MakeColorSet(Rgb(255, 255, 255), 86);
    EXPECT_NEAR(white.Range, 86.0 * 255 / 256, 0.01);
    EXPECT_EQ(white.Dark, Rgb(169, 169, 169));
    EXPECT_EQ(white.Light, Rgb(255, 255, 255));

    TColorSet black = MakeColorSet(0, 86);
    EXPECT_EQ(black.Range, 0.0);
    EXPECT_EQ(black.Dark, 0u);
    EXPECT_EQ(black.Light, 0u);

    // Grey 128: luma 128, Range = 86 * 128 / 256 = 43.
    TColorSet grey = MakeColorSet(Rgb(128, 128, 128), 86);
    // Dark and Light sit one Range below and above the base: 128 - 43 = 85 and 128 + 43 = 171.
    // Tint scales Range by its factor before adding, as the three checks below trace.
    EXPECT_EQ(grey.Dark, Rgb(85, 85, 85));
    EXPECT_EQ(grey.Light, Rgb(171, 171, 171));
    EXPECT_EQ(grey.Tint(1.75), Rgb(203, 203, 203));  // 43 * 1.75 = 75.25
    EXPECT_EQ(grey.Tint(-0.3), Rgb(115, 115, 115));  // -12.9 -> -13
    EXPECT_EQ(grey.Tint(0.5), Rgb(150, 150, 150));   // 21.5 -> 22 (ties to even)

    // Channels weigh differently: pure blue is dark, pure green bright.
    EXPECT_LT(MakeColorSet(Rgb(0, 0, 255), 86).Range, MakeColorSet(Rgb(0, 255, 0), 86).Range);
}

// Each rounding mode is set in turn, and the results must not change with it. Ties go to the even
// neighbour (22.5 -> 22, -13.5 -> -14), and everything else goes to the nearest integer.
TEST(ColorSet, RoundingTiesGoToEvenWhateverTheRoundingMode) {
    struct Case {
        double v;
        int want;
    } cases[] = {
        {21.5, 22}, {22.5, 22}, {-12.5, -12}, {-13.5, -14}, {2.7, 3}, {-2.7, -3}, {0.49, 0}, {-0.5, 0},
    };
    // The mode in force before the test is saved and put back at the end, so later tests run under
    // the mode they expect.
    int saved = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD}) {
        std::fesetround(mode);
        for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.want) << c.v << " mode " << mode;
        // Fixed-point coordinates reach beyond 32 bits.
        EXPECT_EQ(RoundHalfEven64(4096.0e6 + 0.5), 4096000000) << mode;
        // -4096000001.5 is a tie whose even neighbour is -4096000002, a value outside the 32-bit
        // int range that only the 64-bit variant can return.
        EXPECT_EQ(RoundHalfEven64(-4096.0e6 - 1.5), -4096000002) << mode;
    }
    std::fesetround(saved);
}

TEST(ColorSet, ShiftClampsEachChannelAndKeepsTopByte) {
    // Shift adds the amount to each of the three low bytes on its own and clamps to 0..255 (250 +
    // 10 -> 255, 5 - 10 -> 0). The third check shows the top byte, here 0x02, is carried through
    // untouched.
    EXPECT_EQ(Shift(Rgb(250, 5, 100), 10), Rgb(255, 15, 110));
    EXPECT_EQ(Shift(Rgb(250, 5, 100), -10), Rgb(240, 0, 90));
    EXPECT_EQ(Shift(0x02000000u | Rgb(1, 2, 3), 1), 0x02000000u | Rgb(2, 3, 4));
}

TEST(ColorSet, BlendWeights) {
    struct Case {
        TColor a, b;
        int w;
        TColor want;
    } cases[] = {
        {Rgb(255, 0, 10), Rgb(0, 255, 20), 256, Rgb(255, 0, 10)},
        {Rgb(255, 0, 10), Rgb(0, 255, 20), 0, Rgb(0, 255, 20)},
        {Rgb(255, 0, 10), Rgb(0, 255, 20), 128, Rgb(127, 127, 15)},
        {Rgb(200, 200, 200), Rgb(100, 100, 100), 64, Rgb(125, 125, 125)},
    };
    // Blend takes w/256 of a and the rest from b per channel, and the results show the fraction
    // dropped. With w = 128, (255*128 + 0*128)/256 = 127.5 gives 127, and (10 + 20)/2 gives 15.
    // With w = 64, (200*64 + 100*192)/256 = 125.
    for (const auto& c : cases) EXPECT_EQ(Blend(c.a, c.b, c.w), c.want) << c.w;
}

TEST(BandFills, TwoBandRowsAndGlassSides) {
    TColor top = Rgb(200, 200, 200), bottom = Rgb(100, 100, 100);
    // h = 20: upper band to row 7, lower band from row 12.
    EXPECT_EQ(TwoBandRow(top, bottom, 0, 20), top);
    EXPECT_EQ(TwoBandRow(top, bottom, 7, 20), top);
    // Between the bands the weight on top falls linearly. Row 9 is (12 - 9) / (12 - 7) = 0.6 of
    // the way, and 0.6 * 256 = 153.6 gives a weight of 154.
    EXPECT_EQ(TwoBandRow(top, bottom, 9, 20), Blend(top, bottom, 154));  // 0.6 * 256 = 153.6
    EXPECT_EQ(TwoBandRow(top, bottom, 12, 20), bottom);
    EXPECT_EQ(TwoBandRow(top, bottom, 19, 20), bottom);
    // Tiny heights where both band limits meet must not divide by zero.
    EXPECT_EQ(TwoBandRow(top, bottom, 0, 1), top);
    EXPECT_EQ(TwoBandRow(top, bottom, 1, 2), bottom);

    // The expected weights fit (h^((h-1-y)/(h-1)) - 1) * 256/(h-1). That gives 256 on the first
    // row and 0 on the last. For h = 11, y = 5 the factor 256/10 = 25.6 produces the 59 checked
    // below.
    EXPECT_EQ(GlassSideWeight(0, 10), 256);
    EXPECT_EQ(GlassSideWeight(9, 10), 0);
    EXPECT_EQ(GlassSideWeight(5, 11), 59);  // (11^0.5 - 1) * 25.6 = 59.3
}

TEST(Arrow, SpansPerDirectionAndSize) {
    // Size 5: three columns, one-pixel base, half-thickness 0, 1, 2.
    EXPECT_EQ(ArrowSpans(10, 10, false, 0, 5), (std::vector<TSpan>{{9, 10, 10, 11}, {10, 9, 11, 12}, {11, 8, 12, 13}}));
    EXPECT_EQ(ArrowSpans(10, 10, false, 1, 5), (std::vector<TSpan>{{11, 10, 12, 11}, {10, 9, 11, 12}, {9, 8, 10, 13}}));
    EXPECT_EQ(ArrowSpans(10, 10, false, 2, 5), (std::vector<TSpan>{{10, 9, 11, 10}, {9, 10, 12, 11}, {8, 11, 13, 12}}));
    EXPECT_EQ(ArrowSpans(10, 10, false, 3, 5), (std::vector<TSpan>{{10, 11, 11, 12}, {9, 10, 12, 11}, {8, 9, 13, 10}}));
    // Compact stops growing one step early; even sizes have a two-pixel base.
    EXPECT_EQ(ArrowSpans(10, 10, true, 0, 5), (std::vector<TSpan>{{9, 10, 10, 11}, {10, 9, 11, 12}, {11, 9, 12, 12}}));
    EXPECT_EQ(ArrowSpans(0, 0, false, 3, 4), (std::vector<TSpan>{{0, 1, 2, 2}, {-1, 0, 3, 1}}));
    // Direction 7 matches none of the four and yields an empty list.
    EXPECT_TRUE(ArrowSpans(0, 0, false, 7, 5).empty());
}

namespace {
// Keeps position and visibility in memory and counts SetPos calls, so a test can tell whether the
// cursor was ever moved.
struct FakeMouse : TMouseDevice {
    TPoint pos;
    bool visible = true;
    int moves = 0;
    TPoint GetPos() override { return pos; }
    void SetPos(TPoint p) override {
        pos = p;
        ++moves;
    }
    void Show(bool v) override { visible = v; }
};
}  // namespace

TEST(TRelativeMouse, WrapsPastTheEdgeWithoutAJumpAndRestores) {
    FakeMouse m;
    TRelativeMouse rm(m, 32, 32, 1000 - 32, 800 - 32);
    m.pos = {960, 400};
    // HideMouse remembers (960, 400) as the place to return to and hides the pointer.
    rm.HideMouse(m.pos);
    EXPECT_FALSE(m.visible);
    m.pos = {965, 400};
    EXPECT_EQ(rm.MouseDelta(), (TPoint{-5, 0}));  // right gives negative deltas
    m.pos = {975, 397};                           // 7 past the right edge
    // Deltas are the negated movement since the last reading: x going 965 -> 975 gives -10, and y
    // going 400 -> 397 gives +3.
    EXPECT_EQ(rm.MouseDelta(), (TPoint{-10, 3}));
    EXPECT_EQ(m.pos, (TPoint{39, 397}));  // moved to the left edge side
    m.pos = {44, 397};
    // The delta is measured from the wrapped position 39, so moving to 44 reads as -5 with no jump
    // across the screen.
    EXPECT_EQ(rm.MouseDelta(), (TPoint{-5, 0}));  // no jump after the wrap
    m.pos = {44, 20};                             // above the top
    rm.MouseDelta();
    // Row 20 is 12 above the top edge 32, so the cursor lands 12 above the bottom edge: 768 - 12 =
    // 756.
    EXPECT_EQ(m.pos, (TPoint{44, 756}));

    // Restore puts the cursor back where HideMouse saw it and shows it. A second call has nothing
    // hidden and returns false.
    EXPECT_TRUE(rm.RestoreMouse());
    EXPECT_EQ(m.pos, (TPoint{960, 400}));
    EXPECT_TRUE(m.visible);
    EXPECT_FALSE(rm.RestoreMouse());
}

TEST(TRelativeMouse, StylusDoublesAndNeverMovesTheCursor) {
    FakeMouse m;
    TRelativeMouse rm(m, 32, 32, 968, 768);
    rm.UseStylus = true;
    m.pos = {500, 500};
    rm.HideMouse(m.pos);
    rm.HideMouse({1, 1});  // already hidden: ignored
    m.pos = {503, 500};
    // With the stylus on, the delta is twice the negated movement: 3 pixels right gives -6.
    EXPECT_EQ(rm.MouseDelta(), (TPoint{-6, 0}));
    m.pos = {990, 500};  // past the wrap edge
    rm.MouseDelta();
    EXPECT_TRUE(rm.RestoreMouse());
    // Neither the pass beyond 968 nor the restore called SetPos, so the cursor stays at 990 while
    // RestoreMouse still returns true.
    EXPECT_EQ(m.moves, 0);
    EXPECT_EQ(m.pos, (TPoint{990, 500}));
}

TEST(Stylus, OnlyANonZeroIntegerTurnsItOn) {
    struct Case {
        const char* text;
        bool on;
    } cases[] = {
        {"1", true},
        {"-2", true},
        {" 7 ", true},
        {"0", false},
        {"", false},
        {"yes", false},
        {"1x", false},
        {"00", false},
        {"+0", false},
        // Only what fits an integer converts.
        {"2147483647", true},
        {"-2147483648", true},
        {"2147483648", false},
        {"99999999999999999999999", false},
    };
    // Expected true only when the whole text, spaces around it allowed, reads as a non-zero
    // integer within the 32-bit range. Trailing letters, empty text, zero in any spelling and
    // overflow all give false.
    for (const auto& c : cases) EXPECT_EQ(ParseStylusFlag(c.text), c.on) << c.text;
}
