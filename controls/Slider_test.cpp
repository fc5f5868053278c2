/*
 * Drives a real TTrackSlider on a test form through window messages and checks where it draws,
 * where its knob sits and the order of its events. SetUp builds a knob strip of three
 * solid-coloured frames, so one pixel tells which frame was drawn. It also logs each OnChange
 * position and the release, begin and end events as strings, so a test compares the whole log with
 * the sequence it expects. Shot paints the slider onto a magenta off-screen surface and reads back
 * pixels and runs.
 */
#include "controls/Slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/QuickTimers.h"
#include "platform/test_form.h"
#include "platform/test_messages.h"
#include "platform/test_surface.h"

namespace {

constexpr TColor kFace = RGB(128, 128, 128);  // Dark 85, Light 171
constexpr TColor kDark = RGB(85, 85, 85);
// Pure colours that nothing else draws, so a pixel of one identifies the knob frame.
constexpr TColor kUp = RGB(200, 0, 0), kDragged = RGB(0, 200, 0), kDisabled = RGB(0, 0, 200);

// A knob strip of three 16 x 20 frames: up, dragged, disabled.
void MakeKnobStrip(TDIBmpList& list) {
    TDIBmp& g = list.Glyph();
    g.SetSize(48, 20, 24);
    g.SetILCount(3);
    const TColor colours[] = {kUp, kDragged, kDisabled};
    for (int i = 0; i < 3; ++i) g.Canvas().FillSolid(RECT{i * 16, 0, i * 16 + 16, 20}, colours[i]);
    list.SetDefaultWidth(16);
    list.SetDefaultHeight(20);
}

// Packs slider client coordinates into a mouse message's lParam.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

struct SliderTest : ::testing::Test {
    TTestForm* form = nullptr;
    TTrackSlider* slider = nullptr;
    TDIBmpList strip;
    std::vector<std::string> log;

