/*
 * Tests drive the quick timers through their public interface. Most tests enable a timer with a
 * 60-second interval so that the timer window exists but the system timer stays silent. They then
 * call the period callbacks themselves from a spare thread and drain the GUI thread's queue.
 * Recorder captures the sender, LastMissed and thread of each handled event. The repeat timer,
 * smoothing timer, timer window and the step globals live for the whole process, so tests reset
 * what they rely on with StopRepeat, StopSmoothing, QuickTimersShutdown or clear().
 */
#include "controls/QuickTimers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/test_messages.h"

namespace {

// Stand-in for the system timer thread where a test needs exact periods.
void OnTimerThread(const std::function<void()>& periods) { std::thread(periods).join(); }

// Passes the timer's address as the user word, exactly as Start hands it to timeSetEvent; the
// callback ignores the id and message, so zeros do.
void Period(TQuickCustomTimer& t) { TQuickCustomTimer::PeriodElapsed(0, 0, reinterpret_cast<DWORD_PTR>(&t), 0, 0); }
// Runs the overflow-guarded callback, which reads and writes FPending and FMissedCount on the
// calling thread.
void PeriodNoOverflow(TQuickCustomTimer& t) {
    TQuickCustomTimer::PeriodElapsedNoOverflow(0, 0, reinterpret_cast<DWORD_PTR>(&t), 0, 0);
}

// Handles everything queued now, without waiting; returns the exit code of a quit request taken.
std::optional<WPARAM> Drain() {
    // Holds the exit code of the last quit request seen, or nothing if none came.
    std::optional<WPARAM> quit;
    MSG m;
    // A null window with a 0..0 filter takes every message of this thread; WM_QUIT belongs to no
    // window, so it is recorded instead of dispatched.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT)
            quit = m.wParam;
        else
            DispatchMessageW(&m);
    }
    return quit;
}

// Takes the queued timer events out without handling them, as a busy GUI thread would leave them.
std::vector<MSG> TakeQueuedEvents() {
    // Filtering on the timer window and message leaves any other queued messages in place; the
    // taken messages can be handed to DispatchMessageW later.
    std::vector<MSG> taken;
    MSG m;
    while (PeekMessageW(&m, QuickTimerWindow(), kQuickTimerMessage, kQuickTimerMessage, PM_REMOVE)) taken.push_back(m);
    return taken;
}

// One record per handled event; threads shows that handlers run on the thread that pumps, not on
// the timer thread.
struct Recorder {
    std::vector<TQuickCustomTimer*> senders;
    std::vector<int> lastMissed;
    std::vector<DWORD> threads;
    void Tick(TQuickCustomTimer* t) {
        senders.push_back(t);
        lastMissed.push_back(t->LastMissed());
        threads.push_back(GetCurrentThreadId());
    }
    // A routine distinct from Tick that records the same way, so handlers can differ by routine
    // alone.
    void OtherTick(TQuickCustomTimer* t) { Tick(t); }
    TTimerEvent Handler() { return TTimerEvent::Bind<&Recorder::Tick>(this); }
};

// Never fires during a test; events come from the stand-in thread.
constexpr int kQuiet = 60000;

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on even
// if enabling failed.
void Quiet(TQuickTimer& t, Recorder& r, bool noOverflow = false) {
    t.SetInterval(kQuiet);
    t.SetNoOverflow(noOverflow);
    t.SetOnTimer(r.Handler());
    t.SetEnabled(true);
    ASSERT_TRUE(t.Enabled());
}

}  // namespace

// Uses a real 5 ms system timer; after SetEnabled(false), the synchronous kill and Purge together
// mean no further event can be handled, even after a 30 ms wait and a drain.
TEST(QuickTimer, DeliversPeriodicEventsOnTheGuiThreadAndStopsCleanly) {
    Recorder r;
    TQuickTimer t;
    EXPECT_EQ(t.Interval(), 100);
    EXPECT_EQ(t.Resolution(), 25);
    t.SetInterval(5);
    t.SetOnTimer(r.Handler());
    t.SetEnabled(true);
    ASSERT_TRUE(t.Enabled());
    ASSERT_NE(t.TimerId(), 0u);
    ASSERT_TRUE(PumpMessagesUntil([&] { return r.senders.size() >= 3; }, 5000));
    EXPECT_EQ(std::set<TQuickCustomTimer*>(r.senders.begin(), r.senders.end()), std::set<TQuickCustomTimer*>{&t});
    EXPECT_EQ(std::set<DWORD>(r.threads.begin(), r.threads.end()), std::set<DWORD>{GetCurrentThreadId()});

    t.SetEnabled(false);
    EXPECT_EQ(t.TimerId(), 0u);
    const size_t handled = r.senders.size();
    Sleep(30);
    Drain();
    EXPECT_EQ(r.senders.size(), handled);
}

