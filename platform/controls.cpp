/*
 * Builds a small control framework over Win32 windows. Each TWinControl owns a window of one
 * registered class, is found from that handle through a window property, and handles its messages
 * in the virtual WndProc. Windowless controls live in a parent's FControls list, and that parent
 * paints them, hit-tests them and sends them mouse input, shifting coordinates by their left and
 * top. TApplication is one global object that tracks the control under the mouse and the one
 * holding capture, runs the message loop and reports exceptions caught in the window procedure;
 * TScreen resolves cursor ids and monitor geometry. Controls notify Application() when they are
 * destroyed so that no stale mouse or capture pointer remains.
 */
#include "platform/controls.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>

#include "platform/module.h"

namespace {

// Names of the control window class, of the hidden application window class, and of the window
// property that holds the owning TWinControl pointer.
const char kWindowClass[] = "VexWindow";
const char kAppClass[] = "VexApplication";
const char kSelfProp[] = "VexControl";

// True only when the rects share some area; rects that merely touch at an edge, or empty rects, do
// not intersect.
bool Intersects(const RECT& a, const RECT& b) {
  RECT t;
  return IntersectRect(&t, &a, &b) != 0;
}

}  // namespace

LRESULT CALLBACK VexWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

namespace {

using platform::CodeModule;

// At static destruction, the class is unregistered only if this module registered it.
struct ClassRegistration {
  const char* name;
  bool registered = false;
  ~ClassRegistration() {
    if (registered) UnregisterClassA(name, CodeModule());
  }
};

// Registers the control class when the first window is created; CS_DBLCLKS is what makes
// double-click messages arrive. If registration fails, registered stays false and the next call
// tries again.
void RegisterWindowClass() {
  static ClassRegistration reg{kWindowClass};
  if (reg.registered) return;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = VexWindowProc;
  wc.hInstance = CodeModule();
  wc.lpszClassName = kWindowClass;
  reg.registered = RegisterClassA(&wc) != 0;
}

// Null for a window whose property was never set or has already been removed.
TWinControl* SelfOf(HWND h) { return static_cast<TWinControl*>(GetPropA(h, kSelfProp)); }

}  // namespace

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

namespace {
// ShiftFromKeys(0) contributes only Alt; keyboard messages carry no MK_ flags, so Shift and Ctrl
// come from the key state.
TShiftState KeyShift() {
  TShiftState s = ShiftFromKeys(0);
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  return s;
}
}  // namespace

// Hints take the form short|long, split at the first bar; with no bar both halves are the whole
// text. Example: "Open|Open a file" gives "Open" and "Open a file".
std::string GetLongHint(const std::string& hint) {
  auto p = hint.find('|');
  return p == std::string::npos ? hint : hint.substr(p + 1);
}

std::string GetShortHint(const std::string& hint) {
  auto p = hint.find('|');
  return p == std::string::npos ? hint : hint.substr(0, p);
}

// ---- TControl ----

TControl::TControl() = default;

TControl::~TControl() {
  Application().ControlDestroying(this);
  if (FParent) FParent->RemoveControl(this);
}

// Only relinks the control; the parent's RemoveControl and InsertControl invalidate the old and
// new area.
void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
  if (FParentColor && FParent) ParentColorChanged();
}

// The old and new bounds are both invalidated, so the spot the control left and the spot it moved
// to are both repainted.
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
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* child : w->FControls) child->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
  FParentColor = v;
  if (v && FParent) ParentColorChanged();
}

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
  if (!dc) return;
  PaintOnCanvas(this, FCanvas, dc, FFont, [this] { Paint(); });
}

// ---- TWinControl ----

TWinControl::TWinControl() { ControlStyle |= csAcceptsControls | csOpaque; }

// Each delete ends in the child's TControl destructor, which calls RemoveControl and shrinks
// FControls, so the loop ends once every child is gone.
TWinControl::~TWinControl() {
  // Children go first, while this window still exists.
  while (!FControls.empty()) delete FControls.back();
  DestroyHandle();
}

