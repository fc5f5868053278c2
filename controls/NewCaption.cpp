/*
 * Draws a custom title bar on a form and lets the user drag or maximise the form through it. The
 * constructor parents the bar, strips the system title bar, copies the owner's caption and
 * registers with a TWPForm owner. Drag state is file-level and shared by every caption: MouseDown
 * resets it, and MouseMove waits for the threshold before moving the form.
 */
#include "controls/NewCaption.h"

#include <cstdlib>

namespace {

// Held in caption client coordinates. Each move shifts the form by the offset, which brings the
// cursor back over the origin: with origin (10,5), a move to (16,5) shifts the form 6 pixels
// right, and the cursor is at (10,5) again.
POINT gDragOrigin{0, 0};
bool gDragStarted = false;

bool FormActive(TForm* f) { return f && f->HandleAllocated() && GetActiveWindow() == f->Handle(); }

}  // namespace

POINT TNewCaption::DragOrigin() { return gDragOrigin; }
bool TNewCaption::DragStarted() { return gDragStarted; }

TNewCaption::TNewCaption(TForm* owner)
    : FOwner(owner),
      FActiveColor(clSystemBase | COLOR_ACTIVECAPTION),
      FInactiveColor(clSystemBase | COLOR_INACTIVECAPTION),
      FTextActiveColor(clSystemBase | COLOR_CAPTIONTEXT),
      FTextInactiveColor(clSystemBase | COLOR_INACTIVECAPTIONTEXT) {
    ControlStyle |= csAcceptsControls;
    // Without an owner the bar only accepts child controls; it has no parent and keeps the system
    // colours.
    if (!owner) return;
    SetBounds(0, 0, owner->ClientWidth(), 20);
    SetParent(owner);
    SetActive(FormActive(owner));
    RemoveSystemCaption();
    FCaption = owner->Caption();
    if (auto* wp = dynamic_cast<TWPForm*>(owner)) {
        wp->SetCaptionBar(this);
        FRegistered = wp;
    }
    ParentResized();
}

TNewCaption::~TNewCaption() {
    // Clears the form's bar only while it is still this one; FRegistered is null if the form went
    // first.
    if (FRegistered && FRegistered->CaptionBar() == this) FRegistered->SetCaptionBar(nullptr);
}

void TNewCaption::RemoveSystemCaption() {
    // Only top-level, non-popup forms with a handle and both WS_CAPTION bits change.
    // SWP_FRAMECHANGED makes Windows recompute the new frame.
    if (FOwner->Popup || FOwner->Parent() || FOwner->ParentWindow()) return;
    HWND h = FOwner->Handle();
    if (!h) return;
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    if ((style & WS_CAPTION) != WS_CAPTION) return;
    const bool dialog = FOwner->BorderStyle == TFormBorderStyle::bsDialog;
    const bool tool = (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    SetWindowLongA(h, GWL_STYLE, (style & ~WS_CAPTION) | (dialog || tool ? WS_DLGFRAME : WS_BORDER));
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Unless maximised, the outer height shrinks by the caption's height; with a 23-pixel caption,
    // a 300-high form becomes 277.
    if (IsZoomed(h)) return;
    const int caption = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    FOwner->SetBounds(FOwner->Left(), FOwner->Top(), FOwner->Width(), FOwner->Height() - caption);
}

void TNewCaption::SetActive(bool active) {
    SetColor(active ? FActiveColor : FInactiveColor);
    Font().SetColor(active ? FTextActiveColor : FTextInactiveColor);
    Invalidate();
}

// Each setter re-reads whether the owner is the active window, so the new colour shows at once.
void TNewCaption::SetActiveColor(TColor c) {
    FActiveColor = c;
    SetActive(FormActive(FOwner));
}

void TNewCaption::SetInactiveColor(TColor c) {
    FInactiveColor = c;
    SetActive(FormActive(FOwner));
}

void TNewCaption::SetTextActiveColor(TColor c) {
    FTextActiveColor = c;
    SetActive(FormActive(FOwner));
}

void TNewCaption::SetTextInactiveColor(TColor c) {
    FTextInactiveColor = c;
    SetActive(FormActive(FOwner));
}

void TNewCaption::SetCaption(const std::string& s) {
    FCaption = s;
    if (FParent && FParent->Showing()) InvalidateArea(TextArea());
}

void TNewCaption::ParentResized() {
    // Aligned to the top of its parent.
    if (!FParent) return;
    int width = FParent->Width();
    if (FParent->HandleAllocated()) {
        RECT r;
        ::GetClientRect(FParent->Handle(), &r);
        width = r.right;
    }
    SetBounds(0, 0, width, FHeight);
}

void TNewCaption::Paint() {
    TCanvas& c = Canvas();
    if (Style == CS_Normal) {
        c.FillSolid(c.ClipRect(), Color());
        const RECT area = TextArea();
        RECT text = area;
        c.TextRect(text, FCaption, tfCalcRect | tfSingleLine | tfEndEllipsis | tfNoPrefix);
        if (text.right > area.right) text.right = area.right;
        // The first TextRect only measured the text. This centres it: 11-pixel text in a 16-pixel
        // bar moves down (16 - 11) >> 1 = 2.
        OffsetRect(&text, 0, (FHeight - (text.bottom - text.top)) >> 1);
        c.Brush().SetColor(Color());
        c.Brush().SetStyle(TBrushStyle::bsClear);
        c.TextRect(text, FCaption, tfSingleLine | tfEndEllipsis | tfNoPrefix);
        c.Brush().SetStyle(TBrushStyle::bsSolid);
    }
    // OnPaint runs for both styles, so with CS_OwnerDraw it does all the drawing.
    if (OnPaint) OnPaint(this);
}

void TNewCaption::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    gDragOrigin = POINT{x, y};
    gDragStarted = false;
    TQuickCustomControl::MouseDown(b, s, x, y);
}

void TNewCaption::MouseMove(TShiftState s, int x, int y) {
    if (EasyMove && (s & ssLeft) && MouseCapture() && FOwner && FOwner->WindowState() == TWindowState::wsNormal) {
        const int dx = x - gDragOrigin.x, dy = y - gDragOrigin.y;
        if (!gDragStarted) {
            // A click that wobbles by a pixel is not a drag.
            if (std::abs(dx) > 1 || std::abs(dy) > 1) gDragStarted = true;
        } else {
            FOwner->SetBounds(FOwner->Left() + dx, FOwner->Top() + dy, FOwner->Width(), FOwner->Height());
        }
    }
    TQuickCustomControl::MouseMove(s, x, y);
}

void TNewCaption::DblClick() {
    if (auto* f = dynamic_cast<TCustomWPForm*>(FOwner); f && (f->BorderIcons & biMaximize)) {
        f->SetMaximized(!f->Maximized());
        // Releasing capture keeps the moves after a double click from counting as a drag.
        SetMouseCapture(false);
    }
    TQuickCustomControl::DblClick();
}