TEST(QuickTimer, RefusedOrDesignTimeTimersRunNothing) {
    struct Case {
        int interval;
        bool designing;
        bool enabled;
    };
    // Intervals 0 and -1 (as UINT, the largest value) are expected to be refused, leaving Enabled
    // false; a designing timer reports Enabled but Start returns before any system timer is made.
    for (const Case& c : {Case{0, false, false}, Case{-1, false, false}, Case{5, true, true}}) {
        SCOPED_TRACE(testing::Message() << "interval=" << c.interval << " designing=" << c.designing);
        Recorder r;
        TQuickTimer t;
        t.SetDesigning(c.designing);
        t.SetInterval(c.interval);
        t.SetOnTimer(r.Handler());
        t.SetEnabled(true);
        EXPECT_EQ(t.Enabled(), c.enabled);
        EXPECT_EQ(t.TimerId(), 0u);
        Sleep(20);
        Drain();
        EXPECT_TRUE(r.senders.empty());
    }
}

// Re-enabling an enabled timer and setting the same interval both return early, so the queued
// event survives; a new interval calls Stop, whose Purge drops the queued event before the
// restart.
TEST(QuickTimer, RestartsOnlyWhenTheIntervalChanges) {
    Recorder r;
    TQuickTimer t;
    Quiet(t, r);
    const UINT id = t.TimerId();
    OnTimerThread([&] { Period(t); });
    t.SetEnabled(true);
    t.SetInterval(kQuiet);
    EXPECT_EQ(t.TimerId(), id);
    Drain();
    EXPECT_EQ(r.senders.size(), 1u);  // a restart would have dropped the queued event

    OnTimerThread([&] { Period(t); });
    t.SetInterval(kQuiet - 1);
    Drain();
    EXPECT_EQ(r.senders.size(), 1u);
    EXPECT_TRUE(t.Enabled());
    EXPECT_NE(t.TimerId(), 0u);
}

// Null, an arbitrary number, a non-timer address and a deleted timer's address all fail IsLive in
// the window procedure.
TEST(QuickTimer, IgnoresEventsThatNameNoLiveTimer) {
    Recorder r;
    TQuickTimer t;
    Quiet(t, r);
    auto* gone = new TQuickTimer();
    const WPARAM stale = reinterpret_cast<WPARAM>(gone);
    delete gone;
    for (WPARAM bogus : {WPARAM{0}, WPARAM{0x1234}, reinterpret_cast<WPARAM>(&r), stale})
        PostMessageW(QuickTimerWindow(), kQuickTimerMessage, bogus, 0);
    Drain();
    EXPECT_TRUE(r.senders.empty());
}

// The timer sits in local storage so that the test can see whether anything writes to it after its
// handler destroys it: the destructor clears the dispatch frame, and the window procedure then
// skips the FPending store.
TEST(QuickTimer, AHandlerMayDestroyItsOwnTimer) {
    alignas(TQuickTimer) unsigned char storage[sizeof(TQuickTimer)];
    auto* t = new (storage) TQuickTimer();
    struct Destroyer {
        TQuickTimer* timer;
        unsigned char* bytes;
        void Tick(TQuickCustomTimer*) {
            timer->~TQuickTimer();
            std::memset(bytes, 0xAB, sizeof(TQuickTimer));
        }
    } destroyer{t, storage};
    t->SetInterval(kQuiet);
    t->SetNoOverflow(true);
    t->SetOnTimer(TTimerEvent::Bind<&Destroyer::Tick>(&destroyer));
    t->SetEnabled(true);
    OnTimerThread([&] { PeriodNoOverflow(*t); });
    Drain();
    EXPECT_TRUE(std::all_of(storage, storage + sizeof(storage), [](unsigned char b) { return b == 0xAB; }));
}

