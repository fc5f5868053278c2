/*
 * Implements a windowless button that paints one frame of a bitmap strip, or a drawn frame style
 * with glyph, caption and drop-down arrow, and turns mouse, key and value changes into its Down
 * state. The strip is either owned, with its change notification rerunning UpdateGlyphInfo, or
 * borrowed from a list or a source button, in which case the setters that borrow call
 * UpdateGlyphInfo themselves. Paint draws an optional border, then DrawGlyph or DrawStyled, which
 * pick a frame from Down, hover, enabled and the effect's progress, while StartEffect hands
 * EffectStep to the shared smoothing timer until the effect comes to rest. A left press records in
 * FPressState whether it began down; moves, release and a lost capture all work from that record.
 * PopupPress holds the button down while a menu runs and reads the shared FAlive flag to learn
 * whether the button was destroyed meanwhile.
 */
#include "controls/MyTransBtn.h"

#include <algorithm>

#include "controls/DIBmp.h"
#include "controls/QuickTimers.h"

namespace {

RECT ToRect(const TBtnRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }
TBtnRect ToBtnRect(const RECT& r) { return TBtnRect{r.left, r.top, r.right, r.bottom}; }

// Centre and Right map to their text flags; Left, and any value the switch does not name, fall
// through to tfLeft.
unsigned CaptionAlignFlag(TCaptionFlags f) {
    switch (f) {
        case TCaptionFlags::Centre:
            return tfCenter;
        case TCaptionFlags::Right:
            return tfRight;
        case TCaptionFlags::Left:
            break;
    }
    return tfLeft;
}

// Part of frame n of the strip that fits in w × h, cut to the strip itself: a
// frame the strip does not have draws nothing rather than whatever lies beyond it.
TFrameRect FramePart(const TDIBmp& strip, int n, int w, int h) {
    TFrameRect f = strip.FrameRect(n);
    // Each side is the least of the frame's own size, the target's size and what remains of the
    // strip past the frame's start; for a strip 50 wide and a frame starting at 70 the last term
    // is 50 − 70 = −20.
    f.Width = std::min({f.Width, w, strip.Width() - f.Left});
    f.Height = std::min({f.Height, h, strip.Height() - f.Top});
    // A negative left or a size of zero or less yields a default TFrameRect, which callers reject
    // by testing its Width.
    if (f.Left < 0 || f.Width <= 0 || f.Height <= 0) return TFrameRect{};
    return f;
}

}  // namespace

// ---- TCustomQuickBtn ----

TCustomQuickBtn::TCustomQuickBtn() {
    SetRange(0, 1);
    SetDefaultValue(0);
    ControlStyle = (ControlStyle | csOpaque) & ~csDoubleClicks;
    FWidth = FHeight = 32;
    UpdateClientRect();
    // A new button starts with an own, empty strip, so FGlyph points at a strip from here on.
    OwnStrip();
    FColorSet = MakeColorSet(ColorToRGB(FColor), 86);
}

// Clearing the shared flag tells a PopupPress still waiting in menu->Popup that this object is
// gone; StopSmoothing keeps the timer from calling EffectStep with a freed pointer.
TCustomQuickBtn::~TCustomQuickBtn() {
    *FAlive = false;
    StopSmoothing(this);
}

// Replaces any earlier own strip; its OnChange reruns UpdateGlyphInfo, so assigning pixels or a
// frame count applies size, bit depth and trimming at once. A null FSharedGlyph marks the strip as
// own.
void TCustomQuickBtn::OwnStrip() {
    FOwnGlyph = std::make_unique<TDIBmp>();
    FOwnGlyph->OnChange = [this](TGraphic*) { UpdateGlyphInfo(); };
    FGlyph = FOwnGlyph.get();
    FSharedGlyph = nullptr;
}

// FGlyph now points at another object's strip and the own strip is freed; no change handler is
// hooked, so callers apply the strip with UpdateGlyphInfo themselves.
void TCustomQuickBtn::Borrow(TDIBmp* strip) {
    FSharedGlyph = strip;
    FGlyph = strip;
    FOwnGlyph.reset();
}

void TCustomQuickBtn::SetCaption(const std::string& caption) {
    FCaption = caption;
    Invalidate();
}

void TCustomQuickBtn::SetOptions(TTransBtnOptions options) {
    FOptions = options;
    FFrames = GlyphFramesOf(options);
    if (FStyle != FS_Bitmap && (options & tbTransparent)) PaintOptions |= qpParentBackground;
    Invalidate();
}

