// The base of the standard controls: a system window subclassed for our layer, its
// font, colours, tooltip, keys and mouse events.
#include <windowsx.h>

#include <vector>

#include "platform/controls_private.h"
#include "platform/module.h"
#include "platform/std_controls.h"

namespace {

// Every control on one top-level window finds the same tooltip through this property of the root
// window.
const char kHintWindowProp[] = "VexHintWindow";

// Ids start at 1000 and rise by one for each control window made, so control windows made in this
// process get distinct ids.
UINT NextControlId() {
    static UINT next = 1000;
    return next++;
}

// The tooltip window of a top-level window, made on first use; the system destroys it
// with its owner.
HWND HintWindowOf(HWND control) {
    HWND root = GetAncestor(control, GA_ROOT);
    if (!root) return nullptr;
    // The IsWindow check replaces a stale handle left behind by a tooltip that was already
    // destroyed.
    if (HWND tip = static_cast<HWND>(GetPropA(root, kHintWindowProp)); tip && IsWindow(tip)) return tip;
    HWND tip =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr, CodeModule(), nullptr);
    // Only a successful creation is remembered, so a failure here is retried on the next call.
    if (tip) SetPropA(root, kHintWindowProp, tip);
    return tip;
}

}  // namespace

void InitStdControls() {
    // The lambda runs once, on the first call, as the static is initialised; later calls only read
    // done.
    static bool done = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                  ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

// All messages of a subclassed control window pass through here. WM_NCDESTROY is the last one, so
// the binding and FHandle are dropped first. The saved original procedure is read before
// unbinding, and it still gets the message. An exception from WndProc goes to the application's
// handler and never unwinds through the system's dispatch.
LRESULT CALLBACK StdControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<TStdControl*>(ControlOfWindow(h));
    if (!self) return DefWindowProcA(h, msg, wp, lp);  // never: bound before subclassing
    if (msg == WM_NCDESTROY) {
        WNDPROC original = self->FDefWndProc;
        UnbindControlWindow(h);
        // FHandle is cleared only if it still names this window, so a control already holding a
        // newer window keeps it.
        if (self->FHandle == h) self->FHandle = nullptr;
        return CallWindowProcA(original, h, msg, wp, lp);
    }
    try {
        return self->WndProc(msg, wp, lp);
    } catch (...) {
        Application().HandleException(self);
        return 0;
    }
}

TStdControl::TStdControl() {
    InitStdControls();
    // ParentColor is on by default, so CreateWnd copies the parent's colour before the window is
    // made.
    FParentColor = true;
    ControlStyle &= ~static_cast<unsigned>(csOpaque);
}

TStdControl::~TStdControl() {
    // While the object is still a TStdControl: the window's last messages must reach
    // the system class's own procedure.
    while (!FControls.empty()) delete FControls.back();
    DestroyHandle();
    if (FBrush) DeleteObject(FBrush);
}

void TStdControl::CreateWnd() {
    TCreateParams p;
    p.Style = WS_CHILD | WS_CLIPSIBLINGS;
    p.Caption = FText;
    CreateParams(p);
    HWND parent = FParent ? FParent->Handle() : FParentWindow;
    if (!parent) return;  // a system control is always a child
    // Colour and font are copied from the parent before creation, so the first WM_SETFONT and the
    // first paint already use them.
    if (FParentColor && FParent) FColor = FParent->Color();
    if (ParentFont && FParent) FFont.Assign(FParent->Font());
    HWND h =
        CreateWindowExA(p.ExStyle, WindowClassName(), p.Caption.c_str(), p.Style, FLeft, FTop, FWidth, FHeight, parent,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextControlId())), CodeModule(), nullptr);
    if (!h) return;
    FHandle = h;
    // The object is bound before subclassing, because StdControlProc must find it for the very
    // first message it receives.
    BindControlWindow(h, this);
    // SetWindowLongPtrA returns the class's own procedure. It is kept in FDefWndProc and gets the
    // final WM_NCDESTROY.
    FDefWndProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdControlProc)));
    // No redraw is requested at creation; FontApplied passes TRUE later, so a font change
    // repaints.
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), FALSE);
    // Children get their windows only after this one exists, since each needs it as its parent
    // window.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    HandleCreated();
    RegisterHint();
}

void TStdControl::HandleDestroying() {
    // A window made again (a new parent) shows what the user had typed.
    FText = ControlText();
    // The tooltip identifies the tool by this window's handle, so the tool must be removed before
    // the window goes.
    UnregisterHint();
}

void TStdControl::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    // Only a control that already has a tool removes and re-adds it, so the tooltip sees the new
    // bounds.
    if (FHintWindow) {
        UnregisterHint();
        RegisterHint();
    }
}

void TStdControl::FontApplied() {
    if (FHandle) SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), TRUE);
}

void TStdControl::ParentFontChanged() {
    if (!ParentFont || !FParent) return;
    FFont.Assign(FParent->Font());
    FontChanged();
}