// Six periods: the first posts and sets FPending, and the next five only raise MissedCount to 5.
// The first event reports LastMissed 0, and the next period moves the 5 into LastMissed and resets
// the count.
TEST(NoOverflow, BlockedGuiThreadGetsOneEventThenLearnsHowManyPeriodsItMissed) {
    Recorder r;
    TQuickTimer t;
    Quiet(t, r, true);
    OnTimerThread([&] {
        for (int i = 0; i < 6; ++i) PeriodNoOverflow(t);  // one event, then five periods while blocked
    });
    EXPECT_TRUE(t.Pending());
    EXPECT_EQ(t.MissedCount(), 5);
    Drain();
    EXPECT_EQ(r.lastMissed, std::vector<int>{0});
    EXPECT_FALSE(t.Pending());

    OnTimerThread([&] { PeriodNoOverflow(t); });
    Drain();
    EXPECT_EQ(r.lastMissed, (std::vector<int>{0, 5}));
    EXPECT_EQ(t.MissedCount(), 0);
}

// Real 5 ms timer in both modes. With NoOverflow the GUI thread waits until four periods have been
// missed and finds one queued event. Without it, events are collected every 5 ms until at least
// four are taken.
TEST(NoOverflow, RealTimerQueuesOneEventWhileTheGuiThreadIsBusyWithoutItEvery) {
    for (bool noOverflow : {true, false}) {
        SCOPED_TRACE(noOverflow);
        Recorder r;
        TQuickTimer t;
        t.SetInterval(5);
        t.SetResolution(1);
        t.SetNoOverflow(noOverflow);
        t.SetOnTimer(r.Handler());
        t.SetEnabled(true);
        ASSERT_TRUE(t.Enabled());

        // Busy: nothing is handled until at least four periods have passed.
        std::vector<MSG> queued;
        const DWORD start = GetTickCount();
        // Each mode waits on its own counter, capped at 5 seconds of tick count.
        while ((noOverflow ? t.MissedCount() : static_cast<int>(queued.size())) < 4 && GetTickCount() - start < 5000) {
            Sleep(5);
            if (!noOverflow)
                for (const MSG& m : TakeQueuedEvents()) queued.push_back(m);
        }
        if (noOverflow) queued = TakeQueuedEvents();
        const int missed = t.MissedCount();
        if (noOverflow) {
            ASSERT_GE(missed, 4);
            EXPECT_EQ(queued.size(), 1u);
        } else {
            EXPECT_GE(queued.size(), 4u);
        }
        // Dispatching the taken events runs the window procedure, which also clears FPending so
        // that the next period can post again.
        for (const MSG& m : queued) DispatchMessageW(&m);
        EXPECT_EQ(r.senders.size(), queued.size());

        ASSERT_TRUE(PumpMessagesUntil([&] { return r.senders.size() > queued.size(); }, 5000));
        // The missed count kept growing until the next post, so that event's LastMissed is at
        // least what was read; without NoOverflow LastMissed stays 0 throughout.
        if (noOverflow)
            EXPECT_GE(r.lastMissed[1], missed);
        else
            EXPECT_EQ(std::count(r.lastMissed.begin(), r.lastMissed.end(), 0), static_cast<long>(r.lastMissed.size()));
    }
}

// Queue order is a b a c a c. Stopping a collects b, c, c and reposts them last first as c, c, b,
// while the quit request with code 7 must still reach Drain.
TEST(Purge, StoppingATimerDropsOnlyItsOwnEventsAndKeepsTheQuitRequest) {
    Recorder r;
    TQuickTimer a, b;
    Quiet(a, r);
    Quiet(b, r);
    TQuickTimer c;
    c.SetInterval(kQuiet);
    c.SetOnTimer(TTimerEvent::Bind<&Recorder::OtherTick>(&r));
    c.SetEnabled(true);
    OnTimerThread([&] {
        Period(a);
        Period(b);
        Period(a);
        Period(c);
        Period(a);
        Period(c);
    });
    PostQuitMessage(7);
    a.SetEnabled(false);
    const std::optional<WPARAM> quit = Drain();
    // The others come back last collected first.
    EXPECT_EQ(r.senders, (std::vector<TQuickCustomTimer*>{&c, &c, &b}));
    ASSERT_TRUE(quit.has_value());
    EXPECT_EQ(*quit, 7u);
}

