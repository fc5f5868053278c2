// Windowed controls: the window, its windowless children, painting and message handling.
#include "platform/controls.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/controls_private.h"
#include "platform/module.h"

namespace {

// Only whether the rectangles overlap matters here; the intersection itself is thrown away.
bool Intersects(const RECT& a, const RECT& b) {
    RECT t;
    return IntersectRect(&t, &a, &b) != 0;
}

// The shift state for key messages, which carry no modifier flags of their own. GetKeyState is
// negative while a key is held down.
TShiftState KeyShift() {
    TShiftState s = ShiftFromKeys(0);
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    return s;
}

}  // namespace

// ---- TWinControl ----

TWinControl::TWinControl() { ControlStyle |= csAcceptsControls | csOpaque; }

// The loop can only end because destroying a child takes it out of FControls.
TWinControl::~TWinControl() {
    // Children go first, while this window still exists.
    while (!FControls.empty()) delete FControls.back();
    // Runs after the children are gone, so it has no windowed children left to destroy.
    DestroyHandle();
}

// Maps a window back to its control, or gives null for a null handle or a window of another
// process.
TWinControl* TWinControl::FromHandle(HWND h) {
    if (!h) return nullptr;
    // Another process, or another copy of this library, uses the same names.
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId()) return nullptr;
    if (!IsControlWindow(h)) return nullptr;
    return ControlOfWindow(h);
}

// Creates the window on first use, so any caller of Handle may cause a window to be created.
HWND TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

// The parent's window is created first, because CreateWnd reads FParent->FHandle as the parent of
// the new window.
void TWinControl::HandleNeeded() {
    if (FHandle) return;
    if (FParent) FParent->HandleNeeded();
    CreateWnd();
}

// Only adds flags from the stored state. A subclass can extend it, and at this point it already
// sees any popup default that CreateWnd has set.
void TWinControl::CreateParams(TCreateParams& p) {
    if (FVisible) p.Style |= WS_VISIBLE;
    if (!FEnabled) p.Style |= WS_DISABLED;
    if (FTabStop) p.Style |= WS_TABSTOP;
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    // The popup default is set before CreateParams runs, so an override of CreateParams can still
    // change it.
    if (!FParent && !FParentWindow) p.Style = WS_POPUP | WS_CLIPCHILDREN;
    CreateParams(p);
    HWND parent = FParent ? FParent->FHandle : FParentWindow;
    // With neither a parent control nor a parent window, p.Owner becomes the owner of the
    // top-level window.
    if (!parent) parent = p.Owner;
    // The procedure learns the object from the creation parameter, so that the
    // first messages (WM_NCCREATE, WM_NCCALCSIZE) already reach it.
    FHandle = CreateWindowExA(p.ExStyle, ControlWindowClass(), p.Caption.c_str(), p.Style, FLeft, FTop, FWidth, FHeight,
                              parent, nullptr, CodeModule(), this);
    // On failure FHandle stays null and neither the children nor HandleCreated run. A later Handle
    // call tries to create the window again.
    if (!FHandle) return;
    // The children's windows are created only once this window exists, so each of them finds its
    // parent's handle already set.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    HandleCreated();
}

// Works in the reverse order of CreateWnd: the children's windows go first, then HandleDestroying
// runs while this window is still valid.
void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
    HandleDestroying();
    HWND h = FHandle;
    DestroyWindow(h);
    // FHandle is cleared only after DestroyWindow, so the messages sent during destruction still
    // find the handle.
    FHandle = nullptr;
}

// A new parent window means the current window must be dropped. It is recreated lazily on the next
// Handle call.
void TWinControl::SetParentWindow(HWND h) {
    if (h == FParentWindow) return;
    DestroyHandle();
    FParentWindow = h;
}

void TWinControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    DestroyHandle();
    TControl::SetParent(parent);
    // The window is recreated at once only when the new parent already has one; otherwise it waits
    // until a handle is first needed.
    if (FParent && FParent->HandleAllocated()) HandleNeeded();
}

// Appending makes the control topmost: ControlAtPos searches from the back, and painting goes from
// the front, so later controls are drawn over earlier ones.
void TWinControl::InsertControl(TControl* c) {
    FControls.push_back(c);
    c->FParent = this;
    c->Invalidate();
}

// Invalidated while it still has a parent, so that the area it covered gets repainted.
void TWinControl::RemoveControl(TControl* c) {
    c->Invalidate();
    FControls.erase(std::remove(FControls.begin(), FControls.end(), c), FControls.end());
    c->FParent = nullptr;
}

