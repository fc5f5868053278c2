/*
 * Draws and drives the track slider: a bitmap knob child placed along a computed track, with ticks
 * and a groove painted beneath it. Mouse, timer and key input all become position changes. The
 * knob forwards its mouse events here, and FPressing lets the button-up and the capture loss end a
 * press only once. FReleasePending and FReleasedAtUp decide which of Release, ReleaseTick and
 * PressEnded reports OnRelease. Every mouse press and held key opens a gesture in one shared
 * bracket.
 */
#include "controls/Slider.h"

#include <algorithm>

#include "controls/BtnFrames.h"
#include "controls/DIBmp.h"
#include "controls/SliderModel.h"

namespace {

// A right click resets only when no popup menu would claim it; Alt with any button always resets.
bool ResetClick(TMouseButton b, TShiftState s, const TControl& slider) {
    return (b == TMouseButton::mbRight && !slider.PopupMenu) || (s & ssAlt);
}

}  // namespace

// ---- TSliderKnob ----

TSliderKnob::TSliderKnob(TTrackSlider* slider) : FSlider(slider) {}

// Disabled outranks dragging: with ILIndex 4 the knob shows frame 4 at rest, 5 while dragged and 6
// disabled.
int TSliderKnob::FrameIndex() const {
    return FSlider->ILIndex() + (!FSlider->Enabled() ? 2 : FSlider->Dragging() ? 1 : 0);
}

void TSliderKnob::Paint() {
    TDIBmpList* list = FSlider->BmpList();
    if (!list || list->Glyph().Empty()) return;
    TDIBmp& strip = list->Glyph();
    const TFrameRect frame = strip.FrameRect(FrameIndex());
    // A plain strip draws straight onto the knob; other modes compose, with the frame cut to the
    // knob's size.
    if (strip.DrawMode() == dmNormal) {
        Canvas().Changing();
        strip.DrawRect(Canvas().Handle(), 0, 0, frame);
        return;
    }
    const RECT all{0, 0, Width(), Height()};
    TDIB* image = BeginCompose(all);
    if (!image) return;
    strip.DrawTo(*image, 0, 0,
                 TFrameRect{frame.Left, frame.Top, std::min(frame.Width, Width()), std::min(frame.Height, Height())});
    Canvas().Changing();
    EndCompose(all, image);
}

void TSliderKnob::MouseDown(TMouseButton b, TShiftState s, int x, int y) { FSlider->KnobDown(b, s, x, y); }

void TSliderKnob::MouseMove(TShiftState s, int x, int y) {
    TQuickGraphicControl::MouseMove(s, x, y);
    FSlider->KnobMove(x, y);
}

void TSliderKnob::MouseUp(TMouseButton b, TShiftState s, int x, int y) { FSlider->KnobUp(b, s, x, y); }

void TSliderKnob::CaptureLost() {
    // Ends the drag first, so the knob repaints in its rest frame before OnRelease fires.
    FSlider->EndKnobDrag();
    FSlider->PressEnded();
}

// ---- TTrackSlider ----

TTrackSlider::TTrackSlider() {
    // Starts at Min; the knob must exist before Layout, because PlaceKnob does nothing without
    // one.
    FModel.SetValue(FModel.Min());
    FKnob = new TSliderKnob(this);
    FKnob->SetParent(this);
    Layout();
}

// Stops the repeat timer only if it still calls into this slider.
TTrackSlider::~TTrackSlider() { StopOwnRepeat(); }

void TTrackSlider::SetRange(int min, int max) {
    FModel.SetRange(min, max);
    Layout();
    Invalidate();
}

void TTrackSlider::SetPositionEx(int v, bool notify) {
    // An unchanged value, including one limited back onto the current position, neither moves the
    // knob nor fires OnChange.
    if (FModel.SetValue(v) == TValueChange::Unchanged) return;
    PlaceKnob();
    if (notify && OnChange) OnChange(this);
}

void TTrackSlider::ResetToDefault() {
    // OnRelease fires even without a default; inside a drag the reset is an inner gesture.
    BeginGesture();
    if (FModel.HasDefault()) SetPositionEx(FModel.DefaultValue(), true);
    if (OnRelease) OnRelease(this);
    EndGesture();
}

void TTrackSlider::SetFrequency(int v) {
    FFrequency = v;
    Invalidate();
}