void TStdControl::ColorChanged() {
    // Erasing as well makes the next WM_CTLCOLOR* ask for a brush, which BackgroundBrush rebuilds
    // in the new colour.
    if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

HBRUSH TStdControl::BackgroundBrush() {
    // The brush is cached and rebuilt only when FColor differs from the colour it was made for.
    // For example, a change from clBtnFace to clWindow deletes the old brush on the next paint and
    // makes a new one. The control owns the brush and deletes it in its destructor.
    if (!FBrush || FBrushColor != FColor) {
        if (FBrush) DeleteObject(FBrush);
        FBrush = CreateSolidBrush(ColorToRGB(FColor));
        FBrushColor = FColor;
    }
    return FBrush;
}

bool TStdControl::CtlColor(HDC dc, HBRUSH& brush) {
    SetTextColor(dc, ColorToRGB(FFont.Color()));
    SetBkColor(dc, ColorToRGB(FColor));
    brush = BackgroundBrush();
    // Returning true makes Reflected hand this brush back as the message's result. An override
    // returning false leaves the message unanswered here.
    return true;
}

// Only the static and button colour messages are answered; every other message returns false so
// the caller goes on.
bool TStdControl::Reflected(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HBRUSH brush = nullptr;
            if (!CtlColor(reinterpret_cast<HDC>(wp), brush)) return false;
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
    }
    return false;
}

std::string TStdControl::ControlText() const {
    if (!FHandle) return FText;
    int n = GetWindowTextLengthA(FHandle);
    // The buffer holds the reported length plus the terminator, then is cut to the count
    // GetWindowTextA copied. For "abc": length 3, buffer 4, 3 copied, resized to 3. A negative
    // count gives an empty string.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(FHandle, s.data(), n + 1);
    s.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return s;
}

void TStdControl::SetControlText(const std::string& text) {
    // FText always keeps the last text set. CreateWnd uses it as the caption, so text set before
    // the window exists still appears.
    FText = text;
    if (FHandle) ::SetWindowTextA(FHandle, text.c_str());
}

void TStdControl::RegisterHint() {
    // No tool is added without a window, with ShowHint off, or with an empty Hint.
    if (!FHandle || !ShowHint || Hint.empty()) return;
    FHintWindow = HintWindowOf(FHandle);
    if (!FHintWindow) return;
    std::string text = GetShortHint(Hint);
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    // With TTF_IDISHWND, uId is the control's window and hwnd its parent. UnregisterHint must name
    // the same pair.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = GetParent(FHandle);
    ti.uId = reinterpret_cast<UINT_PTR>(FHandle);
    ti.lpszText = text.data();
    SendMessageA(FHintWindow, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void TStdControl::UnregisterHint() {
    if (!FHintWindow) return;
    // The tooltip may already have gone with its owner. FHintWindow is reset either way, so later
    // calls return at once.
    if (IsWindow(FHintWindow) && FHandle) {
        TTTOOLINFOA ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = GetParent(FHandle);
        ti.uId = reinterpret_cast<UINT_PTR>(FHandle);
        SendMessageA(FHintWindow, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    FHintWindow = nullptr;
}

void TStdControl::HintChanged() {
    UnregisterHint();
    RegisterHint();
}

LRESULT TStdControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Mouse messages are relayed so the tooltip can tell when the pointer rests on the control.
    if (FHintWindow && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        MSG m{FHandle, msg, wp, lp, 0, {0, 0}};
        SendMessageA(FHintWindow, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    if (IsChildNotification(msg)) {
        // Controls inside a group box send it their notifications.
        LRESULT result = 0;
        // When a child handled the reflected notification, its result is returned; otherwise this
        // control handles the message itself.
        if (ReflectToChild(msg, wp, lp, result)) return result;
    }
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            // The system control acts first (a list view selects the row under a right
            // click), then the event fires, as it sees the result.
            LRESULT r = DefaultHandler(msg, wp, lp);
            // Only a message sent by a program reaches a disabled window.
            if (!FHandle || !IsWindowEnabled(FHandle)) return r;
            // The left and right messages are matched explicitly, so the remaining two of the six
            // give the middle button.
            TMouseButton b = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)   ? TMouseButton::mbLeft
                             : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP) ? TMouseButton::mbRight
                                                                              : TMouseButton::mbMiddle;
            int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
            if (down)
                MouseDown(b, ShiftFromKeys(wp), x, y);
            else
                MouseUp(b, ShiftFromKeys(wp), x, y);
            // The caller gets the system control's own result, not anything from the events.
            return r;
        }
        case WM_MOUSEMOVE:
            // The event fires first, and the message still reaches the default handler after the
            // switch.
            if (OnMouseMove) OnMouseMove(this, ShiftFromKeys(wp), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            break;
        case WM_CONTEXTMENU:
            if (TPopupMenu* m = GetPopupMenu()) {
                POINT sp{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                // The point (-1,-1) marks a request from the keyboard. The menu then opens at the
                // control's top-left corner in screen coordinates.
                if (sp.x == -1 && sp.y == -1) sp = ClientToScreen(POINT{0, 0});
                m->Popup(sp.x, sp.y);
                return 0;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // When KeyMessage returns false, the key is swallowed and the system control never
            // sees it.
            if (!KeyMessage(msg, wp)) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            FocusMessage(msg == WM_SETFOCUS);
            break;
        case WM_DESTROY:
            // The tool is removed while FHandle and its parent still exist, since GetParent is
            // part of the tool's id.
            UnregisterHint();
            break;
    }
    return DefaultHandler(msg, wp, lp);
}
