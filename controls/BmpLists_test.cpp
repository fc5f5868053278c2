/*
 * Checks that the list's default size follows the glyph's frame width and height when a glyph is
 * assigned, when its frame count changes and when it is read from stored data, and that emptying
 * the glyph keeps the sizes.
 */
#include "controls/BmpLists.h"

#include <gtest/gtest.h>

TEST(DIBmpList, DefaultSizeFollowsTheGlyphWhileItHoldsAnImage) {
    TDIBmpList list;
    list.SetDefaultWidth(16);
    list.SetDefaultHeight(16);
    int changes = 0;
    list.OnChange = [&](TDIBmpList*) { ++changes; };

    TDIBmp strip(168, 30, 24, true);
    strip.SetILCount(4);
    list.SetGlyph(&strip);
    EXPECT_EQ(&list.Glyph().Image(), &strip.Image());  // shared, not copied
    EXPECT_EQ(list.Glyph().ILCount(), 4);
    // A 168-pixel strip in 4 frames gives frames 42 wide.
    EXPECT_EQ(list.DefaultWidth(), 42);
    EXPECT_EQ(list.DefaultHeight(), 30);

    list.Glyph().SetILCount(-21);  // a change made through the glyph counts too
    EXPECT_EQ(list.DefaultWidth(), 21);

    list.Glyph().Clear();  // an empty glyph leaves the sizes as they were
    EXPECT_EQ(list.DefaultWidth(), 21);
    EXPECT_EQ(list.DefaultHeight(), 30);
    EXPECT_GE(changes, 3);
}

TEST(DIBmpList, GlyphLoadedFromStoredDataSetsTheSize) {
    TDIBmp source(40, 8, 8, true);
    TMemoryStream data;
    source.WriteData(data);
    data.SetPosition(0);
    TDIBmpList list;
    list.Glyph().SetILCount(5);
    list.Glyph().ReadData(data);
    // The frame count set before reading still applies: a 40-pixel strip in 5 frames gives 8.
    EXPECT_EQ(list.DefaultWidth(), 8);
    EXPECT_EQ(list.DefaultHeight(), 8);
    EXPECT_EQ(list.Glyph().BitCount(), 8);
}
