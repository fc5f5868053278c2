// The application's hint window: a small borderless popup under the cursor that
// shows the short hint of the control the mouse rests on.
#include "platform/controls.h"

#include <algorithm>

#include "platform/module.h"

namespace {

const char kHintClass[] = "VexHintWindow";
constexpr UINT_PTR kHintTimer = 0x4854;
constexpr int kPad = 3;

// Keeps the popup out of activation and mouse handling, and paints the window text word-wrapped on
// the info colours.
LRESULT CALLBACK HintWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // the mouse goes on to what lies beneath
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        // Reports the background as erased because WM_PAINT fills the whole client area itself.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r;
            GetClientRect(h, &r);
            HBRUSH back = GetSysColorBrush(COLOR_INFOBK);
            FillRect(dc, &r, back);
            FrameRect(dc, &r, GetSysColorBrush(COLOR_INFOTEXT));
            // Text longer than the buffer is cut at 1023 characters.
            char text[1024];
            int n = GetWindowTextA(h, text, sizeof text);
            HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            // Insets 3 pixels sideways and 2 vertically, matching the 6 and 4 pixels that HintSize
            // adds.
            InflateRect(&r, -kPad, -kPad + 1);
            DrawTextA(dc, text, n, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
            SelectObject(dc, oldFont);
            EndPaint(h, &ps);
            return 0;
        }
    }
    return DefWindowProcA(h, msg, wp, lp);
}

HWND MakeHintWindow() {
    WNDCLASSA wc{};
    // The class is registered once per module; later calls find it and only create a window,
    // zero-sized and hidden until the timer shows it.
    if (!GetClassInfoA(CodeModule(), kHintClass, &wc)) {
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = HintWindowProc;
        wc.hInstance = CodeModule();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kHintClass;
        RegisterClassA(&wc);
    }
    return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kHintClass, "", WS_POPUP, 0, 0, 0, 0,
                           nullptr, nullptr, CodeModule(), nullptr);
}

// Size of text in the hint window's font, at most 300 pixels wide.
SIZE HintSize(HWND h, const std::string& text) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 300, 0};
    // DT_CALCRECT wraps at the 300-pixel right edge and sets the bottom to the text height without
    // drawing.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return SIZE{r.right - r.left + 2 * kPad, r.bottom - r.top + 2 * kPad - 2};
}

bool WantsHint(const TControl* c) { return c && c->ShowHint && !c->Hint.empty() && !c->ShowsOwnHint(); }

// Visible itself, in a window that is shown.
bool OnScreen(TControl* c) {
    if (!c->Visible()) return false;
    TWinControl* w = c->WindowControl();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle());
}

}  // namespace

bool TApplication::HintShowing() const { return FHintWindow && IsWindowVisible(FHintWindow); }

void TApplication::CancelHint() {
    // A timer is only pending while a control is waiting for its hint.
    if (FHintControl) KillTimer(Handle(), kHintTimer);
    FHintControl = nullptr;
    if (HintShowing()) ShowWindow(FHintWindow, SW_HIDE);
}

void TApplication::HintDue(TControl* c) {
    CancelHint();
    if (!ShowHint || !WantsHint(c)) return;
    FHintControl = c;
    // Cancelling first keeps at most one hint pending; a pause of zero or less becomes one
    // millisecond.
    SetTimer(Handle(), kHintTimer, static_cast<UINT>(HintPause > 0 ? HintPause : 1), HintTimerProc);
}

void CALLBACK TApplication::HintTimerProc(HWND h, UINT, UINT_PTR id, DWORD) {
    // Killed first so the timer fires only once.
    KillTimer(h, id);
    TApplication& app = Application();
    TControl* c = app.FHintControl;
    // During the pause the mouse may have moved on, or the control may have lost its hint or been
    // hidden; then nothing shows.
    if (!c || c != app.FMouseControl || !WantsHint(c) || !OnScreen(c)) {
        app.FHintControl = nullptr;
        return;
    }
    // Recreated if it was never made or has been destroyed.
    if (!app.FHintWindow || !IsWindow(app.FHintWindow)) app.FHintWindow = MakeHintWindow();
    if (!app.FHintWindow) return;
    std::string text = GetShortHint(c->Hint);
    SetWindowTextA(app.FHintWindow, text.c_str());
    SIZE size = HintSize(app.FHintWindow, text);
    POINT p;
    GetCursorPos(&p);
    // Below the cursor, kept on the screen.
    RECT screen = Screen().DesktopRect();
    // Clamped so the hint stays on screen: with the screen's right edge at 1920, a 200-pixel hint
    // and the cursor at 1800, x is 1720.
    int x = std::max<int>(screen.left, std::min<int>(p.x, screen.right - size.cx));
    int y = p.y + GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
    // If it would run off the bottom, it goes above the cursor with a 2-pixel gap.
    if (y + size.cy > screen.bottom) y = p.y - size.cy - 2;
    SetWindowPos(app.FHintWindow, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Repaints even when the window was already showing at the same size, since the text may have
    // changed.
    InvalidateRect(app.FHintWindow, nullptr, TRUE);
}
