/*
 * Checks the drawing routines pixel by pixel on a 24-bit off-screen surface filled with a marker
 * colour. Expect draws one style with a face-128 grey colour set into a fresh surface and compares
 * the listed pixels, reporting the style name, state and position on a mismatch. The expected
 * values follow from the bevel rings of the drawing code, one pixel per ring, and from the tints
 * worked out in the comments.
 */
#include "controls/BtnFrames.h"

#include <gtest/gtest.h>

#include "platform/test_surface.h"

namespace {

// A colour no routine draws in these tests, so an untouched pixel can be recognised.
constexpr TColor kBack = RGB(255, 0, 255);

// A 24-bit off-screen surface filled with kBack.
struct Surface : TTestSurface {
    Surface(int w = 40, int h = 30) : TTestSurface(w, h, kBack) {}
};

TColor Grey(int v) { return RGB(v, v, v); }

// Face 128 at depth 86: Range 43, Dark 85, Light 171.
const TColorSet kSet = MakeColorSet(Grey(128), 86);

struct PixelCase {
    int x, y;
    TColor want;
};

// Each call gets a fresh surface, so earlier cases cannot leave pixels behind for later ones.
void Expect(TBtnFrameStyle style, int state, RECT r, std::initializer_list<PixelCase> cases) {
    Surface s;
    DrawFrameStyle(style, s.dc, r, state, kSet);
    for (const auto& c : cases)
        EXPECT_EQ(s.At(c.x, c.y), c.want)
            << BtnFrameStyleName(style) << " state " << state << " at (" << c.x << "," << c.y << ")";
}

// Ten by eight: one shrink gives 1,1,9,7 and two give 2,2,8,6, the rectangles that the ring and
// face checks below aim at.
const RECT kR{0, 0, 10, 8};

TEST(BtnFrames, EdgeAndFrameFillCornerOwnership) {
    Surface s;
    // (1,1) must stay background, since Edge draws only the border lines.
    Edge(s.dc, RECT{0, 0, 4, 3}, Grey(1), Grey(2));
    struct {
        int x, y;
        TColor want;
    } cases[] = {
        {0, 0, Grey(1)}, {2, 0, Grey(1)}, {3, 0, Grey(2)}, {0, 1, Grey(1)},
        {0, 2, Grey(2)}, {3, 2, Grey(2)}, {1, 1, kBack},
    };
    for (const auto& c : cases) EXPECT_EQ(s.At(c.x, c.y), c.want) << c.x << "," << c.y;
    // A 4 by 4 frame leaves a 2 by 2 inside: (11,12) lies in it and (13,13) on the frame.
    FrameFill(s.dc, RECT{10, 10, 14, 14}, Grey(3), Grey(4));
    EXPECT_EQ(s.At(10, 10), Grey(3));
    EXPECT_EQ(s.At(13, 13), Grey(3));
    EXPECT_EQ(s.At(11, 12), Grey(4));
}

TEST(BtnFrames, RaisedEngravedPlainAndFlatBorder) {
    // (8,0) still belongs to the light top line and (9,0) to the dark right line, which owns that
    // corner.
    Expect(FS_Raised, 0, kR,
           {{0, 0, kSet.Light},
            {8, 0, kSet.Light},
            {9, 0, kSet.Dark},
            {0, 7, kSet.Dark},
            {1, 1, Grey(128)},
            {8, 6, Grey(128)}});
    Expect(FS_Raised, 1, kR, {{0, 0, kSet.Dark}, {9, 7, kSet.Light}, {4, 4, Grey(128)}});
    Expect(FS_Engraved, 0, kR,
           {{0, 0, kSet.Dark}, {9, 7, kSet.Light}, {1, 1, kSet.Light}, {8, 6, kSet.Dark}, {2, 2, Grey(128)}});
    // The black lines lie on the shrunk rectangle's top and left, and the face starts one pixel
    // further in, at (2,2), reaching (8,6).
    Expect(FS_Engraved, 1, kR,
           {{0, 0, kSet.Dark}, {1, 1, 0}, {8, 1, 0}, {1, 6, 0}, {2, 2, Grey(128)}, {8, 6, Grey(128)}});
    Expect(FS_Plain, 1, kR, {{0, 0, Grey(128)}, {9, 7, Grey(128)}});
    // Tint(1.4) = 128 + round(60.2).
    Expect(FS_FlatBorder, 0, kR, {{0, 0, 0}, {9, 7, 0}, {1, 1, Grey(188)}, {8, 6, Grey(188)}, {2, 2, Grey(128)}});
    // The face spans (2,2) to (8,6), so (8,2) is face while (8,1) belongs to the dark inner top
    // line.
    Expect(FS_FlatBorder, 1, kR,
           {{0, 0, 0},
            {1, 1, kSet.Dark},
            {1, 6, kSet.Dark},
            {8, 1, kSet.Dark},
            {8, 2, Grey(128)},
            {2, 2, Grey(128)},
            {8, 6, Grey(128)},
            {9, 7, 0}});
    // Too small for a frame inside: the rest is filled with the light tint.
    Expect(FS_FlatBorder, 0, RECT{0, 0, 4, 4}, {{1, 1, Grey(188)}, {2, 2, Grey(188)}, {3, 3, 0}});
}

// Gol3D's shadow puts black at (9,0) and (0,7), so its bevel sits in 0,0,9,7 with the dark right
// line at x 8 and the tinted corner at (7,5).
TEST(BtnFrames, GolStyles) {
    // Tints of face 128, Range 43: 1.75 -> 203, -0.3 -> 115, 0.25 -> 139, 0.5 -> 150, 0.55 -> 152.
    Expect(FS_Gol3D, 0, kR,
           {{9, 0, 0},
            {0, 7, 0},
            {0, 0, Grey(203)},
            {1, 0, kSet.Light},
            {8, 0, kSet.Dark},
            {0, 6, kSet.Dark},
            {1, 1, Grey(115)},
            {7, 1, Grey(139)},
            {2, 2, Grey(128)},
            {7, 5, Grey(150)}});
    // Pressed Gol3D has no shadow: the black frame runs on all four sides and the face fills (2,2)
    // to (8,6).
    Expect(FS_Gol3D, 1, kR,
           {{0, 0, 0},
            {9, 7, 0},
            {1, 1, kSet.Dark},
            {8, 1, kSet.Dark},
            {1, 6, kSet.Dark},
            {2, 2, Grey(128)},
            {8, 6, Grey(128)}});
    // Unpressed Gol3D2 is drawn exactly as Gol3D.
    Expect(FS_Gol3D2, 0, kR, {{0, 0, Grey(203)}, {7, 5, Grey(150)}});
    Expect(FS_Gol3D2, 1, kR, {{0, 0, kSet.Dark}, {9, 0, 0}, {0, 7, 0}, {1, 1, Grey(128)}});
    // GolFlat has no shadow, so its bevel reaches (9,7) and the tinted corner lies at (8,6).
    Expect(FS_GolFlat, 0, kR,
           {{0, 0, Grey(203)}, {9, 7, kSet.Dark}, {1, 1, Grey(115)}, {2, 2, Grey(128)}, {8, 6, Grey(152)}});
    // Pressed: black top and left lines, then a dark frame from (1,1) to (9,7).
    Expect(FS_GolFlat, 1, kR,
           {{0, 0, 0}, {9, 0, 0}, {0, 7, 0}, {1, 1, kSet.Dark}, {9, 7, kSet.Dark}, {2, 2, Grey(128)}});
    // Two-band fill over (1, 1) to the twice-shrunk corner: 134 on top, 124 at the bottom.
    Expect(FS_GolFlat2, 0, kR,
           {{0, 0, Grey(203)},
            {1, 1, Grey(134)},
            {8, 1, Grey(139)},
            {8, 6, Grey(152)},
            {1, 5, Grey(124)},
            {9, 7, kSet.Dark}});
    // Pressed: the band fill reaches (9,7), the rectangle's own corner.
    Expect(FS_GolFlat2, 1, kR, {{0, 0, kSet.Dark}, {0, 7, kSet.Dark}, {1, 1, Grey(134)}, {9, 7, Grey(124)}});
    // Gradient rows of the inner rectangle (2, 2, 7, 5): top 152, bottom Tint(-0.1) = 124.
    Expect(FS_GolGradient, 0, kR,
           {{9, 0, 0}, {1, 0, kSet.Light}, {1, 1, Grey(115)}, {2, 2, Grey(152)}, {2, 4, Grey(124)}, {7, 5, Grey(150)}});
    // The pressed gradient covers 2,2,9,7: five rows from Tint(0.5) = 150 down to Tint(-0.5) =
    // 106.
    Expect(FS_GolGradient, 1, kR, {{0, 0, 0}, {1, 1, kSet.Dark}, {2, 2, Grey(150)}, {2, 6, Grey(106)}, {9, 7, 0}});
}

TEST(BtnFrames, GlassFills) {
    // A = 125, B = Shift(Dark, -7) = 78; inside A' = 95, B' = 48.
    TColor a = Grey(125), b = Grey(78);
    // The corners belong to the top and bottom rows, and each side pixel between them gets the A
    // and B blend for its row out of 8.
    Expect(FS_Glass, 0, kR,
           {{0, 0, a},
            {9, 0, a},
            {0, 7, b},
            {9, 7, b},
            {0, 1, Blend(a, b, GlassSideWeight(1, 8))},
            {9, 6, Blend(a, b, GlassSideWeight(6, 8))},
            {1, 1, Grey(95)},
            {8, 6, Grey(48)}});
    // The pressed state draws the same glass.
    Expect(FS_Glass, 1, kR, {{0, 0, a}, {1, 1, Grey(95)}});
    // The bands lie as over the whole height: on 12 rows the blend starts below
    // row round(0.35 x 12) = 4, so row 5 is already blended.
    Expect(FS_Glass, 0, RECT{0, 0, 10, 12},
           {{1, 4, Grey(95)}, {1, 5, TwoBandRow(Grey(95), Grey(48), 5, 12)}, {1, 10, Grey(48)}, {1, 11, b}});
    // Tint(2) = 214, Tint(0.7) = 158, Tint(-0.7) = 98.
    Expect(
        FS_Glass2, 0, kR,
        {{0, 0, Grey(214)}, {1, 0, Grey(158)}, {9, 0, 0}, {1, 1, 0}, {8, 3, Grey(98)}, {8, 6, Grey(128)}, {3, 3, 0}});
}

// Both bitmap styles leave the surface untouched in either state.
TEST(BtnFrames, BitmapStylesDrawNothing) {
    for (auto style : {FS_Bitmap, FS_Transparent})
        for (int state : {0, 1}) Expect(style, state, kR, {{0, 0, kBack}, {5, 5, kBack}});
}

TEST(BtnFrames, VerticalGradientRows) {
    Surface s;
    // Row 2 of 5 gets weight 128, half of the way from 200 to 0, which gives 100.
    VerticalGradient(s.dc, RECT{0, 0, 2, 5}, Grey(0), Grey(200));
    EXPECT_EQ(s.At(0, 0), Grey(200));
    EXPECT_EQ(s.At(1, 2), Grey(100));
    EXPECT_EQ(s.At(0, 4), Grey(0));
    VerticalGradient(s.dc, RECT{5, 0, 7, 1}, Grey(0), Grey(200));  // one row: nothing
    EXPECT_EQ(s.At(5, 0), kBack);
}

TEST(BtnFrames, ArrowsFillTheirSpansWithTheBackgroundColour) {
    Surface s;
    DrawArrow(s.dc, 10, 10, false, Grey(7), 3, 5);  // down: tip at row 11
    EXPECT_EQ(s.At(10, 11), Grey(7));
    EXPECT_EQ(s.At(9, 11), kBack);
    EXPECT_EQ(s.At(8, 9), Grey(7));
    EXPECT_EQ(s.At(12, 9), Grey(7));
    EXPECT_EQ(s.At(13, 9), kBack);
    // With kKeepBackground, the spans take the colour set here.
    SetBkColor(s.dc, Grey(9));
    DrawArrow(s.dc, 20, 20, false, kKeepBackground, 0, 4);  // left, two-pixel base
    EXPECT_EQ(s.At(19, 20), Grey(9));
    EXPECT_EQ(s.At(19, 21), Grey(9));
    EXPECT_EQ(s.At(20, 19), Grey(9));
    EXPECT_EQ(s.At(20, 22), Grey(9));
    EXPECT_EQ(s.At(20, 23), kBack);
    EXPECT_EQ(s.At(21, 20), kBack);
}

}  // namespace
