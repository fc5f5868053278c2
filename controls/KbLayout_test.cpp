#include "controls/KbLayout.h"

#include <gtest/gtest.h>

namespace {

// The plug-in's octave picture: 119 x 66, white keys 17 wide, black keys 7 x 40.
TKbLayout PluginLayout(TTrackBarOrientation o = trHorizontal) {
    TKbLayout k;
    k.Orientation = o;
    k.DefaultWidth = o == trHorizontal ? 119 : 66;
    k.DefaultHeight = o == trHorizontal ? 66 : 119;
    k.BuildStandardLayout(17, 7, 1, 40);
    return k;
}

TEST(KbLayout, StandardLayoutPutsBlackKeysAcrossTheBoundaries) {
    const TKbLayout k = PluginLayout();
    const int black[] = {1, 3, 6, 8, 10};
    const int starts[] = {12, 31, 63, 81, 99};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(k.Key(black[i]), (TKeyBox{starts[i], 0, starts[i] + 7, 40})) << black[i];
    const int white[] = {0, 2, 4, 5, 7, 9, 11};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(k.Key(white[i]), (TKeyBox{17 * i, 0, 17 * i + 17, 66})) << white[i];
}

TEST(KbLayout, HitTestGivesTheNoteAndHowDeepTheClickWas) {
    const TKbLayout k = PluginLayout();
    const int offset = k.KeyRect(48, 0, 0).left;  // MinKey 48
    EXPECT_EQ(offset, 476);
    struct Case {
        int x, y, note, velocity;
    } cases[] = {
        {15, 10, 49, 10 * 128 / 40},  // C sharp: depth of the black key
        {20, 50, 50, 50 * 128 / 66},  // D: depth of the white key
        {15, 45, 48, 45 * 128 / 66},  // below C sharp's end: C
        {0, 0, 48, 0},                // top edge: 0
        {5, 65, 48, 65 * 128 / 66},   // lower end: 126 on a 66-pixel key
        {5, 500, 48, 65 * 128 / 66},  // below the picture: as its last row
        {119 + 15, 10, 61, 32},       // next octave
    };
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_EQ(k.HitTest(c.x + offset, c.y, v), c.note) << c.x << "," << c.y;
        EXPECT_EQ(v, c.velocity) << c.x << "," << c.y;
    }
    int v = 77;
    EXPECT_EQ(k.HitTest(-1, 10, v), -1);
    EXPECT_EQ(v, 77);
}

TEST(KbLayout, PointOnNoKeyGivesTheOctavesC) {
    TKbLayout k;
    k.DefaultWidth = 100;
    k.DefaultHeight = 50;
    const int black[] = {10, 25, 55, 70, 85};
    k.BuildLayout(10, 5, black, 30);  // white keys cover only 0..69
    int v = 9;
    EXPECT_EQ(k.HitTest(200 + 95, 40, v), 24);
    EXPECT_EQ(v, 9);
}

TEST(KbLayout, MinKeyFiftyStartsThePicturesSeventeenPixelsLeft) {
    const TKbLayout k = PluginLayout();
    const int offset = k.KeyRect(50, 0, 0).left;
    int first, last;
    k.PicturesFor(0, 300, offset, first, last);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 6);
    EXPECT_EQ(k.PicturePos(4, offset), -17);
    EXPECT_EQ(k.KeyRect(50, offset, 12), (TKeyBox{0, 12, 17, 78}));
}

TEST(KbLayout, VerticalLayoutRunsUpwardFromTheBottom) {
    const TKbLayout k = PluginLayout(trVertical);
    // C at the bottom of the picture, B at the top; black keys from the gutter side.
    EXPECT_EQ(k.Key(0), (TKeyBox{0, 119 - 17, 66, 119}));
    EXPECT_EQ(k.Key(11), (TKeyBox{0, 0, 66, 17}));
    EXPECT_EQ(k.Key(1), (TKeyBox{0, 119 - 19, 40, 119 - 12}));
    // MinKey 48 in a control 300 high: C4's bottom at the control's bottom.
    const int height = 300, gutter = 10;
    const int offset = height - k.KeyRect(48, 0, 0).bottom;
    EXPECT_EQ(k.KeyRect(48, offset, gutter), (TKeyBox{10, 300 - 17, 76, 300}));
    EXPECT_EQ(k.KeyRect(60, offset, gutter).bottom, 300 - 119);
    struct Case {
        int x, y, note, velocity;  // control coordinates
    } cases[] = {
        {20, 299, 48, 10 * 128 / 66},  // the bottom row is C4
        {20, 300 - 15, 49, 10 * 128 / 40},
        {60, 300 - 20, 50, 50 * 128 / 66},
        {60, 300 - 119, 59, 50 * 128 / 66},  // the top row of the octave is B
        {60, 300 - 120, 60, 50 * 128 / 66},  // and the row above it the next C
        {0, 299, 48, 0},                     // in the gutter: across limited to the picture
    };
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_EQ(k.HitTest(c.x - gutter, c.y - offset, v), c.note) << c.x << "," << c.y;
        EXPECT_EQ(v, c.velocity) << c.x << "," << c.y;
    }
    int v = 0;
    EXPECT_EQ(k.HitTest(20, 0, v), -1);             // below note 0's octave
    EXPECT_EQ(k.HitTest(20, 300 - offset, v), 47);  // below C4: NoteAt limits it to MinKey
    // The pictures cover the control from the bottom up.
    int first, last;
    k.PicturesFor(0, height, offset, first, last);
    EXPECT_EQ(first, -7);
    EXPECT_EQ(last, -5);
    EXPECT_EQ(k.PicturePos(last, offset) + 119, 300);
    EXPECT_EQ(k.PicturePos(first, offset), 300 - 3 * 119);
}

}  // namespace
