/*
 * Implements the wheel controls. TCustomWheel turns presses, moves and releases into value changes
 * through its TWheelMotion, and each subclass paints the value as a pointer line, a strip frame,
 * text or strip digits. A press starts one of two things: a drag, which captures the mouse, hides
 * the cursor and syncs this wheel and the linked one, or, in an increment zone, a run stepped by
 * the shared repeat timer. ReleaseSteps ends either kind once, whichever of button release,
 * capture loss or destruction comes first. Strokes and blends are composed in a scratch image.
 */
#include "controls/Wheels.h"

#include <algorithm>
#include <string>

#include "controls/BtnFrames.h"
#include "controls/DIBmp.h"
#include "controls/WheelGeometry.h"

namespace {

// Platform colour (0x00BBGGRR) to the line routine's 0x00RRGGBB.
std::uint32_t LinePixelColour(TColor c) {
    // The colour is resolved to RGB, then its channels are repacked with red in the high byte:
    // RGB(255, 0, 0) becomes 0x00FF0000.
    TColor rgb = ColorToRGB(c);
    return static_cast<std::uint32_t>(Red(rgb)) << 16 | static_cast<std::uint32_t>(Green(rgb)) << 8 |
           static_cast<std::uint32_t>(Blue(rgb));
}

TColorSet ParentSet(const TControl& c) {
    // The border's shades follow the parent's colour, or the wheel's own colour when it has no
    // parent.
    return MakeColorSet(ColorToRGB(c.Parent() ? c.Parent()->Color() : c.Color()), 86);
}

}  // namespace

// ---- TCustomWheel ----

TCustomWheel::TCustomWheel() {
    SetRange(0, 65536);
    FWidth = FHeight = 29;
    // The client rect is derived from the size and the hot sides, so it is rebuilt after the size
    // is set.
    UpdateClientRect();
    SetParentColor(true);
}

TCustomWheel::~TCustomWheel() {
    // ReleaseSteps stops an increment run and shows the mouse. StopOwnRepeat then catches a timer
    // still bound to this wheel, so no tick reaches the freed object.
    if (FHeld) ReleaseSteps();
    StopOwnRepeat();
}

void TCustomWheel::SetOptions(TWheelOptions o) {
    FOptions = o;
    RebuildDetents();
}

void TCustomWheel::SetDefaultValue(int v) {
    TCustomSelector::SetDefaultValue(v);
    RebuildDetents();
}

void TCustomWheel::RebuildDetents() {
    // A detent exists only with wwPause and a set default. Otherwise the list is emptied, so
    // turning wwPause off removes a detent set earlier.
    if ((FOptions & wwPause) && DefaultValue() != kNoDefaultValue)
        FMotion.SetDetents({DefaultValue()});
    else
        FMotion.SetDetents({});
}

void TCustomWheel::SetHotSideX(int v) {
    FHotSideX = v;
    UpdateClientRect();
}

void TCustomWheel::SetHotSideY(int v) {
    FHotSideY = v;
    UpdateClientRect();
}

void TCustomWheel::UpdateClientRect() {
    // The hot sides widen the area that takes presses beyond the bounds. HotSideX 8 on a 29-wide
    // wheel gives x from −8 to 37.
    FClientRect = RECT{-FHotSideX, -FHotSideY, FWidth + FHotSideX, FHeight + FHotSideY};
}

bool TCustomWheel::SlowKeys(TShiftState s) const {
    if (s & ssCtrl) return true;
    // With MouseButton left, holding right slows the drag. With any other MouseButton, holding
    // left does.
    return (s & (MouseButton == TMouseButton::mbLeft ? ssRight : ssLeft)) != 0;
}

void TCustomWheel::Sync(TDetents detents) {
    // Min is handed over at every sync because the range may change between drags.
    FMotion.SetMin(Min());
    FMotion.Sync(Value(), detents);
}

