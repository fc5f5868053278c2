#include "controls/QuickTimers.h"

#include <mmsystem.h>

#include <algorithm>
#include <vector>

#include "platform/module.h"

LRESULT CALLBACK QuickTimerWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

namespace {

constexpr wchar_t kClassName[] = L"TTimerWindow";

// Written on the GUI thread before any system timer exists, read by the timer thread.
std::atomic<HWND> g_window{nullptr};

// Timers alive in this module. An event is honoured only for one of them: any
// process can post to the window, and its wParam is called through.
std::vector<TQuickCustomTimer*>& LiveTimers() {
    static auto* live = new std::vector<TQuickCustomTimer*>();
    return *live;
}

bool IsLive(const TQuickCustomTimer* t) {
    const auto& live = LiveTimers();
    return std::find(live.begin(), live.end(), t) != live.end();
}

// Events being handled, innermost first, so that a timer destroyed by its own
// handler is not touched afterwards.
struct DispatchFrame {
    TQuickCustomTimer* timer;
    DispatchFrame* outer;
};
DispatchFrame* g_frames = nullptr;

TQuickTimer* g_repeat = nullptr;
TQuickSharedTimer* g_smoothing = nullptr;
int g_smoothingTick = 24;

bool EnsureTimerWindow() {
    if (g_window.load()) return true;
    HINSTANCE inst = CodeModule();
    WNDCLASSW wc{};
    if (GetClassInfoW(inst, kClassName, &wc) && wc.lpfnWndProc != &QuickTimerWindowProc)
        UnregisterClassW(kClassName, inst);
    if (!GetClassInfoW(inst, kClassName, &wc)) {
        wc = WNDCLASSW{};
        wc.lpfnWndProc = &QuickTimerWindowProc;
        wc.hInstance = inst;
        wc.lpszClassName = kClassName;
        if (!RegisterClassW(&wc)) return false;
    } else if (wc.lpfnWndProc != &QuickTimerWindowProc) {
        // A foreign class that could not be replaced would misread our events.
        return false;
    }
    // Message-only: hidden, needs no display, and not reached by broadcasts.
    HWND w = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst, nullptr);
    g_window.store(w);
    return w != nullptr;
}

struct ShutdownAtUnload {
    ~ShutdownAtUnload() { QuickTimersShutdown(); }
} g_shutdownAtUnload;

}  // namespace

LRESULT CALLBACK QuickTimerWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kQuickTimerMessage) return DefWindowProcW(w, msg, wp, lp);
    auto* timer = reinterpret_cast<TQuickCustomTimer*>(wp);
    if (!IsLive(timer)) return 0;
    DispatchFrame frame{timer, g_frames};
    g_frames = &frame;
    try {
        if (timer->FOnTimer) timer->FOnTimer(timer);
    } catch (...) {
        // Nothing may unwind into the system's dispatcher.
    }
    g_frames = frame.outer;
    if (frame.timer) frame.timer->FPending.store(false);
    return 0;
}

// TQuickCustomTimer

TQuickCustomTimer::TQuickCustomTimer() { LiveTimers().push_back(this); }

TQuickCustomTimer::~TQuickCustomTimer() {
    Stop();
    auto& live = LiveTimers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (DispatchFrame* f = g_frames; f; f = f->outer)
        if (f->timer == this) f->timer = nullptr;
}

void TQuickCustomTimer::SetEnabled(bool on) {
    if (on == FEnabled) return;
    if (on) {
        FPending = false;
        FEnabled = Start();
    } else {
        Stop();
        FEnabled = false;
    }
}

void TQuickCustomTimer::SetInterval(int ms) {
    if (ms == FInterval) return;
    Stop();
    FInterval = ms;
    if (FEnabled) FEnabled = Start();
}

