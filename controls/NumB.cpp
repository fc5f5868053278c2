/*
 * Runs a scroll-bar-like control made of the bar itself, a child knob and up to two child arrow
 * buttons, which read and change the bar's private state as friends. Layout turns the client size,
 * the arrows and the range into the track's start and length and the knob's size, and PlaceKnob
 * then sets the knob from Track(). Every user-driven change goes through SetPositionEx, which
 * wraps or limits the value, starts, continues or stops a smoothing run and fires OnChange.
 * FDragState is -1 when idle, 0 for a left-button drag, 1 or 2 for a right- or middle-button
 * relative drag, and -2 while a linked bar drives this one; EndDrag and the arrows' release fire
 * OnRelease.
 */
#include "controls/NumB.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "controls/BtnFrames.h"

namespace {

constexpr TColor kBlack = 0;
// Arrow repeat in ms: one step at the press, the next after kFirstDelay, then one every
// kRepeatDelay.
constexpr int kFirstDelay = 250, kRepeatDelay = 50;

// The repeat timer is shared, so it is stopped only while it runs this owner's handler; releasing
// or deleting one button leaves another's repeat alone.
void StopRepeatOf(void* owner) {
    TQuickTimer* t = RepeatTimer();
    if (t && t->Enabled() && t->OnTimer().self == owner) StopRepeat();
}

// The knob's and the buttons' face: a black frame and an inset when up, then the
// frame style.
RECT FrameFace(TCanvas& c, const RECT& all, bool pressed, TBtnFrameStyle style, const TColorSet& set) {
    RECT r = all;
    c.Changing();
    if (!pressed) {
        // Up: a black edge on the whole rectangle, then the frame style in a rectangle moved in
        // one pixel at the left and top. Pressed: no black edge and the style's pressed state 1.
        // Callers here ignore the returned rectangle.
        Edge(c.Handle(), r, kBlack, kBlack);
        r.left += 1;
        r.top += 1;
    }
    DrawFrameStyle(style, c, r, pressed ? 1 : 0, set);
    return r;
}

}  // namespace

// ---- TKnob ----

TKnob::TKnob(TNumBar* bar) : FBar(bar) {
    // The bar takes the capture itself when a drag starts.
    ControlStyle &= ~csCaptureMouse;
}

// The knob looks pressed in every drag state but idle, including -2 while a linked bar drives it,
// unless nbNotPressed is set.
bool TKnob::Pressed() const { return FBar->FDragState != -1 && !(FBar->FOptions & nbNotPressed); }

void TKnob::Paint() {
    TCanvas& c = Canvas();
    const RECT all{0, 0, Width(), Height()};
    const bool pressed = Pressed();
    // A paint handler replaces all knob drawing; it gets drawWhat -2 and the pressed state.
    if (FBar->OnPaintKnob) {
        FBar->OnPaintKnob(FBar, c, all, -2, pressed);
        return;
    }
    const TColorSet& set = FBar->FBarColors;
    FrameFace(c, all, pressed, FBar->FrameStyle, set);
    HDC dc = c.Handle();
    // Text, the number under nbShowNumber or anything from SetText, replaces the grip and moves
    // one pixel right and down when pressed, like the face.
    if (!FBar->FText.empty()) {
        RECT t = all;
        if (pressed) OffsetRect(&t, 1, 1);
        c.Font().Assign(FBar->Font());
        // A clear brush keeps TextRect from filling a box over the face; solid is put back for
        // later painting.
        c.Brush().SetStyle(TBrushStyle::bsClear);
        c.TextRect(t, FBar->FText, tfCenter | tfVCenter | tfSingleLine | tfNoPrefix | tfNoClip);
        c.Brush().SetStyle(TBrushStyle::bsSolid);
        return;
    }
    // A grip of lines across the knob, every 3 pixels, engraved when up.
    const bool vertical = FBar->FOrientation == trVertical;
    const int length = vertical ? Height() : Width(), thickness = vertical ? Width() : Height();
    // Lines run from 4 pixels in to 4 before the far end, one every 3 pixels: a 22-pixel knob gets
    // a = 4, 7, 10, 13, 16, and the test sees Dark at 84, Light at 85, face at 86, Dark at 87 for
    // a knob at 80.
    for (int a = 4; a < length - 4; a += 3) {
        auto line = [&](int at, TColor colour) {
            RECT r = vertical ? RECT{4, at, thickness - 4, at + 1} : RECT{at, 4, at + 1, thickness - 4};
            FillSolid(dc, r, colour);
        };
        line(a, set.Dark);
        if (!pressed && a + 1 < length - 4) line(a + 1, set.Light);
    }
}

