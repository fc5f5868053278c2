#include "controls/Wheels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_messages.h"
#include "platform/test_surface.h"

namespace {

using Log = std::vector<std::string>;

constexpr int kFormX = 600, kFormY = 400;
constexpr TColor kBack = RGB(255, 255, 255);

// A wheel on a shown form, driven by the mouse messages the form's window gets
// and by the real cursor, which the hidden-mouse drag reads.
template <class W>
struct OnForm : ::testing::Test {
    TForm form;
    W* w = nullptr;
    Log log;
    POINT at{};  // where the cursor is, screen coordinates

    void SetUp() override {
        SetMouseWrapRect(RECT{32, 32, 1248, 992});
        SetUseStylus(false);
        form.Popup = true;
        form.SetBounds(kFormX, kFormY, 200, 120);
        form.SetColor(kBack);
        w = new W;
        w->SetBounds(40, 40, 29, 29);
        w->SetParent(&form);
        form.Show();
        w->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
        w->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
        w->OnChange = [this](TObject*) { log.push_back("change " + std::to_string(w->Value())); };
        w->OnRelease = [this](TObject*) { log.push_back("release"); };
        w->OnGestureBegin = [this](TObject*) { log.push_back("begin"); };
        w->OnGestureEnd = [this](TObject*) { log.push_back("end"); };
    }
    void TearDown() override { RestoreMouse(); }

    LPARAM Client(POINT screen) {
        ScreenToClient(form.Handle(), &screen);
        return MAKELPARAM(screen.x, screen.y);
    }
    // Puts the cursor on the wheel at (x, y) of the wheel and sends what a real press sends.
    void Press(int x, int y, UINT msg = WM_LBUTTONDOWN, WPARAM keys = MK_LBUTTON) {
        at = w->ClientToScreen(POINT{x, y});
        SetCursorPos(at.x, at.y);
        SendMessageA(form.Handle(), WM_MOUSEMOVE, 0, Client(at));
        SendMessageA(form.Handle(), msg, keys, Client(at));
    }
    // Moves the cursor by (dx, dy) screen pixels (up is negative dy), one message.
    void Move(int dx, int dy, WPARAM keys = MK_LBUTTON) {
        at.x += dx;
        at.y += dy;
        SetCursorPos(at.x, at.y);
        SendMessageA(form.Handle(), WM_MOUSEMOVE, keys, Client(at));
    }
    void Release(UINT msg = WM_LBUTTONUP) {
        POINT p;
        GetCursorPos(&p);
        SendMessageA(form.Handle(), msg, 0, Client(p));
    }
    Log Take() { return std::exchange(log, {}); }