// Shared timers

namespace {

// step says which step function ran, 1 to 4.
struct Call {
    int step;
    void* control;
    bool operator==(const Call&) const = default;
};
// Steps are plain function pointers with no context, so they report through globals that each test
// clears.
std::vector<Call> g_calls;
// Controls whose SelfStoppingStep removes its own smoothing entry.
std::set<void*> g_stopsItself;

void StepOne(void* c) { g_calls.push_back({1, c}); }
void StepTwo(void* c) { g_calls.push_back({2, c}); }
void SelfStoppingStep(void* c) {
    g_calls.push_back({3, c});
    if (g_stopsItself.count(c)) StopSmoothing(c);
}

// Only their distinct addresses matter; they serve as control keys.
char c0, c1, c2, c3;

// Once armed, the last control's step ends the two last animations at once.
bool g_endTwo = false;
// Entries are added c0..c3 and dispatched last first, so c3 runs first; once armed it removes c3
// and c2, leaving two entries, and Dispatch then clamps its index and goes on with c1 and c0.
void StopsTheLastTwo(void* c) {
    g_calls.push_back({4, c});
    if (g_endTwo && c == &c3) {
        StopSmoothing(&c3);
        StopSmoothing(&c2);
    }
}

}  // namespace

// A repeated step and control pair is not added again, yet Add reports true. Remove for a control
// with no entry changes nothing, and the timer stops only when the last entry goes.
TEST(SharedTimer, KeepsOnePairOnceDispatchesLastFirstAndRemovesTheFirstOfAControl) {
    TQuickSharedTimer s;
    s.SetInterval(kQuiet);
    EXPECT_TRUE(s.Add(StepOne, &c1));
    EXPECT_TRUE(s.Enabled());
    EXPECT_TRUE(s.Add(StepOne, &c1));
    EXPECT_TRUE(s.Add(StepTwo, &c1));
    EXPECT_TRUE(s.Add(StepOne, &c2));
    EXPECT_EQ(s.EntryCount(), 3);

    g_calls.clear();
    s.Dispatch();
    EXPECT_EQ(g_calls, (std::vector<Call>{{1, &c2}, {2, &c1}, {1, &c1}}));

    s.Remove(&c1);
    g_calls.clear();
    s.Dispatch();
    EXPECT_EQ(g_calls, (std::vector<Call>{{2, &c1}, {1, &c2}}));

    s.Remove(&c3);
    s.Remove(&c2);
    EXPECT_TRUE(s.Enabled());
    s.Remove(&c1);
    EXPECT_EQ(s.EntryCount(), 0);
    EXPECT_FALSE(s.Enabled());
    EXPECT_EQ(s.TimerId(), 0u);
}

// timeSetEvent refuses interval 0, so Add clears the list it had just grown.
TEST(SharedTimer, AddDropsEveryEntryWhenTheSystemRefusesTheTimer) {
    TQuickSharedTimer s;
    s.SetInterval(0);
    EXPECT_FALSE(s.Add(StepOne, &c1));
    EXPECT_EQ(s.EntryCount(), 0);
    EXPECT_FALSE(s.Enabled());
}

// Whichever controls remove themselves mid-round, each control is still stepped exactly once. The
// entry count drops by the number removed, and the timer stays enabled while any entry remains.
TEST(Smoothing, AStepMayStopItsOwnSmoothingDuringTheRound) {
    const std::vector<std::set<void*>> cases{{&c1}, {&c3}, {&c0}, {&c0, &c2}, {&c0, &c1, &c2, &c3}};
    SetSmoothingTick(kQuiet);
    for (const auto& stopping : cases) {
        g_calls.clear();
        g_stopsItself.clear();
        // StartSmoothing runs each step once before adding it; g_stopsItself is empty here, so
        // nothing removes itself yet.
        for (void* c : {&c0, &c1, &c2, &c3}) ASSERT_TRUE(StartSmoothing(SelfStoppingStep, c));
        EXPECT_EQ(g_calls.size(), 4u);  // each step runs once at the start

        g_calls.clear();
        g_stopsItself = stopping;
        SmoothingTimer()->Dispatch();
        std::multiset<void*> called;
        for (const Call& c : g_calls) called.insert(c.control);
        EXPECT_EQ(called, (std::multiset<void*>{&c0, &c1, &c2, &c3}));
        EXPECT_EQ(SmoothingTimer()->EntryCount(), 4 - static_cast<int>(stopping.size()));
        EXPECT_EQ(SmoothingTimer()->Enabled(), stopping.size() < 4);

        g_stopsItself.clear();
        // Empties the smoothing timer so that the next case starts from four fresh entries.
        for (void* c : {&c0, &c1, &c2, &c3}) StopSmoothing(c);
        EXPECT_FALSE(SmoothingTimer()->Enabled());
    }
}

