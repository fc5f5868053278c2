/*
 * Checks TStringList's clamped and ignored edits, its case-blind lookup, and how it splits and
 * joins line endings.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

TEST(StringList, EditsAndLooksUpIgnoringCase) {
    TStringList l;
    EXPECT_EQ(l.Add("b.wav"), 0);
    l.Add("C.wav");
    l.Insert(0, "a.wav");
    l.Insert(99, "d.wav");  // clamped to the end
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[0], "a.wav");
    EXPECT_EQ(l[3], "d.wav");
    EXPECT_EQ(l.IndexOf("c.WAV"), 2);
    EXPECT_EQ(l.IndexOf("c.wa"), -1);
    l.Delete(0);
    l.Delete(7);  // out of range: ignored
    EXPECT_EQ(l.Count(), 3);
    EXPECT_THROW(l[5], std::out_of_range);
}

TEST(StringList, TextSplitsEveryLineEnding) {
    TStringList l;
    // CR LF, then LF, then two lone CRs produce "one", "two", "three", "", "five".
    l.SetText("one\r\ntwo\nthree\r\rfive");
    ASSERT_EQ(l.Count(), 5);
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4], "five");
    // Every line, even the last and empty ones, comes back ending in CR LF.
    EXPECT_EQ(l.Text(), "one\r\ntwo\r\nthree\r\n\r\nfive\r\n");
}