TWinControl* TWinControl::FromHandle(HWND h) {
  if (!h) return nullptr;
  // Another process, or another copy of this library, uses the same names.
  DWORD pid = 0;
  // A window of another process or module under the same names is rejected before its property is
  // read as a pointer into this one.
  GetWindowThreadProcessId(h, &pid);
  if (pid != GetCurrentProcessId()) return nullptr;
  // GCLP_HMODULE is the instance the class was registered with, which RegisterWindowClass sets to
  // CodeModule().
  if (reinterpret_cast<HINSTANCE>(GetClassLongPtrA(h, GCLP_HMODULE)) != CodeModule()) return nullptr;
  return SelfOf(h);
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

// The parent's window is created first because CreateWnd reads the parent's handle at creation
// time.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  CreateWnd();
}

// Adds the visible and disabled state to whatever style the caller has prepared.
void TWinControl::CreateParams(TCreateParams& p) {
  if (FVisible) p.Style |= WS_VISIBLE;
  if (!FEnabled) p.Style |= WS_DISABLED;
}

void TWinControl::CreateWnd() {
  RegisterWindowClass();
  TCreateParams p;
  // Only a control with neither a parent object nor a foreign parent window gets this popup
  // default, and CreateParams overrides may replace it.
  if (!FParent && !FParentWindow) p.Style = WS_POPUP | WS_CLIPCHILDREN;
  CreateParams(p);
  HWND parent = FParent ? FParent->FHandle : FParentWindow;
  // The procedure learns the object from the creation parameter, so that the
  // first messages (WM_NCCREATE, WM_NCCALCSIZE) already reach it.
  FHandle = CreateWindowExA(p.ExStyle, kWindowClass, p.Caption.c_str(), p.Style, FLeft, FTop,
                            FWidth, FHeight, parent, nullptr, CodeModule(), this);
  // On failure FHandle stays null and the children get no windows; the next HandleNeeded tries
  // again.
  if (!FHandle) return;
  // Child windows are created once this one exists, and HandleCreated runs only after all of them.
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
  HandleCreated();
}

// Children are destroyed first, depth first, so each HandleDestroying runs while its parent's
// window still exists.
void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  HandleDestroying();
  HWND h = FHandle;
  DestroyWindow(h);
  FHandle = nullptr;
}

// Changing the foreign parent window discards the current window; the next HandleNeeded recreates
// it under the new parent.
void TWinControl::SetParentWindow(HWND h) {
  if (h == FParentWindow) return;
  DestroyHandle();
  FParentWindow = h;
}

// CreateWnd is the only place the parent window is set, so the window is destroyed before
// relinking. It is recreated at once only if the new parent already has a window, and otherwise on
// demand.
void TWinControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  DestroyHandle();
  TControl::SetParent(parent);
  if (FParent && FParent->HandleAllocated()) HandleNeeded();
}

// New children go at the end of the list, which is the top: ControlAtPos searches from the end and
// PaintControls paints in list order.
void TWinControl::InsertControl(TControl* c) {
  FControls.push_back(c);
  c->FParent = this;
  c->Invalidate();
}

// Invalidates while FParent is still set, because InvalidateControl needs the parent's window;
// erase-remove drops every occurrence.
void TWinControl::RemoveControl(TControl* c) {
  c->Invalidate();
  FControls.erase(std::remove(FControls.begin(), FControls.end(), c), FControls.end());
  c->FParent = nullptr;
}

// Moving a control to the end makes it paint last and be hit first; controls that are not children
// are ignored.
void TWinControl::BringToFront(TControl* c) {
  auto it = std::find(FControls.begin(), FControls.end(), c);
  if (it == FControls.end()) return;
  FControls.erase(it);
  FControls.push_back(c);
  c->Invalidate();
}

// Searches from the topmost child down and returns the first visible windowless control whose
// client rect contains p shifted into its space. Example: a child at left 10, top 5 sized 20 by 20
// is hit by (15,8), which becomes (5,3). Disabled children count only with allowDisabled.
TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (c->IsWindowed() || !c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
    RECT r = c->GetClientRect();
    POINT q{p.x - c->Left(), p.y - c->Top()};
    if (PtInRect(&r, q)) return c;
  }
  return nullptr;
}

// The fields are kept even without a handle, because CreateWnd places the window from them; a
// window that exists is moved by the system, which repaints it.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle) SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  BoundsChanged();
}

