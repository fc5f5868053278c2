/*
 * Checks the button model's free functions and its effect class against tables of expected
 * numbers. GlyphFramesOf turns option flags into frame offsets, which PlainFrameIndex and
 * BlendFrameIndex add to a base frame. GlyphRect places the glyph inside the button, and
 * CaptionPlace puts the caption on the glyph's other side. TBtnEffect is driven through Steps,
 * which records the progress after each step.
 */
#include "controls/QuickBtnModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(QuickBtnModel, FrameOffsetsFollowTheFramesTheStripHolds) {
    struct Case {
        TTransBtnOptions options;
        TGlyphFrames frames;
    } cases[] = {
        {0, {0, 0, 0}},
        {tbHasDownGlyph, {1, 0, 0}},
        {tbHasDisabledGlyph, {0, 1, 0}},
        // The mouse-over frame doubles as the down frame.
        {tbHasOnOverGlyph, {1, 0, 1}},
        {tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph, {1, 2, 3}},
        {tbHasDisabledGlyph | tbHasOnOverGlyph, {2, 1, 2}},
        {tbHasDownGlyph | tbHasOnOverGlyph, {1, 0, 2}},
    };
    // Each triple reads as the offsets of the down, disabled and over frames from the normal one,
    // zero where there is none. Frames follow in that order, so disabled plus over gives disabled
    // 1 and over 2, with down sharing 2.
    for (const Case& c : cases) EXPECT_EQ(GlyphFramesOf(c.options), c.frames) << std::hex << c.options;
}

TEST(QuickBtnModel, TheFrameShownPrefersDisabledThenDownThenHover) {
    const TGlyphFrames all = GlyphFramesOf(tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph);
    EXPECT_EQ(PlainFrameIndex(4, all, true, false, false), 4);
    // With offsets {1, 2, 3} from base 4, the arguments after the frames read as enabled, down and
    // hover. Hover alone gives 4 + 3 = 7, down beats hover with 4 + 1 = 5, and a disabled button
    // shows 4 + 2 = 6 even while down and hovered.
    EXPECT_EQ(PlainFrameIndex(4, all, true, false, true), 7);
    EXPECT_EQ(PlainFrameIndex(4, all, true, true, true), 5);
    EXPECT_EQ(PlainFrameIndex(4, all, false, true, true), 6);

    const TGlyphFrames overOnly = GlyphFramesOf(tbHasOnOverGlyph);
    EXPECT_EQ(PlainFrameIndex(0, overOnly, true, false, false), 0);
    EXPECT_EQ(PlainFrameIndex(0, overOnly, true, false, true), 1);
    // Over-only offsets are {1, 0, 1}, so pressing without hover still lands on frame 1.
    EXPECT_EQ(PlainFrameIndex(0, overOnly, true, true, false), 1);

    // The cross-fade blends toward the down frame as soon as it has begun; a
    // disabled button without a disabled frame keeps fading.
    EXPECT_EQ(BlendFrameIndex(2, all, true, 0), 2);
    EXPECT_EQ(BlendFrameIndex(2, all, true, 1), 3);
    // Disabled at progress 0 picks the disabled frame, 2 + 2 = 4.
    EXPECT_EQ(BlendFrameIndex(2, all, false, 0), 4);
    const TGlyphFrames downOnly = GlyphFramesOf(tbHasDownGlyph);
    // downOnly is {1, 0, 0}: with no disabled frame, a disabled button at progress 6000 gives 2 +
    // 1.
    EXPECT_EQ(BlendFrameIndex(2, downOnly, false, 6000), 3);
}

