// The window procedure behind every windowed control, and its window class.
#include "platform/controls_private.h"

#include "platform/module.h"

namespace {

// Class name registered by ControlWindowClass and returned to its callers, whether or not the
// registration succeeded.
const char kWindowClass[] = "VexWindow";
// Window property that holds the TWinControl pointer. VexWindowProc sets it on WM_NCCREATE and
// removes it on WM_NCDESTROY.
const char kSelfProp[] = "VexControl";
// Another copy of this layer in the process (a plug-in's) binds its own controls.
const char kModuleProp[] = "VexControlModule";

// Lives in a function-local static, so the destructor runs at process exit. It unregisters the
// class only if RegisterClassA succeeded.
struct ClassRegistration {
    const char* name;
    bool registered = false;
    ~ClassRegistration() {
        if (registered) UnregisterClassA(name, CodeModule());
    }
};

}  // namespace

const char* ControlWindowClass() {
    static ClassRegistration reg{kWindowClass};
    // If RegisterClassA fails, registered stays false and the next call tries again.
    if (!reg.registered) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = VexWindowProc;
        wc.hInstance = CodeModule();
        wc.lpszClassName = kWindowClass;
        reg.registered = RegisterClassA(&wc) != 0;
    }
    return kWindowClass;
}

TWinControl* ControlOfWindow(HWND h) { return static_cast<TWinControl*>(GetPropA(h, kSelfProp)); }

// True for windows of a class from this module, or for windows of any class that BindControlWindow
// tagged with this module's handle.
bool IsControlWindow(HWND h) {
    return reinterpret_cast<HINSTANCE>(GetClassLongPtrA(h, GCLP_HMODULE)) == CodeModule() ||
           GetPropA(h, kModuleProp) == static_cast<HANDLE>(CodeModule());
}

void BindControlWindow(HWND h, TWinControl* c) {
    SetPropA(h, kSelfProp, c);
    SetPropA(h, kModuleProp, CodeModule());
}

void UnbindControlWindow(HWND h) {
    RemovePropA(h, kSelfProp);
    RemovePropA(h, kModuleProp);
}

LRESULT CALLBACK VexWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    TWinControl* self = ControlOfWindow(h);
    // Messages before WM_NCCREATE find no property and go to DefWindowProcA. At WM_NCCREATE the
    // control arrives as the creation parameter and is bound before any later message.
    if (!self && msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        self = static_cast<TWinControl*>(cs->lpCreateParams);
        SetPropA(h, kSelfProp, self);
        self->FHandle = h;
    }
    if (!self) return DefWindowProcA(h, msg, wp, lp);
    // Default processing runs first, then the binding is dropped. FHandle is cleared only if it
    // still names this window, so a control already given another handle keeps it.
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
        // The exception is reported against this control, and the message counts as handled with
        // 0.
        Application().HandleException(self);
        return 0;
    }
}