void TTrackSlider::SetnBigTicks(int v) {
    FBigTicks = v;
    Invalidate();
}

void TTrackSlider::SetTickMarks(TTickMark t) {
    FTickMarks = t;
    Layout();
    Invalidate();
}

void TTrackSlider::SetOrientation(TTrackBarOrientation o) {
    FOrientation = o;
    SetBmpList(nullptr);
}

void TTrackSlider::SetBmpList(TDIBmpList* list) {
    FBmpList = list;
    // A knob drawn by composing is made transparent so the track shows around the strip.
    const bool composed = list && list->Glyph().DrawMode() != dmNormal;
    FKnob->SetTransparent(composed);
    Layout();
    Invalidate();
}

void TTrackSlider::SetILIndex(int v) {
    FILIndex = v;
    FKnob->Invalidate();
}

void TTrackSlider::SetSideGap(int v) {
    FSideGap = v;
    Layout();
    Invalidate();
}

// The line moves away from the side with ticks: 30 pixels across gives 12 for bottom/right ticks,
// 19 for top/left, 15 for both.
int TTrackSlider::TrackLine() const {
    const int w = FOrientation == trVertical ? Width() : Height();
    switch (FTickMarks) {
        case tmBottomRight:
            return (w - 6) / 2;
        case tmTopLeft:
            return (w + 8) / 2;
        default:
            return (w + 1) / 2;
    }
}

RECT TTrackSlider::Span(int along0, int along1, int across0, int across1) const {
    if (FOrientation == trVertical) return RECT{across0, along0, across1, along1};
    return RECT{along0, across0, along1, across1};
}

void TTrackSlider::Layout() {
    int kw = 0, kh = 0;
    if (FBmpList) {
        kw = FBmpList->DefaultWidth();
        kh = FBmpList->DefaultHeight();
    }
    const bool vertical = FOrientation == trVertical;
    FTrack = TSliderTrack::Layout(vertical ? Height() : Width(), FSideGap, vertical ? kh : kw, Min(), Max());
    PlaceKnob();
}

void TTrackSlider::PlaceKnob() {
    if (!FKnob) return;
    int kw = 0, kh = 0;
    if (FBmpList) {
        kw = FBmpList->DefaultWidth();
        kh = FBmpList->DefaultHeight();
    }
    const bool vertical = FOrientation == trVertical;
    const int along = FTrack.KnobAt(Position());
    const int across = TrackLine() - ((vertical ? kw : kh) + 1) / 2;
    if (vertical)
        FKnob->SetBounds(across, along, kw, kh);
    else
        FKnob->SetBounds(along, across, kw, kh);
}

void TTrackSlider::SetEnabled(bool v) {
    TQuickCustomControl::SetEnabled(v);
    FKnob->Invalidate();
}

// ---- painting ----

void TTrackSlider::Paint() {
    TCanvas& c = Canvas();
    const TColor face = ColorToRGB(FColor);
    const TColorSet set = MakeColorSet(face, 86);
    const RECT clip = c.ClipRect();
    c.FillSolid(clip, face);
    c.Changing();
    HDC dc = c.Handle();
    const int line = TrackLine();
    const TSliderTicks ticks =
        TSliderTicks::Of(Min(), Max(), FFrequency, FBigTicks, FTrack.TrackStart, FTrack.TrackLength);
    // Top/left ticks end 9 pixels before the line, bottom/right ones start 8 after it.
    const bool before = FTickMarks != tmBottomRight, after = FTickMarks != tmTopLeft;
    // The band reaches 7 pixels past each tick offset; ticks are drawn only where it meets the
    // clip.
    const RECT band =
        Span(FTrack.TrackStart, FTrack.TrackStart + FTrack.TrackLength + 2, line - 9 - 7 + 1, line + 8 + 7);
    RECT hit;
    if (ticks.Count > 0 && IntersectRect(&hit, &clip, &band)) {
        for (int i = 0; i < ticks.Count; ++i) {
            const int at = ticks.At(i), len = ticks.Length(i);
            if (before) {
                // Each tick is a dark pixel column with a light one beside it.
                FillSolid(dc, Span(at, at + 1, line - 9 - len + 1, line - 9 + 1), set.Dark);
                FillSolid(dc, Span(at + 1, at + 2, line - 9 - len + 1, line - 9 + 1), set.Light);
            }
            if (after) {
                FillSolid(dc, Span(at, at + 1, line + 8, line + 8 + len), set.Dark);
                FillSolid(dc, Span(at + 1, at + 2, line + 8, line + 8 + len), set.Light);
            }
        }
    }
    // The groove runs 3 pixels past each track end and covers rows line - 1 to line + 1.
    const RECT groove = Span(FTrack.TrackStart - 3, FTrack.TrackStart + FTrack.TrackLength + 3, line - 1, line + 2);
    Edge(dc, groove, set.Dark, set.Light);
    FillSolid(dc, RECT{groove.left + 1, groove.top + 1, groove.right - 1, groove.bottom - 1}, 0);
    if (CanGetFocus && Focused()) {
        const RECT all{0, 0, Width(), Height()};
        const TColor frame = MakeColorSet(face, 60).Dark;
        Edge(dc, all, frame, frame);
    }
}

