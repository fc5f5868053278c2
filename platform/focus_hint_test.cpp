/*
 * Drives focus, keyboard and hint handling of the control library on a real, shown form by sending
 * window messages and logging the events each control raises. The Focus fixture adds four controls
 * with fixed positions and tab stops, focuses the first and clears the log, so every test starts
 * from the same state. Key sends to whichever window holds focus, and Take returns and empties the
 * log. The Hint fixture places a control with a hint beside one without, moves the real cursor and
 * pumps messages until the hint shows or time runs out. TearDown restores the shared Application
 * hint state for the tests after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/test_form.h"
#include "platform/test_messages.h"

namespace {

using Log = std::vector<std::string>;

// Holds Shift down for this thread's key state while it lives.
struct ShiftHeld {
    // The real state is kept so the destructor can restore it and Shift does not stay down for
    // later tests.
    BYTE saved[256];
    ShiftHeld() {
        GetKeyboardState(saved);
        BYTE keys[256];
        std::copy(saved, saved + 256, keys);
        // 0x80 is the high bit the key-state table uses for a key that is down.
        keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
        SetKeyboardState(keys);
    }
    ~ShiftHeld() { SetKeyboardState(saved); }
};

// A windowless control that takes Return as a default button would.
class TDefaultTaker : public TGraphicControl {
public:
    Log* log = nullptr;
    // Only Return is claimed, so Escape stays unhandled in the key test.
    bool DialogKey(WORD key) override {
        if (key != VK_RETURN) return false;
        log->push_back("dialog return");
        return true;
    }
};

struct Focus : ::testing::Test {
    TTestForm form{RECT{60, 700, 360, 800}, RGB(200, 200, 200)};
    TCustomControl *a = nullptr, *b = nullptr, *c = nullptr, *e = nullptr;
    Log log;

    TCustomControl* Add(const char* name, int x, bool tabStop) {
        auto* w = new TCustomControl;
        w->SetBounds(x, 10, 40, 40);
        w->SetTabStop(tabStop);
        w->SetParent(&form);
        // Each control logs its enter, exit and key events under its name, which lets the tests
        // compare whole sequences.
        w->OnEnter = [this, name](TObject*) { log.push_back(std::string("enter ") + name); };
        w->OnExit = [this, name](TObject*) { log.push_back(std::string("exit ") + name); };
        w->OnKeyDown = [this, name](TObject*, WORD& key, TShiftState) {
            log.push_back(std::string(name) + " key " + std::to_string(key));
        };
        return w;
    }
    void SetUp() override {
        a = Add("a", 10, true);
        b = Add("b", 60, false);
        c = Add("c", 110, true);
        e = Add("e", 160, true);
        form.Show();
        SetForegroundWindow(form.Handle());
        // Focus starts on a, and the log is cleared so the entry into a is not recorded.
        a->SetFocus();
        log.clear();
    }
    void Key(WORD key) { SendMessageA(GetFocus(), WM_KEYDOWN, key, 1); }
    Log Take() { return std::exchange(log, {}); }
};

TEST_F(Focus, TabAndShiftTabGoThroughTheTabStopsSkippingDisabledOnes) {
    EXPECT_TRUE(a->Focused());
    Key(VK_TAB);
    EXPECT_TRUE(c->Focused());
    // The Tab press is logged by a before focus moves, and b is passed over.
    EXPECT_EQ(Take(), (Log{"a key 9", "exit a", "enter c"}));  // b is no tab stop
    {
        ShiftHeld shift;
        Key(VK_TAB);
    }
    EXPECT_TRUE(a->Focused());
    c->SetEnabled(false);
    // With c disabled, Tab goes from a straight to e.
    Key(VK_TAB);
    EXPECT_TRUE(e->Focused());
    Key(VK_TAB);
    EXPECT_TRUE(a->Focused()) << "from the last back to the first";
    c->SetEnabled(true);
    // Once b is a tab stop it follows a in the order.
    b->SetTabStop(true);
    Key(VK_TAB);
    EXPECT_TRUE(b->Focused());
}

TEST_F(Focus, KeysGoToTheFocusedControlAfterThePreviewAndReturnToTheDialogKeys) {
    Key('A');
    EXPECT_EQ(Take(), (Log{"a key 65"}));
    form.KeyPreview = true;
    form.OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        log.push_back("form key " + std::to_string(key));
        if (key == 'X') key = 0;
    };
    Key('A');
    Key('X');
    // With KeyPreview on, the form sees each key first; setting 'X' to 0 stops it, so a never logs
    // key 88.
    EXPECT_EQ(Take(), (Log{"form key 65", "a key 65", "form key 88"}));
    form.KeyPreview = false;

    auto* taker = new TDefaultTaker;
    taker->log = &log;
    taker->SetParent(&form);
    Key(VK_RETURN);
    // Return reaches a first, then the default taker, because a leaves the key unconsumed.
    EXPECT_EQ(Take(), (Log{"a key 13", "dialog return"}));
    Key(VK_ESCAPE);
    EXPECT_EQ(Take(), (Log{"a key 27"}));
}

TEST_F(Focus, APressFocusesATabStopOnly) {
    SendMessageA(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(c->Focused());
    SendMessageA(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // A press on b, which is no tab stop, leaves focus on c.
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(Take(), (Log{"exit a", "enter c"}));
    EXPECT_TRUE(c->CanFocus());
    c->SetVisible(false);
    // A hidden control can no longer take focus.
    EXPECT_FALSE(c->CanFocus());
}

struct Hint : ::testing::Test {
    TTestForm form{RECT{400, 700, 600, 780}, RGB(200, 200, 200)};
    TGraphicControl* knob = new TGraphicControl;
    TGraphicControl* plain = new TGraphicControl;

    void SetUp() override {
        knob->SetBounds(10, 10, 30, 30);
        // The text before '|' shows in the hint window, and the text after it becomes
        // Application().Hint().
        knob->Hint = "Cutoff|Filter cutoff frequency";
        knob->ShowHint = true;
        knob->SetParent(&form);
        plain->SetBounds(100, 10, 30, 30);
        plain->SetParent(&form);
        form.Show();
        // A short pause keeps the tests quick; TearDown puts back 500.
        Application().HintPause = 30;
    }
    void TearDown() override {
        Application().CancelHint();
        Application().SetMouseControl(nullptr);
        Application().HintPause = 500;
    }
    // Puts the cursor at (x, y) of the form and tells the form it moved there.
    POINT MoveTo(int x, int y) {
        POINT p{x, y};
        ClientToScreen(form.Handle(), &p);
        SetCursorPos(p.x, p.y);
        SendMessageA(form.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        return p;
    }
    static bool Showing() { return Application().HintShowing(); }
};

TEST_F(Hint, ShownAfterThePauseBelowTheCursorHiddenOnPressAndLeave) {
    POINT at = MoveTo(20, 20);
    EXPECT_FALSE(Showing());
    ASSERT_TRUE(PumpMessagesUntil(Showing, 2000));
    char text[64] = {};
    GetWindowTextA(Application().HintWindow(), text, sizeof text);
    EXPECT_STREQ(text, "Cutoff");
    EXPECT_EQ(Application().Hint(), "Filter cutoff frequency");
    RECT r;
    GetWindowRect(Application().HintWindow(), &r);
    // The hint window sits below the cursor and does not take activation.
    EXPECT_GT(r.top, at.y);
    EXPECT_GT(r.right - r.left, 10);
    EXPECT_NE(GetForegroundWindow(), Application().HintWindow());

    SendMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_FALSE(Showing());
    SendMessageA(form.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    PumpMessagesFor(100);
    // After a press the hint stays hidden until the mouse leaves and comes back.
    EXPECT_FALSE(Showing()) << "a press ends the hint until the mouse comes again";

    MoveTo(110, 20);
    MoveTo(20, 20);
    ASSERT_TRUE(PumpMessagesUntil(Showing, 2000));
    MoveTo(110, 20);
    EXPECT_FALSE(Showing());
}

TEST_F(Hint, NoneWhenTheMouseLeavesEarlyWithoutShowHintDuringADragOrWhenTheControlGoes) {
    Application().HintPause = 150;
    MoveTo(20, 20);
    // The mouse leaves before the 150 pause ends, so nothing shows.
    MoveTo(110, 20);
    PumpMessagesFor(300);
    EXPECT_FALSE(Showing());

    knob->ShowHint = false;
    MoveTo(20, 20);
    PumpMessagesFor(200);
    EXPECT_FALSE(Showing());
    knob->ShowHint = true;

    // None while a control holds the mouse.
    MoveTo(110, 20);
    // While plain holds the mouse, hovering over knob must not raise a hint.
    plain->SetMouseCapture(true);
    MoveTo(20, 20);
    PumpMessagesFor(300);
    EXPECT_FALSE(Showing());
    plain->SetMouseCapture(false);

    MoveTo(110, 20);
    MoveTo(20, 20);
    // Deleting the control while its hint is pending must cancel that hint.
    delete knob;
    knob = nullptr;
    PumpMessagesFor(300);
    EXPECT_FALSE(Showing());
}

}  // namespace
