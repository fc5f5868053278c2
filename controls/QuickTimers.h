// Periodic timers that are steadier than the window-message timer: a multimedia
// timer fires on the system's timer thread and posts each event to one hidden
// window, so handlers still run on the GUI thread. Everything here except the
// two period callbacks belongs to the GUI thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>

#include "controls/QuickLists.h"

// Posted to the timer window: wParam = the timer, lParam = 0.
constexpr UINT kQuickTimerMessage = 0x8FFC;

class TQuickCustomTimer;

// A routine and its object. Handlers are compared by routine alone, so a control
// can stop a shared timer only while it still drives it.
struct TTimerEvent {
    using Routine = void (*)(void* self, TQuickCustomTimer* sender);
    Routine routine = nullptr;
    void* self = nullptr;

    explicit operator bool() const { return routine != nullptr; }
    void operator()(TQuickCustomTimer* sender) const { routine(self, sender); }

    template <class T>
    struct MethodOf;
    template <class C>
    struct MethodOf<void (C::*)(TQuickCustomTimer*)> {
        using Class = C;
    };

    template <auto Method>
    static void Thunk(void* self, TQuickCustomTimer* sender) {
        using C = typename MethodOf<decltype(Method)>::Class;
        (static_cast<C*>(self)->*Method)(sender);
    }
    // TTimerEvent::Bind<&TKnob::RepeatTick>(knob)
    template <auto Method>
    static TTimerEvent Bind(typename MethodOf<decltype(Method)>::Class* obj) {
        return {&Thunk<Method>, obj};
    }
    template <auto Method>
    static Routine RoutineOf() {
        return &Thunk<Method>;
    }
};

class TQuickCustomTimer {
public:
    TQuickCustomTimer();
    virtual ~TQuickCustomTimer();
    TQuickCustomTimer(const TQuickCustomTimer&) = delete;
    TQuickCustomTimer& operator=(const TQuickCustomTimer&) = delete;

    int Interval() const { return FInterval; }
    void SetInterval(int ms);
    int Resolution() const { return FResolution; }
    void SetResolution(int ms) { FResolution = ms; }
    bool NoOverflow() const { return FNoOverflow; }
    void SetNoOverflow(bool on) { FNoOverflow = on; }
    bool Enabled() const { return FEnabled; }
    const TTimerEvent& OnTimer() const { return FOnTimer; }

    UINT TimerId() const { return FTimerId; }
    bool Pending() const { return FPending; }
    int MissedCount() const { return FMissedCount; }
    // Periods lost before the event being handled; steps use it to catch up.
    int LastMissed() const { return FLastMissed; }

    // A timer in a designer never runs.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool on) { FDesigning = on; }

    bool Start();
    void Stop();

    // What the system timer thread calls each period, chosen by NoOverflow at Start.
    static void CALLBACK PeriodElapsed(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    static void CALLBACK PeriodElapsedNoOverflow(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

protected:
    void SetEnabled(bool on);
    void SetOnTimer(TTimerEvent handler) { FOnTimer = handler; }

private:
    friend LRESULT CALLBACK QuickTimerWindowProc(HWND, UINT, WPARAM, LPARAM);
    void Purge();

    UINT FTimerId = 0;
    TTimerEvent FOnTimer;
    int FInterval = 100;
    int FResolution = 25;
    // Shared with the timer thread.
    std::atomic<int> FMissedCount{0};
    std::atomic<int> FLastMissed{0};
    bool FEnabled = false;
    bool FNoOverflow = false;
    std::atomic<bool> FPending{false};
    bool FDesigning = false;
};

class TQuickTimer : public TQuickCustomTimer {
public:
    using TQuickCustomTimer::SetEnabled;
    using TQuickCustomTimer::SetOnTimer;
};

using TTimerStep = void (*)(void* control);

struct TSharedTimerEntry {
    TTimerStep step = nullptr;
    void* control = nullptr;
};
// Two pointer-sized words: 8 bytes on i686, 16 on x86_64.
static_assert(sizeof(TSharedTimerEntry) == 2 * sizeof(void*));
static_assert(offsetof(TSharedTimerEntry, step) == 0 && offsetof(TSharedTimerEntry, control) == sizeof(void*));

// One system timer that steps every registered control; it runs while it has entries.
class TQuickSharedTimer : public TQuickCustomTimer {
public:
    TQuickSharedTimer();
    ~TQuickSharedTimer() override;

    // False when the system refuses the timer; then no entry is kept.
    bool Add(TTimerStep step, void* control);
    // Removes the first entry of control.
    void Remove(void* control);
    // Last entry first, so that a step may remove its own entry during the round.
    void Dispatch();
    int EntryCount() const { return FEntries.Count(); }
    TSharedTimerEntry Entry(int i) const {
        auto* e = static_cast<const TSharedTimerEntry*>(FEntries.Get(i));
        return e ? *e : TSharedTimerEntry{};
    }

private:
    static void DispatchEvent(void* self, TQuickCustomTimer* sender);

    TBufList FEntries{sizeof(TSharedTimerEntry), false};
};

// The process-wide repeat timer (knob, slider and arrow auto-repeat).
void StartRepeat(int interval, TTimerEvent handler);
void StopRepeat();
void StopRepeatIf(TTimerEvent::Routine routine);
TQuickTimer* RepeatTimer();  // nullptr before the first StartRepeat

// The process-wide smoothing timer (animations).
bool StartSmoothing(TTimerStep step, void* control);
void StopSmoothing(void* control);
void SetSmoothingTick(int ms);
int SmoothingTick();
TQuickSharedTimer* SmoothingTimer();  // nullptr before the first StartSmoothing

// nullptr until a timer first starts.
HWND QuickTimerWindow();
// Frees the shared timers and the timer window; also runs when the module unloads.
void QuickTimersShutdown();