void TCustomWheel::MoveBy(int delta, TShiftState shift) {
    // An empty result, for a movement too small for a step or beyond an end, leaves the value
    // alone and fires no change.
    if (auto v = FMotion.MoveBy(delta, SlowKeys(shift) ? TMotion::Slow : TMotion::Normal))
        ChangeValue(*v, TValueNotify::Notify);
}

void TCustomWheel::SetPressed(bool on) { FPressed = on; }

void TCustomWheel::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    TCustomSelector::MouseDown(b, s, x, y);
    // One drag at a time: the other button only changes the speed.
    if (FHeld) return;
    // A right press with a popup menu is left to the menu.
    if (b == TMouseButton::mbRight && GetPopupMenu()) return;
    // With no default value, Alt and the middle button fall through to an ordinary drag.
    if (((s & ssAlt) || b == TMouseButton::mbMiddle) && DefaultValue() != kNoDefaultValue) {
        ResetToDefault();
        SetMouseCapture(false);
        return;
    }
    SetMouseCapture(true);
    // Shift or Ctrl at the press lets this drag pass through detents. Without them it stops at
    // each one.
    const TDetents detents = (s & (ssShift | ssCtrl)) ? TDetents::PassThrough : TDetents::Stop;
    FHeld = true;
    FHeldButton = b;
    BeginGesture();
    FMotion.Press(Value());
    SetPressed(true);
    HideMouse(ClientToScreen(POINT{x, y}));
    if (FIncDirection != 0) {
        // Double-clicks are turned off during a run, so a quick second press arrives as another
        // press that steps again.
        ControlStyle &= ~csDoubleClicks;
        StartRepeat(RepeatInterval(true), TTimerEvent::Bind<&TCustomWheel::RepeatTick>(this));
        // The first step comes at once. The timer then waits RepeatInterval(true) before the next
        // one, 250 ms on a digit wheel.
        ChangeValue(IncrementTarget(Value(), FIncDirection, MoveSpeed()), TValueNotify::Notify);
        return;
    }
    ControlStyle |= csDoubleClicks;
    Sync(detents);
    // Both wheels sync with the same detent choice, so each counts its movement from its current
    // value.
    if (LinkedWheel && LinkedWheel != this) LinkedWheel->Sync(detents);
}

void TCustomWheel::RepeatTick(TQuickCustomTimer* timer) {
    // A tick that arrives after letting go, or outside a run, changes nothing.
    if (!FHeld || FIncDirection == 0) return;
    ChangeValue(IncrementTarget(Value(), FIncDirection, MoveSpeed()), TValueNotify::Notify);
    // The handler may have let go (a change handler that destroys nothing but releases).
    if (FHeld && timer) timer->SetInterval(RepeatInterval(false));
}

void TCustomWheel::StopOwnRepeat() {
    // The repeat timer is shared, so it is stopped only while it is running for this wheel.
    // Another control's run is left alone.
    if (TQuickTimer* t = RepeatTimer(); t && t->Enabled() && t->OnTimer().self == this) StopRepeat();
}

void TCustomWheel::MouseMove(TShiftState s, int x, int y) {
    TCustomSelector::MouseMove(s, x, y);
    if (FHeld) {
        // While an increment run is going, mouse movement is ignored.
        if (FIncDirection != 0) return;
        POINT d = MouseDelta();
        MoveBy(d.y, s);
        // Upward movement raises this wheel. With d.x negated, rightward movement raises the
        // linked wheel; the tests show 3 pixels right giving +3.
        if (LinkedWheel && LinkedWheel != this) LinkedWheel->MoveBy(-d.x, s);
        return;
    }
    if (!(FOptions & wwIncMode)) return;
    // Hovering in increment mode picks the zone under the pointer, and the cursor shows it.
    FIncDirection = IncDirectionAt(y, FClientRect.top, FClientRect.bottom);
    Cursor = FIncDirection > 0 ? crSelUp : FIncDirection < 0 ? crSelDown : FIdleCursor;
}

void TCustomWheel::MouseLeave() {
    // A held run keeps its direction past the edge until it is let go.
    if (!FHeld && FIncDirection != 0) {
        FIncDirection = 0;
        Cursor = FIdleCursor;
    }
    TCustomSelector::MouseLeave();
}

