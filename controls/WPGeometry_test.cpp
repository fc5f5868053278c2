/*
 * Tests the portable geometry on its own, against values traced by hand. Tilings are checked piece
 * by piece and by a count showing that each pixel is covered once. Hit tests, snapped rectangles
 * and clamped positions are compared with tables of cases. The degenerate tilings check only that
 * they end, cover the area once and read inside the bitmap.
 */
#include "controls/WPGeometry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Collects the X of every piece in row y, in the order TilePieces emits them, which shows where
// each column starts.
std::vector<int> Xs(const std::vector<TTilePiece>& p, int y = 0) {
    std::vector<int> out;
    for (const auto& t : p)
        if (t.Y == y) out.push_back(t.X);
    return out;
}

// Every pixel of the area up to (maxX, maxY) is covered exactly once.
void ExpectCoveredOnce(const std::vector<TTilePiece>& pieces, int w, int h) {
    // Parts of pieces beyond w x h are not counted, so the check also fits a clip smaller than the
    // pieces reach.
    std::vector<int> hits(static_cast<size_t>(w * h), 0);
    for (const auto& p : pieces) {
        // A piece of zero width or height would pass the count, so it is rejected here; a failed
        // ASSERT returns from this helper only.
        ASSERT_GT(p.Width, 0);
        ASSERT_GT(p.Height, 0);
        for (int y = p.Y; y < p.Y + p.Height && y < h; ++y)
            for (int x = p.X; x < p.X + p.Width && x < w; ++x) ++hits[static_cast<size_t>(y * w + x)];
    }
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)], 1) << "pixel " << i % w << "," << i / w;
}

TEST(WallPaperTiling, PlainTilesFromTheTopLeftCorner) {
    // 413 / 100 gives four whole columns and one of 13, and 246 / 50 gives four whole rows and one
    // of 46, for 5 x 5 pieces.
    const auto p = TilePieces(100, 50, TEdges{}, 0, 0, 413, 246, 413, 246);
    ASSERT_EQ(p.size(), 25u);
    EXPECT_EQ(Xs(p), (std::vector<int>{0, 100, 200, 300, 400}));
    EXPECT_EQ(p[4], (TTilePiece{400, 0, 0, 0, 13, 50}));
    EXPECT_EQ(p[24], (TTilePiece{400, 200, 0, 0, 13, 46}));
    ExpectCoveredOnce(p, 413, 246);
}

TEST(WallPaperTiling, MarginsAppearOnceAtTheEdgesAndTheMiddleRepeats) {
    const auto p = TilePieces(32, 32, TEdges{4, 4, 4, 4}, 0, 0, 100, 40, 100, 40);
    // The row starts with 32 - 4 = 28 pixels from the top-left. Middle pieces of columns 4 to 27,
    // 24 wide, follow until x reaches 96 = 100 - 4, the last one cut to 20, and then the right
    // margin from column 28.
    const std::vector<TTilePiece> firstRow(p.begin(), p.begin() + 5);
    EXPECT_EQ(firstRow, (std::vector<TTilePiece>{{0, 0, 0, 0, 28, 28},
                                                 {28, 0, 4, 0, 24, 28},
                                                 {52, 0, 4, 0, 24, 28},
                                                 {76, 0, 4, 0, 20, 28},
                                                 {96, 0, 28, 0, 4, 28}}));
    // Rows: 28 from the top, then 8 of the middle, then the bottom margin.
    EXPECT_EQ(p[5], (TTilePiece{0, 28, 0, 4, 28, 8}));
    EXPECT_EQ(p[10], (TTilePiece{0, 36, 0, 28, 28, 4}));
    // The rows are three of five pieces each.
    EXPECT_EQ(p.size(), 15u);
    ExpectCoveredOnce(p, 100, 40);
}

TEST(WallPaperTiling, OriginShiftsTheFirstPieceAndTheClipEndsTheRows) {
    const auto p = TilePieces(32, 32, TEdges{}, -10, -5, 100, 100, 50, 30);
    // The origin (-10, -5) starts the first piece at bitmap (10, 5), 22 x 27. The next column
    // would start at 22 + 32 = 54, past the clip's 50, and the next row at 59, past 30, leaving 2
    // x 2 pieces.
    EXPECT_EQ(p[0], (TTilePiece{0, 0, 10, 5, 22, 27}));
    EXPECT_EQ(Xs(p), (std::vector<int>{0, 22}));  // stops at the clip's right
    EXPECT_EQ(p.size(), 4u);
}