void TCustomQuickBtn::SetStyle(TBtnFrameStyle style) {
    if (style == FStyle) return;
    FStyle = style;
    // Double buffering is cleared first and set again for every style but FS_Bitmap, so going back
    // to bitmap style drops it.
    PaintOptions &= ~qpDoubleBuffered;
    if (style != FS_Bitmap) {
        PaintOptions |= qpDoubleBuffered;
        if (FOptions & tbTransparent) PaintOptions |= qpParentBackground;
    }
    Invalidate();
}

void TCustomQuickBtn::SetSpacing(int spacing) {
    FSpacing = spacing;
    Invalidate();
}

void TCustomQuickBtn::SetTextAlign(TTextAlign align) {
    FTextAlign = align;
    Invalidate();
}

void TCustomQuickBtn::SetBorderStyle(TQuickBorderStyle style) {
    FBorderStyle = style;
    Invalidate();
}

void TCustomQuickBtn::SetFXType(TFXType type) {
    if (type == FFXType) return;
    FFXType = type;
    UpdateGlyphInfo();
    Invalidate();
    // A button already down shows its down frame at once instead of fading in from the normal one.
    if (FDown) FEffect.SetProgress(kEffectFull);
}

void TCustomQuickBtn::SetGlyph(const TDIBmp* glyph) {
    // Writing into a borrowed strip would change the list's or source button's pixels, so an own
    // strip is made first and the list link dropped.
    if (FSharedGlyph) {
        OwnStrip();
        FBmpList = nullptr;
    }
    FGlyph->Assign(glyph);  // its change notification applies the strip
}

void TCustomQuickBtn::SetBmpList(TDIBmpList* list) {
    FBmpList = list;
    if (list)
        Borrow(&list->Glyph());
    else if (FSharedGlyph)
        OwnStrip();
    // Borrow hooks no change handler, so the strip is applied here in every branch.
    UpdateGlyphInfo();
}

void TCustomQuickBtn::SetNumGlyphs(int n) {
    if (!FSharedGlyph) FGlyph->SetILCount(n);
}

void TCustomQuickBtn::SetILIndex(int index) {
    if (index == FILIndex) return;
    FILIndex = index;
    Invalidate();
}

void TCustomQuickBtn::Loaded() {
    TCustomQuickBtn* source = SourceButton;
    if (!source || source == this) {
        UpdateGlyphInfo();
        return;
    }
    Borrow(&source->Glyph());
    UpdateGlyphInfo();
    // The source's frame offsets are taken only when both buttons use the same ILIndex; otherwise
    // the ones just derived from this button's options stay.
    if (source->FILIndex == FILIndex) FFrames = source->FFrames;
    FGlyphWidth = source->FGlyphWidth;
    FGlyphHeight = source->FGlyphHeight;
}

void TCustomQuickBtn::UpdateGlyphInfo() {
    // Converting the strip below notifies its change again.
    if (FUpdatingGlyph) return;
    FUpdatingGlyph = true;
    FFrames = GlyphFramesOf(FOptions);
    const bool hasStrip = !FGlyph->Empty();
    if (hasStrip) {
        // The glyph is one frame wide and the whole strip high, frames lying side by side.
        FGlyphWidth = FGlyph->FrameWidth();
        FGlyphHeight = FGlyph->Height();
        // The cross-fade mixes bytes of two frames, which needs plain 24-bit pixels.
        if (FFXType == FX_Blend && FGlyph->BitCount() != 24) FGlyph->SetBitCount(24);
    }
    // In bitmap style with tbAutoSize the button takes one frame's size, e.g. five 10 × 8 frames
    // make it 10 × 8; an empty strip leaves the size as it was.
    if (FStyle == FS_Bitmap && (FOptions & tbAutoSize) && hasStrip) SetBounds(FLeft, FTop, FGlyphWidth, FGlyphHeight);
    if (FGlyph->DrawMode() != dmNormal && FStyle != FS_Bitmap) PaintOptions |= qpCopyBackground;
    TrimToGlyph();
    Invalidate();
    FUpdatingGlyph = false;
}