// ---- mouse ----

void TTrackSlider::PressBegan() {
    // A second press while one is open adds no gesture and keeps the release state.
    if (FPressing) return;
    FPressing = true;
    FReleasedAtUp = false;
    BeginGesture();
}

// The end of a press: its button-up or the capture loss, whichever comes first.
void TTrackSlider::PressEnded() {
    // Both the button-up and the capture loss land here; the flag makes the later one a no-op.
    if (!FPressing) return;
    FPressing = false;
    StopOwnRepeat();
    FReleasePending = false;
    // Skipped when Release already reported this press at button-up, so each press yields one
    // OnRelease.
    if (!FReleasedAtUp && OnRelease) OnRelease(this);
    FReleasedAtUp = false;
    EndGesture();
}

void TTrackSlider::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    TQuickCustomControl::MouseDown(b, s, x, y);
    if (ResetClick(b, s, *this)) {
        ResetToDefault();
        return;
    }
    if (b != TMouseButton::mbLeft) return;
    PressBegan();
    // With the defaults (UpdateFreq 0, RepeatFreq 60) this is false, and PressEnded reports the
    // release instead of Release.
    FReleasePending = UpdateFreq >= RepeatFreq;
    FPressPoint = POINT{x, y};
    PageAt(Along(x, y));
    // Pages once now, then every RepeatFreq ms toward the fixed press point, not the current
    // mouse.
    StartRepeat(RepeatFreq, TTimerEvent::Bind<&TTrackSlider::PageTick>(this));
    if (FocusOnClick && CanGetFocus) SetFocus();
}

void TTrackSlider::PageAt(int q) {
    const TPage page = FTrack.PageAt(q, Position(), PageSize);
    SetPositionEx(WrapOrLimit(page.Target, Min(), Max(), TEnds::Stop), true);
}

void TTrackSlider::PageTick(TQuickCustomTimer*) { PageAt(Along(FPressPoint.x, FPressPoint.y)); }

void TTrackSlider::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    TQuickCustomControl::MouseUp(b, s, x, y);
    if (b != TMouseButton::mbLeft) return;
    if (FReleasePending) Release();
    PressEnded();  // the platform let go of the capture without calling it lost
}

void TTrackSlider::Release() {
    StopOwnRepeat();
    FReleasePending = false;
    if (FPressing) FReleasedAtUp = true;
    if (OnRelease) OnRelease(this);
}

void TTrackSlider::CaptureLost() { PressEnded(); }

void TTrackSlider::KnobDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x + FKnob->Left(), y + FKnob->Top());
    if (ResetClick(b, s, *this)) {
        ResetToDefault();
        // No drag follows a reset, so the knob gives up the capture at once.
        FKnob->SetMouseCapture(false);
        return;
    }
    if (b != TMouseButton::mbLeft) return;
    PressBegan();
    FKnob->Cursor = crNone;
    ::SetCursor(nullptr);
    // FGrab is the grab point measured from the knob's centre: grabbing at 15 on a 20-pixel knob
    // gives 5.
    FGrab = Along(x, y) - FTrack.KnobLength / 2;
    if (FocusOnClick && CanGetFocus) SetFocus();
    FKnob->QuickRepaint();
}

