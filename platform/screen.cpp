// The screen: cursor table, work area and monitors.
#include "platform/controls.h"

#include <vector>

// Installed cursors usually come from LoadCursor, which shares them: not ours to destroy.
TScreen::~TScreen() = default;

// An installed cursor wins, so SetCursors can override even the built-in ids. Otherwise the id
// maps to a shared system cursor. crNone gives no cursor at all, and any id not listed falls back
// to the arrow.
HCURSOR TScreen::Cursors(TCursor id) const {
    auto it = FCursors.find(id);
    if (it != FCursors.end()) return it->second;
    LPCSTR sys = IDC_ARROW;
    switch (id) {
        case crNone:
            return nullptr;
        case crCross:
            sys = IDC_CROSS;
            break;
        case crIBeam:
            sys = IDC_IBEAM;
            break;
        case crSizeNESW:
            sys = IDC_SIZENESW;
            break;
        case crSizeNS:
            sys = IDC_SIZENS;
            break;
        case crSizeNWSE:
            sys = IDC_SIZENWSE;
            break;
        case crSizeWE:
            sys = IDC_SIZEWE;
            break;
        case crUpArrow:
            sys = IDC_UPARROW;
            break;
        case crHourGlass:
            sys = IDC_WAIT;
            break;
        case crNo:
            sys = IDC_NO;
            break;
        case crHandPoint:
            sys = IDC_HAND;
            break;
        case crSizeAll:
            sys = IDC_SIZEALL;
            break;
        default:
            break;
    }
    return LoadCursorA(nullptr, sys);
}

// Replaces any cursor already installed for the id. A later Cursors(id) returns this handle as is,
// even nullptr, because the lookup finds the entry before the switch runs.
void TScreen::SetCursors(TCursor id, HCURSOR h) { FCursors[id] = h; }

RECT TScreen::WorkAreaRect() const {
    // The whole primary screen is the starting value, so it stays as the result when
    // SPI_GETWORKAREA fails and leaves r untouched.
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

namespace {
// Returning TRUE keeps the enumeration going, so each monitor's rectangle is appended to the
// vector passed through data.
BOOL CALLBACK CollectMonitor(HMONITOR, HDC, LPRECT r, LPARAM data) {
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
    return TRUE;
}
std::vector<RECT> Monitors() {
    std::vector<RECT> v;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&v));
    return v;
}
}  // namespace

// Each call enumerates afresh. An index taken from an earlier count can fall outside the list
// after a display change; MonitorRect then returns an empty rect instead of failing.
int TScreen::MonitorCount() const { return static_cast<int>(Monitors().size()); }

RECT TScreen::MonitorRect(int i) const {
    auto v = Monitors();
    if (i < 0 || i >= static_cast<int>(v.size())) return RECT{0, 0, 0, 0};
    return v[static_cast<size_t>(i)];
}

// The virtual screen spans all monitors. Its origin is negative when a monitor sits left of or
// above the primary one.
RECT TScreen::DesktopRect() const {
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// A function-local static is built on first use and shared by every caller in the process.
TScreen& Screen() {
    static TScreen screen;
    return screen;
}