// SW_SHOWNA shows the window without activating it.
void TWinControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  if (FHandle) ShowWindow(FHandle, v ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  if (FHandle) EnableWindow(FHandle, v);
  Invalidate();
}

// Marks the whole client area without erasing; WMEraseBkgnd skips erasing in any case.
void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}

void TWinControl::SetFocus() {
  if (Handle()) ::SetFocus(FHandle);
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

// Fills the client rect with the control colour through an opaque ExtTextOut of an empty string,
// which paints only the rectangle in the background colour. System colours are resolved first, and
// without a window the stored size is used.
void TWinControl::FillBackground(HDC dc) {
  RECT r{0, 0, FWidth, FHeight};
  if (FHandle) ::GetClientRect(FHandle, &r);
  COLORREF old = SetBkColor(dc, ColorToRGB(FColor));
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

void TWinControl::PaintWindow(HDC dc) { FillBackground(dc); }

// Paints only the visible windowless children that meet the dc's clip box, in list order so that
// later ones end up on top. For each, the origin is shifted by its position and the clip narrowed
// to its size, so it paints from its own (0,0); RestoreDC undoes both before the next child.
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
    OffsetWindowOrgEx(dc, -c->Left(), -c->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    c->PaintMessage(dc);
    RestoreDC(dc, saved);
  }
}

// Without windowless children the window paints directly. Otherwise opaque children are cut out of
// the clip so the background is not painted under them, the window paints only if some clip is
// left, and the children then paint with the full clip restored.
void TWinControl::PaintHandler(HDC dc) {
  bool hasGraphic = std::any_of(FControls.begin(), FControls.end(),
                                [](TControl* c) { return !c->IsWindowed(); });
  if (!hasGraphic) {
    PaintWindow(dc);
    return;
  }
  RECT clip;
  GetClipBox(dc, &clip);
  int saved = SaveDC(dc);
  for (TControl* c : FControls) {
    if (c->IsWindowed() || !c->Visible() || !(c->ControlStyle & csOpaque)) continue;
    RECT b = c->BoundsRect();
    if (Intersects(b, clip)) ExcludeClipRect(dc, b.left, b.top, b.right, b.bottom);
  }
  RECT rest;
  if (GetClipBox(dc, &rest) != NULLREGION) PaintWindow(dc);
  RestoreDC(dc, saved);
  PaintControls(dc);
}

// WM_PAINT's wParam may supply a dc to paint into; only when it is null does a BeginPaint and
// EndPaint pair run, which also validates the update region.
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

LRESULT TWinControl::WMEraseBkgnd(HDC) {
  // The paint covers the whole client area; erasing first would only flicker.
  return 1;
}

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

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(FHandle, msg, wp, lp);
}