TEST(WallPaperTiling, DegenerateCasesStillEnd) {
    struct Case {
        const char* what;
        int bw, bh;
        TEdges m;
        int ox, oy, w, h;
        size_t pieces;
    } cases[] = {
        {"empty bitmap: nothing", 0, 0, {}, 0, 0, 50, 50, 0},
        {"empty area: nothing", 10, 10, {}, 0, 0, 0, 50, 0},
        {"margins wider than the bitmap", 8, 8, {6, 6, 6, 6}, 0, 0, 40, 40, 0},
        {"margins wider than the area", 32, 32, {4, 4, 40, 40}, 0, 0, 20, 20, 0},
        {"origin beyond the bitmap", 16, 16, {}, -40, 35, 40, 40, 0},
        {"origin inside the right margin", 16, 16, {2, 2, 4, 4}, -14, -14, 40, 40, 0},
        {"one-pixel bitmap", 1, 1, {}, 0, 0, 7, 3, 21},
    };
    for (const Case& c : cases) {
        // Traced: origin -40 on 16 becomes -8 and 35 becomes -13. Origin -14 with a right margin
        // of 4 moves to -11, leaving a first column 1 wide. Far margins of 40 on a 20-pixel area
        // shrink to 19, leaving one first pixel.
        const auto p = TilePieces(c.bw, c.bh, c.m, c.ox, c.oy, c.w, c.h, c.w, c.h);
        // Only the empty bitmap and the empty area land here, and both must yield nothing.
        if (c.bw == 0 || c.w == 0) {
            EXPECT_TRUE(p.empty()) << c.what;
            continue;
        }
        // A count of 0 in the table means the count is not checked; those cases rest on coverage
        // and on sources lying inside the bitmap.
        if (c.pieces) {
            EXPECT_EQ(p.size(), c.pieces) << c.what;
        }
        ExpectCoveredOnce(p, c.w, c.h);
        for (const auto& t : p) {
            EXPECT_GE(t.SrcLeft, 0) << c.what;
            EXPECT_LE(t.SrcLeft + t.Width, c.bw) << c.what;
            EXPECT_GE(t.SrcTop, 0) << c.what;
            EXPECT_LE(t.SrcTop + t.Height, c.bh) << c.what;
        }
    }
    // Margins wider than the bitmap keep one middle pixel; the near margin gives way.
    const auto p = TilePieces(8, 8, TEdges{6, 6, 6, 6}, 0, 0, 40, 40, 40, 40);
    // The near margin 6 drops to 1: the first piece is bitmap columns 0 and 1, then one-pixel
    // middle pieces from column 1 repeat. The last piece is the 6 x 6 far corner from (2, 2),
    // placed at 40 - 6 = 34.
    EXPECT_EQ(p[0], (TTilePiece{0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(p[1], (TTilePiece{2, 0, 1, 0, 1, 2}));
    EXPECT_EQ(p.back(), (TTilePiece{34, 34, 2, 2, 6, 6}));
}

TEST(BorderHitTest, EdgesCornersAndLockedSizes) {
    TFormSizing s;
    s.Border = TEdges{5, 5, 5, 5};
    constexpr int W = 200, H = 100;
    struct Case {
        int x, y;
        TWindowPart part;
    } cases[] = {
        {100, 50, wpClient},  {2, 50, wpLeft},          {197, 50, wpRight},       {100, 2, wpTop},
        {100, 97, wpBottom},  {2, 2, wpTopLeft},        {2, 14, wpTopLeft},       {2, 15, wpLeft},
        {197, 2, wpTopRight}, {2, 90, wpBottomLeft},    {197, 97, wpBottomRight}, {14, 2, wpTopLeft},
        {15, 2, wpTop},       {190, 97, wpBottomRight}, {189, 97, wpBottom},
    };
    // In the 200 x 100 window with 5-pixel borders, the near corners reach to 14 (the border plus
    // 10) and the far corners start at 190 (the last 10). So (14, 2) is top-left but (15, 2) is
    // top, and (190, 97) is bottom-right but (189, 97) is bottom.
    for (const Case& c : cases) EXPECT_EQ(BorderHitTest(s, true, c.x, c.y, W, H), c.part) << c.x << "," << c.y;
    EXPECT_EQ(BorderHitTest(s, false, 2, 2, W, H), wpClient);  // maximised

    TFormSizing lockedHeight = s;
    lockedHeight.MinClientHeight = lockedHeight.MaxClientHeight = 90;
    // With the height locked there are no top or bottom edges and no corners, so (2, 2) is just
    // the left edge and (100, 2) is client.
    EXPECT_EQ(BorderHitTest(lockedHeight, true, 2, 2, W, H), wpLeft);
    EXPECT_EQ(BorderHitTest(lockedHeight, true, 100, 2, W, H), wpClient);
    TFormSizing lockedWidth = s;
    lockedWidth.MinClientWidth = lockedWidth.MaxClientWidth = 190;
    // With the width locked the side edges go, and the top edge keeps no corner.
    EXPECT_EQ(BorderHitTest(lockedWidth, true, 2, 2, W, H), wpTop);
    EXPECT_EQ(BorderHitTest(lockedWidth, true, 2, 50, W, H), wpClient);
    TFormSizing locked = lockedWidth;
    locked.MinClientHeight = locked.MaxClientHeight = 90;
    EXPECT_EQ(BorderHitTest(locked, true, 2, 2, W, H), wpClient);
    TFormSizing none;  // no border: no edge to take
    EXPECT_EQ(BorderHitTest(none, true, 0, 50, W, H), wpClient);
}

TEST(SizeBorder, ClientSizeSnapsToStepsAndCollapses) {
    TFormSizing s;
    s.Border = TEdges{5, 5, 5, 5};
    s.SizeStepX = 10;
    s.SizeStepY = 10;
    s.MinClientWidth = 100;
    s.MinClientHeight = 50;
    const int W = 210, H = 110;  // client 200 x 100
    struct Case {
        const char* what;
        TBox proposed;
        TSizingEdge edge;
        TBox result;
    } cases[] = {
        {"right to 127: 130", {0, 0, 137, 110}, seRight, {0, 0, 140, 110}},
        {"right to 124: 120", {0, 0, 134, 110}, seRight, {0, 0, 130, 110}},
        {"right to 125: halves up", {0, 0, 135, 110}, seRight, {0, 0, 140, 110}},
        {"right to 40: the minimum", {0, 0, 50, 110}, seRight, {0, 0, 110, 110}},
        {"left to 127: the left side moves", {83, 0, 220, 110}, seLeft, {80, 0, 220, 110}},
        {"left to 40: the right side stays", {170, 0, 220, 110}, seLeft, {110, 0, 220, 110}},
        {"bottom to 63: 60", {0, 0, 210, 73}, seBottom, {0, 0, 210, 70}},
        {"top to 20: collapsed", {0, 80, 210, 110}, seTop, {0, 100, 210, 110}},
        {"corner to 30 x 20: both collapse", {0, 0, 40, 30}, seBottomRight, {0, 0, 10, 10}},
        {"corner to 74 x 74: 100 x 70", {0, 0, 84, 84}, seBottomRight, {0, 0, 110, 80}},
    };
    // Each width adds the border's 10. A client width of 40 first collapses to 0, being below
    // halfway (50) to the minimum, but with the height unchanged it is then clamped up to 100. In
    // the corner case both axes collapse because the height is sized too. At 74 x 74, the width
    // snaps to the minimum through a negative excess, and the height gives 50 + 2 steps = 70.
    for (const Case& c : cases) EXPECT_EQ(SizeBorder(s, c.proposed, c.edge, W, H), c.result) << c.what;
    s.MaxClientWidth = 150;
    // MaxClientWidth applies only while the height stays, so the 290 snapped from 300 is cut to
    // 150, giving 160.
    EXPECT_EQ(SizeBorder(s, TBox{0, 0, 300, 110}, seRight, W, H), (TBox{0, 0, 160, 110}));
}

TEST(FormPlacement, KeepsThirtyTwoPixelsOnTheDesktopOrTheParent) {
    const TBox limits = DesktopLimitsOf({{0, 0, 1280, 1024}, {1280, 100, 2560, 1124}});
    // The union {0, 0, 2560, 1124} comes in 32 on each side and moves up 16 at top and bottom.
    EXPECT_EQ(limits, (TBox{32, -16, 2528, 1108}));
    TPlacementLimits desk;
    desk.Desktop = limits;
    struct Case {
        int x, y, width, cx, cy;
    } cases[] = {
        {-500, 10, 300, -268, 10},
        {100, 100, 300, 100, 100},
        {3000, -50, 300, 2528, -16},
        {0, 2000, 50, 0, 1108},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        // At width 300, -500 stops at 32 - 300 = -268. 3000 stops at the right limit 2528 and -50
        // at the top limit -16, and 2000 stops at the bottom limit 1108.
        ClampPosition(desk, x, y, c.width);
        EXPECT_EQ(x, c.cx) << c.x;
        EXPECT_EQ(y, c.cy) << c.y;
    }
    TPlacementLimits parent{true, 400, 300, {}};
    int x = -500, y = -40;
    // In a 400 x 300 parent a 100-wide form stops at 32 - 100 = -68 on the left and 400 - 32 = 368
    // on the right, and vertically at -16 and 300 - 16 = 284.
    ClampPosition(parent, x, y, 100);
    EXPECT_EQ(x, -68);
    EXPECT_EQ(y, -16);
    x = 390;
    y = 290;
    ClampPosition(parent, x, y, 100);
    EXPECT_EQ(x, 368);
    EXPECT_EQ(y, 284);
}

}  // namespace