void TTrackSlider::KnobMove(int x, int y) {
    if (!Dragging() || !FKnob->MouseCapture()) return;
    const int mouse = Along(x + FKnob->Left(), y + FKnob->Top());
    // Keeps the grab point under the mouse: FGrab 5, knob length 20, mouse at 105 puts the knob at
    // 90.
    const int pixel = mouse - FTrack.KnobLength / 2 - FGrab;
    if (UpdateFreq > 0) {
        // Restarted, not kept in phase: the release comes UpdateFreq after the last move.
        StopOwnRepeat();
        StartRepeat(UpdateFreq, TTimerEvent::Bind<&TTrackSlider::ReleaseTick>(this));
        FReleasePending = true;
    }
    SetPositionEx(WrapOrLimit(FTrack.PositionAt(pixel), Min(), Max(), TEnds::Stop), true);
}

// A drag pause reports a release but leaves FReleasedAtUp clear, so the press still ends with its
// own.
void TTrackSlider::ReleaseTick(TQuickCustomTimer*) {
    StopOwnRepeat();
    FReleasePending = false;
    if (OnRelease) OnRelease(this);
}

void TTrackSlider::KnobUp(TMouseButton b, TShiftState s, int x, int y) {
    // A pending release is reported before OnMouseUp; PressEnded then sees FReleasedAtUp and stays
    // silent.
    if (b == TMouseButton::mbLeft && Dragging() && FReleasePending) Release();
    if (OnMouseUp) OnMouseUp(this, b, s, x + FKnob->Left(), y + FKnob->Top());
    if (b != TMouseButton::mbLeft) return;
    EndKnobDrag();
    PressEnded();
}

void TTrackSlider::EndKnobDrag() {
    if (!Dragging()) return;
    FGrab = kNotDragging;
    FKnob->Cursor = crDefault;
    FKnob->QuickRepaint();
}

void TTrackSlider::StopOwnRepeat() {
    TQuickTimer* t = RepeatTimer();
    // Stops the repeat timer only when it is running with a handler bound to this slider.
    if (t && t->Enabled() && t->OnTimer().self == this) StopRepeat();
}

// ---- keys and focus ----

void TTrackSlider::KeyDown(WORD& key, TShiftState s) {
    TQuickCustomControl::KeyDown(key, s);
    TStepKey step;
    // Only step keys act, and only while the slider may take focus.
    if (!CanGetFocus || !StepKeyOf(key, true, step)) return;
    if (!FKeyUsed) {
        FKeyUsed = true;  // a held key repeats; it is one gesture
        BeginGesture();
    }
    SetPositionEx(WrapOrLimit(KeyTarget(step, Position(), Min(), Max(), LineSize, PageSize), Min(), Max(), TEnds::Stop),
                  true);
    key = 0;
}

void TTrackSlider::KeyUp(WORD& key, TShiftState s) {
    TQuickCustomControl::KeyUp(key, s);
    TStepKey step;
    if (!CanGetFocus || !StepKeyOf(key, true, step)) return;
    // OnRelease fires on every step-key release, but the gesture ends only if a key-down opened
    // it.
    const bool used = FKeyUsed;
    FKeyUsed = false;
    if (OnRelease) OnRelease(this);
    if (used) EndGesture();
}

LRESULT TTrackSlider::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETDLGCODE:
            // Asks the dialog to pass arrows and characters here rather than use them.
            return CanGetFocus ? DLGC_WANTARROWS | DLGC_WANTCHARS : 0;
        case WM_SETFOCUS:
            // Keys held elsewhere belong to no gesture here.
            if (FKeyUsed) {
                FKeyUsed = false;
                EndGesture();
            }
            Invalidate();
            break;
        case WM_KILLFOCUS:
            // The key-up will reach another window, so the release and gesture end are reported
            // now.
            if (FKeyUsed) {
                FKeyUsed = false;
                if (OnRelease) OnRelease(this);
                EndGesture();
            }
            Invalidate();
            break;
    }
    return TQuickCustomControl::WndProc(msg, wp, lp);
}

void TTrackSlider::BeginGesture() {
    // Only the outermost begin reaches OnGestureBegin, so a key held during a drag adds nothing.
    if (FGesture.Begin() == TGestureEdge::Outer && OnGestureBegin) OnGestureBegin(this);
}

void TTrackSlider::EndGesture() {
    if (FGesture.End() == TGestureEdge::Outer && OnGestureEnd) OnGestureEnd(this);
}