void TKnob::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    TQuickGraphicControl::MouseDown(b, s, x, y);
    // A press while a drag runs is ignored.
    if (FBar->FDragState != -1) return;
    const int offset = FBar->Along(x, y);
    // With nbSlideKnob the press's offset within the knob becomes the grab, so the knob stays put
    // under the pointer; grab 0 makes it jump. The point moves into bar coordinates because the
    // bar takes the capture.
    const int grab = (FBar->FOptions & nbSlideKnob) ? FBar->Track().SlideGrab(offset) : 0;
    FBar->StartDrag(b, x + Left(), y + Top(), grab);
}

// ---- TNumBarButton ----

TNumBarButton::TNumBarButton(TNumBar* bar, int ilIndex) : FBar(bar), FILIndex(ilIndex) {}

// Stops the shared timer if it still calls this button, so no tick reaches a deleted object.
TNumBarButton::~TNumBarButton() { StopRepeatOf(this); }

void TNumBarButton::Paint() {
    TCanvas& c = Canvas();
    const RECT all{0, 0, Width(), Height()};
    if (FBar->OnPaintKnob) {
        FBar->OnPaintKnob(FBar, c, all, FILIndex, FDown);
        return;
    }
    const TColorSet& set = FBar->FBarColors;
    FrameFace(c, all, FDown, FBar->FrameStyle, set);
    // Pressed, the arrow moves one pixel right and down; a lighter copy one pixel further out is
    // drawn under the black one.
    const int shift = FDown ? 1 : 0;
    const int cx = Width() / 2 + shift, cy = Height() / 2 + shift;
    DrawArrow(c.Handle(), cx + 1, cy + 1, false, set.Tint(0.75), FILIndex, 7);
    DrawArrow(c.Handle(), cx, cy, false, kBlack, FILIndex, 7);
}

void TNumBarButton::Step() {
    // Even directions (left, up) step down by LineSize, odd ones up. The 64-bit sum cannot
    // overflow before WrapOrLimit, and Ends() lets an nbEndless bar wrap, 9 stepping to 0 in the
    // test.
    const int step = (FILIndex % 2 == 0) ? -FBar->LineSize : FBar->LineSize;
    FBar->SetPositionEx(int64_t{FBar->FPosition} + step, true, true, FBar->Ends());
}

void TNumBarButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    TQuickGraphicControl::MouseDown(b, s, x, y);
    // Other buttons start a relative drag on the bar instead, unless one already runs.
    if (b != TMouseButton::mbLeft) {
        if (FBar->FDragState == -1) FBar->StartDrag(b, x + Left(), y + Top(), 0);
        return;
    }
    if (FBar->TabStop()) FBar->SetFocus();
    // The press shows at once, steps once immediately and arms the repeat for the first delay.
    FDown = true;
    QuickRepaint();
    Step();
    StartRepeat(kFirstDelay, TTimerEvent::Bind<&TNumBarButton::RepeatTick>(this));
}

void TNumBarButton::RepeatTick(TQuickCustomTimer* timer) {
    Step();
    // The first tick still finds the first delay and rearms at the shorter one; later ticks keep
    // it.
    if (timer->Interval() != kRepeatDelay)
        StartRepeat(kRepeatDelay, TTimerEvent::Bind<&TNumBarButton::RepeatTick>(this));
}

