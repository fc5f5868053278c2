/*
 * Drives a plug-in editor inside the host's window for scripted runs, using synthesized mouse
 * messages, message pumping and screen captures. Controls are found through the kControls table of
 * named rectangles or given as X,Y. Wait pumps the thread's messages and, through FitOnResize,
 * resizes the window whenever the recorded messages show an editor resize. For menus and dialogs,
 * a 50 ms thread timer in the file-wide gWatch catches the next popup, runs one action on it and
 * then posts Escape, so DuringNextModal must be armed before the click that opens it.
 * RunEditorCommand turns command-line words into these calls.
 */
#include "companions/host/editor_driver.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "platform/png_writer.h"

namespace {

// Pairs a control's name with its rectangle in the editor's client coordinates.
struct TNamedArea {
    const char* Name;
    RECT Area;  // left, top, right, bottom on the editor
};

// Converts position and size to RECT edges, e.g. Box(384, 23, 13, 13) gives {384, 23, 397, 36}.
constexpr RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

// Where the editor's controls sit, by their names.
const TNamedArea kControls[] = {
    {"LevelWheel", Box(384, 23, 13, 13)},
    {"PanWheel", Box(347, 23, 13, 13)},
    {"ToneWheel", Box(42, 136, 17, 17)},
    {"Osc1DistortWheel", Box(147, 50, 17, 17)},
    {"Osc1FreqSlider", Box(142, 15, 184, 12)},
    {"Osc1WidthSlider", Box(142, 30, 184, 12)},
    {"Osc1SweepWheel", Box(209, 50, 17, 17)},
    {"Osc1DecayWheel", Box(178, 50, 17, 17)},
    {"Osc1MixWheel", Box(302, 50, 17, 17)},
    {"Osc2ShapeWheel", Box(209, 136, 17, 17)},
    {"Osc2FreqSlider", Box(142, 101, 184, 12)},
    {"Osc2WidthSlider", Box(142, 116, 184, 12)},
    {"Osc2AttackWheel", Box(147, 136, 17, 17)},
    {"Osc2DecayWheel", Box(178, 136, 17, 17)},
    {"Osc2MixWheel", Box(302, 136, 17, 17)},
    {"WaveFormWheel", Box(36, 6, 66, 9)},
    {"WaveTuneWheel", Box(42, 27, 17, 17)},
    {"WaveMixWheel", Box(75, 27, 17, 17)},
    {"RetriggerWheel", Box(9, 91, 17, 17)},
    {"TrigDelayWheel", Box(42, 91, 17, 17)},
    {"TrigDecayWheel", Box(75, 91, 17, 17)},
    {"Osc2ReleaseWheel", Box(240, 136, 17, 17)},
    {"PhaseSwitchBtn", Box(240, 64, 21, 17)},
    {"ClickWheel", Box(75, 136, 17, 17)},
    {"MuteWheel", Box(36, 70, 66, 9)},
    {"VelToOsc1FreqWheel", Box(116, 11, 17, 17)},
    {"VelToOsc1MixWheel", Box(271, 50, 17, 17)},
    {"VelToOsc2FreqWheel", Box(116, 97, 17, 17)},
    {"VelToOsc2MixWheel", Box(271, 136, 17, 17)},
    {"VelToWaveTuneWheel", Box(9, 27, 17, 17)},
    {"VelToToneWheel", Box(9, 136, 17, 17)},
    {"VelToOsc1DistWheel", Box(116, 50, 17, 17)},
    {"Osc1ModeBtn", Box(240, 47, 21, 17)},
    {"Osc2RingWheel", Box(116, 136, 17, 17)},
    {"MorphToCombo", Box(83, 187, 70, 14)},
    {"SendLevelWheel", Box(384, 79, 13, 13)},
    {"SendWheel", Box(348, 79, 14, 11)},
    {"ModWheel", Box(162, 178, 8, 62)},
    {"PatchCombo", Box(338, 129, 70, 14)},
    {"KbBtn", Box(335, 155, 20, 13)},
    {"DecBankBtn", Box(363, 157, 13, 11)},
    {"IncBankBtn", Box(376, 157, 13, 11)},
    {"AutoPatchBtn", Box(389, 157, 21, 11)},
    {"MIDIKb", Box(176, 172, 237, 74)},
};

// One modal action waits at a time; the timer that watches for it runs on this thread.
struct TModalWatch {
    // Taken exactly once by WatchTick, which moves it out before running it.
    std::function<void(HWND)> Action;
    // The host's main window, which is left out of the popup search and lets the destructor tell
    // whether this driver armed the watch.
    HWND Host = nullptr;
    // Tick counts: Armed starts the timeout, and Seen is the first tick a popup was found, with 0
    // meaning none yet.
    DWORD Armed = 0, Seen = 0;
    // Milliseconds to wait after the popup first appears before acting, so it can finish drawing.
    int Delay = 0;
    // Id of the thread timer from SetTimer with no window; 0 when none is running.
    UINT_PTR Timer = 0;
} gWatch;

// The watch gives up if no popup appears within this time of arming; once a popup has been seen
// the timeout no longer applies.
constexpr DWORD kModalTimeoutMs = 5000;

// Kills the timer first, then resets every field, which also drops any pending action.
void StopWatch() {
    if (gWatch.Timer) KillTimer(nullptr, gWatch.Timer);
    gWatch = TModalWatch{};
}

// Fires every 50 ms, also inside the modal loop of a menu or dialog. The unsigned tick subtraction
// stays correct across a wrap. Example: with Delay 200, a popup first seen at tick T is acted on
// at the first tick at or after T+200.
void CALLBACK WatchTick(HWND, UINT, UINT_PTR, DWORD) {
    const DWORD now = GetTickCount();
    const std::vector<HWND> popups = TEditorDriver::OpenPopups(gWatch.Host);
    if (popups.empty()) {
        if (now - gWatch.Armed > kModalTimeoutMs) StopWatch();
        return;
    }
    if (!gWatch.Seen) gWatch.Seen = now;
    if (now - gWatch.Seen < static_cast<DWORD>(gWatch.Delay)) return;
    // The action may pump messages; this tick must not run again meanwhile.
    std::function<void(HWND)> action = std::move(gWatch.Action);
    const HWND top = popups.front();
    // Ends the watch before the action runs, so each arming serves exactly one popup.
    StopWatch();
    if (action) action(top);
    // A dialog takes keys in its focused field, a menu in its own window.
    HWND focus = GetFocus();
    const HWND target = focus && (focus == top || IsChild(top, focus)) ? focus : top;
    // Posted rather than sent, so the popup closes once the modal loop resumes after this callback
    // returns.
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
}

// Collects visible top-level windows of this thread other than the host; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectPopup(HWND w, LPARAM data) {
    auto* found = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(data);
    if (w != found->first && IsWindowVisible(w) && !GetParent(w)) found->second.push_back(w);
    return TRUE;
}

