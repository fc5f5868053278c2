// The application object: message loop, idle work, mouse tracking, hints and error reports.
#include "platform/controls.h"

#include <exception>

namespace {

// The class name registered for the application's own hidden window.
const char kAppClass[] = "VexApplication";

// Walks the parent chain, so this is true when c is outer or lies anywhere inside it; a null c
// gives false.
bool IsWithin(const TControl* c, const TControl* outer) {
    for (; c; c = c->Parent())
        if (c == outer) return true;
    return false;
}

}  // namespace

// The text after the first '|' is the long hint and the text before it the short one, so
// "Save|Saves the file" splits into "Save" and "Saves the file". Without a '|', both are the whole
// string.
std::string GetLongHint(const std::string& hint) {
    auto p = hint.find('|');
    return p == std::string::npos ? hint : hint.substr(p + 1);
}

std::string GetShortHint(const std::string& hint) {
    auto p = hint.find('|');
    return p == std::string::npos ? hint : hint.substr(0, p);
}

TApplication::TApplication() = default;

TApplication::~TApplication() {
    if (FHintWindow && IsWindow(FHintWindow)) DestroyWindow(FHintWindow);
    if (FHandle && FOwnsHandle) DestroyWindow(FHandle);
}

// A window created by Handle() is destroyed here, while an adopted handle is only referenced and
// never destroyed.
void TApplication::SetHandle(HWND h) {
    if (FHandle && FOwnsHandle) DestroyWindow(FHandle);
    FHandle = h;
    FOwnsHandle = false;
}

// The window is created lazily on first use: a zero-size popup tool window with the default window
// procedure.
HWND TApplication::Handle() {
    if (!FHandle) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kAppClass;
        RegisterClassA(&wc);
        FOwnsHandle = true;
        FHandle = CreateWindowExA(WS_EX_TOOLWINDOW, kAppClass, Title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, nullptr);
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
    // MouseLeave may itself move the mouse control, so enter is sent only if target is still
    // current.
    if (FMouseControl == target && hears(target)) target->MouseEnter();
    SetHint(target ? GetLongHint(target->Hint) : std::string());
    // No hints while a control holds the mouse (a knob dragged with the cursor hidden).
    if (FCaptureControl)
        CancelHint();
    else if (FMouseControl == target)
        HintDue(target);
}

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

void TApplication::DoMouseIdle(bool allowDisabled) {
    POINT p;
    if (!GetCursorPos(&p)) return;
    TControl* target = nullptr;
    // The cursor over a window that is not ours gives a null target, which sends leave to the
    // previous control.
    if (TWinControl* w = TWinControl::FromHandle(WindowFromPoint(p))) {
        POINT cp = p;
        ScreenToClient(w->FHandle, &cp);
        target = w->ControlAtPos(cp, allowDisabled);
        // Without a child at that point, the window control itself is the target.
        if (!target) target = w;
    }
    SetMouseControl(target);
}

void TApplication::Idle() {
    DoMouseIdle();
    bool done = true;
    // OnIdle can clear done to keep the loop polling instead of blocking in WaitMessage.
    if (OnIdle) OnIdle(this, done);
    if (done) WaitMessage();
}

bool TApplication::ProcessMessage() {
    MSG m;
    // This returns false only when the queue is empty.
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    // WM_QUIT is not dispatched; it only stops Run after this iteration.
    if (m.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    return true;
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {}
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) Idle();
}

void TApplication::Run() {
    while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() { PostQuitMessage(0); }

// Only the pointers are cleared; a dying control gets no MouseLeave or CaptureLost call.
void TApplication::ControlDestroying(TControl* c) {
    if (FHintControl == c) CancelHint();
    if (FMouseControl == c) FMouseControl = nullptr;
    if (FCaptureControl == c) {
        FCaptureControl = nullptr;
        if (TWinControl* w = c->WindowControl(); w && w->HandleAllocated() && GetCapture() == w->FHandle)
            ReleaseCapture();
    }
}

void TApplication::ControlRemoved(TControl* c) {
    if (IsWithin(FHintControl, c)) CancelHint();
    if (IsWithin(FCaptureControl, c)) {
        TControl* lost = FCaptureControl;
        // Clearing the capture alone does not notify the loser, since only a handover to another
        // control does, so the loss is reported here.
        SetCaptureControl(nullptr);
        lost->FClicked = false;
        lost->CaptureLost();
    }
    if (IsWithin(FMouseControl, c)) SetMouseControl(nullptr);
}

void TApplication::HandleException(TObject* sender) {
    std::string message = "Unknown error";
    try {
        // The exception is rethrown to read its message, so this must be called from inside a
        // catch handler; with no active exception, the rethrow calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {}
    if (OnException) {
        try {
            // A throwing handler is swallowed and the message box is skipped.
            OnException(sender, message);
        } catch (...) {}
        return;
    }
    MessageBoxA(nullptr, message.c_str(), Title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

TApplication& Application() {
    // A function-local static, built on the first call and shared by all later callers.
    static TApplication app;
    return app;
}