void TCustomQuickBtn::TrimToGlyph() {
    if (!(FOptions & tbTransparent) || (FOptions & (tbBorder | tbShowPressed))) return;
    if ((FStyle != FS_Bitmap && FStyle != FS_Transparent) || !FCaption.empty() || FGlyph->Empty()) return;
    const TBtnRect g = TrimmedGlyphRect(FTextAlign, FWidth, FHeight, FGlyphWidth, FGlyphHeight, FSpacing);
    if (g.Empty()) return;
    // Clearing tbTransparent and moving to FS_Bitmap makes the first test fail next time, so a
    // button is trimmed at most once.
    FOptions &= ~tbTransparent;
    SetStyle(FS_Bitmap);
    // The bounds shrink to the glyph's place inside the old ones: a 21 × 17 button at (50, 60)
    // with a left-aligned 21 × 13 glyph and no spacing becomes (50, 62)–(71, 75).
    SetBounds(FLeft + g.Left, FTop + g.Top, g.Width(), g.Height());
}

// ---- down state and effect ----

void TCustomQuickBtn::SetDown(bool down) {
    if (down == FDown) return;
    FDown = down;
    if (FFXType != FX_None && FXWhen == FX_OnPress) {
        // A release starts its fall from the full down frame, even if the rise had not finished.
        if (!down) FEffect.SetProgress(kEffectFull);
        StartEffect(down);
    } else if (FOptions & tbInvalidate) {
        Invalidate();
    } else {
        QuickRepaint();
    }
}

void TCustomQuickBtn::SetDownAndNotify(bool down, TValueNotify notify) {
    // The comparison comes first because SetDown's own check would not tell whether anything
    // changed, and OnClick must fire only for a real change.
    if (down == FDown) return;
    SetDown(down);
    if (notify == TValueNotify::Notify && OnClick) OnClick(this);
}

void TCustomQuickBtn::SetDownImmediate(bool down) {
    // An effect already between its ends keeps running toward the new state.
    if (FEffect.Between()) {
        SetDown(down);
        return;
    }
    const TFXType type = FFXType;
    // With the effect off, SetDown repaints instead of animating; the effect is then left at rest
    // at the matching end, and restoring the type sets full progress again when down.
    SetFXType(FX_None);
    SetDown(down);
    FEffect.SetRising(down);
    FEffect.SetProgress(down ? kEffectFull : 0);
    SetFXType(type);
}

void TCustomQuickBtn::StartEffect(bool rising) {
    if (FFXType == FX_None) return;
    FEffect.SetRising(rising);
    // Seen means the button is visible and its parent has a window that is itself visible.
    const bool seen = FVisible && FParent && FParent->HandleAllocated() && IsWindowVisible(FParent->Handle());
    if (FParent && (seen || (FOptions & tbHiddenAnim)) && StartSmoothing(&EffectStep, this)) return;
    // Nothing would show the steps, or the system gave no timer: straight to the end.
    FEffect.SetProgress(rising ? kEffectFull : 0);
    Invalidate();
}

void TCustomQuickBtn::EffectStep(void* self) {
    auto* b = static_cast<TCustomQuickBtn*>(self);
    const bool blink = (b->FXBlink == FX_BlinkOnPress && b->FDown) || (b->FXBlink == FX_BlinkOnOver && b->FHover);
    // Out-of-range speeds would never reach an end.
    const TFXSpeed attack = std::clamp(b->FXAttack, 1, 256), release = std::clamp(b->FXRelease, 1, 256);
    // Step returns false once the effect has come to rest, and the button leaves the timer; it
    // repaints on every step, the last included.
    if (!b->FEffect.Step(attack, release, SmoothingTick(), blink)) StopSmoothing(b);
    b->QuickRepaint();
}

// ---- painting ----

void TCustomQuickBtn::Paint() {
    RECT r{0, 0, FWidth, FHeight};
    if (FOptions & tbBorder) {
        const TColor back = ColorToRGB(FParent ? FParent->Color() : FColor);
        DrawBorder(FBorderStyle, FCanvas, r, MakeColorSet(back, 86));
        const int b = BorderWidth(FBorderStyle);
        InflateRect(&r, -b, -b);
    }
    if (FStyle == FS_Bitmap)
        DrawGlyph(r);
    else
        DrawStyled(r);
    if (OnPaint) OnPaint(this);
}

void TCustomQuickBtn::DrawGlyph(const RECT& r) {
    if (FGlyph->Empty()) return;
    if (FFXType == FX_Blend) {
        // The frame comes from progress; only between the two ends are two frames mixed, and at
        // either end one frame is drawn as it is.
        const int frame = BlendFrameIndex(FILIndex, FFrames, FEnabled, FEffect.Progress());
        if (FEffect.Between())
            BlendFrames(r, frame);
        else
            DrawFrame(r, frame);
        return;
    }
    DrawFrame(r, PlainFrameIndex(FILIndex, FFrames, FEnabled, FDown, FHover));
}

