/*
 * Tests drive the number bar through window messages on a test form, then check layout numbers,
 * painted pixels, drag modes, wrapping, arrow repeat timing and smoothing. Each test gets a form
 * with one 102 by 20 bar whose OnChange and OnRelease only count calls. The repeat timer and
 * smoothing tick are shared, so TearDown resets both.
 */
#include "controls/NumB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/QuickTimers.h"
#include "platform/test_form.h"
#include "platform/test_messages.h"
#include "platform/test_surface.h"

namespace {

// Every bar's face; the pixel test expects its depth-86 set to give Dark 85 and Light 171.
constexpr TColor kFace = RGB(128, 128, 128);  // Dark 85

struct NumBarTest : ::testing::Test {
    TTestForm* form = nullptr;
    TNumBar* bar = nullptr;
    int changes = 0, releases = 0;

    void SetUp() override {
        form = new TTestForm(RECT{600, 400, 900, 560}, RGB(0, 90, 0));
        // 102 pixels: 100 of track and a one-pixel frame at each end.
        bar = Add(10, 10, 102, 20);
        form->Show();
    }
    TNumBar* Add(int x, int y, int w, int h) {
        auto* b = new TNumBar;
        b->SetColor(kFace);
        b->SetBounds(x, y, w, h);
        b->SetParent(form);
        b->OnChange = [this](TObject*) { ++changes; };
        b->OnRelease = [this](TObject*) { ++releases; };
        return b;
    }
    void TearDown() override {
        delete form;
        StopRepeat();
        // Puts back the 24 ms tick, which the smoothing test replaces and whose expected values
        // assume.
        SetSmoothingTick(24);
    }
    static LRESULT Send(TNumBar* b, UINT msg, WPARAM wp, int x, int y) {
        // Packs the point into lParam as mouse messages carry it.
        return SendMessageA(b->Handle(), msg, wp, MAKELPARAM(x, y));
    }
    static void Key(TNumBar* b, WORD key) {
        // A full press, so each call also fires one OnRelease.
        SendMessageA(b->Handle(), WM_KEYDOWN, key, 0);
        SendMessageA(b->Handle(), WM_KEYUP, key, 0);
    }
};

TEST_F(NumBarTest, KnobSizeFollowsTrackRangeNumberAndHandler) {
    struct Case {
        const char* what;
        int width, min, max;
        TNumBarOptions options;
        int knob, trackStart, trackLength;
    } cases[] = {
        {"0..5 on 100 pixels: 100 div 6 + 2 = 18, so 22", 102, 0, 5, nbSlideKnob | nbHideArrows, 22, 1, 100},
        {"0..5 on 300 pixels", 302, 0, 5, nbSlideKnob | nbHideArrows, 52, 1, 300},
        {"arrows take 23 at each end", 146, 0, 5, nbSlideKnob, 22, 23, 100},
        {"arrows hidden below twice their width", 44, 0, 5, nbSlideKnob, 22, 1, 42},
    };
    // Options and range come first; the width change then lays the bar out with both.
    for (const auto& c : cases) {
        bar->SetOptions(c.options);
        bar->SetRange(c.min, c.max);
        bar->SetWidth(c.width);
        EXPECT_EQ(bar->KnobSize(), c.knob) << c.what;
        EXPECT_EQ(bar->TrackStart(), c.trackStart) << c.what;
        EXPECT_EQ(bar->TrackLength(), c.trackLength) << c.what;
        EXPECT_TRUE(bar->Knob()->Visible()) << c.what;
    }
    // Wide enough for the widest number, in the bar's bold font.
    bar->SetOptions(nbShowNumber | nbHideArrows);
    bar->SetRange(-100000, 5);
    bar->SetWidth(302);
    // The knob holds the widest number plus 16 pixels, so it passes the plain minimum.
    EXPECT_GT(bar->KnobSize(), 22 + 16);
    bar->SetPosition(-42);
    EXPECT_EQ(bar->Text(), "-42");
    int asked = 0;
    bar->OnSetKnobWidth = [&](TObject*, int& w) {
        asked = w;
        w = 60;
    };
    // The handler sees the computed width and its answer wins.
    bar->SetWidth(300);
    EXPECT_GT(asked, 22 + 16);
    EXPECT_EQ(bar->KnobSize(), 60);
    // One value: the bar is disabled and shows no knob.
    bar->SetRange(3, 3);
    EXPECT_FALSE(bar->Enabled());
    EXPECT_FALSE(bar->Knob()->Visible());
    EXPECT_EQ(bar->Position(), 3);
}

TEST_F(NumBarTest, TrackAndKnobPixels) {
    bar->SetRange(0, 5);
    bar->SetPosition(5);  // the knob at round(80 * 5 / 5) + 1 - 1 = 80: 80..102
    TTestSurface s(102, 20, RGB(255, 0, 255));
    bar->PaintHandler(s.dc);
    EXPECT_EQ(bar->Knob()->Left(), 80);
    EXPECT_EQ(s.At(0, 10), RGB(0, 0, 0));      // the track's frame
    EXPECT_EQ(s.At(40, 10), RGB(85, 85, 85));  // Dark inside
    EXPECT_EQ(s.At(80, 10), RGB(0, 0, 0));     // the knob's black frame, up
    // The grip: Dark lines every 3 pixels from 4 in, each with a Light one beside it.
    EXPECT_EQ(s.At(84, 10), RGB(85, 85, 85));
    EXPECT_EQ(s.At(85, 10), RGB(171, 171, 171));
    EXPECT_EQ(s.At(86, 10), kFace);
    EXPECT_EQ(s.At(87, 10), RGB(85, 85, 85));
}

TEST_F(NumBarTest, EndlessStepsWrapAndDragsStop) {
    // With arrows, 146 pixels put the track at 23..123 and the right button at 123..146, so x 136
    // hits it.
    bar->SetOptions(nbEndless | nbSlideKnob);  // with arrows
    bar->SetRange(0, 9);
    bar->SetWidth(146);
    bar->SetPosition(9);
    Key(bar, VK_RIGHT);
    EXPECT_EQ(bar->Position(), 0);
    Key(bar, VK_LEFT);
    EXPECT_EQ(bar->Position(), 9);
    // The right arrow button at 9 wraps too.
    Send(bar, WM_LBUTTONDOWN, MK_LBUTTON, 146 - 10, 10);
    EXPECT_EQ(bar->Position(), 0);
    Send(bar, WM_LBUTTONUP, 0, 146 - 10, 10);
    // Two from the key pairs, one from the arrow's button-up.
    EXPECT_EQ(releases, 3);
    // A drag past the end stops there.
    Send(bar, WM_LBUTTONDOWN, MK_LBUTTON, 60, 10);
    // Far past either end the drag stops there rather than wrapping.
    Send(bar, WM_MOUSEMOVE, MK_LBUTTON, 400, 10);
    EXPECT_EQ(bar->Position(), 9);
    Send(bar, WM_MOUSEMOVE, MK_LBUTTON, -300, 10);
    EXPECT_EQ(bar->Position(), 0);
    Send(bar, WM_LBUTTONUP, 0, -300, 10);
    EXPECT_EQ(releases, 4);
    EXPECT_EQ(bar->DragState(), -1);
}

TEST_F(NumBarTest, AbsoluteDragsJumpOnTheTrackAndSlideOnTheKnob) {
    bar->SetRange(0, 100);
    bar->SetWidth(202);  // 200 pixels of track, a 22-pixel knob: 180 of travel
    bar->SetPosition(50);
    const int knob = bar->Knob()->Left();
    // nbSlideKnob is on by default, so a press 3 pixels into the knob keeps position 50.
    Send(bar, WM_LBUTTONDOWN, MK_LBUTTON, knob + 3, 10);  // off the knob's middle
    EXPECT_EQ(bar->DragState(), 0);
    EXPECT_EQ(bar->Position(), 50);
    EXPECT_TRUE(bar->Knob()->Pressed());
    Send(bar, WM_MOUSEMOVE, MK_LBUTTON, knob + 3 + 18, 10);  // 18 pixels = 10 units
    EXPECT_EQ(bar->Position(), 60);
    // The capture taken away ends the drag; the late button-up adds nothing.
    SendMessageA(bar->Handle(), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(form->Handle()));
    Send(bar, WM_LBUTTONUP, 0, knob + 21, 10);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(bar->Knob()->Pressed());

    Send(bar, WM_LBUTTONDOWN, MK_LBUTTON, 1 + 10 + 18 * 5, 10);  // on the track: the knob's middle jumps there
    // 90 pixels into the 180 of travel is position 50.
    EXPECT_EQ(bar->Position(), 50);
    Send(bar, WM_LBUTTONUP, 0, 0, 0);
    EXPECT_EQ(releases, 2);
}

TEST_F(NumBarTest, RelativeDragMovesBySpeedAndDrivesTheLinkedBar) {
    TNumBar* other = Add(10, 40, 102, 20);
    bar->LinkedNumBar = other;
    struct Case {
        int moveSpeed, dx, dy, want, wantLinked;
    } cases[] = {{16, 5, 0, 55, 50}, {32, 5, 3, 60, 56}, {16, -7, -2, 43, 48}};
    for (const auto& c : cases) {
        bar->SetRange(0, 100);
        other->SetRange(0, 100);
        bar->SetPosition(50);
        other->SetPosition(50);
        bar->MoveSpeed = other->MoveSpeed = c.moveSpeed;
        const POINT press = bar->ClientToScreen(POINT{50, 10});
        // The real cursor moves as well as the message point, since the relative drag measures the
        // pointer.
        SetCursorPos(press.x, press.y);
        Send(bar, WM_RBUTTONDOWN, MK_RBUTTON, 50, 10);
        EXPECT_EQ(bar->DragState(), 1);
        EXPECT_EQ(other->DragState(), -2);
        SetCursorPos(press.x + c.dx, press.y + c.dy);
        Send(bar, WM_MOUSEMOVE, MK_RBUTTON, 50 + c.dx, 10 + c.dy);
        EXPECT_EQ(bar->Position(), c.want) << c.moveSpeed << " " << c.dx;
        EXPECT_EQ(other->Position(), c.wantLinked) << c.moveSpeed << " " << c.dy;
        Send(bar, WM_RBUTTONUP, 0, 50 + c.dx, 10 + c.dy);
        EXPECT_EQ(bar->DragState(), -1);
        EXPECT_EQ(other->DragState(), -1);
        EXPECT_FALSE(MouseHidden());
        POINT back;
        GetCursorPos(&back);
        EXPECT_EQ(back.x, press.x);  // the cursor goes back where the drag began
    }
}

TEST_F(NumBarTest, ArrowRepeatsAfter250ThenEvery50AndReleasesOnce) {
    bar->SetOptions(nbSlideKnob);
    bar->SetRange(0, 1000);
    bar->SetWidth(146);
    bar->SetPosition(500);
    // x 5 is on the left arrow, which steps down once at once.
    Send(bar, WM_LBUTTONDOWN, MK_LBUTTON, 5, 10);  // the left arrow
    EXPECT_EQ(bar->Position(), 499);
    EXPECT_TRUE(bar->Button(0)->Down());
    EXPECT_EQ(RepeatTimer()->Interval(), 250);
    // Three more steps: the first after 250 ms, then one per 50 ms, as the interval then shows.
    ASSERT_TRUE(PumpMessagesUntil([&] { return bar->Position() <= 496; }, 5000));
    EXPECT_EQ(RepeatTimer()->Interval(), 50);
    Send(bar, WM_LBUTTONUP, 0, 5, 10);
    EXPECT_FALSE(RepeatTimer()->Enabled());
    EXPECT_EQ(releases, 1);
    const int stopped = bar->Position();
    // Longer than two repeat intervals, so any step still coming would show.
    PumpMessagesFor(120);
    EXPECT_EQ(bar->Position(), stopped);
}

// The number bar makes up for smoothing ticks that found the last event still queued.
TEST_F(NumBarTest, SmoothingCatchesUpAfterMissedTicks) {
    bar->SetRange(0, 1000);
    bar->SmoothingTime = 350;
    bar->LineSize = 200;
    Key(bar, VK_RIGHT);  // the run starts with one step at once
    ASSERT_TRUE(bar->Smoothing());
    EXPECT_EQ(bar->Position(), 200);
    // Only the events posted below arrive from here on.
    SetSmoothingTick(60000);
    TQuickSharedTimer* timer = SmoothingTimer();
    for (int i = 0; i < 6; ++i)  // one posted, five missed while it waits
        TQuickCustomTimer::PeriodElapsedNoOverflow(0, 0, reinterpret_cast<DWORD_PTR>(timer), 0, 0);
    // Lets the one queued event run before the next is posted.
    PumpMessagesFor(30);
    TQuickCustomTimer::PeriodElapsedNoOverflow(0, 0, reinterpret_cast<DWORD_PTR>(timer), 0, 0);
    // The five calls made while the event waited count as missed.
    EXPECT_EQ(timer->LastMissed(), 5);
    PumpMessagesFor(30);
    // 1 + 1 + (5 + 1) steps of 24 ms each.
    const double k = std::exp(std::log(0.01) / (350.0 / 24));
    EXPECT_EQ(bar->SmoothedPosition(), static_cast<int>(std::lround(200 - 200 * std::pow(k, 8))));
}

TEST_F(NumBarTest, SmoothedScrollReportsEachTickUntilItArrives) {
    bar->SetRange(0, 1000);
    bar->LineSize = 50;
    bar->PageSize = 200;
    bar->SmoothingTime = 350;
    std::vector<int> seen;
    bar->OnChange = [&](TObject*) { seen.push_back(bar->SmoothedPosition()); };
    // Page-down moves by PageSize, to 200.
    Key(bar, VK_NEXT);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !bar->Smoothing(); }, 5000));
    ASSERT_GE(seen.size(), 5u);
    // The smoothed value never moves back on the way.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 200);
    EXPECT_EQ(bar->SmoothedPosition(), 200);
    // A change without smoothing stops a run.
    Key(bar, VK_NEXT);
    EXPECT_TRUE(bar->Smoothing());
    // Unsmoothed, so the run stops at once.
    bar->SetPositionEx(0, false, false);
    EXPECT_FALSE(bar->Smoothing());
    EXPECT_EQ(bar->SmoothedPosition(), 0);
}

}  // namespace
