/*
 * Checks the pixel operations and the strip-frame helpers against small hand-worked images.
 * Image24 is a top-down 24-bit buffer with rows padded to four bytes. RedRow and RedColumn turn a
 * drawn line into lists of numbers to compare. Most lines are drawn in pure red, so byte 2 of each
 * pixel carries the coverage.
 */
#include "controls/DIBFrames.h"
#include "controls/PixelOps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

struct Image24 {
    int w, h, wb;
    std::vector<std::uint8_t> bytes;
    // The row stride rounds three bytes per pixel up to a multiple of four: width 2 gives 6 → 8
    // bytes, width 5 gives 15 → 16.
    Image24(int w_, int h_, std::uint8_t fill = 0) : w(w_), h(h_), wb((w_ * 3 + 3) & ~3), bytes(wb * h_, fill) {}
    TPixelView View() { return TPixelView{bytes.data(), w, h, wb}; }
    const std::uint8_t* At(int x, int y) const { return bytes.data() + y * wb + 3 * x; }
    // Red byte of each pixel of row y, as a compact picture of a line.
    std::vector<int> RedRow(int y) const {
        std::vector<int> r;
        for (int x = 0; x < w; ++x) r.push_back(At(x, y)[2]);
        return r;
    }
    std::vector<int> RedColumn(int x) const {
        std::vector<int> r;
        for (int y = 0; y < h; ++y) r.push_back(At(x, y)[2]);
        return r;
    }
};

TPixRect Whole(const Image24& i) { return TPixRect{0, 0, i.w, i.h}; }

}  // namespace

TEST(PixelOps, BlendRectMovesBTowardAByAmountOver256) {
    Image24 a(2, 1), b(2, 1), d(3, 2, 7);
    // Each row has two padding bytes after its six colour bytes. The expected values match
    // truncation toward zero of (A − B) × amount / 256: 0 + 255 × 128 / 256 gives 127, while 255 −
    // 255 × 128 / 256 gives 255 − 127 = 128. An amount of 300 gives the same as 256.
    a.bytes = {200, 100, 0, 255, 0, 10, 0, 0};
    b.bytes = {100, 200, 255, 0, 255, 10, 0, 0};
    struct Case {
        int amount;
        std::vector<int> want;
    } cases[] = {{0, {100, 200, 255, 0, 255, 10}},
                 {128, {150, 150, 128, 127, 128, 10}},
                 {256, {200, 100, 0, 255, 0, 10}},
                 {300, {200, 100, 0, 255, 0, 10}}};
    for (const auto& c : cases) {
        // Writing at (1, 1) of a 3 × 2 image filled with 7 checks that the offset is honoured.
        BlendRect(a.View(), 0, 0, 2, 1, b.View(), 0, 0, c.amount, d.View(), 1, 1);
        std::vector<int> got(d.At(1, 1), d.At(1, 1) + 6);
        EXPECT_EQ(got, c.want) << c.amount;
        EXPECT_EQ(d.At(0, 1)[0], 7);  // outside the rectangle
    }
}

TEST(PixelOps, ScaleRectRoundsAndSaturates) {
    Image24 a(2, 1), d(2, 1);
    a.bytes = {0, 3, 100, 170, 200, 255, 0, 0};
    ScaleRect(a.View(), 0, 0, 2, 1, d.View(), 0, 0, 1.5);
    // 3 x 1.5 = 4.5: halves go to even here as everywhere in the library.
    EXPECT_EQ(std::vector<int>(d.bytes.begin(), d.bytes.begin() + 6), (std::vector<int>{0, 4, 150, 255, 255, 255}));
    // With factor 0.5, 3 → 1.5 → 2 and 255 → 127.5 → 128, both halves going to the even neighbour;
    // with 1.5 above, 170 and 200 saturate at 255.
    ScaleRect(a.View(), 0, 0, 2, 1, d.View(), 0, 0, 0.5);
    EXPECT_EQ(std::vector<int>(d.bytes.begin(), d.bytes.begin() + 6), (std::vector<int>{0, 2, 50, 85, 100, 128}));
}