bool TQuickCustomTimer::Start() {
    if (FDesigning) return true;
    Stop();
    if (!EnsureTimerWindow()) return false;
    FMissedCount = 0;
    // Synchronous kill: once Stop returns no callback can still post for this timer.
    FTimerId = timeSetEvent(static_cast<UINT>(FInterval), static_cast<UINT>(FResolution),
                            FNoOverflow ? &PeriodElapsedNoOverflow : &PeriodElapsed, reinterpret_cast<DWORD_PTR>(this),
                            TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    return FTimerId != 0;
}

void TQuickCustomTimer::Stop() {
    if (FTimerId == 0) return;
    timeKillEvent(FTimerId);
    FTimerId = 0;
    Purge();
    FPending = false;
    FMissedCount = 0;
    FLastMissed = 0;
}

void TQuickCustomTimer::Purge() {
    HWND w = g_window.load();
    if (!w) return;
    std::vector<MSG> others;
    bool quit = false;
    WPARAM exitCode = 0;
    MSG m;
    // Posted messages only: handling a sent message here could re-enter Stop.
    while (PeekMessageW(&m, w, kQuickTimerMessage, kQuickTimerMessage, PM_REMOVE | PM_QS_POSTMESSAGE)) {
        if (m.message == WM_QUIT) {
            quit = true;
            exitCode = m.wParam;
        } else if (m.wParam != reinterpret_cast<WPARAM>(this)) {
            others.push_back(m);
        }
    }
    // The last collected goes back first. Which of two timers' events comes first
    // means nothing (one timer's events are all alike), so this order stays.
    for (auto o = others.rbegin(); o != others.rend(); ++o) {
        if (PostMessageW(w, o->message, o->wParam, o->lParam)) continue;
        // A lost event must not leave its timer waiting for ever, as in PeriodElapsedNoOverflow.
        auto* t = reinterpret_cast<TQuickCustomTimer*>(o->wParam);
        if (IsLive(t)) t->FPending = false;
    }
    if (quit) PostQuitMessage(static_cast<int>(exitCode));
}

void CALLBACK TQuickCustomTimer::PeriodElapsed(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    HWND w = g_window.load();
    if (w) PostMessageW(w, kQuickTimerMessage, static_cast<WPARAM>(user), 0);
}

void CALLBACK TQuickCustomTimer::PeriodElapsedNoOverflow(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* t = reinterpret_cast<TQuickCustomTimer*>(user);
    HWND w = g_window.load();
    if (!w) return;
    if (t->FPending) {
        ++t->FMissedCount;
        return;
    }
    t->FPending = true;
    t->FLastMissed = t->FMissedCount.load();
    t->FMissedCount = 0;
    // A full queue must not leave the timer waiting forever for an event that never comes.
    if (!PostMessageW(w, kQuickTimerMessage, static_cast<WPARAM>(user), 0)) t->FPending = false;
}

// TQuickSharedTimer

TQuickSharedTimer::TQuickSharedTimer() { SetOnTimer({&DispatchEvent, this}); }

TQuickSharedTimer::~TQuickSharedTimer() { Stop(); }

void TQuickSharedTimer::DispatchEvent(void* self, TQuickCustomTimer*) {
    static_cast<TQuickSharedTimer*>(self)->Dispatch();
}

bool TQuickSharedTimer::Add(TTimerStep step, void* control) {
    for (int i = 0; i < FEntries.Count(); ++i) {
        const TSharedTimerEntry e = Entry(i);
        if (e.step == step && e.control == control) return true;
    }
    *static_cast<TSharedTimerEntry*>(FEntries.Add()) = {step, control};
    SetEnabled(true);
    if (!Enabled()) FEntries.Clear();
    return Enabled();
}

void TQuickSharedTimer::Remove(void* control) {
    for (int i = 0; i < FEntries.Count(); ++i) {
        if (Entry(i).control == control) {
            FEntries.Delete(i);
            if (FEntries.Count() == 0) SetEnabled(false);
            return;
        }
    }
}

void TQuickSharedTimer::Dispatch() {
    for (int i = FEntries.Count() - 1; i >= 0; --i) {
        // A step that removed more than its own entry must not send us past the end.
        if (i >= FEntries.Count()) {
            i = FEntries.Count();
            continue;
        }
        // Copied first: the step may hand its buffer back to the pool.
        const TSharedTimerEntry e = Entry(i);
        e.step(e.control);
    }
}

// Shared timers

void StartRepeat(int interval, TTimerEvent handler) {
    if (!g_repeat) {
        g_repeat = new TQuickTimer();
        g_repeat->SetNoOverflow(true);
    }
    g_repeat->SetOnTimer(handler);
    g_repeat->SetInterval(interval);
    g_repeat->SetEnabled(true);
}

void StopRepeat() {
    if (g_repeat) g_repeat->SetEnabled(false);
}

void StopRepeatIf(TTimerEvent::Routine routine) {
    if (g_repeat && g_repeat->OnTimer().routine == routine) g_repeat->SetEnabled(false);
}

TQuickTimer* RepeatTimer() { return g_repeat; }

bool StartSmoothing(TTimerStep step, void* control) {
    if (!g_smoothing) {
        g_smoothing = new TQuickSharedTimer();
        g_smoothing->SetNoOverflow(true);
        g_smoothing->SetInterval(g_smoothingTick);
    }
    step(control);
    return g_smoothing->Add(step, control);
}

void StopSmoothing(void* control) {
    if (g_smoothing) g_smoothing->Remove(control);
}

void SetSmoothingTick(int ms) {
    g_smoothingTick = ms;
    if (g_smoothing) g_smoothing->SetInterval(ms);
}

int SmoothingTick() { return g_smoothingTick; }

TQuickSharedTimer* SmoothingTimer() { return g_smoothing; }

HWND QuickTimerWindow() { return g_window.load(); }

void QuickTimersShutdown() {
    delete g_repeat;
    g_repeat = nullptr;
    delete g_smoothing;
    g_smoothing = nullptr;
    if (HWND w = g_window.exchange(nullptr)) DestroyWindow(w);
    UnregisterClassW(kClassName, CodeModule());
}