// The end of a press: button-up, or the capture taken away first.
void TNumBarButton::Let() {
    // Button-up and capture loss can both arrive for one press; only the first stops the repeat
    // and fires OnRelease.
    if (!FDown) return;
    FDown = false;
    StopRepeatOf(this);
    QuickRepaint();
    if (FBar->OnRelease) FBar->OnRelease(FBar);
}

void TNumBarButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    TQuickGraphicControl::MouseUp(b, s, x, y);
    // Only the left button sets FDown, so only its release ends the press.
    if (b == TMouseButton::mbLeft) Let();
}

void TNumBarButton::CaptureLost() { Let(); }

// ---- TNumBar ----

TNumBar::TNumBar() {
    // NumberWidth measures the widest number in this bold font.
    FFont.SetStyle(fsBold);
    FBarColors = MakeColorSet(ColorToRGB(FColor), 86);
    // The knob exists before the first Layout, which does nothing without it. No arrows are made
    // here: the default options include nbHideArrows, and SetOptions makes them.
    FKnob = new TKnob(this);
    FKnob->SetParent(this);
    Layout();
}

TNumBar::~TNumBar() {
    StopSmoothing(this);
    // A relative drag (state 1 or 2) still running gives back the mouse it hid.
    if (FDragState > 0) RestoreMouse();
}

void TNumBar::ColorChanged() {
    TQuickBorderedControl::ColorChanged();
    FBarColors = MakeColorSet(ColorToRGB(FColor), 86);
}

void TNumBar::SetRange(int min, int max) {
    FMin = min;
    // Max is raised to Min, so SetRange(5, 2) gives 5..5.
    FMax = std::max(min, max);
    FMoveMin = FMin;
    FMoveMax = FMax;
    if (FSmoothing.Running()) FSmoothing.Limit(FMin, FMax);
    // A single value disables the bar, and Layout then hides the arrows and the knob.
    SetEnabled(FMin < FMax);
    // Re-fits the position into the new range without notifying.
    SetPosition(FPosition);
    Layout();
    Invalidate();
}

void TNumBar::SetMoveMin(int v) {
    // Kept inside Min..Max; MoveMax feeds the knob size in Layout.
    FMoveMin = std::clamp(v, FMin, FMax);
    Layout();
}

void TNumBar::SetMoveMax(int v) {
    FMoveMax = std::clamp(v, FMin, FMax);
    Layout();
}

void TNumBar::SetPosition(int v) {
    FPosition = WrapOrLimit(v, FMin, FMax, Ends());
    PlaceKnob();
    // The text follows the position only under nbShowNumber: -42 gives "-42".
    if (FOptions & nbShowNumber) SetText(std::to_string(FPosition));
}

void TNumBar::SetText(const std::string& t) {
    if (t == FText) return;
    FText = t;
    if (FKnob) FKnob->Invalidate();
}

void TNumBar::SetPositionEx(int64_t v, bool notify, bool smooth, TEnds ends) {
    const int old = FPosition;
    // v is 64-bit so callers can add a step to the position without overflow.
    const int next = WrapOrLimit(v, FMin, FMax, ends);
    SetPosition(next);
    // An unchanged position neither smooths nor notifies.
    if (FPosition == old) return;
    if (SmoothingTime != 0 && smooth) {
        // A running smoothing continues toward the new FPosition, which SmoothStep reads each
        // time; a new run starts from the old position, also recorded as last shown so the first
        // report waits for the shown value to move.
        if (!FSmoothing.Running()) {
            FSmoothing.SetTiming(SmoothingTime, SmoothingTick());
            FSmoothing.Start(old);
            FSmoothedShown = old;
            FSmoothingFirstStep = true;
            // If the timer cannot start, the run is dropped so SmoothedPosition returns Position.
            if (!StartSmoothing(&TNumBar::SmoothStep, this)) FSmoothing.Stop();
        }
    } else if (FSmoothing.Running()) {
        FSmoothing.Stop();
        StopSmoothing(this);
    }
    if (FOptions & nbUpdateOnChange) Repaint();
    // OnChange fires once here even while smoothing; SmoothStep fires it again for each new shown
    // value.
    if (notify && OnChange) OnChange(this);
}

