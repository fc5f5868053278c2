/*
 * Implements the value rule shared by the selector controls, the border styles and the bordered
 * window control. Every value change goes through Commit, which stores the constrained value in
 * the model and, only when the value really changes, runs ValueChanged, ShowValue and, when
 * notifying, NotifyChange. The bordered control builds its colour set from the parent's colour (or
 * its own when it has no parent) and the bevel depth, and rebuilds it when either changes. It
 * paints the border with that set in the non-client area, whose width it reserves in
 * WM_NCCALCSIZE.
 */
#include "controls/CommonQuickControls.h"

// ---- TCustomSelector ----

void TCustomSelector::SetRange(int min, int max) {
    // The old range and value are kept to tell whether a repaint is still owed after Commit.
    const int oldMin = Min(), oldMax = Max(), oldValue = Value();
    FModel.SetRange(min, max, TRangeValue::Keep);  // the subclass's limit applies
    // The value is constrained again under the new range, silently; a value that moves is shown by
    // Commit itself.
    Commit(ConstrainValue(Value()), TValueNotify::Silent);
    // If the value stayed but the range moved, the look still changes and must be shown here: for
    // example, value 50 when the range goes from 0..100 to 0..200.
    if (Value() == oldValue && (Min() != oldMin || Max() != oldMax)) ShowValue();
}

// Every change, from the public setters and from subclasses alike, passes the subclass's
// ConstrainValue first.
void TCustomSelector::ChangeValue(int v, TValueNotify notify) { Commit(ConstrainValue(v), notify); }

void TCustomSelector::Commit(int v, TValueNotify notify) {
    // An equal value ends here, with no side effects, no repaint and no event.
    if (FModel.StoreValue(v) == TValueChange::Unchanged) return;
    ValueChanged(notify);
    ShowValue();
    if (notify == TValueNotify::Notify) NotifyChange();
}

void TCustomSelector::ResetToDefault() {
    // The whole reset is one gesture, so a host sees the begin, the change and the release, then
    // the end.
    BeginGesture();
    // Without a default there is nothing to go back to; the release still counts.
    if (FModel.HasDefault()) ChangeValue(FModel.DefaultValue(), TValueNotify::Notify);
    if (OnRelease) OnRelease(this);
    EndGesture();
}

void TCustomSelector::BeginGesture() {
    // The bracket reports which call is the outermost one, and only that one fires the event.
    if (FGesture.Begin() == TGestureEdge::Outer && OnGestureBegin) OnGestureBegin(this);
}

void TCustomSelector::EndGesture() {
    if (FGesture.End() == TGestureEdge::Outer && OnGestureEnd) OnGestureEnd(this);
}

// ---- borders ----

int BorderWidth(TQuickBorderStyle s) {
    // Pixels reserved on each side in the non-client area; bsNone and any value not listed reserve
    // none.
    switch (s) {
        case bsBlack:
        case bsSingle:
        case bsFlatSingle:
            return 1;
        case bsDouble:
        case bsFlatDouble:
            return 2;
        default:
            return 0;
    }
}

void DrawBorder(TQuickBorderStyle style, HDC dc, const RECT& r, const TColorSet& set) {
    // inner is the ring one pixel in, used by the double styles for their black second ring.
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    switch (style) {
        case bsNone:
            return;
        case bsBlack:
            Edge(dc, r, 0, 0);
            return;
        case bsSingle:
        case bsDouble:
            Edge(dc, r, set.Dark, set.Light);
            // The sunken ring's bottom-right corner is brightened to Tint(1.75).
            SetPixelV(dc, r.right - 1, r.bottom - 1, set.Tint(1.75));
            if (style == bsDouble) Edge(dc, inner, 0, 0);
            return;
        case bsFlatSingle:
        case bsFlatDouble:
            Edge(dc, r, set.Light, set.Light);
            if (style == bsFlatDouble) Edge(dc, inner, 0, 0);
            return;
    }
}

void DrawBorder(TQuickBorderStyle style, TCanvas& canvas, const RECT& r, const TColorSet& set) {
    canvas.Changing();
    if (canvas.Handle()) DrawBorder(style, canvas.Handle(), r, set);
}

// ---- TQuickBorderedControl ----

TQuickBorderedControl::TQuickBorderedControl() { MakeColors(); }

void TQuickBorderedControl::MakeColors() {
    // Without a parent, the control's own colour is used.
    TColor c = FParent ? ColorToRGB(FParent->Color()) : ColorToRGB(FColor);
    FColorSet = MakeColorSet(c, FBevelDepth);
}

void TQuickBorderedControl::SetBorderStyle(TQuickBorderStyle s) {
    if (s == FBorderStyle) return;
    FBorderStyle = s;
    // SWP_FRAMECHANGED makes the window send WM_NCCALCSIZE again, so the new border width takes
    // effect.
    if (FHandle)
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TQuickBorderedControl::SetBevelDepth(int d) {
    // There is no equality check, so each call rebuilds the colours and redraws the frame.
    FBevelDepth = d;
    MakeColors();
    // RDW_FRAME brings the non-client border into the repaint, since that is where the colour set
    // is used.
    if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TQuickBorderedControl::ParentColorChanged() {
    TExtraQuickCustomControl::ParentColorChanged();
    MakeColors();
    if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TQuickBorderedControl::SetParent(TWinControl* parent) {
    TExtraQuickCustomControl::SetParent(parent);
    // Rebuilt because the colours follow the new parent's colour.
    MakeColors();
}

LRESULT TQuickBorderedControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCALCSIZE: {
            // The border width comes off each side of the proposed rectangle, and the rest becomes
            // the client area; for example, a 20-pixel-wide window with bsDouble keeps 16.
            int b = BorderWidth(FBorderStyle);
            RECT* r = reinterpret_cast<RECT*>(lp);  // first rectangle of either form
            InflateRect(r, -b, -b);
            // Clamped so that a window narrower than two borders gets an empty client area rather
            // than an inverted one.
            if (r->right < r->left) r->right = r->left;
            if (r->bottom < r->top) r->bottom = r->top;
            return 0;
        }
        case WM_NCHITTEST:
            // The whole window, border included, answers as client area.
            return HTCLIENT;
        case WM_NCPAINT: {
            // With no border, nothing is painted.
            if (FBorderStyle == bsNone) return 0;
            HDC dc = GetWindowDC(FHandle);
            if (dc) {
                RECT wr;
                GetWindowRect(FHandle, &wr);
                // The window DC's origin is the window's top-left corner, so the border is drawn
                // from 0,0 over the full window size.
                RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
                DrawBorder(FBorderStyle, dc, r, FColorSet);
                ReleaseDC(FHandle, dc);
            }
            return 0;
        }
    }
    return TExtraQuickCustomControl::WndProc(msg, wp, lp);
}