// Letting go, from the button's release, a lost capture or destruction, runs once.
void TCustomWheel::ReleaseSteps() {
    // The FHeld guard makes the second of a capture loss and a button release do nothing.
    if (!FHeld) return;
    FHeld = false;
    RestoreMouse();
    if (FIncDirection != 0) {
        // After a run, the cursor keeps the arrow of the zone it ran in.
        Cursor = FIncDirection > 0 ? crSelUp : crSelDown;
        StopOwnRepeat();
        FIncDirection = 0;
    }
    const bool report =
        FMotion.Release(Value(), (FOptions & wwNeedRelease) ? TReleaseReport::Always : TReleaseReport::OnChange);
    if (report && OnRelease) OnRelease(this);
    if (MouseCapture()) SetMouseCapture(false);
    SetPressed(false);
    // EndGesture comes last, so OnRelease falls inside the gesture.
    EndGesture();
}

void TCustomWheel::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    // Releasing the other button during a drag can drop the capture, so it is taken back and the
    // drag continues.
    if (FHeld && b != FHeldButton) {
        // The platform let the capture go with the other button; the drag goes on.
        SetMouseCapture(true);
    } else {
        ReleaseSteps();
    }
    TCustomSelector::MouseUp(b, s, x, y);
}

void TCustomWheel::CaptureLost() {
    ReleaseSteps();
    TCustomSelector::CaptureLost();
}

// ---- TLineWheel ----

void TLineWheel::SetLineColor(TColor c) {
    FLineColor = c;
    Invalidate();
}

void TLineWheel::SetLinePressedColor(TColor c) {
    FLinePressedColor = c;
    Invalidate();
}

void TLineWheel::SetPressed(bool on) {
    // An unchanged state skips the repaint. A change is shown at once through QuickRepaint, not by
    // waiting for a paint message.
    if (on == Pressed()) return;
    TCustomWheel::SetPressed(on);
    QuickRepaint();
}

void TLineWheel::Paint() {
    RECT r{0, 0, FWidth, FHeight};
    TDIB* dib = BeginCompose(r);
    TColor colour = Pressed() ? FLinePressedColor : FLineColor;
    // The handler sees the colour already chosen for the pressed state and may replace it.
    if (OnAdjustColor) OnAdjustColor(this, colour);
    const std::uint32_t pixel = LinePixelColour(colour);

    const TWheelPointer p = LineWheelPointer(Value(), Min(), Max(), FWidth, FHeight, StartOffset);
    // The scratch image may be larger than the wheel: keep the strokes inside it.
    const TPixRect oldClip = dib->ClipRect();
    // The previous clip rect is kept and restored after the strokes.
    dib->SetClipRect(TPixRect{0, 0, std::min(FWidth, dib->Width()), std::min(FHeight, dib->Height())});
    // The two side strokes are drawn first and the main stroke over them, so together they make
    // three strokes.
    if (Options() & wwBigLine) {
        TStroke sides[2];
        BigLineSideStrokes(p, sides);
        for (const TStroke& st : sides) dib->DrawLineAA(LineThickness, pixel, st.X1, st.Y1, st.X2, st.Y2);
    }
    dib->DrawLineAA(LineThickness, pixel, p.StartX, p.StartY, p.TipX, p.TipY);
    dib->SetClipRect(oldClip);
    EndCompose(r, dib);
}

// ---- TWAVWheel ----

void TWAVWheel::SetBmpList(TDIBmpList* list) {
    FBmpList = list;
    // Auto-size applies only to a non-empty strip whose frames have width. The wheel then takes
    // one frame's size.
    if (list && (Options() & wwAutoSize) && !list->Glyph().Empty() && list->Glyph().FrameWidth() > 0)
        SetBounds(FLeft, FTop, list->Glyph().FrameWidth(), list->Glyph().Height());
    Invalidate();
}