void TCustomQuickBtn::DrawFrame(const RECT& r, int frame) {
    const TFrameRect src = FramePart(*FGlyph, frame, r.right - r.left, r.bottom - r.top);
    if (src.Width <= 0) return;
    FCanvas.Changing();
    if (FGlyph->DrawMode() == dmNormal) {
        if (HDC dc = FCanvas.Handle()) FGlyph->DrawRect(dc, r.left, r.top, src);
        return;
    }
    // Other draw modes mix with what lies beneath through a DIB that BeginCompose gives for just
    // the drawn area and EndCompose takes back.
    const RECT area{r.left, r.top, r.left + src.Width, r.top + src.Height};
    TDIB* dib = BeginCompose(area);
    FGlyph->DrawTo(*dib, r.left, r.top, src);
    EndCompose(area, dib);
}

void TCustomQuickBtn::BlendFrames(const RECT& r, int frame) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const TFrameRect other = FramePart(*FGlyph, frame, w, h), normal = FramePart(*FGlyph, FILIndex, w, h);
    // Only the area both frames cover is mixed.
    const int bw = std::min(other.Width, normal.Width), bh = std::min(other.Height, normal.Height);
    // A strip that could not be made 24-bit, or frames it does not hold, are drawn without mixing.
    if (FGlyph->BitCount() != 24 || bw <= 0 || bh <= 0) {
        DrawFrame(r, frame);
        return;
    }
    FCanvas.Changing();
    HDC dc = FCanvas.Handle();
    if (!dc) return;
    TDIB* dib = GetScratchDIB(bw, bh);
    const TPixelView strip = FGlyph->View(), mix = dib->View();
    // Each byte of the result mixes the two frames by FEffect.Amount into the scratch DIB at its
    // origin; half-way, frames of (200, 0, 0) and (0, 200, 0) give (100, 100, 0).
    BlendRect(strip, other.Left, other.Top, bw, bh, strip, normal.Left, normal.Top, FEffect.Amount(), mix, 0, 0);
    BitBlt(dc, r.left, r.top, bw, bh, dib->Canvas().Handle(), 0, 0, SRCCOPY);
    ReleaseScratchDIB(dib);
}

void TCustomQuickBtn::DrawStyled(RECT r) {
    DrawFrameStyle(FStyle, FCanvas, r, FDown ? 1 : 0, FColorSet);
    // With tbShowPressed a down button's glyph, caption and arrow move one pixel right and down.
    if (FDown && (FOptions & tbShowPressed)) OffsetRect(&r, 1, 1);
    // styled keeps the full, shifted area for the arrow before r is narrowed for the caption.
    const RECT styled = r;
    const RECT g = ToRect(GlyphRect(FTextAlign, ToBtnRect(r), FGlyphWidth, FGlyphHeight, FSpacing));
    DrawGlyph(g);
    const bool arrow = (FOptions & tbDownArrow) && FEnabled;
    int a = 0;
    if (arrow) {
        a = DownArrowSize(r.top, r.bottom);
        if (FHover) r.right -= a + 3;
    }
    const int captionRight = FCaption.empty() ? 0 : DrawCaption(r, g);
    // With no caption captionRight is 0; the arrow is skipped when the caption's right edge comes
    // within a + 4 of the right side.
    if (!arrow || captionRight >= styled.right - a - 4) return;
    // For an unpressed 60 × 24 area with a = 7 the arrow sits at x = 60 − 3 − 5 = 52, y = 12 − 1 =
    // 11.
    int y = (styled.top + styled.bottom) / 2;
    if (!FDown) --y;
    const int weight = DownArrowWeight(FDown, FHover && (FOptions & tbOnOver));
    const TColor colour = Blend(ColorToRGB(FColor), ColorToRGB(FFont.Color()), weight);
    FCanvas.Changing();
    if (HDC dc = FCanvas.Handle()) DrawArrow(dc, styled.right - a / 2 - 5, y, false, colour, 3, a);
}

