#include "controls/DragModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "controls/SelectorModel.h"

namespace {

// A wheel as its control drives it: the motion model asks, the selector limits.
struct Wheel {
    TWheelMotion motion;
    TSelectorModel value;

    Wheel(int min, int max, int moveSpeed, int slowMotionDiv) : value(min, max) {
        motion.SetMin(min);
        motion.SetMoveSpeed(moveSpeed);
        motion.SetSlowMotionDiv(slowMotionDiv);
    }
    void Press(int v, TDetents detents = TDetents::Stop) {
        value.SetValue(v);
        motion.Sync(value.Value(), detents);
    }
    // Moves one pixel at a time; answers the value after each pixel.
    std::vector<int> Drag(int pixels, TMotion m = TMotion::Normal) {
        std::vector<int> seen;
        for (int i = 0; i < (pixels < 0 ? -pixels : pixels); ++i) {
            if (auto v = motion.MoveBy(pixels < 0 ? -1 : 1, m)) value.SetValue(*v);
            seen.push_back(value.Value());
        }
        return seen;
    }
};

int Count(const std::vector<int>& seen, int v) {
    int n = 0;
    for (int s : seen) n += s == v;
    return n;
}

}  // namespace

TEST(WheelMotion, PixelsPerValueStepFollowSpeedAndSlowMotion) {
    struct Case {
        int moveSpeed, div;
        TMotion motion;
        int pixelsPerStep;
    } cases[] = {
        {4, 4, TMotion::Normal, 4},  {4, 4, TMotion::Slow, 16},
        {16, 4, TMotion::Normal, 1}, {8, 1, TMotion::Slow, 2},  // a divisor of 1 makes slow motion no slower
        {8, 1, TMotion::Normal, 2},
    };
    for (const auto& c : cases) {
        Wheel w(-50, 50, c.moveSpeed, c.div);
        w.Press(-20);
        std::vector<int> seen = w.Drag(c.pixelsPerStep * 3, c.motion);
        EXPECT_EQ(seen.back(), -17) << c.moveSpeed << "/" << c.div;
        EXPECT_EQ(Count(seen, -19), c.pixelsPerStep) << c.moveSpeed << "/" << c.div;
    }
    // Two values a pixel at the default speed.
    Wheel fast(0, 65536, 32, 4);
    fast.Press(100);
    EXPECT_EQ(fast.Drag(5), (std::vector<int>{102, 104, 106, 108, 110}));
}

TEST(WheelMotion, ADragCrossingTheDefaultHoldsThereForTheDetentZone) {
    Wheel w(-50, 50, 4, 4);
    w.motion.SetDetents({0});
    EXPECT_EQ(w.motion.DetentZone(), 320);
    w.Press(-10);
    std::vector<int> up = w.Drag(100);
    EXPECT_EQ(Count(up, 0), 24);  // 4 for the value itself and 20 for the detent
    EXPECT_EQ(Count(up, -1), 4);
    EXPECT_EQ(up.back(), 10);
    // Back down through it, the detent holds as long.
    std::vector<int> down = w.Drag(-100);
    EXPECT_EQ(Count(down, 0), 24);
    EXPECT_EQ(down.back(), -10);

    // Shift or Ctrl at the press drags straight through.
    w.Press(-10, TDetents::PassThrough);
    EXPECT_EQ(Count(w.Drag(100), 0), 4);
}

TEST(WheelMotion, ADragThatStartsOnADetentLeavesItAtOnce) {
    Wheel w(-50, 50, 4, 4);
    w.motion.SetDetents({0});
    w.Press(0);
    EXPECT_TRUE(w.motion.InDetent());
    EXPECT_EQ(w.Drag(-1), (std::vector<int>{-1}));
    EXPECT_FALSE(w.motion.InDetent());

    w.Press(0);
    EXPECT_EQ(w.Drag(4), (std::vector<int>{0, 0, 0, 1}));

    // Above the detent the accumulator counts its zone; below it does not.
    w.Press(10);
    EXPECT_FALSE(w.motion.InDetent());
    EXPECT_EQ(w.motion.Accumulator(), w.motion.UnitsOf(10) + 320);
    w.Press(-10);
    EXPECT_EQ(w.motion.Accumulator(), w.motion.UnitsOf(-10));
    EXPECT_TRUE(w.motion.IsAtDetent(0));
    EXPECT_FALSE(w.motion.IsAtDetent(1));
}

TEST(WheelMotion, DraggingPastMaxMustBeUndoneBeforeTheValueFalls) {
    Wheel w(-50, 50, 4, 4);
    w.Press(50);
    EXPECT_EQ(w.Drag(100).back(), 50);
    EXPECT_EQ(w.Drag(-50).back(), 50);
    std::vector<int> back = w.Drag(-54);
    EXPECT_EQ(Count(back, 50), 50);  // at the press point again after 50 more pixels
    EXPECT_EQ(back.back(), 49);
    EXPECT_FALSE(w.motion.MoveBy(0, TMotion::Normal).has_value());
}