TEST(PixelOps, AlphaRowComposesPremultipliedPixels) {
    const std::uint8_t src[] = {254, 254, 254, 255,  // opaque white as loaded
                                0,   0,   0,   0,    // transparent
                                64,  32,  0,   128,  // half covering
                                255, 255, 255, 10};  // colour above its alpha saturates
    // Opaque white replaces the destination and the transparent pixel leaves it. The half-covered
    // pixel adds about half the destination (64 + 100 = 164, 32 + 50 = 82, 0 + 25 = 25), and the
    // last pixel clamps at 255.
    std::uint8_t dst[] = {100, 100, 100, 100, 150, 200, 200, 100, 50, 250, 250, 250};
    AlphaRow(src, dst, 4);
    EXPECT_EQ(std::vector<int>(dst, dst + 12),
              (std::vector<int>{254, 254, 254, 100, 150, 200, 164, 82, 25, 255, 255, 255}));
}

TEST(PixelOps, TransparentRowSkipsOneIndex) {
    std::uint8_t table[256 * 4] = {};
    // Index 0 holds 9 but is the skipped index, so the middle pixel keeps its 7s.
    table[4] = 1, table[5] = 2, table[6] = 3;
    table[0] = 9;
    const std::uint8_t src[] = {1, 0, 1};
    std::uint8_t dst[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    TransparentRow(src, dst, 3, 0, table);
    EXPECT_EQ(std::vector<int>(dst, dst + 9), (std::vector<int>{1, 2, 3, 7, 7, 7, 1, 2, 3}));
}

TEST(DrawLineAA, ThinLinesCoverColumnsByTheirFraction) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        int row;
        std::vector<int> want, below;
    } cases[] = {
        {"on a pixel row", 1, 2, 5, 2, 2, {0, 255, 255, 255, 255, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"between two rows", 1, 2.5, 3, 2.5, 2, {0, 127, 127, 0, 0, 0, 0, 0}, {0, 127, 127, 0, 0, 0, 0, 0}},
        {"reversed moves one pixel on", 5, 2, 1, 2, 2, {0, 0, 255, 255, 255, 255, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"partial end columns", 0.5, 2, 2.25, 2, 2, {127, 255, 63, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"inside one column", 3.25, 2, 3.75, 2, 2, {0, 0, 0, 127, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"far outside the image",
         -5000,
         2,
         5000,
         2,
         2,
         {255, 255, 255, 255, 255, 255, 255, 255},
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // A line covers x1 up to but not including x2, so 1 → 5 fills columns 1..4, while the reversed
    // 5 → 1 fills 2..5. A start at 0.5 covers half of column 0 (127) and an end at 2.25 a quarter
    // of column 2 (63). y = 2.5 splits each column 127/127 between rows 2 and 3.
    for (const auto& c : cases) {
        Image24 img(8, 6);
        DrawLineAA(img.View(), Whole(img), 0, 0xFF0000, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(img.RedRow(c.row), c.want) << c.what;
        EXPECT_EQ(img.RedRow(c.row + 1), c.below) << c.what;
        EXPECT_EQ(img.At(1, c.row)[0], 0) << c.what;  // only red was asked for
    }
}

TEST(DrawLineAA, MinorCoordinateMovesOneSlopePerColumnFromAFractionalStart) {
    // Half a pixel of slope per column, starting half way into column 0.
    Image24 img(6, 4);
    // Read from the expected columns, y is 0, 0.5, 1, 1.5 and 2 in columns 0 to 4. Whole values
    // fill one row and half values split 127/127. The end columns 0 and 4 are only half covered,
    // so they give 127 on a single row.
    DrawLineAA(img.View(), Whole(img), 0, 0xFF0000, 0.5, 0, 4.5, 2);
    EXPECT_EQ(img.RedColumn(0), (std::vector<int>{127, 0, 0, 0}));
    EXPECT_EQ(img.RedColumn(1), (std::vector<int>{127, 127, 0, 0}));
    EXPECT_EQ(img.RedColumn(2), (std::vector<int>{0, 255, 0, 0}));
    EXPECT_EQ(img.RedColumn(3), (std::vector<int>{0, 127, 127, 0}));
    EXPECT_EQ(img.RedColumn(4), (std::vector<int>{0, 0, 127, 0}));
    EXPECT_EQ(img.RedColumn(5), std::vector<int>(4, 0));
}

TEST(DrawLineAA, FixedPointHalvesRoundToEven) {
    // y = 1 + 1/8192 is 4096.5 in fixed point: 4096 keeps the line whole on row 1.
    Image24 img(6, 4);
    DrawLineAA(img.View(), Whole(img), 0, 0xFF0000, 0, 1 + 1.0 / 8192, 4, 1 + 1.0 / 8192);
    EXPECT_EQ(img.RedColumn(2), (std::vector<int>{0, 255, 0, 0}));
}

TEST(DrawLineAA, SteepAndDiagonalLinesWalkRows) {
    Image24 img(6, 6);
    // 0x0000FF is blue, stored in byte 0; the line from y 1 to 4 fills rows 1 to 3 only.
    DrawLineAA(img.View(), Whole(img), 0, 0x0000FF, 3, 1, 3, 4);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(img.At(3, y)[0], (y >= 1 && y <= 3) ? 255 : 0) << y;

    Image24 diag(6, 6);
    // The diagonal fills (1,1), (2,2) and (3,3) at full strength and leaves their neighbours at 0.
    DrawLineAA(diag.View(), Whole(diag), 0, 0xFFFFFF, 1, 1, 4, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(diag.At(x, y)[1], (x == y && x >= 1 && x <= 3) ? 255 : 0) << x << "," << y;
}

TEST(DrawLineAA, ClippingKeepsPixelsOutsideAndDropsLinesBeyondIt) {
    Image24 img(8, 6);
    DrawLineAA(img.View(), TPixRect{2, 0, 4, 6}, 0, 0xFF0000, 0, 2, 8, 2);
    EXPECT_EQ(img.RedRow(2), (std::vector<int>{0, 0, 255, 255, 0, 0, 0, 0}));
    DrawLineAA(img.View(), TPixRect{2, 0, 4, 2}, 0, 0xFF0000, 0, 4, 8, 4);  // below the clip
    DrawLineAA(img.View(), TPixRect{2, 0, 4, 6}, 0, 0xFF0000, 5, 4, 8, 4);  // right of it
    DrawLineAA(img.View(), Whole(img), 0, 0xFF0000, 3, 3, 3, 3);            // no length
    // A NaN coordinate draws nothing, in the wide mode as well.
    DrawLineAA(img.View(), Whole(img), 2, 0xFF0000, 1, NAN, 3, 3);
    EXPECT_EQ(img.RedRow(4), std::vector<int>(8, 0));
    EXPECT_EQ(img.RedRow(3), std::vector<int>(8, 0));
}

TEST(DrawLineAA, ClippedLinesMatchTheUnclippedLineInsideTheClip) {
    // Columns at the clip edges take the checked path, the same columns of the
    // unclipped line the direct one: both must give the same pixels.
    struct Line {
        double x1, y1, x2, y2;
    } lines[] = {{-3.3, 1.7, 21.6, 12.2}, {20.4, 0.6, 1.2, 13.9}, {4.75, -2.5, 9.25, 17.5},
                 {0.5, 7.3, 19.5, 7.3},   {2.2, 2.2, 15.2, 15.2}, {18.9, 3.1, 3.4, 4.6}};
    // The clips include a single row, a single column and one larger than the image on every side.
    const TPixRect clips[] = {{3, 2, 17, 12}, {0, 5, 20, 6}, {7, 0, 8, 15}, {-4, -4, 30, 30}};
    for (int mode : {0, 2})
        for (const auto& l : lines)
            for (const auto& c : clips) {
                // Both images start at 40, so any pixel written outside the clip shows up as a
                // difference.
                Image24 whole(20, 15, 40), clipped(20, 15, 40);
                DrawLineAA(whole.View(), Whole(whole), mode, 0xC08040, l.x1, l.y1, l.x2, l.y2);
                DrawLineAA(clipped.View(), c, mode, 0xC08040, l.x1, l.y1, l.x2, l.y2);
                for (int y = 0; y < 15; ++y)
                    for (int x = 0; x < 20; ++x) {
                        const bool inside = x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
                        for (int k = 0; k < 3; ++k)
                            ASSERT_EQ(clipped.At(x, y)[k], inside ? whole.At(x, y)[k] : 40)
                                << "mode " << mode << " line " << l.x1 << "," << l.y1 << " clip " << c.Left << ","
                                << c.Top << " at " << x << "," << y;
                    }
            }
}

TEST(DrawLineAA, WideLineSpreadsOverThreePixelsWithTwoThirdsWeights) {
    Image24 img(5, 6);
    // Horizontal: B = 2731, C = 0, D = 1365, E = 2731.
    DrawLineAA(img.View(), Whole(img), 2, 0xFF0000, 1, 2.5, 3, 2.5);
    // 255 × 2731 >> 12 = 170 lands on rows 2 and 3, either side of y = 2.5; column 3, at x2, stays
    // empty.
    EXPECT_EQ(img.RedColumn(1), (std::vector<int>{0, 0, 170, 170, 0, 0}));
    EXPECT_EQ(img.RedColumn(3), std::vector<int>(6, 0));

    // A quarter pixel down: H = 682, so E − H, 4096 − |D − H|, C + H.
    Image24 q(5, 6);
    // Here D − H = 1365 − 682 = 683, so the expected rows work out to 127, 212 and 42.
    DrawLineAA(q.View(), Whole(q), 2, 0xFF0000, 1, 2.75, 3, 2.75);
    EXPECT_EQ(q.RedColumn(2),
              (std::vector<int>{0, 0, (255 * (2731 - 682)) >> 12, (255 * (4096 - 683)) >> 12, (255 * 682) >> 12, 0}));
}

TEST(DIBFrames, GeometryOfAStrip) {
    struct Case {
        int ilCount, frameWidth, frameCount;
    } cases[] = {{4, 42, 4}, {-21, 21, 8}, {1, 168, 1}, {0, 0, 0}, {INT_MIN, INT_MAX, 0}};
    // A positive count splits the 168-pixel strip evenly (4 → 42 wide, 4 frames). A negative count
    // is a frame width (−21 → 21 wide, 8 frames). Both 0 and INT_MIN give no frames.
    for (const auto& c : cases) {
        EXPECT_EQ(StripFrameWidth(168, c.ilCount), c.frameWidth) << c.ilCount;
        EXPECT_EQ(StripFrameCount(168, c.ilCount), c.frameCount) << c.ilCount;
    }
    EXPECT_EQ(StripFrameRect(168, 30, 4, 2), (TFrameRect{84, 0, 42, 30}));
    EXPECT_EQ(StripFrameRect(168, 30, 4, 0), (TFrameRect{0, 0, 42, 30}));
    // A negative index yields its magnitude as the left edge: −5 gives 5, and INT_MIN saturates to
    // INT_MAX.
    EXPECT_EQ(StripFrameRect(168, 30, 4, -5), (TFrameRect{5, 0, 42, 30}));
    // Stored values at the ends of the int range must not overflow.
    EXPECT_EQ(StripFrameRect(168, 30, 4, INT_MIN), (TFrameRect{INT_MAX, 0, 42, 30}));
    EXPECT_EQ(StripFrameRect(168, 30, 4, INT_MAX).Left, INT_MAX);
}

TEST(DIBFrames, NumberGlyphsFillFromTheRightWithTheSignOnlyWhenFree) {
    constexpr int B = kBlankFrame, M = kMinusFrame;
    struct Case {
        int positions, value;
        std::vector<int> frames;
    } cases[] = {
        {3, 7, {B, B, 8}},
        {3, 0, {B, B, 1}},
        {3, -5, {M, B, 6}},
        {3, -123, {2, 3, 4}},
        {3, 0x7FFFFFFF, {M, M, M}},
        {3, -0x7FFFFFFF, {M, M, M}},
        {3, 1234, {3, 4, 5}},
        {2, -10, {2, 1}},
        {4, -10, {M, B, 2, 1}},
        {1, 0, {1}},
        {0, 5, {}},
        {3, INT32_MIN, {7, 5, 9}},
    };
    // Digit d shows frame d + 1. With more digits than positions, the low digits are kept and the
    // sign is dropped: 1234 gives 3, 4, 5, and INT32_MIN, ending in 648, gives 7, 5, 9.
    // ±0x7FFFFFFF instead fill every position with the minus frame.
    for (const auto& c : cases) EXPECT_EQ(NumberFrames(c.positions, c.value), c.frames) << c.value;
}