TEST(Smoothing, StepsRunAtOnceThenOnTheSharedTick) {
    EXPECT_EQ(SmoothingTick(), 24);
    EXPECT_EQ(SmoothingTimer(), nullptr);
    // With no smoothing timer yet, StopSmoothing does nothing.
    StopSmoothing(&c1);

    g_calls.clear();
    // The first StartSmoothing creates the timer with NoOverflow and the current tick, after
    // running the step once.
    ASSERT_TRUE(StartSmoothing(StepOne, &c1));
    EXPECT_EQ(g_calls.size(), 1u);
    TQuickSharedTimer* s = SmoothingTimer();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Interval(), 24);
    EXPECT_TRUE(s->NoOverflow());
    EXPECT_TRUE(s->Enabled());

    // SetInterval restarts the enabled timer, so real 5 ms periods then bring the call count to
    // four.
    SetSmoothingTick(5);
    EXPECT_EQ(s->Interval(), 5);
    EXPECT_TRUE(s->Enabled());
    EXPECT_TRUE(PumpMessagesUntil([] { return g_calls.size() >= 4; }, 5000));

    StopSmoothing(&c1);
    EXPECT_FALSE(s->Enabled());
    EXPECT_EQ(s->TimerId(), 0u);
}

// With the same interval, SetInterval and SetEnabled both return early, so the queued event
// survives and reaches whichever handler is set when it is handled. A new interval purges the
// event during the restart.
TEST(Repeat, SameIntervalKeepsThePhaseAndOnlyTakesTheNewHandler) {
    Recorder first, second;
    StopRepeat();
    EXPECT_EQ(RepeatTimer(), nullptr);
    StartRepeat(kQuiet, first.Handler());
    TQuickTimer* t = RepeatTimer();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->NoOverflow());
    EXPECT_TRUE(t->Enabled());

    OnTimerThread([&] { PeriodNoOverflow(*t); });
    StartRepeat(kQuiet, second.Handler());
    Drain();
    EXPECT_TRUE(first.senders.empty());
    EXPECT_EQ(second.senders.size(), 1u);

    OnTimerThread([&] { PeriodNoOverflow(*t); });
    StartRepeat(kQuiet - 1, second.Handler());
    Drain();
    EXPECT_EQ(second.senders.size(), 1u);
    EXPECT_EQ(t->Interval(), kQuiet - 1);
    EXPECT_TRUE(t->Enabled());
}

// StopRepeatIf compares routines only, and each bound method has its own Thunk instance, so Tick
// and OtherTick differ.
TEST(Repeat, StopRepeatIfStopsOnlyTheCurrentRoutine) {
    Recorder r;
    StartRepeat(kQuiet, TTimerEvent::Bind<&Recorder::Tick>(&r));
    StopRepeatIf(TTimerEvent::RoutineOf<&Recorder::OtherTick>());
    EXPECT_TRUE(RepeatTimer()->Enabled());
    StopRepeatIf(TTimerEvent::RoutineOf<&Recorder::Tick>());
    EXPECT_FALSE(RepeatTimer()->Enabled());

    StartRepeat(kQuiet, TTimerEvent::Bind<&Recorder::OtherTick>(&r));
    EXPECT_TRUE(RepeatTimer()->Enabled());
    StopRepeat();
    EXPECT_FALSE(RepeatTimer()->Enabled());
    EXPECT_EQ(RepeatTimer()->TimerId(), 0u);
}

