// Controls with bounds and parent, and windowless controls painted by their parent.
#include "platform/controls.h"

// Builds a shift state from the MK_ flags in a mouse message's wParam; Alt has no such flag, so it
// is read from the keyboard state, where a negative value means the key is down.
TShiftState ShiftFromKeys(WPARAM keys) {
    TShiftState s = 0;
    if (keys & MK_SHIFT) s |= ssShift;
    if (keys & MK_CONTROL) s |= ssCtrl;
    if (keys & MK_LBUTTON) s |= ssLeft;
    if (keys & MK_RBUTTON) s |= ssRight;
    if (keys & MK_MBUTTON) s |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

// ---- TControl ----

TControl::TControl() = default;

// Tells the application first, so that it drops this control as mouse or capture target, and then
// leaves the parent's child list.
TControl::~TControl() {
    Application().ControlDestroying(this);
    if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    if (FParent) {
        // While it still knows its window, so that the window's capture is released.
        Application().ControlRemoved(this);
        FParent->RemoveControl(this);
    }
    // InsertControl sets FParent, so the colour check below sees the new parent; with a null
    // parent, RemoveControl has cleared FParent and nothing is inherited.
    if (parent) parent->InsertControl(this);
    if (FParentColor && FParent) ParentColorChanged();
}

// The old area is invalidated before the fields change and the new one after, so both places are
// repainted; opaque is false because the vacated area must show the parent again.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    InvalidateControl(FVisible, false);
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    BoundsChanged();
    InvalidateControl(FVisible, false);
}

void TControl::SetVisible(bool v) {
    if (v == FVisible) return;
    FVisible = v;
    // wasVisible is true in both directions: hiding must repaint and erase the area it uncovers,
    // while an opaque control being shown needs no erase.
    InvalidateControl(true, v && (ControlStyle & csOpaque));
}

bool TControl::Showing() const {
    if (!FVisible) return false;
    if (!FParent) return false;
    return FParent->Showing();
}

void TControl::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    Invalidate();
}

void TControl::SetColor(TColor c) {
    FParentColor = false;
    if (c == FColor) return;
    FColor = c;
    ColorChanged();
    Invalidate();
    // A windowed control passes its new colour on to the children that follow their parent's
    // colour, and each of them recurses in turn.
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* child : w->FControls) child->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
    FParentColor = v;
    if (v && FParent) ParentColorChanged();
}

// Propagation stops at any control whose colour already matches, so only the part of the tree that
// actually changes is walked.
void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    TColor c = FParent->Color();
    if (c != FColor) {
        FColor = c;
        ColorChanged();
        Invalidate();
        if (auto* w = dynamic_cast<TWinControl*>(this))
            for (TControl* child : w->FControls) child->ParentColorChanged();
    }
}

POINT TControl::WindowOffset() const {
    if (IsWindowed()) return POINT{0, 0};
    POINT p{FLeft, FTop};
    return p;
}

// A windowless control adds its position and defers to its parent until a windowed control
// converts with the system; a windowed control without a handle returns the point unchanged.
POINT TControl::ClientToScreen(POINT p) const {
    if (IsWindowed()) {
        auto* self = const_cast<TWinControl*>(static_cast<const TWinControl*>(this));
        if (self->HandleAllocated()) ::ClientToScreen(self->FHandle, &p);
        return p;
    }
    if (!FParent) return p;
    POINT q{p.x + FLeft, p.y + FTop};
    return FParent->ClientToScreen(q);
}

POINT TControl::ScreenToClient(POINT p) const {
    if (IsWindowed()) {
        auto* self = const_cast<TWinControl*>(static_cast<const TWinControl*>(this));
        if (self->HandleAllocated()) ::ScreenToClient(self->FHandle, &p);
        return p;
    }
    if (!FParent) return p;
    POINT q = FParent->ScreenToClient(p);
    return POINT{q.x - FLeft, q.y - FTop};
}

// Only windowless controls are handled here, as a rectangle in the parent's window; nothing
// happens without a parent handle or when the control was not visible.
void TControl::InvalidateControl(bool wasVisible, bool opaque) {
    if (!wasVisible || !FParent || !FParent->HandleAllocated() || IsWindowed()) return;
    RECT r = BoundsRect();
    // A see-through control needs what lies beneath it repainted too.
    InvalidateRect(FParent->FHandle, &r, opaque ? FALSE : TRUE);
}

void TControl::Invalidate() { InvalidateControl(FVisible, (ControlStyle & csOpaque) != 0); }

void TControl::Update() {
    if (FParent && FParent->HandleAllocated()) UpdateWindow(FParent->FHandle);
}

bool TControl::MouseCapture() const { return Application().CaptureControl() == this; }

void TControl::SetMouseCapture(bool on) {
    if (on == MouseCapture()) return;
    Application().SetCaptureControl(on ? this : nullptr);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

// ---- TGraphicControl ----

void TGraphicControl::PaintMessage(HDC dc) {
    // A null dc paints nothing; otherwise Paint runs through PaintOnCanvas with this control's
    // canvas and font on the given dc.
    if (!dc) return;
    PaintOnCanvas(this, FCanvas, dc, FFont, [this] { Paint(); });
}