void TWAVWheel::Paint() {
    if (!FBmpList) return;
    TDIBmp& strip = FBmpList->Glyph();
    // With no list, an empty strip or zero-width frames, nothing is painted at all and the
    // parent's pixels stay.
    if (strip.Empty() || strip.FrameWidth() <= 0) return;
    const TWavFrames f = WavFrames(Value(), Min(), Max(), strip.FrameCount(),
                                   (Options() & wwNoVisSmoothing) ? TWavSmoothing::WholeFrames : TWavSmoothing::Blend);
    const int w = std::min(FWidth, strip.FrameWidth()), h = std::min(FHeight, strip.Height());
    // First is −1 when the strip has no frames.
    if (f.First < 0 || w <= 0 || h <= 0) return;
    // Frames are clipped to the wheel: DrawTo leaves clipping to its caller.
    auto frame = [&](int n) {
        TFrameRect fr = strip.FrameRect(n);
        // Each frame is cut to the part that fits the wheel, because DrawTo does not clip.
        fr.Width = w;
        fr.Height = h;
        return fr;
    };
    RECT whole{0, 0, FWidth, FHeight};
    // An Amount of 256 gives the neighbour no weight, so one frame is drawn. Normal mode goes
    // straight to the canvas; other modes are composed over the background.
    if (f.Second < 0 || f.Amount == 256) {
        if (strip.DrawMode() == dmNormal) {
            strip.DrawRect(FCanvas.Handle(), 0, 0, frame(f.First));
            return;
        }
        TDIB* dib = BeginCompose(whole);
        strip.DrawTo(*dib, 0, 0, frame(f.First));
        EndCompose(whole, dib);
        return;
    }
    // Left half: the first frame; right half: its neighbour; the left becomes their blend.
    TDIB* dib = GetScratchDIB(2 * FWidth, FHeight);
    // A strip with see-through pixels, or frames smaller than the wheel, show what lies beneath.
    if (strip.DrawMode() != dmNormal || w < FWidth || h < FHeight) {
        // The background is painted into the left half and copied row by row (3 bytes a pixel)
        // into the right half, so both frames lie over the same pixels.
        PaintBackgroundTo(whole, dib);
        TPixelView v = dib->View();
        for (int y = 0; y < FHeight; ++y) std::copy_n(v.Pixel(0, y, 3), 3 * FWidth, v.Pixel(FWidth, y, 3));
    }
    strip.DrawTo(*dib, 0, 0, frame(f.First));
    strip.DrawTo(*dib, FWidth, 0, frame(f.Second));
    TPixelView v = dib->View();
    // The halves are blended into the left with weight Amount on the first frame. Frames of grey 0
    // and 100 at Amount 192 give 0·192/256 + 100·64/256 = 25.
    BlendRect(v, 0, 0, FWidth, FHeight, v, FWidth, 0, f.Amount, v, 0, 0);
    EndCompose(whole, dib);
}

// ---- TCustomNumWheel ----

TCustomNumWheel::TCustomNumWheel() {
    // The options become wwBorder alone, which replaces the inherited wwAutoSize.
    SetOptions(wwBorder);
    FIdleCursor = Cursor = crSizeNS;
    FColorSet = MakeColorSet(ColorToRGB(FColor), 86);
}

void TCustomNumWheel::ColorChanged() {
    FColorSet = MakeColorSet(ColorToRGB(FColor), 86);
    Invalidate();
}

void TCustomNumWheel::ParentColorChanged() {
    TCustomWheel::ParentColorChanged();
    // The base call comes first, so the set is rebuilt from the colour it leaves.
    FColorSet = MakeColorSet(ColorToRGB(FColor), 86);
}