// Registers a class with the default procedure under the timer window's name in the process
// module; an event must still reach the handler.
TEST(TimerWindow, ReplacesAForeignClassOfTheSameName) {
    WNDCLASSW foreign{};
    foreign.lpfnWndProc = DefWindowProcW;
    foreign.hInstance = GetModuleHandleW(nullptr);
    foreign.lpszClassName = L"TTimerWindow";
    ASSERT_NE(RegisterClassW(&foreign), 0);

    Recorder r;
    TQuickTimer t;
    Quiet(t, r);
    OnTimerThread([&] { Period(t); });
    Drain();
    EXPECT_EQ(r.senders, std::vector<TQuickCustomTimer*>{&t});
}

// Deleting the shared timers stops them; clearing g_window makes the next Start create a new
// window.
TEST(TimerWindow, ShutdownFreesTheSharedTimersAndTheWindowAndTimersStillStartAfterwards) {
    Recorder r;
    StartRepeat(kQuiet, r.Handler());
    ASSERT_TRUE(StartSmoothing(StepOne, &c1));
    ASSERT_NE(QuickTimerWindow(), nullptr);
    const HWND old = QuickTimerWindow();

    QuickTimersShutdown();
    EXPECT_EQ(RepeatTimer(), nullptr);
    EXPECT_EQ(SmoothingTimer(), nullptr);
    EXPECT_EQ(QuickTimerWindow(), nullptr);
    EXPECT_FALSE(IsWindow(old));

    TQuickTimer t;
    Quiet(t, r);
    OnTimerThread([&] { Period(t); });
    Drain();
    EXPECT_EQ(r.senders, std::vector<TQuickCustomTimer*>{&t});
}

// Shuts down first so that no window exists; a designing timer's Start returns before
// EnsureTimerWindow, so the window is still absent.
TEST(TimerWindow, IsAHiddenWindowOfItsClassThatHandlesOnlyTimerEvents) {
    QuickTimersShutdown();
    Recorder r;
    TQuickTimer designed;
    designed.SetDesigning(true);
    designed.SetEnabled(true);
    EXPECT_EQ(QuickTimerWindow(), nullptr);

    TQuickTimer t;
    Quiet(t, r);
    const HWND w = QuickTimerWindow();
    ASSERT_NE(w, nullptr);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    EXPECT_STREQ(cls, L"TTimerWindow");
    EXPECT_FALSE(IsWindowVisible(w));
    // Message-only, so broadcasts never reach it; a search among message-only windows finds it.
    EXPECT_NE(GetAncestor(w, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"TTimerWindow", nullptr), w);

    OnTimerThread([&] { Period(t); });
    MSG m{};
    // Peeks without removing to check the posted layout: the message, the timer as wParam and
    // lParam 0.
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, 0x8FFCu);
    EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(&t));
    EXPECT_EQ(m.lParam, 0);
    Drain();
    // A sent event calls the window procedure directly and returns 0; the handler still runs.
    EXPECT_EQ(SendMessageW(w, 0x8FFC, reinterpret_cast<WPARAM>(&t), 0), 0);
    EXPECT_EQ(r.senders, (std::vector<TQuickCustomTimer*>{&t, &t}));

    // Anything else gets the default handling, which keeps a window text.
    SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc"));
    EXPECT_EQ(GetWindowTextLengthW(w), 3);
}

TEST(Smoothing, AStepThatEndsOtherAnimationsTooNeverRunsARemovedEntry) {
    SetSmoothingTick(kQuiet);
    for (void* c : {&c0, &c1, &c2, &c3}) ASSERT_TRUE(StartSmoothing(StopsTheLastTwo, c));
    g_calls.clear();
    g_endTwo = true;
    SmoothingTimer()->Dispatch();
    EXPECT_EQ(g_calls, (std::vector<Call>{{4, &c3}, {4, &c1}, {4, &c0}}));
    EXPECT_EQ(SmoothingTimer()->EntryCount(), 2);
}

// Destroying the window makes PostMessageW fail, so PeriodElapsedNoOverflow clears the FPending
// flag it had just set.
TEST(NoOverflow, AnEventThatCouldNotBePostedLeavesNothingPending) {
    Recorder r;
    TQuickTimer t;
    Quiet(t, r, true);
    ASSERT_TRUE(DestroyWindow(QuickTimerWindow()));
    OnTimerThread([&] { PeriodNoOverflow(t); });
    EXPECT_FALSE(t.Pending());
    QuickTimersShutdown();  // forgets the destroyed window
}