int TCustomQuickBtn::DrawCaption(const RECT& r, const RECT& glyph) {
    FCanvas.Font().Assign(FFont);
    RECT extent{0, 0, 0, 0};
    FCanvas.TextRect(extent, FCaption, tfCalcRect | tfSingleLine);
    const TCaptionPlace place = CaptionPlace(FTextAlign, ToBtnRect(r), ToBtnRect(glyph), extent.right - extent.left,
                                             extent.bottom - extent.top, FSpacing);
    const unsigned flags = tfSingleLine | tfNoClip | tfEndEllipsis | CaptionAlignFlag(place.Flags);
    auto text = [&](TColor colour, int shift) {
        RECT t = ToRect(place.Rect);
        OffsetRect(&t, shift, shift);
        FCanvas.Font().SetColor(colour);
        FCanvas.TextRect(t, FCaption, flags);
    };
    FCanvas.Brush().SetStyle(TBrushStyle::bsClear);
    // Disabled text is embossed: a light copy one pixel right and down under the dark one; the
    // glass style draws only the light copy, unshifted.
    if (!FEnabled || (FOptions & tbShowDisabled)) {
        const TDisabledCaption c = DisabledCaptionColors(ColorToRGB(FColor));
        if (FStyle == FS_Glass) {
            text(c.Light, 0);
        } else {
            text(c.Light, 1);
            text(c.Dark, 0);
        }
    } else {
        const TColor font = ColorToRGB(FFont.Color());
        const bool lighter = ((FOptions & tbHighlight) && (FDown || (FHover && (FOptions & tbOnOver)))) ||
                             ((FOptions & tbDownArrow) && FDown);
        text(lighter ? LighterCaption(font) : font, 0);
    }
    FCanvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // The right edge lets DrawStyled decide whether the arrow still fits.
    return place.Rect.Right;
}

// ---- mouse and keyboard ----

void TCustomQuickBtn::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    TCustomSelector::MouseDown(b, s, x, y);
    // A press of the popup button opens the menu when there is one or a BeforePopup handler, and
    // does nothing else.
    if (b == PopupButton && (PopupMenu || BeforePopup)) {
        PopupPress();
        return;
    }
    if (b != TMouseButton::mbLeft) return;
    if ((FOptions & tbFocusParent) && FParent) FParent->SetFocus();
    // A new press records whether it found the button down (1) or up (0).
    if (FPressState == 2) FPressState = FDown ? 1 : 0;
    // With tbNoRelease a press that found the button down changes nothing: it ends at once, with
    // no click and the mouse let go.
    if ((FOptions & tbNoRelease) && FPressState == 1) {
        FPressState = 2;
        CancelClick();
        SetMouseCapture(false);
        return;
    }
    SetDown(FPressState == 0);
    // The click comes at the press; CancelClick keeps the release from clicking again, and a
    // staying button ends its press so moves and release no longer change it.
    if (FOptions & tbDirectClick) {
        CancelClick();
        Click();
        if (StayDown) FPressState = 2;
    }
}

void TCustomQuickBtn::MouseMove(TShiftState s, int x, int y) {
    TCustomSelector::MouseMove(s, x, y);
    if (!(s & ssLeft) || (FOptions & tbNoLostFocus) || FPressState == 2) return;
    const bool inside = x >= 0 && y >= 0 && x < FWidth && y < FHeight;
    // Down is "inside" flipped when the press began down: begun up, inside means down; begun down,
    // inside means up and outside down again.
    SetDown(inside != (FPressState == 1));
}

void TCustomQuickBtn::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    TCustomSelector::MouseUp(b, s, x, y);
    if (b != TMouseButton::mbLeft || !FEnabled) return;
    FPressState = 2;
    if (!StayDown) SetDown(false);
}

// A press cut short (another window took the mouse) leaves the button as the press found it.
void TCustomQuickBtn::CaptureLost() {
    if (FPressState != 2) {
        const bool wasDown = FPressState == 1;
        FPressState = 2;
        SetDown(wasDown);
    }
    TCustomSelector::CaptureLost();
}

void TCustomQuickBtn::MouseEnter() {
    FHover = FEnabled;
    const HWND capture = GetCapture();
    // The mouse counts as free when no window holds it or the parent's window does.
    const bool free = !capture || (FParent && FParent->HandleAllocated() && capture == FParent->Handle());
    if (FXWhen == FX_OnOver && free)
        StartEffect(FHover);
    else if (FOptions & tbOnOver)
        QuickRepaint();
    TCustomSelector::MouseEnter();
}