int TNumBar::SmoothedPosition() const {
    if (!FSmoothing.Running()) return FPosition;
    return std::clamp(FSmoothing.Rounded(), FMin, FMax);
}

// One smoothing event: a step for the event itself and one for each tick that
// found the previous event still queued.
void TNumBar::SmoothStep(void* control) {
    auto* bar = static_cast<TNumBar*>(control);
    int steps = 1;
    // After a run's first event, each tick the timer counted as missed adds a step, so the run
    // keeps its pace when the queue falls behind: 5 missed give 6 steps.
    if (!bar->FSmoothingFirstStep && SmoothingTimer()) steps += SmoothingTimer()->LastMissed();
    bar->FSmoothingFirstStep = false;
    const int shown = bar->FSmoothing.Step(bar->FPosition, steps);
    if (!bar->FSmoothing.Running()) StopSmoothing(bar);
    // Moves of less than one rounded unit are not reported.
    if (shown != bar->FSmoothedShown) {
        bar->FSmoothedShown = shown;
        if (bar->OnChange) bar->OnChange(bar);
    }
}

void TNumBar::SetOrientation(TTrackBarOrientation o) {
    FOrientation = o;
    // The first button always gets the even, stepping-down direction of the orientation's pair.
    for (int i = 0; i < 2; ++i)
        if (FButtons[i]) FButtons[i]->SetILIndex(2 * o + i);
    Layout();
    Invalidate();
}

void TNumBar::SetOptions(TNumBarOptions o) {
    FOptions = o;
    if (o & nbHideArrows) {
        for (auto*& b : FButtons) {
            delete b;
            b = nullptr;
        }
    } else {
        for (int i = 0; i < 2; ++i) {
            if (FButtons[i]) continue;
            FButtons[i] = new TNumBarButton(this, 2 * FOrientation + i);
            FButtons[i]->SetParent(this);
        }
    }
    // Cleared so turning nbShowNumber off removes the number; SetPosition restores it when on,
    // after Layout has sized the knob.
    FText.clear();
    Layout();
    SetPosition(FPosition);
    Invalidate();
}

void TNumBar::SetArrowsWidth(int v) {
    FArrowsWidth = v;
    Layout();
}

void TNumBar::SetEnabled(bool v) {
    TQuickBorderedControl::SetEnabled(v);
    Layout();
}

int TNumBar::ClientLength() const {
    const int b = 2 * BorderWidth(BorderStyle());
    return std::max((FOrientation == trVertical ? Height() : Width()) - b, 0);
}

int TNumBar::ClientThickness() const {
    const int b = 2 * BorderWidth(BorderStyle());
    return std::max((FOrientation == trVertical ? Width() : Height()) - b, 0);
}

TBarTrack TNumBar::Track() const {
    // The knob is 2 longer than Track is told, so at each end it covers the track's one-pixel
    // frame: 100 track pixels and a 22-pixel knob give 80 of travel.
    return TBarTrack{FMin, FMax, FMoveMin, FMoveMax, FTrackStart, FTrackLength, FKnobSize - 2};
}

int TNumBar::NumberWidth() {
    // In 64 bits so llabs of INT_MIN cannot overflow; the digits are measured without a minus
    // sign.
    const int64_t widest = std::max(std::llabs(int64_t{FMin}), std::llabs(int64_t{FMax}));
    HDC screen = GetDC(nullptr);
    // Without a screen DC the minimum knob under nbShowNumber is just 16.
    if (!screen) return 0;
    int w = 0;
    {
        TCanvas c(screen);
        c.Font().Assign(FFont);
        w = c.TextWidth(std::to_string(widest));
        // Detached before the canvas goes out of scope; ReleaseDC then gives the DC back.
        c.SetHandle(nullptr);
    }
    ReleaseDC(nullptr, screen);
    return w;
}