TEST(WheelMotion, ExtremeRangesDoNotOverflow) {
    Wheel w(INT_MIN, INT_MAX, 32, 256);
    w.Press(INT_MAX);
    EXPECT_EQ(w.Drag(1000).back(), INT_MAX);
    w.Press(INT_MIN);
    EXPECT_EQ(w.Drag(-1000).back(), INT_MIN);
    w.motion.SetSlowMotionDiv(0);  // outside its type's range
    EXPECT_EQ(w.motion.SlowMotionDiv(), 1);
}

TEST(WheelMotion, ReleaseReportsAfterAPressWhenTheValueMovedOrAlways) {
    struct Case {
        int pressed, released;
        TReleaseReport report;
        bool due;
    } cases[] = {
        {10, 10, TReleaseReport::OnChange, false},  // ended where it began
        {10, 11, TReleaseReport::OnChange, true},
        {10, 10, TReleaseReport::Always, true},
    };
    for (const auto& c : cases) {
        TWheelMotion m;
        m.Press(c.pressed);
        EXPECT_TRUE(m.Pressed());
        EXPECT_EQ(m.Release(c.released, c.report), c.due) << c.released;
        EXPECT_FALSE(m.Pressed());
        EXPECT_FALSE(m.Release(c.released, c.report));  // once per press
    }
    // A reset runs the release steps without a press: its OnRelease came with the reset.
    TWheelMotion m;
    EXPECT_FALSE(m.Release(5, TReleaseReport::Always));
}

TEST(WheelMotion, IncrementZonesAndSteps) {
    // A 29-pixel wheel: the top and bottom 4 rows step.
    struct Zone {
        int y, direction;
    } zones[] = {{-8, 1}, {0, 1}, {3, 1}, {4, 0}, {24, 0}, {25, -1}, {28, -1}};
    for (const auto& z : zones) EXPECT_EQ(IncDirectionAt(z.y, 0, 29), z.direction) << z.y;

    struct Step {
        int value, direction, moveSpeed, want;
    } steps[] = {
        {10, 1, 32, 12}, {10, -1, 32, 8},           {10, 1, 4, 11},  // at least one
        {10, 1, 16, 11}, {INT_MAX, 1, 32, INT_MAX}, {INT_MIN, -1, 32, INT_MIN},
    };
    for (const auto& s : steps)
        EXPECT_EQ(IncrementTarget(s.value, s.direction, s.moveSpeed), s.want) << s.value << " " << s.moveSpeed;
}