RECT Union(const RECT& a, const RECT& b) {
    RECT u;
    UnionRect(&u, &a, &b);
    return u;
}

// An S_FALSE result from CoInitializeEx also counts as success and must be balanced, so
// CoUninitialize runs whenever SUCCEEDED holds. The throw comes after that cleanup so the balance
// is never skipped.
void SaveScreen(const RECT& area, const std::string& path) {
    int stride = 0;
    const std::vector<BYTE> pixels = CaptureScreen(area, stride);
    const HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool saved = !pixels.empty() && SavePng(path, pixels, area.right - area.left, area.bottom - area.top, stride);
    if (SUCCEEDED(co)) CoUninitialize();
    if (!saved) throw EEditorDriver("cannot write the picture " + path);
}

}  // namespace

// Stops the watch only if it was armed for this driver's window.
TEditorDriver::~TEditorDriver() {
    if (gWatch.Host == FProgram.MainWindow()) StopWatch();
}

// Names come out in table order.
std::vector<std::string> TEditorDriver::ControlNames() {
    std::vector<std::string> names;
    for (const TNamedArea& c : kControls) names.push_back(c.Name);
    return names;
}

// Only windows of the calling thread are searched, which is the thread that runs the modal loops.
std::vector<HWND> TEditorDriver::OpenPopups(HWND host) {
    std::pair<HWND, std::vector<HWND>> found{host, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectPopup, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

// Names are tried before coordinates; a name gives the rectangle's centre, e.g. LevelWheel gives
// ((384+397)/2, (23+36)/2) = (390, 29). Otherwise "X,Y" needs digits ending exactly at the comma
// and nothing after Y, with both values from 0 to 4095, so "10,20" passes while "10,20px" and
// "-5,3" throw.
POINT TEditorDriver::TargetPoint(const std::string& target) const {
    for (const TNamedArea& c : kControls)
        if (target == c.Name) return POINT{(c.Area.left + c.Area.right) / 2, (c.Area.top + c.Area.bottom) / 2};
    const size_t comma = target.find(',');
    if (comma != std::string::npos) {
        char* end = nullptr;
        const long x = std::strtol(target.c_str(), &end, 10);
        if (end == target.c_str() + comma) {
            const char* y0 = target.c_str() + comma + 1;
            const long y = std::strtol(y0, &end, 10);
            if (end != y0 && *end == 0 && x >= 0 && y >= 0 && x < 4096 && y < 4096)
                return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
        }
    }
    throw EEditorDriver("no control or point \"" + target + "\" on the editor (a name from \"controls\", or X,Y)");
}

// Sizes the host window so its client area matches the editor's; AdjustWindowRectEx adds the frame
// for the current styles, with no menu. Without an editor window it does nothing.
void TEditorDriver::Fit(TVelvoPlug* plug) {
    const HWND window = FProgram.MainWindow();
    RECT client{};
    if (!plug->EditorHandle || !GetClientRect(plug->EditorHandle, &client)) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    RECT outer = client;
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// FMessagesSeen indexes the recorded host messages, so each is examined once; a resize message
// refits only while an editor is shown.
void TEditorDriver::FitOnResize() {
    const auto& messages = FProgram.Messages;
    for (; FMessagesSeen < messages.size(); ++FMessagesSeen)
        if (messages[FMessagesSeen].Id == kHostEditorResized && FShown) Fit(FShown);
}

// Earlier messages are marked as seen so old resize notices cause no refit. The editor message
// carrying the window handle asks the plug-in to build its editor there, and the short Wait lets
// it paint.
void TEditorDriver::Show(TVelvoPlug* plug) {
    const HWND window = FProgram.MainWindow();
    if (!window) throw EEditorDriver("the host has no window to show the editor in (no display?)");
    FMessagesSeen = FProgram.Messages.size();
    FProgram.HandleMessage(plug, kMsgEditor, 0, reinterpret_cast<intptr_t>(window));
    if (!plug->EditorHandle) throw EEditorDriver("the plug-in gave no editor window");
    FShown = plug;
    SetWindowPos(plug->EditorHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Fit(plug);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Wait(50);
}

// The editor message with value 0 asks the plug-in to take its editor back.
void TEditorDriver::Hide(TVelvoPlug* plug) {
    FProgram.HandleMessage(plug, kMsgEditor, 0, 0);
    if (FShown == plug) FShown = nullptr;
    ShowWindow(FProgram.MainWindow(), SW_HIDE);
    Wait(20);
}

// Messages are sent to the innermost visible child under the point. SendMessage does not return
// while a menu or dialog opened by the press runs its modal loop, so any watch must be armed
// beforehand. IsWindow guards the release in case the press destroyed the target.
void TEditorDriver::Click(TVelvoPlug* plug, const std::string& target, TPressButton button) {
    const POINT on = TargetPoint(target);
    const HWND panel = plug->EditorHandle;
    if (!panel || !IsWindowVisible(panel)) throw EEditorDriver("the editor is not shown (show-editor first)");
    POINT screen = on;
    ClientToScreen(panel, &screen);
    // The innermost shown window under the point takes the mouse, as the system would pick it.
    HWND w = panel;
    // ChildWindowFromPointEx returns w itself when no child covers the point, and null when the
    // point lies outside; either ends the descent.
    for (;;) {
        POINT p = screen;
        ScreenToClient(w, &p);
        HWND child = ChildWindowFromPointEx(w, p, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!child || child == w) break;
        w = child;
    }
    POINT local = screen;
    ScreenToClient(w, &local);
    const LPARAM at = MAKELPARAM(local.x, local.y);
    const bool left = button == TPressButton::Left;
    // Puts the real cursor at the same point the messages carry.
    SetCursorPos(screen.x, screen.y);
    SendMessageA(w, WM_MOUSEMOVE, 0, at);
    SendMessageA(w, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON, at);
    if (IsWindow(w)) SendMessageA(w, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, at);
    Wait(30);
}

// Makes at least one pass even for 0 ms, pumping all queued messages and checking for resizes,
// then sleeps 5 ms between passes until the time is up.
void TEditorDriver::Wait(int ms) {
    const DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        FitOnResize();
        if (static_cast<int>(GetTickCount() - start) >= ms) break;
        Sleep(5);
    } while (true);
}

// Forces a full repaint of the frame and children, waits for it, then saves the screen pixels
// inside the window's outer rectangle.
void TEditorDriver::Shot(const std::string& path) {
    const HWND window = FProgram.MainWindow();
    if (!window || !IsWindowVisible(window)) throw EEditorDriver("the host's window is not shown (show-editor first)");
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Wait(200);
    RECT r;
    GetWindowRect(window, &r);
    SaveScreen(r, path);
}

// Replaces any earlier watch. A windowless timer reaches this thread through whatever message loop
// is running, including a modal one.
void TEditorDriver::DuringNextModal(std::function<void(HWND)> action, int delayMs) {
    StopWatch();
    gWatch.Action = std::move(action);
    gWatch.Host = FProgram.MainWindow();
    gWatch.Armed = GetTickCount();
    gWatch.Delay = delayMs;
    gWatch.Timer = SetTimer(nullptr, 0, 50, WatchTick);
    if (!gWatch.Timer) throw EEditorDriver("no timer to watch for the menu or dialog");
}

// Captures the union of the host window and the popup. Errors are printed instead of thrown
// because the lambda runs inside the timer callback.
void TEditorDriver::ShotNextModal(const std::string& path) {
    const HWND host = FProgram.MainWindow();
    DuringNextModal([host, path](HWND top) {
        RECT a, b;
        GetWindowRect(host, &a);
        GetWindowRect(top, &b);
        try {
            SaveScreen(Union(a, b), path);
        } catch (const EEditorDriver& e) {
            std::fprintf(stderr, "velvo_host: %s\n", e.what());
        }
    });
}

const char kEditorCommandsUsage[] =
    "\n"
    "editor commands (TARGET is a control's name, see \"controls\", or X,Y on the editor):\n"
    "  show-editor               embeds the editor in the host's window and shows it\n"
    "  hide-editor               takes the editor back and hides the window\n"
    "  click TARGET              a left press and release\n"
    "  rclick TARGET             a right press and release (menus, the name dialog)\n"
    "  wait MS                   runs the window's messages for MS milliseconds\n"
    "  shot FILE                 the host's window as a PNG picture\n"
    "  shot-modal FILE           the next menu or dialog is photographed with the window, then closed\n"
    "  controls                  the names of the editor's controls\n";

// Returns the index of the first word after the command and its argument, or 0 when the word is no
// editor command. plug() is called only by commands that need an instance.
size_t RunEditorCommand(TEditorDriver& driver, const std::vector<std::string>& a, size_t i,
                        const std::function<TVelvoPlug*()>& plug) {
    const std::string& c = a[i];
    auto arg = [&]() -> const std::string& {
        if (i + 1 >= a.size()) throw EEditorDriver("\"" + c + "\" needs 1 argument(s)");
        return a[i + 1];
    };
    if (c == "show-editor") {
        driver.Show(plug());
        return i + 1;
    }
    if (c == "hide-editor") {
        driver.Hide(plug());
        return i + 1;
    }
    if (c == "click" || c == "rclick") {
        driver.Click(plug(), arg(), c == "click" ? TPressButton::Left : TPressButton::Right);
        return i + 2;
    }
    if (c == "wait") {
        char* end = nullptr;
        const long ms = std::strtol(arg().c_str(), &end, 10);
        // Any characters left after the number, a negative value or more than 600000 ms (ten
        // minutes) is refused.
        if (*end || ms < 0 || ms > 600000)
            throw EEditorDriver("MS must be a number of milliseconds, not \"" + a[i + 1] + "\"");
        driver.Wait(static_cast<int>(ms));
        return i + 2;
    }
    if (c == "shot") {
        driver.Shot(arg());
        return i + 2;
    }
    if (c == "shot-modal") {
        driver.ShotNextModal(arg());
        return i + 2;
    }
    if (c == "controls") {
        for (const std::string& n : TEditorDriver::ControlNames()) std::printf("%s\n", n.c_str());
        return i + 1;
    }
    return 0;
}
