/*
 * Tests for the control layer drive a shown form through real window messages and check what its
 * children hear. Probe and Named record each notice they receive into the shared gLog as
 * name.event strings, and each test compares gLog with the sequence it expects. Host is a form at
 * a fixed screen rect with a green background. ControlsTest creates and shows a fresh Host before
 * each test and deletes it afterwards. Children are made with new and handed to a parent, which
 * then owns and deletes them.
 */
#include "platform/controls.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/test_form.h"
#include "platform/test_surface.h"

namespace {

// Every notice a Probe or Named control hears is appended here in order; SetUp and TearDown clear
// it, so each test starts from an empty log.
std::vector<std::string> gLog;

// A graphic control that logs mouse notices with coordinates in its own client space, and paints
// itself solid in FFill or, given clNone, as a single black pixel.
class Probe : public TGraphicControl {
public:
    Probe(TWinControl* parent, const char* name, RECT b, TColor fill) : FName(name), FFill(fill) {
        SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
        SetParent(parent);
    }
    // Widens the rect GetClientRect reports by these amounts on each side, and that rect is what
    // hit testing uses. For c below, bounds 120..140 by 10..30 plus 10 all round take the mouse
    // over 110..150 by 0..40 of the form.
    RECT Hot{0, 0, 0, 0};
    RECT GetClientRect() const override {
        RECT r = TGraphicControl::GetClientRect();
        return RECT{r.left - Hot.left, r.top - Hot.top, r.right + Hot.right, r.bottom + Hot.bottom};
    }
    void MouseEnter() override { gLog.push_back(FName + ".enter"); }
    void MouseLeave() override { gLog.push_back(FName + ".leave"); }
    void MouseDown(TMouseButton, TShiftState, int x, int y) override { Log("down", x, y); }
    void MouseMove(TShiftState, int x, int y) override { Log("move", x, y); }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override { Log("up", x, y); }
    void Click() override { gLog.push_back(FName + ".click"); }
    void CaptureLost() override { gLog.push_back(FName + ".lost"); }
    void Paint() override {
        // With clNone the control draws one pixel and leaves the rest untouched, so a test that
        // also marks it csOpaque can see what the window's own paint skipped.
        if (FFill == clNone) {
            Canvas().SetPixel(0, 0, RGB(0, 0, 0));  // lies about being opaque
            return;
        }
        Canvas().FillSolid(RECT{0, 0, Width(), Height()}, FFill);
    }

private:
    // Formats as name.what(x,y), for example a.move(5,5).
    void Log(const char* what, int x, int y) {
        gLog.push_back(FName + "." + what + "(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    std::string FName;
    TColor FFill;
};

// A form at screen rect 1040,40 to 1240,140 filled green, which counts PaintWindow calls and logs
// its own enter and leave as host.enter and host.leave.
class Host : public TTestForm {
public:
    Host() : TTestForm(RECT{1040, 40, 1240, 140}, RGB(0, 160, 0)) {}
    int windowPaints = 0;
    void PaintWindow(HDC dc) override {
        ++windowPaints;
        TForm::PaintWindow(dc);
    }
    void MouseEnter() override { gLog.push_back("host.enter"); }
    void MouseLeave() override { gLog.push_back("host.leave"); }
};

// Packs client coordinates into the lParam that mouse messages carry.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

struct ControlsTest : ::testing::Test {
    Host* form = nullptr;
    void SetUp() override {
        gLog.clear();
        form = new Host;
        form->Show();
    }
    // The application's mouse control is also reset here, so no later test starts with one set by
    // this test.
    void TearDown() override {
        delete form;
        Application().SetMouseControl(nullptr);
        gLog.clear();
    }
    // Sent synchronously to the form, so every handler has run and logged before Send returns.
    void Send(UINT msg, WPARAM wp, int x, int y) { SendMessageA(form->Handle(), msg, wp, At(x, y)); }
};

// Hit testing picks the last-added child whose client rect holds the point, with right and bottom
// edges excluded (79,49 is b, 80,49 is the form). It skips the disabled d, and ControlAtPos
// returning nullptr stands for the form.
TEST_F(ControlsTest, MouseGoesToTopmostControlWhoseClientRectHoldsThePoint) {
    auto* a = new Probe(form, "a", RECT{10, 10, 50, 50}, RGB(255, 0, 0));
    auto* b = new Probe(form, "b", RECT{40, 10, 80, 50}, RGB(0, 0, 255));  // above a
    auto* c = new Probe(form, "c", RECT{120, 10, 140, 30}, RGB(0, 0, 255));
    c->Hot = RECT{10, 10, 10, 10};  // takes the mouse 10 pixels around its bounds
    auto* d = new Probe(form, "d", RECT{160, 10, 180, 30}, RGB(0, 0, 255));
    d->SetEnabled(false);

    struct Case {
        int x, y;
        TControl* want;
    } cases[] = {
        {15, 15, a},  {45, 15, b},     {79, 49, b},     {80, 49, form}, {112, 5, c},
        {145, 35, c}, {151, 35, form}, {165, 15, form}, {5, 5, form},
    };
    for (const auto& k : cases) {
        POINT p{k.x, k.y};
        TControl* got = form->ControlAtPos(p);
        EXPECT_EQ(got ? got : form, k.want) << k.x << "," << k.y;
    }

    // Moves reach the control in its own coordinates: 45,20 reaches b at 40,10 as 5,10, and 112,5
    // reaches c at 120,10 as -8,-5, inside its widened rect. Each change of mouse control logs the
    // old control's leave before the new one's enter.
    Send(WM_MOUSEMOVE, 0, 15, 15);
    Send(WM_MOUSEMOVE, 0, 16, 15);
    Send(WM_MOUSEMOVE, 0, 45, 20);
    Send(WM_MOUSEMOVE, 0, 112, 5);
    Send(WM_MOUSEMOVE, 0, 5, 5);
    std::vector<std::string> want = {"host.leave", "a.enter",       "a.move(5,5)",  "a.move(6,5)",
                                     "a.leave",    "b.enter",       "b.move(5,10)", "b.leave",
                                     "c.enter",    "c.move(-8,-5)", "c.leave",      "host.enter"};
    // The form may or may not have been the mouse control when the test began.
    if (!gLog.empty() && gLog.front() != "host.leave") want.erase(want.begin());
    EXPECT_EQ(gLog, want);
}

TEST_F(ControlsTest, CaptureKeepsTheMouseAndOnlyTheCapturerHearsEnterAndLeave) {
    auto* a = new Probe(form, "a", RECT{10, 10, 50, 50}, RGB(255, 0, 0));
    new Probe(form, "b", RECT{100, 10, 140, 50}, RGB(0, 0, 255));
    Send(WM_MOUSEMOVE, 0, 20, 20);
    gLog.clear();

    // A press on a makes it the capture control and gives the form's window the system capture.
    // The later move over b therefore still goes to a: a hears a leave, b hears no enter, and the
    // release away from a gives no click.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
    EXPECT_EQ(Application().CaptureControl(), a);
    EXPECT_EQ(GetCapture(), form->Handle());
    Send(WM_MOUSEMOVE, MK_LBUTTON, 110, 20);  // over b, still a's
    Send(WM_LBUTTONUP, 0, 110, 20);           // released outside: no click
    EXPECT_EQ(Application().CaptureControl(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.down(10,10)", "a.leave", "a.move(100,10)", "a.up(100,10)"}));

    gLog.clear();
    // The expected log opens with b.leave, so b counted as the mouse control after the earlier
    // release, though no enter for it was logged.
    Send(WM_MOUSEMOVE, 0, 20, 20);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
    // Down at a's 10,10 and up at 11,11 inside a make a click, and the expected order has Click
    // heard before MouseUp.
    Send(WM_LBUTTONUP, 0, 21, 21);
    EXPECT_EQ(gLog, (std::vector<std::string>{"b.leave", "a.enter", "a.move(10,10)", "a.down(10,10)", "a.click",
                                              "a.up(11,11)"}));

    // A press whose click was cancelled releases without one.
    gLog.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
    a->CancelClick();
    Send(WM_LBUTTONUP, 0, 20, 20);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.down(10,10)", "a.up(10,10)"}));

    // Capture taken away by another window tells the control.
    gLog.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
    // Another window taking the system capture ends a's capture: a hears CaptureLost, no up is
    // logged, and the application forgets the capture control.
    HWND other = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetCapture(other);
    ReleaseCapture();
    DestroyWindow(other);
    EXPECT_EQ(Application().CaptureControl(), nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.down(10,10)", "a.lost"}));
}

TEST_F(ControlsTest, ChildrenPaintInZOrderOverTheWindowWithOpaqueOnesExcluded) {
    auto* a = new Probe(form, "a", RECT{10, 10, 50, 50}, RGB(255, 0, 0));
    new Probe(form, "b", RECT{40, 10, 80, 50}, RGB(0, 0, 255));
    auto* liar = new Probe(form, "liar", RECT{100, 10, 120, 30}, clNone);
    // liar claims to be opaque but draws only its top-left pixel. The white surface left at 110,20
    // shows that the form's own paint was clipped out of liar's bounds.
    liar->ControlStyle |= csOpaque;
    auto* hidden = new Probe(form, "hidden", RECT{150, 10, 170, 30}, RGB(255, 0, 0));
    hidden->SetVisible(false);
    a->ControlStyle &= ~csOpaque;  // painted over the window's content

    TTestSurface surface(200, 100, RGB(255, 255, 255));
    const HDC dc = surface.dc;
    // PaintHandler paints the window's content and then the visible children in creation order, so
    // b, created after a, covers their overlap at 45,15.
    form->PaintHandler(dc);

    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 160, 0));         // window content
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 0, 0));       // a
    EXPECT_EQ(GetPixel(dc, 45, 15), RGB(0, 0, 255));       // b above a
    EXPECT_EQ(GetPixel(dc, 100, 10), RGB(0, 0, 0));        // liar's one pixel
    EXPECT_EQ(GetPixel(dc, 110, 20), RGB(255, 255, 255));  // excluded from the window's paint
    EXPECT_EQ(GetPixel(dc, 160, 20), RGB(0, 160, 0));      // hidden child not painted
}

TEST_F(ControlsTest, HintFollowsTheMouseControlAndContextMenuFindsTheControlsMenu) {
    auto* a = new Probe(form, "a", RECT{10, 10, 50, 50}, RGB(255, 0, 0));
    a->Hint = "Short|Long text";
    int hints = 0;
    Application().OnHint = [&](TObject*) { ++hints; };
    Send(WM_MOUSEMOVE, 0, 20, 20);
    // Application().Hint() takes the part after the bar. Moving onto the bare form, which has no
    // hint, empties it, and hints counts one OnHint call for each of the two moves.
    EXPECT_EQ(Application().Hint(), "Long text");
    Send(WM_MOUSEMOVE, 0, 100, 80);
    EXPECT_EQ(Application().Hint(), "");
    EXPECT_EQ(hints, 2);
    Application().OnHint = nullptr;

    struct Menu : TPopupMenu {
        POINT at{-1, -1};
        void Popup(int x, int y) override { at = POINT{x, y}; }
    } menu;
    a->PopupMenu = &menu;
    POINT sp = a->ClientToScreen(POINT{5, 6});
    // WM_CONTEXTMENU carries screen coordinates. The form finds a under that point and pops a's
    // PopupMenu at the same screen point, which Menu records instead of showing anything.
    SendMessageA(form->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form->Handle()), MAKELPARAM(sp.x, sp.y));
    EXPECT_EQ(menu.at.x, sp.x);
    EXPECT_EQ(menu.at.y, sp.y);
}

TEST_F(ControlsTest, IdleTracksTheControlUnderTheRealCursorAndSetsItsShape) {
    auto* a = new Probe(form, "a", RECT{10, 10, 50, 50}, RGB(255, 0, 0));
    a->Cursor = crHandPoint;
    POINT over = a->ClientToScreen(POINT{5, 5});
    SetCursorPos(over.x, over.y);
    // DoMouseIdle reads the real cursor position rather than a message, so SetCursorPos alone
    // makes a the mouse control and logs its enter.
    Application().DoMouseIdle();
    EXPECT_EQ(Application().MouseControl(), a);
    EXPECT_EQ(gLog.back(), "a.enter");

    // WM_SETCURSOR with HTCLIENT takes the shape from the mouse control's Cursor, unless
    // Screen().Cursor is set to something other than crDefault.
    SendMessageA(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Screen().Cursors(crHandPoint));
    Screen().Cursor = crCross;  // the screen's override wins
    SendMessageA(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Screen().Cursors(crCross));
    Screen().Cursor = crDefault;

    POINT onForm = form->ClientToScreen(POINT{150, 80});
    SetCursorPos(onForm.x, onForm.y);
    Application().DoMouseIdle();
    EXPECT_EQ(Application().MouseControl(), form);
    SendMessageA(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // The form's own Cursor is left as it was made, and it comes out as the arrow.
    EXPECT_EQ(GetCursor(), Screen().Cursors(crArrow));

    // Over no window of this module the mouse control becomes nullptr, and the form, the last
    // mouse control, hears its leave.
    SetCursorPos(2, 1000);  // over no window of ours
    Application().DoMouseIdle();
    EXPECT_EQ(Application().MouseControl(), nullptr);
    EXPECT_EQ(gLog.back(), "host.leave");
}

TEST_F(ControlsTest, WheelTurnsReachTheWindowsHandler) {
    int got = 0;
    POINT at{0, 0};
    form->OnMouseWheel = [&](TObject*, TShiftState s, int delta, POINT pos, bool& handled) {
        got = (s & ssCtrl) ? -delta : delta;
        at = pos;
        handled = true;
    };
    // The high word is -WHEEL_DELTA and MK_CONTROL sets ssCtrl, so the handler turns -120 into
    // 120. The point arrives as the message gave it, in screen coordinates, here inside the form's
    // screen rect.
    SendMessageA(form->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), MAKELPARAM(1100, 70));
    EXPECT_EQ(got, WHEEL_DELTA);
    EXPECT_EQ(at.x, 1100);
    EXPECT_EQ(at.y, 70);
}

// Logs its own deletion, and the mouse notices a windowed control hears.
template <class Base>
class Named : public Base {
public:
    Named(std::string name, TWinControl* parent, RECT b) : FName(std::move(name)) {
        this->SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
        this->SetParent(parent);
    }
    // Runs before the base destructor, so the log shows a control's own deletion ahead of its
    // children's.
    ~Named() override { gLog.push_back(FName + ".deleted"); }
    void MouseEnter() override { gLog.push_back(FName + ".enter"); }
    void MouseLeave() override { gLog.push_back(FName + ".leave"); }
    void CaptureLost() override { gLog.push_back(FName + ".lost"); }

private:
    std::string FName;
};
using NamedGraphic = Named<TGraphicControl>;
using NamedWindow = Named<TWinControl>;

TEST_F(ControlsTest, AParentDeletesItsChildrenAndNeverOneDeletedOrTakenOutBefore) {
    auto* panel = new NamedWindow("panel", form, RECT{0, 0, 100, 100});
    new NamedGraphic("inner", panel, RECT{0, 0, 10, 10});
    auto* first = new NamedGraphic("first", panel, RECT{10, 0, 20, 10});
    auto* kept = new NamedGraphic("kept", panel, RECT{20, 0, 30, 10});
    auto* moved = new NamedWindow("moved", panel, RECT{30, 0, 40, 10});
    const HWND oldWindow = moved->Handle();
    ASSERT_EQ(GetParent(oldWindow), panel->Handle());

    // Deleting a child unlinks it from panel, so panel will not delete it again; the count drops
    // from 4 to 3.
    delete first;  // unlinks itself
    EXPECT_EQ(panel->ControlCount(), 3);
    // Once taken out with SetParent(nullptr), kept belongs to the test, which deletes it below.
    kept->SetParent(nullptr);  // ours again
    EXPECT_EQ(kept->Parent(), nullptr);
    // Moving a windowed control to another parent destroys its old child window and makes a new
    // one under the form, leaving panel with only inner.
    moved->SetParent(form);  // the form's now, in a window of its own under the form's
    EXPECT_FALSE(IsWindow(oldWindow));
    EXPECT_EQ(GetParent(moved->Handle()), form->Handle());
    EXPECT_EQ(panel->ControlCount(), 1);

    delete panel;  // its own destructor body runs before the base deletes the children
    EXPECT_EQ(gLog, (std::vector<std::string>{"first.deleted", "panel.deleted", "inner.deleted"}));
    // The form deletes moved, now its child; form is set to nullptr so that TearDown's delete does
    // nothing.
    delete form;
    form = nullptr;
    EXPECT_EQ(gLog.back(), "moved.deleted");
    EXPECT_FALSE(IsWindow(oldWindow));
    gLog.clear();
    delete kept;
    EXPECT_EQ(gLog, (std::vector<std::string>{"kept.deleted"}));

    // A windowed control taken out loses its window and makes a top-level one when asked.
    Host other;
    auto* alone = new NamedWindow("alone", &other, RECT{0, 0, 10, 10});
    const HWND child = alone->Handle();
    // Unparenting frees the child window at once; the next Handle() call makes a new top-level
    // window without WS_CHILD.
    alone->SetParent(nullptr);
    EXPECT_FALSE(alone->HandleAllocated());
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetParent(alone->Handle()), nullptr);
    EXPECT_EQ(GetWindowLongA(alone->Handle(), GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(other.ControlCount(), 0);
    delete alone;
}

TEST_F(ControlsTest, AControlTakenOutOfItsWindowLetsGoOfTheMouseAndTheOthersHearItAgain) {
    new Probe(form, "b", RECT{100, 10, 140, 50}, RGB(0, 0, 255));
    // Pressed on a graphic control, and on a windowed one whose window holds the capture.
    struct Case {
        TControl* taken;
        HWND window;
        std::vector<std::string> heard;
    };
    auto* a = new Probe(form, "a", RECT{10, 10, 50, 50}, RGB(255, 0, 0));
    auto* w = new NamedWindow("w", form, RECT{10, 60, 50, 90});
    // Each case presses through the window that receives the mouse: the form's window for the
    // graphic a, and w's own window for w. The point 20,20 lands inside each.
    Case cases[] = {{a, form->Handle(), {"a.lost", "a.leave"}}, {w, w->Handle(), {"w.lost", "w.leave"}}};
    for (const Case& c : cases) {
        SendMessageA(c.window, WM_MOUSEMOVE, 0, At(20, 20));
        SendMessageA(c.window, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
        ASSERT_EQ(Application().CaptureControl(), c.taken);
        gLog.clear();
        // Unparenting the captured control tells it first that capture is lost and then that the
        // mouse left. It also clears the capture control, the mouse control and the system
        // capture.
        c.taken->SetParent(nullptr);
        EXPECT_EQ(Application().CaptureControl(), nullptr);
        EXPECT_EQ(Application().MouseControl(), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(gLog, c.heard);
        gLog.clear();
        // b then hears a plain enter and a move at its own 10,10, so nothing of the old capture
        // remains.
        Send(WM_MOUSEMOVE, 0, 110, 20);
        EXPECT_EQ(gLog, (std::vector<std::string>{"b.enter", "b.move(10,10)"}));
        Send(WM_MOUSEMOVE, 0, 5, 95);  // back on the form, so that b is left before the next case
        // The taken control has no parent now, so the loop must delete it itself.
        delete c.taken;
    }
}

class Counting : public Host {
public:
    int seen = 0;
    // Counts WM_APP + 1 arrivals before passing every message on to Host.
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP + 1) ++seen;
        return Host::WndProc(msg, wp, lp);
    }
};

TEST(Application, LoopDispatchesRunsIdleAndEndsOnTerminate) {
    Counting form;
    form.Show();
    PostMessageA(form.Handle(), WM_APP + 1, 0, 0);
    // ProcessMessages dispatches the posted message before it returns.
    Application().ProcessMessages();
    EXPECT_EQ(form.seen, 1);

    int idles = 0;
    Application().OnIdle = [&](TObject*, bool& done) {
        ++idles;
        done = false;  // more work: do not wait for a message
    };
    Application().Idle();
    EXPECT_EQ(idles, 1);

    // The loop runs until the quit request; idle work posts it.
    PostMessageA(form.Handle(), WM_APP + 1, 0, 0);
    Application().OnIdle = [&](TObject*, bool& done) {
        ++idles;
        done = false;
        // Run keeps dispatching and idling; once the second posted message has been seen, idle
        // work calls Terminate and Run returns.
        if (form.seen == 2) Application().Terminate();
    };
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(form.seen, 2);
    Application().OnIdle = nullptr;
    EXPECT_NE(Application().Handle(), nullptr);
}

TEST(Application, AHandlersOrPaintsErrorIsReportedAndNeverUnwindsIntoTheDispatcher) {
    Host form;
    form.Show();
    std::vector<std::string> reported;
    Application().OnException = [&](TObject* sender, const std::string& m) {
        reported.push_back(m + (sender == &form ? " from form" : ""));
    };
    int keys = 0;
    form.OnKeyDown = [&](TObject*, WORD&, TShiftState) {
        if (++keys == 1) throw std::runtime_error("boom");
        // The first key throws a std::exception and is reported with its message. The second
        // throws an int and is reported as Unknown error. In both cases the sender is the form.
        throw 42;
    };
    PostMessageA(form.Handle(), WM_KEYDOWN, 'A', 0);
    Application().ProcessMessages();
    // The throw is caught inside the window procedure, so SendMessage returns 0 and the test keeps
    // running.
    EXPECT_EQ(SendMessageA(form.Handle(), WM_KEYDOWN, 'B', 0), 0);
    EXPECT_EQ(reported, (std::vector<std::string>{"boom from form", "Unknown error from form"}));

    // A failing paint is reported too, and its canvas is unbound all the same.
    struct Failing : TGraphicControl {
        void Paint() override { throw std::runtime_error("no paint"); }
    };
    auto* f = new Failing;
    f->SetBounds(0, 0, 10, 10);
    f->SetParent(&form);
    reported.clear();
    HDC dc = GetDC(form.Handle());
    // WM_PRINTCLIENT paints into the given DC. The report carries no from form, so its sender is
    // not the form, and f's canvas is unbound afterwards even though Paint threw.
    SendMessageA(form.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(form.Handle(), dc);
    EXPECT_EQ(reported, (std::vector<std::string>{"no paint"}));
    EXPECT_EQ(f->Canvas().Handle(), nullptr);
    Application().OnException = nullptr;
}

TEST(Application, OnlyItsOwnWindowsAreTakenForControls) {
    Host form;
    EXPECT_EQ(TWinControl::FromHandle(form.Handle()), &form);
    // A foreign window carrying the same property name, as another copy of this
    // library would make, is not taken for one of ours.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // The property alone is not enough: FromHandle first checks that the window is of this
    // module's class or bound to a control, so this STATIC window yields nullptr.
    SetPropA(other, "VexControl", reinterpret_cast<HANDLE>(&form));
    EXPECT_EQ(TWinControl::FromHandle(other), nullptr);
    RemovePropA(other, "VexControl");
    DestroyWindow(other);
}

TEST(Screen, CursorTableAndWorkArea) {
    HCURSOR mine = CopyCursor(LoadCursorA(nullptr, IDC_CROSS));
    // Slot 128 holds a cursor the caller supplied. Standard ids such as crArrow map to the system
    // cursor, and crNone maps to no cursor.
    Screen().SetCursors(128, mine);
    EXPECT_EQ(Screen().Cursors(128), mine);
    EXPECT_EQ(Screen().Cursors(crArrow), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen().Cursors(crNone), nullptr);
    RECT w = Screen().WorkAreaRect();
    EXPECT_GT(w.right - w.left, 0);
    EXPECT_GE(Screen().MonitorCount(), 1);
    // GetLongHint returns the part after the bar and GetShortHint the part before it; text without
    // a bar is its own long hint.
    EXPECT_EQ(GetLongHint("a|b"), "b");
    EXPECT_EQ(GetShortHint("a|b"), "a");
    EXPECT_EQ(GetLongHint("plain"), "plain");
}

}  // namespace