// Moves a windowless child to the top of the hit-test and paint order. A control that is not a
// child is ignored.
void TWinControl::BringToFront(TControl* c) {
    auto it = std::find(FControls.begin(), FControls.end(), c);
    if (it == FControls.end()) return;
    FControls.erase(it);
    FControls.push_back(c);
    c->Invalidate();
}

// Hit-tests only the windowless children, topmost first. p is in this window's client coordinates;
// a child at (10,20) tests p=(15,25) as (5,5) against its own client rect.
TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled) const {
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        // Windowed children are skipped because the system routes their mouse input to their own
        // windows.
        if (c->IsWindowed() || !c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
        RECT r = c->GetClientRect();
        POINT q{p.x - c->Left(), p.y - c->Top()};
        if (PtInRect(&r, q)) return c;
    }
    return nullptr;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // When nothing changed, no window move happens and BoundsChanged is not called.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    // SWP_NOZORDER and SWP_NOACTIVATE change only the position and size.
    if (FHandle) SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    BoundsChanged();
}

void TWinControl::SetVisible(bool v) {
    if (v == FVisible) return;
    FVisible = v;
    // SW_SHOWNA shows the window without activating it. Without a handle, the flag is applied
    // later through the WS_VISIBLE style in CreateParams.
    if (FHandle) ShowWindow(FHandle, v ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    if (FHandle) EnableWindow(FHandle, v);
    // Repaints so that the control can draw its enabled or disabled look.
    Invalidate();
}

// Passing FALSE for erase matches WMEraseBkgnd, which never erases.
void TWinControl::Invalidate() {
    if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}

// Goes through Handle, so asking for focus creates the window if it does not exist yet.
void TWinControl::SetFocus() {
    if (Handle()) ::SetFocus(FHandle);
}

// Unlike SetFocus, this never creates a window; a control with no window is never focused.
bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetTabStop(bool on) {
    FTabStop = on;
    if (!FHandle) return;
    LONG_PTR style = GetWindowLongPtrA(FHandle, GWL_STYLE);
    // The live window's style is changed in place, and the stored flag covers windows created
    // later.
    SetWindowLongPtrA(FHandle, GWL_STYLE, on ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
}

// The window's own state covers its parents: a hidden or disabled parent hides or
// disables it too.
bool TWinControl::CanFocus() const { return FHandle && IsWindowVisible(FHandle) && IsWindowEnabled(FHandle); }

// The virtual DoEnter and DoExit run before the user events.
void TWinControl::FocusMessage(bool gained) {
    if (gained) {
        DoEnter();
        if (OnEnter) OnEnter(this);
    } else {
        DoExit();
        if (OnExit) OnExit(this);
    }
}

// Returns false when the key was consumed, and WndProc then skips the default handling. Any
// handler can consume a key by setting key to 0.
bool TWinControl::KeyMessage(UINT msg, WPARAM wp) {
    WORD key = static_cast<WORD>(wp);
    TShiftState s = KeyShift();
    TForm* form = ParentForm(this);
    bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    // With KeyPreview the form sees the key first. The qualified call runs the base KeyDown, which
    // only fires the form's OnKeyDown.
    if (form && form != this && form->KeyPreview) {
        if (down)
            form->TWinControl::KeyDown(key, s);
        else
            form->TWinControl::KeyUp(key, s);
        if (key == 0) return false;
    }
    if (down)
        KeyDown(key, s);
    else
        KeyUp(key, s);
    if (key == 0) return false;
    // Enter and Escape go to the form's DialogKey, which lets a child control act on them.
    if (down && form && (key == VK_RETURN || key == VK_ESCAPE) && form->DialogKey(key)) return false;
    // Tab without Ctrl moves to the next tab stop, and Shift+Tab to the previous one. The Tab is
    // consumed even when there is no other stop to move to.
    if (down && form && key == VK_TAB && !(s & ssCtrl) && form->HandleAllocated()) {
        // When the form itself has focus, there is no current control to step from.
        HWND from = form == this ? nullptr : FHandle;
        if (HWND next = GetNextDlgTabItem(form->Handle(), from, (s & ssShift) != 0); next && next != FHandle)
            ::SetFocus(next);
        return false;
    }
    return true;
}

// This control applies its own font first, then each child is told that its parent's font changed.
void TWinControl::FontChanged() {
    FontApplied();
    for (TControl* c : FControls) c->ParentFontChanged();
}

// The first visible, enabled child in list order that accepts the key stops the search.
bool TWinControl::DialogKey(WORD key) {
    for (TControl* c : FControls)
        if (c->Visible() && c->Enabled() && c->DialogKey(key)) return true;
    return false;
}

bool TWinControl::DialogChar(char ch) {
    for (TControl* c : FControls)
        if (c->Visible() && c->Enabled() && c->DialogChar(ch)) return true;
    return false;
}

// Lets the child that sent a notification handle it. A true result means result holds the value to
// return.
bool TWinControl::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    HWND from = nullptr;
    // WM_NOTIFY names its sender in the NMHDR; the other child notifications carry the child's
    // window in lParam.
    if (msg == WM_NOTIFY)
        from = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
    else
        from = reinterpret_cast<HWND>(lp);
    if (!from || from == FHandle) return false;
    TWinControl* child = FromHandle(from);
    // FromHandle gives null for windows that are not controls of this process, so such
    // notifications fall through to the normal handling.
    return child && child != this && child->Reflected(msg, wp, lp, result);
}

// Without a handle, the stored size is used as the client area.
void TWinControl::FillBackground(HDC dc) {
    RECT r{0, 0, FWidth, FHeight};
    if (FHandle) ::GetClientRect(FHandle, &r);
    COLORREF old = SetBkColor(dc, ColorToRGB(FColor));
    // ETO_OPAQUE with no text fills r with the background colour. The DC's previous colour is put
    // back afterwards.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void TWinControl::PaintWindow(HDC dc) { FillBackground(dc); }

// Only windowless, visible children that overlap the dirty area are painted, in list order, so
// later children end up on top.
void TWinControl::PaintControls(HDC dc) {
    RECT clip;
    GetClipBox(dc, &clip);
    std::vector<TControl*> list;
    for (TControl* c : FControls) {
        if (c->IsWindowed() || !c->Visible()) continue;
        if (Intersects(c->BoundsRect(), clip)) list.push_back(c);
    }
    for (TControl* c : list) {
        int saved = SaveDC(dc);
        // Moves the origin so that the child draws at its own (0,0): for a child at (10,20), its
        // point (0,0) lands at (10,20) in this window.
        OffsetWindowOrgEx(dc, -c->Left(), -c->Top(), nullptr);
        // Clips to the child's bounds. RestoreDC then undoes both the offset and the clip before
        // the next child.
        IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
        c->PaintMessage(dc);
        RestoreDC(dc, saved);
    }
}

// Paints this window's background and then its windowless children.
void TWinControl::PaintHandler(HDC dc) {
    // Without windowless children there is nothing to draw on top, so the window paints directly.
    bool hasGraphic = std::any_of(FControls.begin(), FControls.end(), [](TControl* c) { return !c->IsWindowed(); });
    if (!hasGraphic) {
        PaintWindow(dc);
        return;
    }
    RECT clip;
    GetClipBox(dc, &clip);
    int saved = SaveDC(dc);
    for (TControl* c : FControls) {
        // Opaque children are cut out of the clip so that the background is not drawn under them
        // and then painted over; transparent children keep the background beneath them.
        if (c->IsWindowed() || !c->Visible() || !(c->ControlStyle & csOpaque)) continue;
        RECT b = c->BoundsRect();
        if (Intersects(b, clip)) ExcludeClipRect(dc, b.left, b.top, b.right, b.bottom);
    }
    RECT rest;
    // When opaque children cover the whole dirty area, the window's own paint is skipped.
    if (GetClipBox(dc, &rest) != NULLREGION) PaintWindow(dc);
    RestoreDC(dc, saved);
    // Runs after RestoreDC, so the children paint over the full clip rather than the reduced one.
    PaintControls(dc);
}

// A non-null DC in wParam means the caller supplied the DC to paint into, so BeginPaint and
// EndPaint are skipped.
LRESULT TWinControl::WMPaint(HDC dc) {
    PAINTSTRUCT ps;
    bool begun = false;
    if (!dc) {
        dc = BeginPaint(FHandle, &ps);
        begun = true;
    }
    PaintHandler(dc);
    if (begun) EndPaint(FHandle, &ps);
    return 0;
}

// Returning nonzero tells the system that the background is already erased.
LRESULT TWinControl::WMEraseBkgnd(HDC) {
    // The paint covers the whole client area; erasing first would only flicker.
    return 1;
}

// A true result stops the default handling of the wheel message.
bool TWinControl::MouseWheel(TShiftState s, int delta, POINT pos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, s, delta, pos, handled);
    return handled;
}

void TWinControl::KeyDown(WORD& key, TShiftState s) {
    if (OnKeyDown) OnKeyDown(this, key, s);
}
void TWinControl::KeyUp(WORD& key, TShiftState s) {
    if (OnKeyUp) OnKeyUp(this, key, s);
}

// Passes the message to FDefWndProc when it is set, and otherwise to the system default.
LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
    if (FDefWndProc) return CallWindowProcA(FDefWndProc, FHandle, msg, wp, lp);
    return DefWindowProcA(FHandle, msg, wp, lp);
}

