#pragma once
// Shared by the units of the window-class layer only, never by its users.
#include "platform/controls.h"

LRESULT CALLBACK VexWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// The class every windowed control is made of, registered for the code's own module
// on first use.
const char* ControlWindowClass();
// The control a window of that class stands for (nullptr before WM_NCCREATE and
// after WM_NCDESTROY); FromHandle checks the window is ours first.
TWinControl* ControlOfWindow(HWND h);
// Whether the window stands for a control of this module: one of our class, or a
// system control bound by BindControlWindow.
bool IsControlWindow(HWND h);
// A window of a system class made for c: ControlOfWindow and FromHandle find c.
void BindControlWindow(HWND h, TWinControl* c);
void UnbindControlWindow(HWND h);

// Messages a child window sends its parent about itself, which the parent hands back
// to the child (ReflectToChild).
inline bool IsChildNotification(UINT msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
            return true;
        default:
            return false;
    }
}