    void SetUp() override {
        MakeKnobStrip(strip);
        form = new TTestForm(RECT{900, 600, 1100, 860}, RGB(0, 90, 0));
        slider = new TTrackSlider;
        slider->SetColor(kFace);
        slider->SetBounds(10, 10, 40, 200);  // vertical: a 170-pixel track from 15
        slider->SetBmpList(&strip);
        slider->SetParent(form);
        // OnChange logs the new position as text, so the log reads as the positions passed through
        // between gesture events.
        slider->OnChange = [this](TObject*) { log.push_back(std::to_string(slider->Position())); };
        slider->OnRelease = [this](TObject*) { log.push_back("release"); };
        slider->OnGestureBegin = [this](TObject*) { log.push_back("begin"); };
        slider->OnGestureEnd = [this](TObject*) { log.push_back("end"); };
        form->Show();
    }
    void TearDown() override {
        delete form;
        StopRepeat();
    }
    // SendMessageA runs the handler before returning, so every effect of a message can be checked
    // right after Send.
    LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return SendMessageA(slider->Handle(), msg, wp, lp); }
    // Slider coordinates; a press on the knob reaches it through the slider's window.
    void Press(int x, int y) { Send(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    void Move(int x, int y) { Send(WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
    void Up(int x, int y) { Send(WM_LBUTTONUP, 0, At(x, y)); }
    int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

// The slider with its knob, painted off-screen.
struct Shot : TTestSurface {
    // Paints at construction, so a Shot keeps the slider as it was at that moment.
    explicit Shot(TTrackSlider& s) : TTestSurface(s.Width(), s.Height(), RGB(255, 0, 255)) { s.PaintHandler(dc); }
    // Rows along the track at column x with colour c, counted as runs.
    int RunsInColumn(int x, int from, int to, TColor c) const {
        // A run is an unbroken stretch of matching rows, so each tick crossed by the column counts
        // once, whatever its thickness.
        int runs = 0;
        bool in = false;
        for (int y = from; y < to; ++y) {
            bool hit = At(x, y) == c;
            if (hit && !in) ++runs;
            in = hit;
        }
        return runs;
    }
};

TEST_F(SliderTest, TicksAndGrooveAreWhereTheTrackIs) {
    slider->SetnBigTicks(0);    // Min 0, Max 1000, Frequency 50
    slider->SetPosition(1000);  // the knob out of the way, at the bottom
    Shot s(*slider);
    // tmBoth on 40 pixels: the line is at 20; left ticks end at 11, right ones start at 28.
    EXPECT_EQ(s.RunsInColumn(11, 0, 200, kDark), 21);
    EXPECT_EQ(s.RunsInColumn(8, 0, 200, kDark), 21);  // 4 long
    EXPECT_EQ(s.RunsInColumn(5, 0, 200, kDark), 2);   // 7 long: only the ends
    EXPECT_EQ(s.RunsInColumn(28, 0, 200, kDark), 21);
    EXPECT_EQ(s.RunsInColumn(34, 0, 200, kDark), 2);
    // The first tick is at TrackStart 15 and the last at 15 + 170 = 185.
    EXPECT_EQ(s.At(11, 15), kDark);  // first tick at TrackStart
    EXPECT_EQ(s.At(11, 16), RGB(171, 171, 171));
    EXPECT_EQ(s.At(11, 185), kDark);  // last at TrackStart + TrackLength
    // Groove: 3 pixels across the line from TrackStart - 3, black inside.
    EXPECT_EQ(s.At(19, 12), kDark);
    EXPECT_EQ(s.At(20, 100), RGB(0, 0, 0));
    EXPECT_EQ(s.At(21, 100), RGB(171, 171, 171));
    EXPECT_EQ(s.At(20, 11), kFace);
}

TEST_F(SliderTest, KnobSitsOnTheTrackLineForEachTickSide) {
    struct Case {
        TTickMark marks;
        int left;
    } cases[] = {{tmBoth, 20 - 8}, {tmBottomRight, 17 - 8}, {tmTopLeft, 24 - 8}};
    slider->SetPosition(500);
    for (const auto& c : cases) {
        slider->SetTickMarks(c.marks);
        // The knob's left is the track line's column less half its 16-pixel width; the line moves
        // to 17 or 24 with the tick side.
        EXPECT_EQ(slider->Knob()->Left(), c.left) << c.marks;
        // The knob's top is 5 + position × 170 / range: 500 of 1000 gives 5 + 85 = 90.
        EXPECT_EQ(slider->Knob()->Top(), 90) << c.marks;
        EXPECT_EQ(slider->Knob()->Width(), 16);
        EXPECT_EQ(slider->Knob()->Height(), 20);
    }
    Shot s(*slider);
    // Pixel 24,95 lies inside the knob in all three placements, so it shows the up frame, and
    // later the disabled one.
    EXPECT_EQ(s.At(24, 95), kUp);
    slider->SetEnabled(false);
    Shot disabled(*slider);
    EXPECT_EQ(disabled.At(24, 95), kDisabled);
}

TEST_F(SliderTest, HoldingBesideTheKnobPagesTowardThePressThenJumpsAndReleasesOnce) {
    Press(20, 150);
    // Paging goes up by 100 until the knob reaches the press, then jumps to 794: a knob centred on
    // y 150 has its top at 140, and (140 - 5) × 1000 div 170 = 794.
    ASSERT_TRUE(PumpMessagesUntil([&] { return slider->Position() == 794; }, 5000));
    PumpMessagesFor(150);  // further ticks at the press point change nothing
    Up(20, 150);
    const std::vector<std::string> want{"begin", "100", "200", "300",     "400", "500",
                                        "600",   "700", "794", "release", "end"};
    EXPECT_EQ(log, want);
    // Once the button is up the repeat timer is off.
    EXPECT_FALSE(RepeatTimer()->Enabled());
}

TEST_F(SliderTest, DragReleasesAtTheEndAndAfterEachPauseOfUpdateFreq) {
    struct Case {
        int updateFreq;
        int releasesWhileHeld, releasesInAll;
    } cases[] = {{0, 0, 1}, {100, 1, 2}};
    // With UpdateFreq 0 the only release is at button-up; with 100 the 400 ms pause while held
    // adds one more.
    for (const auto& c : cases) {
        log.clear();
        slider->SetPosition(0);
        slider->UpdateFreq = c.updateFreq;
        Press(20, 15);  // the knob's middle: it spans 5..25
        EXPECT_TRUE(slider->Dragging());
        Shot pressed(*slider);
        EXPECT_EQ(pressed.At(20, 15), kDragged);
        Move(20, 95);  // the knob's top at 85: position (80 * 1000 + 85) div 170
        EXPECT_EQ(slider->Position(), 471);
        PumpMessagesFor(400);
        EXPECT_EQ(Count("release"), c.releasesWhileHeld) << c.updateFreq;
        Move(20, 100);
        Up(20, 100);
        EXPECT_FALSE(slider->Dragging());
        EXPECT_EQ(Count("release"), c.releasesInAll) << c.updateFreq;
        EXPECT_EQ(Count("begin"), 1);
        EXPECT_EQ(log.back(), "end");
    }
}

TEST_F(SliderTest, CaptureLossThenButtonUpEndsTheDragOnce) {
    // An UpdateFreq far above the test's length keeps pauses from adding releases, so the count
    // below comes only from ending the drag.
    slider->UpdateFreq = 5000;
    Press(20, 10);
    Move(20, 60);
    // Another window takes the capture; the button comes up later.
    Send(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(form->Handle()));
    Up(20, 60);
    EXPECT_EQ(Count("release"), 1);
    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    EXPECT_FALSE(slider->Dragging());
    // Nothing is left waiting to be released after the capture loss ended the drag.
    EXPECT_FALSE(slider->ReleasePending());
}

TEST_F(SliderTest, RightClickWithoutPopupMenuResets) {
    slider->SetDefaultPosition(500);
    // A right-click beside the knob resets to the default position as one gesture with one
    // release.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, At(20, 150));
    Send(WM_RBUTTONUP, 0, At(20, 150));
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "500", "release", "end"}));
    // On the knob too.
    slider->SetPosition(0);
    log.clear();
    Send(WM_RBUTTONDOWN, MK_RBUTTON, At(20, 10));
    Send(WM_RBUTTONUP, 0, At(20, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "500", "release", "end"}));
}

TEST_F(SliderTest, HeldKeysAndAPressDuringThemAreOneGesture) {
    slider->SetPosition(500);
    slider->SetFocus();
    ASSERT_TRUE(slider->Focused());
    // The first Page Down and its auto-repeat each step 100, and Down adds 10: 500 + 200 + 10 =
    // 710; bit 30 of lParam marks a key already down.
    Send(WM_KEYDOWN, VK_NEXT, 0);
    Send(WM_KEYDOWN, VK_NEXT, 1 << 30);  // auto-repeat
    Send(WM_KEYDOWN, VK_DOWN, 1 << 30);
    EXPECT_EQ(slider->Position(), 710);
    EXPECT_TRUE(slider->KeyUsed());
    Press(20, 10);  // beside the knob, toward Min
    Up(20, 10);
    Send(WM_KEYUP, VK_NEXT, 0);
    EXPECT_FALSE(slider->KeyUsed());
    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    EXPECT_EQ(log.back(), "end");
    EXPECT_EQ(Count("release"), 2);  // the press's end, the key's release

    struct Key {
        WORD key;
        int want;
    } keys[] = {{VK_HOME, 0}, {VK_END, 1000}, {VK_INSERT, 500}, {VK_UP, 490}, {VK_LEFT, 480}, {VK_RIGHT, 490}};
    // Home and End go to 0 and 1000, Insert gives 500 here, Up and Left step 10 toward Min, and
    // Right steps 10 toward Max.
    for (const auto& k : keys) {
        Send(WM_KEYDOWN, k.key, 0);
        Send(WM_KEYUP, k.key, 0);
        EXPECT_EQ(slider->Position(), k.want) << k.key;
    }
    // Asking for the arrow keys keeps a dialog from using them to move the focus.
    EXPECT_EQ(Send(WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(SliderTest, DegenerateRangesPlaceAndPaintWithoutDividingByZero) {
    // A one-value range puts the knob at the track's start, top 5, as position 0 does.
    slider->SetRange(7, 7);
    EXPECT_EQ(slider->Knob()->Top(), 5);
    Shot one(*slider);
    EXPECT_EQ(one.RunsInColumn(5, 0, 200, kDark), 2);  // both ends, long

    // The full int range, whose width does not fit in an int, still places the knob at the track's
    // end: 5 + 170 = 175.
    slider->SetRange(INT_MIN, INT_MAX);
    slider->SetPosition(INT_MAX);
    EXPECT_EQ(slider->Knob()->Top(), 175);
    // Page Down at Max stays at Max instead of wrapping.
    Send(WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(slider->Position(), INT_MAX);
    Send(WM_KEYUP, VK_NEXT, 0);
    Press(20, 10);  // pages toward Min without wrapping
    Up(20, 10);
    EXPECT_EQ(slider->Position(), INT_MAX - 100);
    Shot huge(*slider);
    // With more values than pixels only the two long end ticks are drawn, as with 7..7.
    EXPECT_EQ(huge.RunsInColumn(5, 0, 200, kDark), 2);
}

}  // namespace