    // The wheel as the parent paints it, in a 24-bit image of the form.
    std::unique_ptr<TTestSurface> Shot() {
        auto s = std::make_unique<TTestSurface>(200, 120, RGB(1, 2, 3));
        form.PaintHandler(s->dc);
        return s;
    }
};

using LineWheel = OnForm<TLineWheel>;

TEST_F(LineWheel, ADragThroughTheDefaultHoldsItFor24PixelsAndCtrlSlowsToOneStepPer16) {
    w->SetMoveSpeed(4);
    w->SetSlowMotionDiv(4);
    w->SetRange(-50, 50);
    w->SetDefaultValue(0);
    w->SetOptions(wwPause);
    w->SetValue(-10);
    Press(14, 14);
    std::vector<int> values;  // after each pixel up
    for (int i = 0; i < 64; ++i) {
        Move(0, -1);
        values.push_back(w->Value());
    }
    // -10 → 0 takes 40 pixels; 0 holds from pixel 40 to 63; 1 comes at 64.
    EXPECT_EQ(values[38], -1);
    EXPECT_EQ(values[39], 0);
    EXPECT_EQ(values[62], 0);
    EXPECT_EQ(values[63], 1);
    // Ctrl: 16 pixels per step.
    int v = w->Value();
    for (int i = 0; i < 15; ++i) Move(0, -1, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(w->Value(), v);
    Move(0, -1, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(w->Value(), v + 1);
    Release();
    EXPECT_FALSE(MouseHidden());
    EXPECT_FALSE(w->Pressed());

    // Shift at the press drags through the default without stopping.
    w->SetValue(-1);
    Press(14, 14, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT);
    for (int i = 0; i < 8; ++i) Move(0, -1);
    EXPECT_EQ(w->Value(), 1);
    Release();
}

TEST_F(LineWheel, DraggingPastMaxAndBackOnlyFallsOnceTheOvershootIsUndone) {
    w->SetMoveSpeed(16);  // 16 × 4 units a pixel: one value a pixel
    w->SetRange(0, 20);
    w->SetValue(10);
    Press(14, 14);
    Move(0, -10);
    EXPECT_EQ(w->Value(), 20);
    for (int i = 0; i < 10; ++i) Move(0, -10);  // 100 past Max
    Move(0, 50);
    EXPECT_EQ(w->Value(), 20);
    Move(0, 50);
    EXPECT_EQ(w->Value(), 20);
    Move(0, 1);
    EXPECT_EQ(w->Value(), 19);
    Release();
    // One change for each value passed, none while beyond the end; the drag is one gesture.
    EXPECT_EQ(Take(), (Log{"down", "begin", "change 20", "change 19", "release", "end", "up"}));
}

TEST_F(LineWheel, TheLinkedWheelFollowsHorizontalMovement) {
    auto* linked = new TLineWheel;
    linked->SetBounds(100, 40, 29, 29);
    linked->SetParent(&form);
    linked->SetMoveSpeed(16);
    linked->SetRange(0, 100);
    linked->SetDefaultValue(55);
    linked->SetOptions(wwPause);
    linked->SetValue(50);
    w->SetMoveSpeed(16);
    w->SetRange(0, 100);
    w->SetValue(50);
    w->LinkedWheel = linked;
    Press(14, 14);
    Move(3, 0);  // right raises the linked wheel
    EXPECT_EQ(linked->Value(), 53);
    EXPECT_EQ(w->Value(), 50);
    Move(0, -2);
    EXPECT_EQ(w->Value(), 52);
    EXPECT_EQ(linked->Value(), 53);
    Move(10, 0);  // the linked wheel's own detent holds it at 55 for 20 pixels
    EXPECT_EQ(linked->Value(), 55);
    Move(13, 0);
    EXPECT_EQ(linked->Value(), 56);
    Move(-40, 0);
    EXPECT_EQ(linked->Value(), 36);
    Release();
}

TEST_F(LineWheel, ResetWithTheMiddleButtonOrAltAndAnOrdinaryDragWithoutDefault) {
    w->SetRange(0, 100);
    w->SetValue(30);
    w->SetDefaultValue(64);
    Press(14, 14, WM_MBUTTONDOWN, MK_MBUTTON);
    EXPECT_EQ(w->Value(), 64);
    EXPECT_FALSE(MouseHidden());
    EXPECT_FALSE(w->MouseCapture());
    Release(WM_MBUTTONUP);
    EXPECT_EQ(Take(), (Log{"down", "begin", "change 64", "release", "end", "up"}));

    // Alt arrives in the shift state; a reset onto the value it holds still releases.
    w->MouseDown(TMouseButton::mbLeft, ssLeft | ssAlt, 14, 14);
    EXPECT_EQ(Take(), (Log{"down", "begin", "release", "end"}));
    EXPECT_FALSE(w->Pressed());

    w->SetDefaultValue(kNoDefaultValue);
    Press(14, 14, WM_MBUTTONDOWN, MK_MBUTTON);
    EXPECT_TRUE(w->Pressed());
    EXPECT_TRUE(MouseHidden());
    Release(WM_MBUTTONUP);
    // Nothing moved: no release report.
    EXPECT_EQ(Take(), (Log{"down", "begin", "end", "up"}));
}

TEST_F(LineWheel, LettingGoCountsOnceWhetherByButtonOrLostCaptureAndTheOtherButtonKeepsTheDrag) {
    w->SetMoveSpeed(16);
    w->SetRange(0, 100);
    w->SetValue(50);
    Press(14, 14);
    // The right button during a left drag slows it and its release does not end it.
    SendMessageA(form.Handle(), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, Client(at));
    Move(0, -4, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(w->Value(), 51);
    Release(WM_RBUTTONUP);
    EXPECT_TRUE(w->Pressed());
    EXPECT_TRUE(w->MouseCapture());
    Move(0, -2);
    EXPECT_EQ(w->Value(), 53);
    // Another window takes the capture: the drag ends there, and the button's
    // release afterwards ends nothing more.
    TForm other;
    other.Popup = true;
    other.SetBounds(kFormX, kFormY + 200, 40, 40);
    other.Show();
    SetCapture(other.Handle());
    EXPECT_FALSE(w->Pressed());
    EXPECT_FALSE(MouseHidden());
    ReleaseCapture();
    Release();
    EXPECT_EQ(Take(), (Log{"down", "begin", "down", "change 51", "up", "change 53", "release", "end", "up"}));
    // Letting go with nothing changed reports only with wwNeedRelease.
    w->SetOptions(wwNeedRelease);
    Press(14, 14);
    Release();
    EXPECT_EQ(Take(), (Log{"down", "begin", "release", "end", "up"}));
}

TEST_F(LineWheel, APressOnTheHotSideTakesTheWheel) {
    w->SetHotSideX(8);
    EXPECT_EQ(form.ControlAtPos(POINT{40 - 8, 50}), w);
    EXPECT_EQ(form.ControlAtPos(POINT{40 - 9, 50}), nullptr);
    Press(-8, 10);
    EXPECT_TRUE(w->Pressed());
    Release();
}

TEST_F(LineWheel, ThePointerPointsLowerLeftAtMinUpInTheMiddleLowerRightAtMax) {
    w->SetRange(-50, 50);
    w->SetLineColor(clBlack);
    w->SetLinePressedColor(RGB(255, 0, 0));
    auto dark = [](COLORREF c) { return GetRValue(c) < 128 && GetGValue(c) < 128; };
    struct Case {
        int value;
        POINT on, off;  // wheel coordinates
    } cases[] = {
        {-50, {6, 22}, {22, 6}},
        {0, {14, 4}, {14, 24}},
        {50, {22, 22}, {6, 22}},
    };
    for (const Case& c : cases) {
        w->SetValue(c.value);
        auto s = Shot();
        EXPECT_TRUE(dark(s->At(40 + c.on.x, 40 + c.on.y))) << c.value;
        EXPECT_EQ(s->At(40 + c.off.x, 40 + c.off.y), kBack) << c.value;
        EXPECT_EQ(s->At(40 + 28, 40 + 28), kBack) << "the background shows around the line";
    }
    // Pressed: the pressed colour, which OnAdjustColor may still change.
    w->SetValue(0);
    w->SetPressed(true);
    auto s = Shot();
    EXPECT_EQ(s->At(40 + 14, 40 + 6), RGB(255, 0, 0));
    w->OnAdjustColor = [](TObject*, TColor& c) { c = RGB(0, 0, 255); };
    s = Shot();
    EXPECT_EQ(s->At(40 + 14, 40 + 6), RGB(0, 0, 255));
    w->OnAdjustColor = nullptr;
    w->SetPressed(false);

    // No range: drawn as at Min, without failing.
    w->SetRange(5, 5);
    s = Shot();
    EXPECT_TRUE(dark(s->At(40 + 6, 40 + 22)));
}

// A strip of n frames of w × h, frame i filled with grey level i × step.
void GreyStrip(TDIBmpList& list, int n, int w, int h, int step) {
    TDIBmp strip;
    strip.SetSize(n * w, h, 24);
    strip.SetILCount(n);
    for (int i = 0; i < n; ++i)
        strip.Canvas().FillSolid(RECT{i * w, 0, i * w + w, h}, RGB(i * step, i * step, i * step));
    list.SetGlyph(&strip);
}

using WavWheel = OnForm<TWAVWheel>;

TEST_F(WavWheel, NineteenFramesAtValue8ShowFrame9AndInBetweenABlend) {
    TDIBmpList list;
    GreyStrip(list, 19, 32, 30, 10);
    w->SetBmpList(&list);
    EXPECT_EQ(w->Width(), 32);  // wwAutoSize
    EXPECT_EQ(w->Height(), 30);
    w->SetRange(-1, 17);
    w->SetValue(8);
    auto s = Shot();
    EXPECT_EQ(s->At(40, 40), RGB(90, 90, 90));
    EXPECT_EQ(s->At(40 + 31, 40 + 29), RGB(90, 90, 90));

    // A quarter of the way from frame 0 (0) to frame 1 (100).
    GreyStrip(list, 19, 32, 30, 100 / 1);
    w->SetRange(0, 72);
    w->SetValue(1);
    s = Shot();
    EXPECT_EQ(s->At(40 + 5, 40 + 5), RGB(25, 25, 25));
    EXPECT_EQ(s->At(40 + 31, 40 + 29), RGB(25, 25, 25));
    w->SetOptions(w->Options() | wwNoVisSmoothing);
    s = Shot();
    EXPECT_EQ(s->At(40 + 5, 40 + 5), RGB(0, 0, 0));
}

TEST_F(WavWheel, OneFrameNoFramesAndNoRangePaintWithoutFailing) {
    TDIBmpList list;
    GreyStrip(list, 1, 20, 20, 0);
    list.Glyph().Canvas().FillSolid(RECT{0, 0, 20, 20}, RGB(7, 8, 9));
    w->SetBmpList(&list);
    w->SetRange(3, 3);
    auto s = Shot();
    EXPECT_EQ(s->At(45, 45), RGB(7, 8, 9));
    // No frames, or no list: the wheel paints nothing at all.
    constexpr COLORREF kUntouched = RGB(1, 2, 3);
    list.Glyph().SetILCount(0);
    w->SetRange(0, 10);
    s = Shot();
    EXPECT_EQ(s->At(45, 45), kUntouched);
    w->SetBmpList(nullptr);
    s = Shot();
    EXPECT_EQ(s->At(45, 45), kUntouched);
}

using NumWheel = OnForm<TCustomNumWheel>;

TEST_F(NumWheel, ValueAsTextRightAlignedInAFlatFrameInsideADoubleBorder) {
    w->SetBounds(40, 40, 44, 22);
    w->SetColor(RGB(192, 192, 192));
    w->Font().SetColor(clBlack);
    w->SetRange(0, 999);
    w->SetValue(8);
    EXPECT_EQ(w->Cursor, crSizeNS);
    auto s = Shot();
    EXPECT_EQ(s->At(41, 41), RGB(0, 0, 0)) << "the black inner ring of the double border";
    EXPECT_EQ(s->At(40 + 4, 40 + 11), RGB(192, 192, 192)) << "the face on the left";
    // The digit sits at the right, 3 pixels inside the frame (x 42 − 3 − its width .. 39).
    int dark = 0;
    for (int x = 40 + 28; x < 40 + 39; ++x)
        for (int y = 40 + 4; y < 40 + 18; ++y) dark += GetRValue(s->At(x, y)) < 64;
    EXPECT_GT(dark, 5);
    for (int y = 40 + 4; y < 40 + 18; ++y) EXPECT_NE(GetRValue(s->At(40 + 39, y)), 0) << y;
}

// Digits 0..9 in frames 1..10 as grey levels 10..100, frame 0 black, frame 11 red.
void DigitStrip(TDIBmpList& list, int fw, int fh) {
    TDIBmp strip;
    strip.SetSize(12 * fw, fh, 24);
    strip.SetILCount(12);
    for (int i = 0; i < 12; ++i) {
        TColor c = i == 0 ? RGB(0, 0, 0) : i == 11 ? RGB(255, 0, 0) : RGB(i * 10, i * 10, i * 10);
        strip.Canvas().FillSolid(RECT{i * fw, 0, i * fw + fw, fh}, c);
    }
    list.SetGlyph(&strip);
}

using DigiWheel = OnForm<TDigiWheel>;

TEST_F(DigiWheel, NullValueShowsMinusInEveryPositionAndDigitsOtherwise) {
    TDIBmpList list;
    DigitStrip(list, 8, 12);
    w->SetBmpList(&list);
    w->SetBounds(40, 40, 24, 12);  // as high as the strip: digits straight on the wheel
    w->SetRange(-1, 127);
    w->SetValue(-1);
    EXPECT_EQ(w->NullValue, -1);
    auto s = Shot();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s->At(40 + i * 8 + 4, 46), RGB(255, 0, 0)) << i;
    w->SetValue(47);
    s = Shot();
    EXPECT_EQ(s->At(40 + 4, 46), RGB(0, 0, 0));     // blank
    EXPECT_EQ(s->At(48 + 4, 46), RGB(50, 50, 50));  // 4
    EXPECT_EQ(s->At(56 + 4, 46), RGB(80, 80, 80));  // 7

    // Taller than the strip: a border and frames around digits one pixel lower, and
    // the pressed look brightens inside the border by 1.1.
    w->SetBounds(40, 40, 32, 22);
    w->SetValue(0);
    s = Shot();
    const COLORREF digit0 = s->At(40 + 2 + 1 + 16 + 4, 40 + 2 + 1 + 1 + 5);
    EXPECT_EQ(digit0, RGB(10, 10, 10));
    w->SetPressed(true);
    s = Shot();
    EXPECT_EQ(s->At(40 + 2 + 1 + 16 + 4, 40 + 2 + 1 + 1 + 5), RGB(11, 11, 11));
    w->SetPressed(false);
    w->SetOptions(w->Options() | wwNoPress);
    w->SetPressed(true);
    EXPECT_FALSE(w->Pressed());
}

TEST_F(DigiWheel, TheTopEdgeStepsAfter250MsThenEvery50AndStopsOnRelease) {
    TDIBmpList list;
    DigitStrip(list, 8, 12);
    w->SetBmpList(&list);
    w->SetRange(0, 999);
    w->SetValue(10);
    EXPECT_EQ(w->Cursor, crSelUpDown);
    Press(10, 1);
    EXPECT_EQ(w->IncDirection(), 1);
    EXPECT_EQ(w->Value(), 12);  // the first step at once, of MoveSpeed 32 >> 4
    ASSERT_NE(RepeatTimer(), nullptr);
    EXPECT_TRUE(RepeatTimer()->Enabled());
    EXPECT_EQ(RepeatTimer()->Interval(), 250);
    ASSERT_TRUE(PumpMessagesUntil([&] { return w->Value() >= 14; }, 2000));
    EXPECT_EQ(RepeatTimer()->Interval(), 50);
    ASSERT_TRUE(PumpMessagesUntil([&] { return w->Value() >= 18; }, 2000));
    Move(0, 30);  // movement while repeating is ignored
    int v = w->Value();
    Release();
    EXPECT_FALSE(RepeatTimer()->Enabled());
    EXPECT_EQ(w->IncDirection(), 0);
    EXPECT_EQ(w->Cursor, crSelUp);
    PumpMessagesFor(120);
    EXPECT_EQ(w->Value(), v);
    Log l = Take();
    EXPECT_EQ(l.front(), "down");
    EXPECT_EQ(l[l.size() - 3], "release");
    EXPECT_EQ(l.back(), "up");

    // The bottom edge steps down; a plain wheel in increment mode repeats every 25 ms.
    Press(10, w->Height() - 2);
    EXPECT_EQ(w->Value(), v - 2);
    Release();
    auto* plain = new TLineWheel;
    plain->SetOptions(wwIncMode);
    EXPECT_EQ(plain->RepeatInterval(true), 25);
    EXPECT_EQ(plain->RepeatInterval(false), 25);
    delete plain;
}

TEST_F(DigiWheel, DestroyingAHeldWheelStopsItsRepeatAndShowsTheMouse) {
    w->SetRange(0, 999);
    Press(10, 1);
    ASSERT_TRUE(RepeatTimer()->Enabled());
    EXPECT_TRUE(MouseHidden());
    delete w;
    w = nullptr;
    EXPECT_FALSE(RepeatTimer()->Enabled());
    EXPECT_FALSE(MouseHidden());
    EXPECT_EQ(Take(), (Log{"down", "begin", "change 2", "release", "end"}));
    PumpMessagesFor(100);  // no tick reaches the freed wheel
}

}  // namespace