TEST(Keys, TargetsAndEnds) {
    struct Case {
        TStepKey key;
        int position, min, max;
        int64_t want;
    } cases[] = {
        {TStepKey::PageBack, 500, 0, 1000, 400},
        {TStepKey::PageForward, 500, 0, 1000, 600},
        {TStepKey::Home, 500, 0, 1000, 0},
        {TStepKey::End, 500, 0, 1000, 1000},
        {TStepKey::LineBack, 500, 0, 1000, 490},
        {TStepKey::LineForward, 500, 0, 1000, 510},
        {TStepKey::Middle, 3, 0, 1000, 500},
        {TStepKey::Middle, 0, -7, 0, -3},  // toward zero
        {TStepKey::Middle, 0, INT_MAX - 1, INT_MAX, INT_MAX - 1},
        {TStepKey::LineBack, INT_MIN, INT_MIN, 0, int64_t{INT_MIN} - 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyTarget(c.key, c.position, c.min, c.max, 10, 100), c.want) << static_cast<int>(c.key);

    struct Limit {
        int64_t v;
        int min, max;
        TEnds ends;
        int want;
    } limits[] = {
        {10, 0, 9, TEnds::Wrap, 0},  // Right at the end of an endless bar
        {10, 0, 9, TEnds::Stop, 9},
        {-1, 0, 9, TEnds::Wrap, 9},
        {-1, 0, 9, TEnds::Stop, 0},
        {-25, 0, 9, TEnds::Wrap, 5},
        {35, 0, 9, TEnds::Wrap, 5},
        {7, 0, 9, TEnds::Wrap, 7},
        {12, 5, 5, TEnds::Wrap, 5},
        {-12, -10, -8, TEnds::Wrap, -9},
        {int64_t{INT_MIN} - 10, INT_MIN, 0, TEnds::Stop, INT_MIN},
        {int64_t{INT_MAX} + 1, INT_MIN, INT_MAX, TEnds::Wrap, INT_MIN},
    };
    for (const auto& l : limits) EXPECT_EQ(WrapOrLimit(l.v, l.min, l.max, l.ends), l.want) << l.v;
}

TEST(SliderTrack, KnobPlacementAndPositionFromTheKnob) {
    // 200 pixels, SideGap 5, a 20-pixel knob: the track runs 170 pixels from 15.
    TSliderTrack t = TSliderTrack::Layout(200, 5, 20, 0, 1000);
    EXPECT_EQ(t.TrackStart, 15);
    EXPECT_EQ(t.TrackLength, 170);
    struct Case {
        int position, knob;
    } cases[] = {{0, 5}, {500, 90}, {1000, 175}, {3, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.KnobAt(c.position), c.knob) << c.position;
        EXPECT_NEAR(t.PositionAt(c.knob), c.position, 3) << c.position;
    }
    EXPECT_EQ(t.PositionAt(90), 500);
    EXPECT_EQ(t.PositionAt(-20), -146);  // left to SetPositionEx to limit

    // A one-value range divides by one; a track shorter than its knob by one too.
    TSliderTrack flat = TSliderTrack::Layout(200, 5, 20, 7, 7);
    EXPECT_EQ(flat.KnobAt(7), 5);
    TSliderTrack cramped = TSliderTrack::Layout(40, 5, 30, 0, 1000);
    EXPECT_EQ(cramped.TrackLength, 0);
    EXPECT_EQ(cramped.PositionAt(5), 0);
}

TEST(SliderTrack, HoldingBesideTheKnobPagesTowardThePressThenJumps) {
    TSliderTrack t = TSliderTrack::Layout(200, 5, 20, 0, 1000);
    int position = 0;
    int pages = 0;
    TPage p = t.PageAt(150, position, 100);
    for (; p.Step == TPageStep::TowardMax && pages < 100; p = t.PageAt(150, position, 100)) {
        position = WrapOrLimit(p.Target, t.Min, t.Max, TEnds::Stop);
        ++pages;
    }
    EXPECT_EQ(pages, 7);  // a page is 17 pixels; from 700 the knob is within one
    ASSERT_EQ(p.Step, TPageStep::Jump);
    EXPECT_EQ(p.Target, 794);
    EXPECT_EQ(p.Target, t.PositionAt(150 - 10));

    TPage back = t.PageAt(20, 794, 100);
    EXPECT_EQ(back.Step, TPageStep::TowardMin);
    EXPECT_EQ(back.Target, 694);
}

TEST(BarTrack, KnobSize) {
    struct Case {
        int trackLength, min, moveMax, minimum, want;
    } cases[] = {
        {100, 0, 5, 22, 22},  // 100 div 6 + 2 = 18
        {300, 0, 5, 22, 52},
        {100, 0, 5, 40, 40},  // wide enough for the number
        {100, 3, 3, 22, 102},
    };
    for (const auto& c : cases) EXPECT_EQ(BarKnobSize(c.trackLength, c.min, c.moveMax, c.minimum), c.want);
}

TEST(BarTrack, KnobPlacementRoundsHalfToEven) {
    TBarTrack b{0, 100, 0, 100, 1, 197, 20};  // 177 pixels of travel
    struct Case {
        int position, knob;
    } cases[] = {
        {0, 0}, {100, 177}, {50, 88}, {-5, 0}, {105, 177},  // 88.5 rounds to 88
    };
    for (const auto& c : cases) EXPECT_EQ(b.KnobAt(c.position), c.knob) << c.position;
    TBarTrack sub{0, 100, 20, 40, 1, 197, 20};  // the travel shows 20..40 only
    EXPECT_EQ(sub.KnobAt(10), 0);
    EXPECT_EQ(sub.KnobAt(30), 88);
    TBarTrack none{0, 100, 30, 30, 1, 197, 20};
    EXPECT_EQ(none.KnobAt(60), 1);
}

TEST(BarTrack, GrabbingASlidingKnobAnywhereLeavesItsPosition) {
    TBarTrack b{0, 100, 0, 100, 1, 198, 20};
    for (int position = 0; position <= 100; ++position) {
        int knob = b.KnobAt(position);
        for (int offset : {0, 7, 21})
            EXPECT_EQ(b.PositionAt(knob + offset, b.SlideGrab(offset)), position) << position << " " << offset;
    }
    // Without sliding the knob's middle jumps to the press.
    EXPECT_EQ(b.PositionAt(11, 0), 0);
    EXPECT_EQ(b.PositionAt(100, 0), 50);
    EXPECT_EQ(b.PositionAt(400, 0), 219);  // left to SetPositionEx to limit
    TBarTrack full{0, 100, 0, 100, 1, 20, 20};
    EXPECT_EQ(full.PositionAt(50, 0), 0);  // no travel: no division by zero
}

TEST(RelativeDrag, SixteenthsPerPixel) {
    struct Case {
        int moveSpeed, delta, want;
    } cases[] = {
        {16, -1, 41}, {32, -1, 42}, {16, 3, 37}, {8, -1, 40}, {8, -2, 41},
    };
    for (const auto& c : cases) {
        TRelativeDrag d;
        d.Start(40);
        EXPECT_EQ(d.Step(c.delta, c.moveSpeed), c.want) << c.moveSpeed << " " << c.delta;
    }
    // The shift is arithmetic: half a unit below 0 is -1, not 0.
    TRelativeDrag d;
    d.Start(0);
    EXPECT_EQ(d.Step(1, 8), -1);
    EXPECT_EQ(d.Grab(), -8);
}