TEST(QuickBtnModel, GlyphAndCaptionGoToOppositeSides) {
    // A 100 × 40 rectangle at (10, 20); a 20 × 10 glyph; a 30 × 13 caption; spacing 2.
    const TBtnRect r{10, 20, 110, 60};
    struct Case {
        TTextAlign align;
        TBtnRect glyph;
        TBtnRect caption;
        TCaptionFlags flags;
    } cases[] = {
        {ttaTopLeft, {50, 48, 70, 58}, {12, 33, 42, 46}, TCaptionFlags::Left},
        {ttaTop, {50, 48, 70, 58}, {45, 33, 75, 46}, TCaptionFlags::Centre},
        {ttaTopRight, {50, 48, 70, 58}, {78, 33, 108, 46}, TCaptionFlags::Right},
        {ttaRight, {12, 35, 32, 45}, {78, 33, 108, 46}, TCaptionFlags::Right},
        {ttaBottomRight, {50, 22, 70, 32}, {78, 45, 108, 58}, TCaptionFlags::Right},
        {ttaBottom, {50, 22, 70, 32}, {45, 45, 75, 58}, TCaptionFlags::Centre},
        {ttaBottomLeft, {50, 22, 70, 32}, {12, 45, 42, 58}, TCaptionFlags::Left},
        {ttaLeft, {88, 35, 108, 45}, {12, 33, 42, 46}, TCaptionFlags::Left},
        {ttaCenter, {50, 35, 70, 45}, {45, 33, 75, 46}, TCaptionFlags::Centre},
        {ttaBitmapRight, {12, 35, 32, 45}, {34, 33, 64, 46}, TCaptionFlags::Left},
    };
    for (const Case& c : cases) {
        // For ttaTopLeft the glyph is centred across, 10 + (100 − 20) / 2 = 50, and sits spacing
        // above the bottom, 60 − 2 − 10 = 48.
        const TBtnRect g = GlyphRect(c.align, r, 20, 10, 2);
        EXPECT_EQ(g, c.glyph) << c.align;
        // For ttaTopLeft the caption starts at 10 + 2 = 12 and is centred down at 20 + (40 − 13) /
        // 2 = 33. Bottom alignments end it at 60 − 2 = 58, and ttaBitmapRight starts it spacing
        // after the glyph, 32 + 2 = 34.
        const TCaptionPlace p = CaptionPlace(c.align, r, g, 30, 13, 2);
        EXPECT_EQ(p.Rect, c.caption) << c.align;
        EXPECT_EQ(p.Flags, c.flags) << c.align;
    }
}

TEST(QuickBtnModel, CentringDividesTowardZeroAndALongCaptionStopsTwoPixelsShortOfTheRight) {
    // A glyph wider than the rectangle: (10 - 15) div 2 = -2, not -3.
    EXPECT_EQ(GlyphRect(ttaCenter, TBtnRect{0, 0, 10, 10}, 15, 15, 0), (TBtnRect{-2, -2, 13, 13}));
    // The 80-pixel caption is cut to 0 + 2 .. 50 − 2 = 48 and centred down at (20 − 13) / 2 = 3.
    const TCaptionPlace p = CaptionPlace(ttaLeft, TBtnRect{0, 0, 50, 20}, TBtnRect{}, 80, 13, 2);
    EXPECT_EQ(p.Rect, (TBtnRect{2, 3, 48, 16}));
}

TEST(QuickBtnModel, TrimmingKeepsTheGlyphWhereItWas) {
    // 21 × 17 with a 21 × 13 frame on the left side: the glyph starts 2 pixels down.
    EXPECT_EQ(TrimmedGlyphRect(ttaLeft, 21, 17, 21, 13, 0), (TBtnRect{0, 2, 21, 15}));
    // A frame larger than the button is cut at the right and bottom edges.
    EXPECT_EQ(TrimmedGlyphRect(ttaRight, 20, 10, 30, 6, 4), (TBtnRect{4, 2, 20, 8}));
    EXPECT_TRUE(TrimmedGlyphRect(ttaCenter, 21, 17, 0, 0, 0).Empty());
    // Placed 12 pixels in from the left of a 10-pixel button, the 8-pixel frame falls wholly
    // outside it.
    EXPECT_TRUE(TrimmedGlyphRect(ttaRight, 10, 10, 8, 8, 12).Empty());
}

// Progress after each step of a run, until it stops (at most limit steps).
std::vector<int> Steps(TBtnEffect& e, TFXSpeed attack, TFXSpeed release, bool blink, int limit) {
    std::vector<int> seen;
    for (int i = 0; i < limit; ++i) {
        // Every step is passed 24, so one tick moves progress by speed × 24.
        const bool more = e.Step(attack, release, 24, blink);
        seen.push_back(e.Progress());
        // The value after the step that reports no more is still recorded, so the length counts
        // that final step.
        if (!more) break;
    }
    return seen;
}