void TNumBar::Layout() {
    if (!FKnob) return;
    const int length = ClientLength(), thickness = ClientThickness();
    // Without arrows one pixel at each end is frame: 102 pixels give start 1, length 100.
    FTrackStart = 1;
    FTrackLength = length - 2;
    if (FButtons[0]) {
        // With the default width 23, arrows need 45 pixels: 44 hides them and leaves 1 and 42.
        const bool shown = Enabled() && length >= 2 * FArrowsWidth - 1;
        for (int i = 0; i < 2; ++i) {
            const int at = i == 0 ? 0 : length - FArrowsWidth;
            if (FOrientation == trVertical)
                FButtons[i]->SetBounds(0, at, thickness, FArrowsWidth);
            else
                FButtons[i]->SetBounds(at, 0, FArrowsWidth, thickness);
            FButtons[i]->SetVisible(shown);
        }
        if (shown) {
            // The track starts at the first button's edge: 146 pixels give start 23, length 100,
            // the second button at 123.
            FTrackStart = FArrowsWidth;
            FTrackLength = length - 2 * FArrowsWidth;
        }
    }
    const int minimum = (FOptions & nbShowNumber) ? NumberWidth() + 16 : 22;
    // In the tests 0..5 gives 300 / 6 + 2 = 52 on 300 pixels, and 100 / 6 + 2 = 18 raised to the
    // minimum 22 on 100.
    FKnobSize = BarKnobSize(FTrackLength, FMin, FMoveMax, minimum);
    // The handler sees the computed size and may replace it.
    if (OnSetKnobWidth) OnSetKnobWidth(this, FKnobSize);
    // Hidden on a disabled bar and when the knob would leave no travel.
    FKnob->SetVisible(Enabled() && FKnobSize - 2 < FTrackLength);
    PlaceKnob();
}

void TNumBar::PlaceKnob() {
    if (!FKnob) return;
    const int at = Track().KnobAt(FPosition), thickness = ClientThickness();
    if (FOrientation == trVertical)
        FKnob->SetBounds(0, at, thickness, FKnobSize);
    else
        FKnob->SetBounds(at, 0, FKnobSize, thickness);
}

// ---- painting ----

void TNumBar::Paint() {
    TCanvas& c = Canvas();
    const bool focused = Focused();
    RECT r{FTrackStart - 1, 0, FTrackStart + FTrackLength + 1, ClientThickness()};
    if (FOrientation == trVertical) r = RECT{0, FTrackStart - 1, ClientThickness(), FTrackStart + FTrackLength + 1};
    // Under nbOnBackPaint a paint handler draws the track, with drawWhat -1 and the focus state.
    if ((FOptions & nbOnBackPaint) && OnPaintKnob) {
        OnPaintKnob(this, c, r, -1, focused);
        return;
    }
    c.Changing();
    // The fill darkens while focused; WndProc repaints on focus changes.
    FrameFill(c.Handle(), r, kBlack, focused ? FBarColors.Tint(-0.5) : FBarColors.Dark);
}

// ---- mouse ----

void TNumBar::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    TQuickBorderedControl::MouseDown(b, s, x, y);
    // A track press makes an absolute drag with grab 0, putting the knob's middle under the
    // pointer; a hidden knob means no drag.
    if (FDragState == -1 && FKnob->Visible()) StartDrag(b, x, y, 0);
}

void TNumBar::StartDrag(TMouseButton b, int x, int y, int grab) {
    // A right press with a popup menu starts nothing, leaving the button to the menu.
    if (b == TMouseButton::mbRight && PopupMenu) return;
    FGrab = grab;
    // Right and middle drags are relative: the mouse hides at the press, the relative model starts
    // from the position, and a linked bar becomes driven.
    if (b != TMouseButton::mbLeft) {
        HideMouse(ClientToScreen(POINT{x, y}));
        FRelative.Start(FPosition);
        if (LinkedNumBar) LinkedNumBar->LinkedDragStarted();
    }
    if (TabStop()) SetFocus();
    // The capture keeps moves and the button-up coming from outside the bar.
    SetMouseCapture(true);
    FDragState = b == TMouseButton::mbLeft ? 0 : b == TMouseButton::mbRight ? 1 : 2;
    FKnob->QuickRepaint();
    DragTo(x, y);
}