void TCustomNumWheel::PaintText(HDC dc) {
    RECT r{0, 0, FWidth, FHeight};
    if (Options() & wwBorder) {
        DrawBorder(bsDouble, dc, r, ParentSet(*this));
        // The border takes 2 pixels on each side, and the face and text go inside it.
        InflateRect(&r, -2, -2);
    }
    DrawFrameStyle(FS_GolFlat, dc, r, 0, FColorSet);
    TColor text = ColorToRGB(FFont.Color());
    if (FColorSet.Face != FColor) text = MakeColorSet(text, 86).Light;
    FCanvas.Font().Assign(FFont);
    FCanvas.Font().SetColor(text);
    FCanvas.Brush().SetStyle(TBrushStyle::bsClear);
    // The text stops 3 pixels short of the right edge. The clear brush leaves the face under the
    // text, and the solid style is restored after.
    RECT tr{r.left, r.top, r.right - 3, r.bottom};
    FCanvas.TextRect(tr, std::to_string(Value()), tfRight | tfVCenter | tfSingleLine | tfNoClip | tfNoPrefix);
    FCanvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

void TCustomNumWheel::Paint() {
    if (HDC dc = FCanvas.Handle()) PaintText(dc);
}

// ---- TDigiWheel ----

TDigiWheel::TDigiWheel() {
    FIdleCursor = Cursor = crSelUpDown;
    // wwIncMode is added to the wwBorder set by the number wheel's constructor.
    SetOptions(Options() | wwIncMode);
}

void TDigiWheel::SetBmpList(TDIBmpList* list) {
    FBmpList = list;
    Invalidate();
}

void TDigiWheel::SetPressed(bool on) {
    // With wwNoPress, Pressed stays false and there is no repaint.
    if (on == Pressed() || (Options() & wwNoPress)) return;
    TCustomWheel::SetPressed(on);
    QuickRepaint();
}

void TDigiWheel::Paint() {
    HDC target = FCanvas.Handle();
    if (!target) return;
    if (!FBmpList || FBmpList->Glyph().Empty()) {
        PaintText(target);
        return;
    }
    TDIBmp& strip = FBmpList->Glyph();
    // NullValue is passed on as kNoDefaultValue. The tests show this drawn as a minus sign in
    // every position.
    const int shown = Value() == NullValue ? kNoDefaultValue : Value();
    // When the strip is exactly as high as the wheel, the digits go straight on the canvas with no
    // border or frame.
    if (FBmpList->DefaultHeight() == FHeight) {
        strip.DrawNumber(target, 0, 0, NumDigits, shown);
        return;
    }
    RECT whole{0, 0, FWidth, FHeight};
    // Only the pressed look composes in an image, because the brightening needs its pixels.
    TDIB* dib = Pressed() ? BeginCompose(whole) : nullptr;
    HDC dc = dib ? dib->Canvas().Handle() : target;
    RECT r = whole;
    if (Options() & wwBorder) {
        DrawBorder(bsDouble, dc, r, ParentSet(*this));
        InflateRect(&r, -2, -2);
    }
    const RECT inner = r;
    // The strip's top-left pixel is taken as the digit background. Its shades are rebuilt only
    // when it changes.
    const TColor back = strip.GetPixel(0, 0);
    if (back != FDigitBack) {
        FDigitBack = back;
        FDigitSet = MakeColorSet(back, 86);
    }
    auto frame = [dc](RECT fr, TColor c) { Edge(dc, fr, c, c); };
    // A dark ring, a second one shifted by one pixel, then a ring in the background colour. The
    // digits sit inside these, one pixel lower.
    frame(r, FDigitSet.Dark);
    RECT shifted = r;
    OffsetRect(&shifted, 1, 1);
    frame(shifted, FDigitSet.Dark);
    InflateRect(&r, -1, -1);
    frame(r, back);
    strip.DrawNumber(dc, r.left, r.top + 1, NumDigits, shown);
    if (dib) {
        TPixelView v = dib->View();
        // The scaled area is the inside of the border cut to the image. A factor of 1.1 turns grey
        // 10 into 11.
        const int w = std::min<int>(inner.right, dib->Width()) - inner.left;
        const int h = std::min<int>(inner.bottom, dib->Height()) - inner.top;
        if (w > 0 && h > 0) ScaleRect(v, inner.left, inner.top, w, h, v, inner.left, inner.top, 1.1);
        EndCompose(whole, dib);
    }
}