// A capturing control in this window gets every mouse message, even outside its bounds; otherwise
// the topmost windowless control under the point gets it, or else this window. Coordinates are
// made relative to the target: with a child at (10,5), a click at (15,8) arrives as (5,3).
void TWinControl::DispatchMouse(UINT msg, WPARAM wp, LPARAM lp) {
  TApplication& app = Application();
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  TControl* target = app.CaptureControl();
  if (!target || target->WindowControl() != this) {
    target = ControlAtPos(p);
    if (!target) target = this;
  }
  POINT off = target->IsWindowed() ? POINT{0, 0} : POINT{target->Left(), target->Top()};
  int x = p.x - off.x, y = p.y - off.y;
  TShiftState s = ShiftFromKeys(wp);

  // A disabled target gets no press at all. A left press sets the click flag and a right or middle
  // press clears it; on a double click, DblClick runs before MouseDown, which then sees ssDouble.
  auto press = [&](TMouseButton b, bool dbl) {
    if (!target->Enabled()) return;
    if (target->ControlStyle & csCaptureMouse) target->SetMouseCapture(true);
    if (target->ControlStyle & csClickEvents) target->FClicked = (b == TMouseButton::mbLeft);
    if (dbl && (target->ControlStyle & csDoubleClicks)) {
      target->DblClick();
      s |= ssDouble;
    }
    target->MouseDown(b, s, x, y);
  };
  // Capture is released before Click runs, and Click fires only if the left button comes up inside
  // the client rect after a left press on the same target. Release also runs for disabled targets.
  auto release = [&](TMouseButton b) {
    if (target->MouseCapture()) target->SetMouseCapture(false);
    if (b == TMouseButton::mbLeft && target->FClicked) {
      target->FClicked = false;
      RECT cr = target->GetClientRect();
      if (PtInRect(&cr, POINT{x, y})) target->Click();
    }
    target->MouseUp(b, s, x, y);
  };

  switch (msg) {
    // The control under the pointer is updated on every move, even while another control holds
    // capture; TrackMouseEvent is renewed each time so that WM_MOUSELEAVE arrives when the pointer
    // leaves this window.
    case WM_MOUSEMOVE: {
      TControl* under = ControlAtPos(p);
      app.SetMouseControl(under ? under : this);
      if (target->Enabled()) target->MouseMove(s, x, y);
      TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, FHandle, 0};
      TrackMouseEvent(&t);
      break;
    }
    case WM_LBUTTONDOWN: press(TMouseButton::mbLeft, false); break;
    case WM_LBUTTONDBLCLK: press(TMouseButton::mbLeft, true); break;
    case WM_RBUTTONDOWN: press(TMouseButton::mbRight, false); break;
    case WM_RBUTTONDBLCLK: press(TMouseButton::mbRight, true); break;
    case WM_MBUTTONDOWN: press(TMouseButton::mbMiddle, false); break;
    case WM_MBUTTONDBLCLK: press(TMouseButton::mbMiddle, true); break;
    case WM_LBUTTONUP: release(TMouseButton::mbLeft); break;
    case WM_RBUTTONUP: release(TMouseButton::mbRight); break;
    case WM_MBUTTONUP: release(TMouseButton::mbMiddle); break;
  }
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      return WMPaint(reinterpret_cast<HDC>(wp));
    // Paints into the supplied dc with no BeginPaint, for callers that capture the window's
    // contents.
    case WM_PRINTCLIENT:
      PaintHandler(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_ERASEBKGND:
      return WMEraseBkgnd(reinterpret_cast<HDC>(wp));
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_LBUTTONUP:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP:
      DispatchMouse(msg, wp, lp);
      return 0;
    case WM_RBUTTONUP:
      DispatchMouse(msg, wp, lp);
      break;  // the default handling turns it into WM_CONTEXTMENU
    // A wheel message that no handler claims goes on to the default handler.
    case WM_MOUSEWHEEL:
      if (MouseWheel(ShiftFromKeys(GET_KEYSTATE_WPARAM(wp)), GET_WHEEL_DELTA_WPARAM(wp),
                     POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}))
        return 0;
      break;
    // Clears the mouse control only if it belongs to this window, since the pointer may already be
    // over another one.
    case WM_MOUSELEAVE: {
      TControl* mc = Application().MouseControl();
      if (mc && mc->WindowControl() == this) Application().SetMouseControl(nullptr);
      return 0;
    }
    // When capture moves to another window, this window's capturing control loses it and is told;
    // an lParam equal to this window means capture stayed here.
    case WM_CAPTURECHANGED: {
      TControl* cc = Application().CaptureControl();
      if (cc && cc->WindowControl() == this && reinterpret_cast<HWND>(lp) != FHandle) {
        Application().SetCaptureControl(nullptr);
        cc->FClicked = false;
        cc->CaptureLost();
      }
      return 0;
    }
    // A point of (-1,-1) means the menu was requested from the keyboard, so the client origin is
    // used; otherwise the screen point is mapped into the client area. The search walks from the
    // windowless control under the point up through its parents to the first popup menu.
    case WM_CONTEXTMENU: {
      POINT sp{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      POINT cp = sp;
      if (sp.x == -1 && sp.y == -1) {
        cp = POINT{0, 0};
        sp = ClientToScreen(cp);
      } else {
        ::ScreenToClient(FHandle, &cp);
      }
      TControl* c = ControlAtPos(cp);
      for (TControl* t = c ? c : this; t; t = t->Parent()) {
        if (TPopupMenu* m = t->GetPopupMenu()) {
          m->Popup(sp.x, sp.y);
          return 0;
        }
        if (t->IsWindowed()) break;  // a window's own parent gets its own message
      }
      break;
    }
    // Handles only client-area hits on this window itself. A global Screen cursor other than
    // crDefault wins; otherwise the first non-default cursor from the control under the pointer up
    // through its parents is used, and crArrow if none sets one. Returning 1 keeps the default
    // handler from resetting the cursor.
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == FHandle) {
        TCursor id = Screen().Cursor;
        if (id == crDefault) {
          POINT p;
          GetCursorPos(&p);
          ::ScreenToClient(FHandle, &p);
          TControl* c = ControlAtPos(p);
          for (TControl* t = c ? c : this; t && id == crDefault; t = t->Parent()) id = t->Cursor;
        }
        if (id == crDefault) id = crArrow;
        ::SetCursor(Screen().Cursors(id));
        return 1;
      }
      break;
    // A handler that sets key to 0 consumes the message, so the default handler never sees it.
    case WM_KEYDOWN: case WM_SYSKEYDOWN: {
      WORD key = static_cast<WORD>(wp);
      KeyDown(key, KeyShift());
      if (key == 0) return 0;
      break;
    }
    case WM_KEYUP: case WM_SYSKEYUP: {
      WORD key = static_cast<WORD>(wp);
      KeyUp(key, KeyShift());
      if (key == 0) return 0;
      break;
    }
    // KeyPress gets wParam truncated to a char; a handler that sets ch to 0 swallows the
    // character.
    case WM_CHAR: {
      char ch = static_cast<char>(wp);
      KeyPress(ch);
      if (ch == 0) return 0;
      break;
    }
  }
  return DefaultHandler(msg, wp, lp);
}

