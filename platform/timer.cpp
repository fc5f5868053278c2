// Timers on a hidden message window of the thread's own.
#include "platform/timer.h"

#include <map>

#include "platform/module.h"

namespace {

const char kTimerClass[] = "VexTimerWindow";

// Timer ids are never reused, so a WM_TIMER still queued for a deleted timer finds
// nothing.
std::map<UINT_PTR, TTimer*>& Timers() {
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

LRESULT CALLBACK TimerWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_TIMER) return DefWindowProcA(h, msg, wp, lp);
    auto it = Timers().find(static_cast<UINT_PTR>(wp));
    if (it == Timers().end()) return 0;
    TTimer* timer = it->second;
    try {
        if (timer->OnTimer) {
            // A copy: the handler may delete the timer and with it the function.
            TNotifyEvent handler = timer->OnTimer;
            handler(timer);
        }
    } catch (...) {
        Application().HandleException(timer);
    }
    return 0;
}

HWND TimerWindow() {
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TimerWindowProc;
        wc.hInstance = CodeModule();
        wc.lpszClassName = kTimerClass;
        RegisterClassA(&wc);
        return CreateWindowExA(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, CodeModule(), nullptr);
    }();
    return window;
}

UINT_PTR NextTimerId() {
    static UINT_PTR next = 1;
    return next++;
}

}  // namespace

TTimer::TTimer() { Update(); }

TTimer::~TTimer() {
    FEnabled = false;
    Update();
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == FInterval) return;
    FInterval = ms;
    Update();
}

void TTimer::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    Update();
}

void TTimer::Update() {
    if (FId) {
        KillTimer(TimerWindow(), FId);
        Timers().erase(FId);
        FId = 0;
    }
    if (!FEnabled || FInterval == 0) return;
    UINT_PTR id = NextTimerId();
    if (!SetTimer(TimerWindow(), id, FInterval, nullptr)) return;
    FId = id;
    Timers()[id] = this;
}