void TCustomQuickBtn::HoverLeft() {
    FHover = false;
    if (FXWhen == FX_OnOver) StartEffect(false);
    if (FOptions & tbOnOver) QuickRepaint();
}

void TCustomQuickBtn::MouseLeave() {
    HoverLeft();
    TCustomSelector::MouseLeave();
}

void TCustomQuickBtn::ContextMenuRequested() {
    if (PopupMenu) HoverLeft();
}

bool TCustomQuickBtn::DialogChar(char ch) {
    // The character must match the caption's accelerator or AccelKey, with the button enabled and
    // no window holding the mouse; true consumes it.
    if (!AccelMatches(ch, FCaption, AccelKey) || !FEnabled || GetCapture()) return false;
    if (StayDown)
        Toggle();
    else
        Click();
    return true;
}

// Only Popup_Normal hands the menu to the base's context-menu handling; other alignments open it
// from PopupPress.
TPopupMenu* TCustomQuickBtn::GetPopupMenu() { return PopupAlign == Popup_Normal ? PopupMenu : nullptr; }

void TCustomQuickBtn::PopupPress() {
    // Client coordinates at the named edge, e.g. (32, 0) for Popup_Right on a 32 × 32 button.
    const std::optional<TBtnPoint> at = PopupPoint(PopupAlign, FWidth, FHeight);
    if (!at) return;  // the context-menu request shows the menu
    const bool wasDown = FDown;
    SetDown(true);
    POINT p{at->x, at->y};
    if (BeforePopup) BeforePopup(this, p);
    if (TPopupMenu* menu = PopupMenu) {
        const POINT screen = ClientToScreen(p);
        auto* quick = dynamic_cast<TQuickPopupBase*>(menu);
        TOnOpenWindow formerHandler;
        if (quick) {
            quick->PopupAlign = PopupAlign;
            if (FOptions & tbOwnPopupProp) {
                formerHandler = quick->OnOpenWindow;
                quick->OnOpenWindow = [this](TObject*, TQuickPopupWindowBase& w) { w.Recolor(ColorToRGB(FColor)); };
            }
        }
        menu->PopupComponent = this;
        const TTrackButton formerTrack = menu->TrackButton;
        menu->TrackButton =
            PopupButton == TMouseButton::mbLeft ? TTrackButton::tbLeftButton : TTrackButton::tbRightButton;
        const bool onOver = FXWhen == FX_OnOver;
        const TFXWhen when = FXWhen;
        const TFXBlink blink = FXBlink;
        // An OnOver effect runs as a plain rise without blinking while the menu is open, then is
        // restored and let fall.
        if (onOver) {
            FXWhen = FX_OnPress;
            FXBlink = FX_NoBlink;
            StartEffect(true);
        }
        // The menu tracks the mouse from here; the press's release clicks nothing.
        CancelClick();
        if (MouseCapture()) SetMouseCapture(false);
        // The menu's loop may end with the button's form, and the button, gone.
        const std::shared_ptr<bool> alive = FAlive;
        menu->Popup(screen.x, screen.y);
        // A destroyed button returns here without touching any member.
        if (!*alive) return;
        if (onOver) {
            FXWhen = when;
            FXBlink = blink;
            StartEffect(false);
        }
        menu->TrackButton = formerTrack;
        // The form's own handler comes back rather than none.
        if (quick && (FOptions & tbOwnPopupProp)) quick->OnOpenWindow = formerHandler;
    }
    // The click that closed the menu must not press the button again.
    if (FParent && FParent->HandleAllocated()) {
        MSG m;
        // Removes one pending mouse message of the parent; a quit message taken instead is posted
        // again.
        if (PeekMessageA(&m, FParent->Handle(), WM_MOUSEFIRST, 0x20A, PM_REMOVE) && m.message == WM_QUIT)
            PostQuitMessage(static_cast<int>(m.wParam));
    }
    SetDown(wasDown);
}

// ---- state notifications ----

void TCustomQuickBtn::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    TCustomSelector::SetEnabled(enabled);
    // Disabling puts the button up without a click, and without animation unless one is half-way.
    if (!enabled) SetDownImmediate(false);
    Invalidate();
}

void TCustomQuickBtn::ColorChanged() {
    FColor = ColorToRGB(FColor);
    FColorSet = MakeColorSet(FColor, 86);
}

// ---- TQuickBtn ----

void TQuickBtn::SetDown(bool down) {
    TCustomQuickBtn::SetDown(down);
    StoreValue(Down() ? 1 : 0);
}