// Finds the object through the window property. The first message that carries it is WM_NCCREATE,
// whose create parameter is the TWinControl passed by CreateWnd; the pointer is stored and FHandle
// set before CreateWindowExA returns. Earlier messages, and windows with no object, go to the
// default procedure.
LRESULT CALLBACK VexWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TWinControl* self = SelfOf(h);
  if (!self && msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    self = static_cast<TWinControl*>(cs->lpCreateParams);
    SetPropA(h, kSelfProp, self);
    self->FHandle = h;
  }
  if (!self) return DefWindowProcA(h, msg, wp, lp);
  // On WM_NCDESTROY the property is removed and the object forgets the handle, so no later message
  // or FromHandle lookup reaches a window that is gone.
  if (msg == WM_NCDESTROY) {
    LRESULT r = DefWindowProcA(h, msg, wp, lp);
    RemovePropA(h, kSelfProp);
    if (self->FHandle == h) self->FHandle = nullptr;
    return r;
  }
  // Nothing may unwind into the system's message dispatcher.
  try {
    return self->WndProc(msg, wp, lp);
  } catch (...) {
    // HandleException rethrows the active exception to read its message, so it can only be called
    // from inside a catch handler like this one.
    Application().HandleException(self);
    return 0;
  }
}

// ---- TCustomControl ----

void TCustomControl::PaintWindow(HDC dc) {
  // Paint runs on this control's canvas and font bound to the window's paint dc.
  PaintOnCanvas(this, FCanvas, dc, FFont, [this] { Paint(); });
}

// ---- TForm ----

TForm::TForm() {
  // Forms start hidden at 320 by 240, and Show makes them visible.
  FVisible = false;
  FWidth = 320;
  FHeight = 240;
}

// Replaces the base style instead of adding to it: inside a parent control or foreign window a
// form is a clipping child, a Popup form is a frameless tool window, and any other form is a
// normal overlapped window.
void TForm::CreateParams(TCreateParams& p) {
  if (FParent || FParentWindow) {
    p.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  } else if (Popup) {
    p.Style = WS_POPUP | WS_CLIPCHILDREN;
    p.ExStyle = WS_EX_TOOLWINDOW;
  } else {
    p.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  }
  if (FVisible) p.Style |= WS_VISIBLE;
  p.Caption = FCaption;
}

void TForm::SetCaption(const std::string& s) {
  FCaption = s;
  if (FHandle) SetWindowTextA(FHandle, s.c_str());
}

// The base call keeps the outer size; the client size is then read from the window, or equals the
// outer size while there is no window.
void TForm::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  RECT r{0, 0, width, height};
  if (FHandle) ::GetClientRect(FHandle, &r);
  FClientWidth = r.right;
  FClientHeight = r.bottom;
}

