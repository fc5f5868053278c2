#include "controls/SelectorModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

TEST(Selector, ValueFromFraction) {
    struct Case {
        int min, max;
        int64_t f;
        int want;
    } cases[] = {
        {0, 127, 65536, 127},  // not 128
        {0, 127, 0, 0},       {0, 127, 32768, 64}, {-10, 10, 32768, -10 + 10}, {0, 1, 32767, 0},
        {0, 1, 32768, 1},     {5, 5, 65536, 5},    {0, 127, -100, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueFromFraction(c.min, c.max, c.f), c.want) << c.f;
    EXPECT_EQ(TSelectorModel(0, 127).ValueFromFraction(65536), 127);
    // The widest range must not overflow on the way.
    EXPECT_EQ(ValueFromFraction(INT_MIN, INT_MAX, 65536), INT_MAX);
    EXPECT_EQ(ValueFromFraction(INT_MIN, INT_MAX, 32768), 0);
}

TEST(Selector, SetValueClampsAndIgnoresAnUnchangedValue) {
    constexpr auto U = TValueChange::Unchanged, C = TValueChange::Changed;
    struct Case {
        int min, max, start, request, want;
        TValueChange change;
    } cases[] = {
        {0, 127, 10, 64, 64, C},      {0, 127, 10, 10, 10, U},
        {0, 127, 10, -5, 0, C},       {0, 127, 0, -5, 0, U},  // limited onto the value it already holds
        {0, 127, 127, 500, 127, U},   {-50, 50, 0, INT_MIN, -50, C},
        {-50, 50, 0, INT_MAX, 50, C}, {7, 7, 7, 8, 7, U},  // a one-value range holds nothing else
    };
    for (const auto& c : cases) {
        TSelectorModel m(c.min, c.max);
        m.StoreValue(c.start);
        EXPECT_EQ(m.SetValue(c.request), c.change) << c.request;
        EXPECT_EQ(m.Value(), c.want) << c.request;
    }
}

TEST(Selector, StoreValueKeepsWhatItIsGiven) {
    // For an owner with its own limit, such as a list whose index may pass Max.
    TSelectorModel m(0, 1);
    EXPECT_EQ(m.StoreValue(2), TValueChange::Changed);
    EXPECT_EQ(m.Value(), 2);
    EXPECT_EQ(m.StoreValue(2), TValueChange::Unchanged);
}

TEST(Selector, RangeSettersKeepMinAtMostMaxAndLimitTheValue) {
    enum Op { SetMin, SetMax, SetRange };
    constexpr auto U = TValueChange::Unchanged, C = TValueChange::Changed;
    struct Case {
        int min, max, value;
        Op op;
        int a, b;
        TRangeValue mode;
        int wantMin, wantMax, wantValue;
        TValueChange change;
    } cases[] = {
        {0, 100, 50, SetMax, 20, 0, TRangeValue::Clamp, 0, 20, 20, C},
        {0, 100, 50, SetMax, 80, 0, TRangeValue::Clamp, 0, 80, 50, U},
        {0, 100, 50, SetMin, 60, 0, TRangeValue::Clamp, 60, 100, 60, C},
        {0, 100, 50, SetMin, 150, 0, TRangeValue::Clamp, 150, 150, 150, C},  // Max follows Min up
        {0, 100, 50, SetMax, -10, 0, TRangeValue::Clamp, -10, -10, -10, C},  // Min follows Max down
        {0, 100, 50, SetRange, 10, 5, TRangeValue::Clamp, 10, 10, 10, C},
        {0, 100, 50, SetRange, -5, 5, TRangeValue::Clamp, -5, 5, 5, C},
        {0, 100, 50, SetRange, 0, 40, TRangeValue::Keep, 0, 40, 50, U},  // left to the owner
        {0, 100, 50, SetMin, 60, 0, TRangeValue::Keep, 60, 100, 50, U},
    };
    for (const auto& c : cases) {
        TSelectorModel m(c.min, c.max);
        m.SetValue(c.value);
        TValueChange got = c.op == SetMin   ? m.SetMin(c.a, c.mode)
                           : c.op == SetMax ? m.SetMax(c.a, c.mode)
                                            : m.SetRange(c.a, c.b, c.mode);
        SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.a << " " << c.b);
        EXPECT_EQ(m.Min(), c.wantMin);
        EXPECT_EQ(m.Max(), c.wantMax);
        EXPECT_EQ(m.Value(), c.wantValue);
        EXPECT_EQ(got, c.change);
    }
}

TEST(Selector, DefaultValueIsNoneUntilSet) {
    TSelectorModel m(0, 127);
    EXPECT_EQ(m.DefaultValue(), 0x7FFFFFFF);
    EXPECT_FALSE(m.HasDefault());
    m.SetDefaultValue(64);
    EXPECT_TRUE(m.HasDefault());
    // A default outside the range is stored as given; setting it as the value limits it.
    m.SetDefaultValue(200);
    EXPECT_EQ(m.DefaultValue(), 200);
    m.SetValue(m.DefaultValue());
    EXPECT_EQ(m.Value(), 127);
}

TEST(Gesture, InterleavedMouseAndKeyboardSendOnePair) {
    constexpr auto O = TGestureEdge::Outer, I = TGestureEdge::Inner;
    // Each step is a begin (+) or an end (-) from mouse (m) or keyboard (k).
    struct Case {
        const char* steps;
        std::vector<TGestureEdge> want;
    } cases[] = {
        {"+m -m", {O, O}},
        {"+m +k -k -m", {O, I, I, O}},  // a key held during a drag
        {"+m +k -m -k", {O, I, I, O}},  // the drag ends first: the key closes the gesture
        {"+k +m -k +k -k -m", {O, I, I, I, I, O}},
        {"-m +m -m", {I, O, O}},  // a stray end does not eat the next begin
        {"+m -m -k +k -k", {O, O, I, O, O}},
    };
    for (const auto& c : cases) {
        TGestureBracket g;
        std::vector<TGestureEdge> got;
        for (const char* s = c.steps; *s; ++s) {
            if (*s == '+') got.push_back(g.Begin());
            if (*s == '-') got.push_back(g.End());
        }
        EXPECT_EQ(got, c.want) << c.steps;
        EXPECT_FALSE(g.Active()) << c.steps;
        EXPECT_EQ(g.Depth(), 0) << c.steps;
    }
}