TEST(QuickBtnModel, AnEffectRisesAndFallsInWholeTicksAndBlinksWhileAsked) {
    TBtnEffect e;
    e.SetRising(true);
    // 85 × 24 = 2040 a tick: 145 ms make 7 ticks.
    EXPECT_EQ(Steps(e, 85, 64, false, 20), (std::vector<int>{2040, 4080, 6120, 8160, 10200, 12240, 12288}));
    e.SetRising(false);
    EXPECT_EQ(Steps(e, 85, 64, false, 20).size(), 8u);  // 64 × 24 = 1536: 12288 / 1536 = 8
    EXPECT_EQ(e.Progress(), 0);

    // Attack 128, release 32, blinking: up in 4 ticks, down in 16, and round again.
    e.SetRising(true);
    const std::vector<int> seen = Steps(e, 128, 32, true, 40);
    ASSERT_EQ(seen.size(), 40u);
    // Attack 128 gives 3072 a tick, so the fourth step reaches kEffectFull, 12288.
    EXPECT_EQ(seen[3], kEffectFull);
    EXPECT_EQ(seen[4], kEffectFull - 768);
    // Release 32 gives 768 a tick: the 16 steps at indices 4 to 19 bring 12288 to 0, and the blink
    // then starts the next rise.
    EXPECT_EQ(seen[19], 0);
    EXPECT_EQ(seen[23], kEffectFull);
    EXPECT_EQ(seen[39], 0);
    EXPECT_TRUE(e.Rising());
    // Once the blink ends, the fall stops at the normal frame.
    const std::vector<int> rest = Steps(e, 128, 32, false, 40);
    EXPECT_EQ(rest.back(), kEffectFull);
    e.SetRising(false);
    EXPECT_EQ(Steps(e, 128, 32, false, 40).size(), 16u);
    EXPECT_EQ(e.Amount(), 0);
    e.SetProgress(6144);
    // Half of kEffectFull gives an Amount of 128, and the effect counts as between its ends.
    EXPECT_EQ(e.Amount(), 128);
    EXPECT_TRUE(e.Between());
}

TEST(QuickBtnModel, ArrowAndCaptionColours) {
    EXPECT_EQ(DownArrowSize(0, 17), 7);
    EXPECT_EQ(DownArrowSize(0, 16), 5);
    EXPECT_EQ(DownArrowWeight(true, false), 48);
    EXPECT_EQ(DownArrowWeight(false, true), 48);
    EXPECT_EQ(DownArrowWeight(false, false), 176);

    // White: luma 255, Dark 255 − round(85.66), Light stays white.
    const TDisabledCaption white = DisabledCaptionColors(0xFFFFFF);
    EXPECT_EQ(white.Dark, 0xA9A9A9u);
    EXPECT_EQ(white.Light, 0xFFFFFFu);
    const TDisabledCaption grey = DisabledCaptionColors(0x808080);
    // Grey 128 loses round(128 × 86 / 256) = 43 for its dark colour, giving 85 = 0x55, the same
    // share that takes 86 from white.
    EXPECT_EQ(grey.Dark, 0x555555u);
    EXPECT_EQ(grey.Light, 0x9E9E9Eu);
    // Black has no luma to lighten by; grey 100 gains 86 × 100 / 256, rounded down.
    EXPECT_EQ(LighterCaption(0x000000), 0x000000u);
    EXPECT_EQ(LighterCaption(0x646464), 0x858585u);
}

TEST(QuickBtnModel, AcceleratorsFromTheCaptionAndTheKey) {
    struct Case {
        const char* caption;
        unsigned char key;
        char ch;
        bool matches;
    } cases[] = {
        {"&Open", 0, 'o', true},
        {"&Open", 0, 'O', true},
        {"&Open", 0, 'p', false},
        {"Save && E&xit", 0, 'x', true},
        {"Save && E&xit", 0, '&', false},
        {"A&&B", 0, 'b', false},
        {"End&", 0, '&', false},
        {"Play", 'p', 'p', true},
        {"Play", 'p', 'P', false},
        {"&Open", 'p', 'p', true},
        {"&Open", 255, 'o', false},
        {"Play", 255, static_cast<char>(255), false},
        {"", 0, 0, false},
    };
    // An ampersand marks the next character, matched in either case. A doubled ampersand is
    // literal, and a trailing one marks nothing. A non-zero key matches only its exact character,
    // even where the caption marks another, and key 255 matches nothing.
    for (const Case& c : cases)
        EXPECT_EQ(AccelMatches(c.ch, c.caption, c.key), c.matches) << c.caption << " key " << int(c.key) << " " << c.ch;
    EXPECT_EQ(CaptionAccel("Save && E&xit"), 'x');
}

TEST(QuickBtnModel, PopupOpensAtTheEdgeTheAlignmentNames) {
    EXPECT_EQ(PopupPoint(Popup_Right, 40, 20), (TBtnPoint{40, 0}));
    EXPECT_EQ(PopupPoint(Popup_Bottom, 40, 20), (TBtnPoint{0, 20}));
    EXPECT_EQ(PopupPoint(Popup_Left, 40, 20), (TBtnPoint{0, 0}));
    EXPECT_EQ(PopupPoint(Popup_Top, 40, 20), (TBtnPoint{0, 0}));
    // Right and bottom open just past the button's width or height. Left and top both give the
    // origin, and Popup_Normal gives no point.
    EXPECT_FALSE(PopupPoint(Popup_Normal, 40, 20).has_value());
}

}  // namespace