// Creates the window first so that its real styles decide the frame. AdjustWindowRectEx grows
// {0,0,w,h} outward, which gives a negative left and top, so the outer size is right minus left.
void TForm::SetClientSize(int w, int h) {
  HandleNeeded();
  RECT r{0, 0, w, h};
  if (FHandle) {
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(FHandle, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(FHandle, GWL_EXSTYLE)));
  }
  SetBounds(FLeft, FTop, r.right - r.left, r.bottom - r.top);
}

// Creates the window if needed, shows and activates it, and paints it at once instead of waiting
// for the message loop.
void TForm::Show() {
  HandleNeeded();
  FVisible = true;
  if (FHandle) {
    ShowWindow(FHandle, SW_SHOW);
    UpdateWindow(FHandle);
  }
}

// OnClose may change the action: caHide hides the form, caFree destroys only its window, and any
// other action leaves the form as it is.
void TForm::Close() {
  TCloseAction a = TCloseAction::caHide;
  if (OnClose) OnClose(this, a);
  if (a == TCloseAction::caHide) Hide();
  else if (a == TCloseAction::caFree) DestroyHandle();
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    // The client size comes from lParam and the outer size from the window rect, so both stay
    // current when the user resizes; the message then goes on to the base handling.
    case WM_SIZE:
      FClientWidth = LOWORD(lp);
      FClientHeight = HIWORD(lp);
      {
        RECT r;
        GetWindowRect(FHandle, &r);
        FWidth = r.right - r.left;
        FHeight = r.bottom - r.top;
      }
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- TApplication ----

TApplication::TApplication() = default;

TApplication::~TApplication() {
  if (FHandle) DestroyWindow(FHandle);
}

// On first use, creates a hidden zero-size popup tool window of a class that uses the default
// procedure, registered with the executable's instance; its handle serves as an owner, for example
// for the clipboard.
HWND TApplication::Handle() {
  if (!FHandle) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kAppClass;
    RegisterClassA(&wc);
    FHandle = CreateWindowExA(WS_EX_TOOLWINDOW, kAppClass, Title.c_str(), WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, wc.hInstance, nullptr);
  }
  return FHandle;
}

void TApplication::SetHint(const std::string& h) {
  if (h == FHint) return;
  FHint = h;
  if (OnHint) OnHint(this);
}

void TApplication::SetMouseControl(TControl* target) {
  if (target == FMouseControl) return;
  // While a control holds the capture, only it hears enter and leave.
  auto hears = [this](TControl* c) { return c && (!FCaptureControl || c == FCaptureControl); };
  TControl* old = FMouseControl;
  FMouseControl = target;
  if (hears(old)) old->MouseLeave();
  // Enter is sent only if a leave handler has not already moved the mouse control elsewhere.
  if (FMouseControl == target && hears(target)) target->MouseEnter();
  // The hint follows the mouse control, using the long half of its hint, or an empty hint when
  // there is no control.
  SetHint(target ? GetLongHint(target->Hint) : std::string());
}

// Gives system capture to the new target's window; on a plain release, capture is released only if
// that window still holds it.
void TApplication::SetCaptureControl(TControl* c) {
  if (c == FCaptureControl) return;
  TControl* old = FCaptureControl;
  FCaptureControl = c;
  if (c) {
    if (TWinControl* w = c->WindowControl(); w && w->HandleAllocated()) SetCapture(w->FHandle);
  } else if (old) {
    if (TWinControl* w = old->WindowControl(); w && w->HandleAllocated() && GetCapture() == w->FHandle)
      ReleaseCapture();
  }
  // A plain release is no loss; handing the capture to another control is.
  if (old && c) {
    old->FClicked = false;
    old->CaptureLost();
  }
}

// The mouse control is recomputed from the cursor position, so it becomes null when the pointer is
// over a window this module does not own.
void TApplication::DoMouseIdle() {
  POINT p;
  if (!GetCursorPos(&p)) return;
  TControl* target = nullptr;
  if (TWinControl* w = TWinControl::FromHandle(WindowFromPoint(p))) {
    POINT cp = p;
    ScreenToClient(w->FHandle, &cp);
    target = w->ControlAtPos(cp);
    if (!target) target = w;
  }
  SetMouseControl(target);
}