// Sends a mouse message to the windowless child under the pointer, or to this control. A control
// holding the capture inside this window gets every message, even with the pointer outside it.
void TWinControl::DispatchMouse(UINT msg, WPARAM wp, LPARAM lp) {
    TApplication& app = Application();
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    TControl* target = app.CaptureControl();
    // A capture held in another window does not count here; the pointer is hit-tested instead.
    if (!target || target->WindowControl() != this) {
        target = ControlAtPos(p);
        if (!target) target = this;
    }
    // Windowless targets get coordinates relative to themselves: a target at (10,20) with the
    // mouse at (15,25) gets x=5, y=5.
    POINT off = target->IsWindowed() ? POINT{0, 0} : POINT{target->Left(), target->Top()};
    int x = p.x - off.x, y = p.y - off.y;
    TShiftState s = ShiftFromKeys(wp);

    auto press = [&](TMouseButton b, bool dbl) {
        app.CancelHint();
        if (!target->Enabled()) return;
        // A click on the window itself gives it focus when it is a tab stop; a click on a
        // windowless child does not.
        if (target == this && FTabStop && !Focused()) ::SetFocus(FHandle);
        if (target->ControlStyle & csCaptureMouse) target->SetMouseCapture(true);
        // A right or middle press clears any pending left click.
        if (target->ControlStyle & csClickEvents) target->FClicked = (b == TMouseButton::mbLeft);
        if (dbl && (target->ControlStyle & csDoubleClicks)) {
            target->DblClick();
            s |= ssDouble;
        }
        target->MouseDown(b, s, x, y);
    };
    auto release = [&](TMouseButton b) {
        if (target->MouseCapture()) target->SetMouseCapture(false);
        // Click fires only when a left press on this same target is released inside its client
        // rect; dragging out before release cancels it. MouseUp fires in every case.
        if (b == TMouseButton::mbLeft && target->FClicked) {
            target->FClicked = false;
            RECT cr = target->GetClientRect();
            if (PtInRect(&cr, POINT{x, y})) target->Click();
        }
        target->MouseUp(b, s, x, y);
    };

    switch (msg) {
        case WM_MOUSEMOVE: {
            // The control under the pointer is tracked by hit-testing, apart from the capture
            // target, so it stays current during a drag.
            TControl* under = ControlAtPos(p);
            app.SetMouseControl(under ? under : this);
            if (target->Enabled()) target->MouseMove(s, x, y);
            // Asks for WM_MOUSELEAVE; the request is renewed on every move, because the system
            // sends the leave message only once per request.
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, FHandle, 0};
            TrackMouseEvent(&t);
            break;
        }
        case WM_LBUTTONDOWN:
            press(TMouseButton::mbLeft, false);
            break;
        case WM_LBUTTONDBLCLK:
            press(TMouseButton::mbLeft, true);
            break;
        case WM_RBUTTONDOWN:
            press(TMouseButton::mbRight, false);
            break;
        case WM_RBUTTONDBLCLK:
            press(TMouseButton::mbRight, true);
            break;
        case WM_MBUTTONDOWN:
            press(TMouseButton::mbMiddle, false);
            break;
        case WM_MBUTTONDBLCLK:
            press(TMouseButton::mbMiddle, true);
            break;
        case WM_LBUTTONUP:
            release(TMouseButton::mbLeft);
            break;
        case WM_RBUTTONUP:
            release(TMouseButton::mbRight);
            break;
        case WM_MBUTTONUP:
            release(TMouseButton::mbMiddle);
            break;
    }
}