void TNumBar::LinkedDragStarted() {
    FRelative.Start(FPosition);
    // A driven bar ignores its own MouseMove and EndDrag while its knob still shows pressed.
    FDragState = -2;
    FKnob->QuickRepaint();
}

void TNumBar::LinkedDragStep(int delta) { SetPositionEx(FRelative.Step(delta, MoveSpeed), true, true, TEnds::Stop); }

void TNumBar::LinkedDragEnded() {
    // Ends only the driven state, never a drag of the bar's own.
    if (FDragState != -2) return;
    FDragState = -1;
    FKnob->QuickRepaint();
}

void TNumBar::MouseMove(TShiftState s, int x, int y) {
    TQuickBorderedControl::MouseMove(s, x, y);
    if (FDragState >= 0) DragTo(x, y);
}

// Drags never wrap, endless or not.
void TNumBar::DragTo(int x, int y) {
    // Absolute: the point less the grab maps straight to a position; 180 pixels of travel for
    // 0..100 give 10 units per 18 pixels.
    if (FDragState == 0) {
        SetPositionEx(Track().PositionAt(Along(x, y), FGrab), true, true, TEnds::Stop);
        return;
    }
    // Relative: the bar's own axis moves it by MoveSpeed sixteenths per pixel, 5 pixels at 32
    // giving 10, and the other axis drives the linked bar alike.
    const POINT d = MouseDelta();
    const bool vertical = FOrientation == trVertical;
    SetPositionEx(FRelative.Step(vertical ? d.y : d.x, MoveSpeed), true, true, TEnds::Stop);
    if (LinkedNumBar && LinkedNumBar->FDragState == -2) LinkedNumBar->LinkedDragStep(vertical ? d.x : d.y);
}

void TNumBar::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    TQuickBorderedControl::MouseUp(b, s, x, y);
    if (MouseCapture()) SetMouseCapture(false);
    EndDrag();  // the platform calls a plain release no loss
}

// After a lost capture the late button-up finds state -1 and adds no second OnRelease.
void TNumBar::CaptureLost() { EndDrag(); }

void TNumBar::EndDrag() {
    // Idle and driven bars have no drag of their own to end.
    if (FDragState < 0) return;
    const bool relative = FDragState > 0;
    FDragState = -1;
    // The linked bar is freed before OnRelease; the mouse returns last, to where the drag began.
    if (relative && LinkedNumBar) LinkedNumBar->LinkedDragEnded();
    FKnob->QuickRepaint();
    if (OnRelease) OnRelease(this);
    if (relative) RestoreMouse();
}

// ---- keys and focus ----

void TNumBar::KeyDown(WORD& key, TShiftState s) {
    TQuickBorderedControl::KeyDown(key, s);
    TStepKey step;
    if (!StepKeyOf(key, false, step)) return;
    // Key steps use Ends(), so they wrap on an nbEndless bar.
    SetPositionEx(KeyTarget(step, FPosition, FMin, FMax, LineSize, PageSize), true, true, Ends());
    // Marks a step key as held, so losing focus before its key-up still fires OnRelease; zeroing
    // key consumes it.
    FKeyUsed = true;
    key = 0;
}

void TNumBar::KeyUp(WORD& key, TShiftState s) {
    TQuickBorderedControl::KeyUp(key, s);
    TStepKey step;
    if (!StepKeyOf(key, false, step)) return;
    // Every step key-up fires OnRelease, one per key pair in the tests.
    FKeyUsed = false;
    if (OnRelease) OnRelease(this);
}

LRESULT TNumBar::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETDLGCODE:
            // Arrow keys reach the bar instead of moving focus in a dialog.
            return DLGC_WANTARROWS;
        case WM_SIZE:
            Layout();
            break;
        case WM_SETFOCUS:
            FKeyUsed = false;
            if (TabStop()) Invalidate();
            break;
        case WM_KILLFOCUS:
            if (FKeyUsed) {
                FKeyUsed = false;
                if (OnRelease) OnRelease(this);
            }
            if (TabStop()) Invalidate();
            break;
    }
    return TQuickBorderedControl::WndProc(msg, wp, lp);
}