// OnIdle may set done to false to get another idle call at once, instead of blocking in
// WaitMessage until input arrives.
void TApplication::Idle() {
  DoMouseIdle();
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  if (done) WaitMessage();
}

// Returns false only when the queue is empty; WM_QUIT sets the terminated flag and is not
// dispatched.
bool TApplication::ProcessMessage() {
  MSG m;
  if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  if (m.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

// Handles one message if there is one, and otherwise an idle step that may block.
void TApplication::HandleMessage() {
  if (!ProcessMessage()) Idle();
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

// Posts WM_QUIT; Run ends once ProcessMessage takes it from the queue.
void TApplication::Terminate() { PostQuitMessage(0); }

// Clears both pointers without sending leave or capture-lost to the control being destroyed.
void TApplication::ControlDestroying(TControl* c) {
  if (FMouseControl == c) FMouseControl = nullptr;
  if (FCaptureControl == c) {
    FCaptureControl = nullptr;
    if (TWinControl* w = c->WindowControl(); w && w->HandleAllocated() && GetCapture() == w->FHandle)
      ReleaseCapture();
  }
}

// The bare throw gets what() from a std::exception, otherwise the message stays generic. With
// OnException set, that handler alone reports and anything it throws is swallowed; otherwise a
// task-modal message box shows the message.
void TApplication::HandleException(TObject* sender) {
  std::string message = "Unknown error";
  try {
    throw;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  if (OnException) {
    try {
      OnException(sender, message);
    } catch (...) {
    }
    return;
  }
  MessageBoxA(nullptr, message.c_str(), Title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// ---- TScreen ----

// Installed cursors usually come from LoadCursor, which shares them: not ours to destroy.
TScreen::~TScreen() = default;

// Installed cursors take precedence over the built-in mapping; crNone gives no cursor, and unknown
// ids fall back to the arrow.
HCURSOR TScreen::Cursors(TCursor id) const {
  auto it = FCursors.find(id);
  if (it != FCursors.end()) return it->second;
  LPCSTR sys = IDC_ARROW;
  switch (id) {
    case crNone: return nullptr;
    case crCross: sys = IDC_CROSS; break;
    case crIBeam: sys = IDC_IBEAM; break;
    case crSizeNESW: sys = IDC_SIZENESW; break;
    case crSizeNS: sys = IDC_SIZENS; break;
    case crSizeNWSE: sys = IDC_SIZENWSE; break;
    case crSizeWE: sys = IDC_SIZEWE; break;
    case crUpArrow: sys = IDC_UPARROW; break;
    case crHourGlass: sys = IDC_WAIT; break;
    case crNo: sys = IDC_NO; break;
    case crHandPoint: sys = IDC_HAND; break;
    case crSizeAll: sys = IDC_SIZEALL; break;
    default: break;
  }
  return LoadCursorA(nullptr, sys);
}

void TScreen::SetCursors(TCursor id, HCURSOR h) {
  FCursors[id] = h;
}

// Starts from the primary screen size, then asks the system for the work area, which leaves out
// taskbars.
RECT TScreen::WorkAreaRect() const {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

namespace {
BOOL CALLBACK CollectMonitor(HMONITOR, HDC, LPRECT r, LPARAM data) {
  reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
  return TRUE;
}
// Collects every monitor's rectangle in virtual-screen coordinates; each TScreen query enumerates
// again, so results follow the current layout.
std::vector<RECT> Monitors() {
  std::vector<RECT> v;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&v));
  return v;
}
}  // namespace

int TScreen::MonitorCount() const { return static_cast<int>(Monitors().size()); }

// An index outside the monitor list gives an empty rect.
RECT TScreen::MonitorRect(int i) const {
  auto v = Monitors();
  if (i < 0 || i >= static_cast<int>(v.size())) return RECT{0, 0, 0, 0};
  return v[static_cast<size_t>(i)];
}

// The bounding rect of all monitors; left and top are negative when a monitor lies left of or
// above the primary one.
RECT TScreen::DesktopRect() const {
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Each singleton is created on first use and destroyed at program exit.
TApplication& Application() {
  static TApplication app;
  return app;
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}