// Reflected child notifications are handled first, then this window's own messages. Every case
// that does not return ends in DefaultHandler.
LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (IsChildNotification(msg)) {
        LRESULT result = 0;
        // A notification the child handled returns the child's result and skips all default
        // handling.
        if (ReflectToChild(msg, wp, lp, result)) return result;
    }
    switch (msg) {
        case WM_PAINT:
            return WMPaint(reinterpret_cast<HDC>(wp));
        case WM_PRINTCLIENT:
            PaintHandler(reinterpret_cast<HDC>(wp));
            return 0;
        case WM_ERASEBKGND:
            return WMEraseBkgnd(reinterpret_cast<HDC>(wp));
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_MBUTTONUP:
            DispatchMouse(msg, wp, lp);
            return 0;
        case WM_RBUTTONUP:
            DispatchMouse(msg, wp, lp);
            break;  // the default handling turns it into WM_CONTEXTMENU
        case WM_MOUSEWHEEL:
            // The wheel message goes to the default handling only when MouseWheel leaves it
            // unhandled.
            if (MouseWheel(ShiftFromKeys(GET_KEYSTATE_WPARAM(wp)), GET_WHEEL_DELTA_WPARAM(wp),
                           POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}))
                return 0;
            break;
        case WM_MOUSELEAVE: {
            TControl* mc = Application().MouseControl();
            // The mouse control is cleared only when it belongs to this window, because another
            // window may already have set a new one.
            if (mc && mc->WindowControl() == this) Application().SetMouseControl(nullptr);
            return 0;
        }
        case WM_CAPTURECHANGED: {
            TControl* cc = Application().CaptureControl();
            // lParam is the window gaining the capture. When that is another window, the capture
            // and any pending click are dropped.
            if (cc && cc->WindowControl() == this && reinterpret_cast<HWND>(lp) != FHandle) {
                Application().SetCaptureControl(nullptr);
                cc->FClicked = false;
                cc->CaptureLost();
            }
            return 0;
        }
        case WM_CONTEXTMENU: {
            POINT sp{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            POINT cp = sp;
            // (-1,-1) marks a menu opened from the keyboard; the menu then appears at the client
            // origin.
            if (sp.x == -1 && sp.y == -1) {
                cp = POINT{0, 0};
                sp = ClientToScreen(cp);
            } else {
                ::ScreenToClient(FHandle, &cp);
            }
            TControl* c = ControlAtPos(cp);
            if (c) c->ContextMenuRequested();
            // Walks up from the control under the point through windowless parents, stopping after
            // the first windowed one. After a break, the default handling passes the message on to
            // the parent window.
            for (TControl* t = c ? c : this; t; t = t->Parent()) {
                if (TPopupMenu* m = t->GetPopupMenu()) {
                    m->PopupComponent = t;
                    m->Popup(sp.x, sp.y);
                    return 0;
                }
                if (t->IsWindowed()) break;  // a window's own parent gets its own message
            }
            break;
        }
        case WM_SETCURSOR:
            // Only for the client area of this window itself, not of its child windows, which get
            // their own message.
            if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == FHandle) {
                TCursor id = Screen().Cursor;
                if (id == crDefault) {
                    POINT p;
                    GetCursorPos(&p);
                    ::ScreenToClient(FHandle, &p);
                    TControl* c = ControlAtPos(p);
                    // A screen-wide cursor other than crDefault wins. Otherwise the nearest
                    // control, going up from the one under the pointer, that sets a cursor
                    // decides.
                    for (TControl* t = c ? c : this; t && id == crDefault; t = t->Parent()) id = t->Cursor;
                }
                // Returning 1 keeps the default handling from setting the class cursor again.
                if (id == crDefault) id = crArrow;
                ::SetCursor(Screen().Cursors(id));
                return 1;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // KeyMessage returns false when the key was consumed.
            if (!KeyMessage(msg, wp)) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus messages still go on to the default handling.
            FocusMessage(msg == WM_SETFOCUS);
            break;
        case WM_CHAR: {
            char ch = static_cast<char>(wp);
            KeyPress(ch);
            // A character set to 0 by KeyPress counts as handled.
            if (ch == 0) return 0;
            // Our windows use no characters themselves: what is left may be an accelerator.
            TForm* form = ParentForm(this);
            if (form && form->DialogChar(ch)) return 0;
            break;
        }
        case WM_SYSCHAR: {
            TForm* form = ParentForm(this);
            // An Alt-key character is offered to the form as an accelerator.
            if (form && form->DialogChar(static_cast<char>(wp))) return 0;
            break;
        }
    }
    // Messages not handled above fall through to the saved or system default procedure.
    return DefaultHandler(msg, wp, lp);
}

// ---- TCustomControl ----

void TCustomControl::PaintWindow(HDC dc) {
    // Paint runs through PaintOnCanvas with this control's canvas, font and the given DC.
    PaintOnCanvas(this, FCanvas, dc, FFont, [this] { Paint(); });
}
