/*
 * Google Test cases that drive the popup menu with real window messages inside its modal loop. A
 * TScript hands the application's idle handler one step at a time. Each step posts input and
 * checks the result of the previous one, so a scenario runs while Popup has not yet returned.
 * Checks that follow Popup cover what happens after the loop, such as commands delivered later
 * through the message queue. The cases cover item and window layout, keys and accelerators, mouse
 * buttons, the submenu timer, alpha fading, every way out of the loop, owner destruction, wheel
 * scrolling, menus built from strings and the default properties.
 */
#include "controls/QuickPopup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_form.h"
#include "platform/test_messages.h"

namespace {

// Runs one step each time the menu's loop goes idle, so that a test drives the
// modal loop from inside; a menu still open when the steps run out is a failure,
// and is closed so that the test goes on.
class TScript {
public:
    // Each idle call runs at most one step, so the messages a step posts are handled before the
    // next step checks them. done is reset to false on every call.
    explicit TScript(TQuickPopupMenu& menu) : FMenu(menu) {
        Application().OnIdle = [this](TObject*, bool& done) {
            done = false;
            if (FNext < FSteps.size()) {
                FSteps[FNext++]();
            } else if (FMenu.WindowCount() > 0) {
                ADD_FAILURE() << "the menu is still open after the last step";
                FMenu.CloseWindow();
            }
        };
    }
    // Clearing OnIdle stops later message loops from calling into a destroyed script.
    ~TScript() { Application().OnIdle = nullptr; }
    TScript& Then(std::function<void()> step) {
        FSteps.push_back(std::move(step));
        return *this;
    }
    // Tests compare this with the number of steps to prove that the loop stayed open for all of
    // them.
    size_t Ran() const { return FNext; }

private:
    TQuickPopupMenu& FMenu;
    std::vector<std::function<void()>> FSteps;
    size_t FNext = 0;
};

// Measures "Wg" in 11-pixel Tahoma directly, independent of the menu code, so expected item
// heights can be written as this height plus a constant.
int TahomaWgHeight() {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, DEFAULT_PITCH, "Tahoma");
    HGDIOBJ old = SelectObject(dc, f);
    SIZE s{};
    GetTextExtentPoint32A(dc, "Wg", 2, &s);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return s.cy;
}

// Posts a key press with an lParam of 0.
void PostKey(HWND h, WORD key) { PostMessageA(h, WM_KEYDOWN, key, 0); }

// Aims at the item's centre in client coordinates. The scroll offset is subtracted as in
// ItemScreenRect, so a scrolled window is hit correctly.
void PostMove(TQuickPopupMenuWindow* w, int item) {
    const TMenuRect& r = w->Layout().Items[static_cast<size_t>(item)];
    PostMessageA(w->Handle(), WM_MOUSEMOVE, 0,
                 MAKELPARAM((r.Left + r.Right) / 2 - w->ScrollOffset(), (r.Top + r.Bottom) / 2));
}

// A window that is not layered counts as fully opaque (255), which matches SetAlpha dropping the
// layered style at 255.
BYTE AlphaOf(TQuickPopupMenuWindow* w) {
    BYTE alpha = 255;
    DWORD flags = 0;
    if (!(GetWindowLongA(w->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED)) return 255;
    GetLayeredWindowAttributes(w->Handle(), nullptr, &alpha, &flags);
    return alpha;
}

// clicked records, in order, the caption of every item whose OnClick ran.
struct PopupTest : ::testing::Test {
    TTestForm owner{RECT{60, 60, 460, 360}, RGB(90, 90, 90)};
    TQuickPopupMenu menu;
    std::vector<std::string> clicked;

    void SetUp() override {
        // Away from every menu, so that no real mouse move comes between the steps.
        SetCursorPos(1270, 1010);
        owner.Show();
        PumpMessagesFor(20);
    }
    // Every item added here appends its caption to clicked when it is clicked.
    TQuickMenuItem* Add(TMenuItem& parent, const std::string& caption) {
        auto* it = new TQuickMenuItem(caption);
        it->OnClick = [this, it](TObject*) { clicked.push_back(it->Caption); };
        parent.Add(it);
        return it;
    }
    // Kick, a separator, a titled separator, Snare, Toms with three children with
    // one more level below the second, and Hats.
    void Standard() {
        // The top-level indices used by the tests are: 0 Kick, 1 separator, 2 titled separator, 3
        // Snare, 4 Toms, 5 Hats.
        Add(menu.Items(), "Kick");
        Add(menu.Items(), "-");
        Add(menu.Items(), "-Shells");
        Add(menu.Items(), "Snare");
        TMenuItem* toms = Add(menu.Items(), "Toms");
        Add(*toms, "Low");
        TMenuItem* mid = Add(*toms, "Mid");
        Add(*mid, "Dry");
        Add(*mid, "Wet");
        Add(*toms, "High");
        Add(menu.Items(), "Hats");
    }
    void Pump() { PumpMessagesFor(30); }
};

TEST_F(PopupTest, ItemHeightsAndTheSixtyItemMenuInColumnsAndScrolled) {
    Standard();
    TQuickPopupMenuWindow* w = menu.OpenWindow(&menu.Items(), 100, 0, 100);
    const int wg = TahomaWgHeight();
    // A normal item is the text height plus 5, a plain separator is 7, and a titled separator is
    // the text height plus 3.
    EXPECT_EQ(w->Layout().Items[0].Height(), wg + 5);
    EXPECT_EQ(w->Layout().Items[1].Height(), 7);
    EXPECT_EQ(w->Layout().Items[2].Height(), wg + 3);
    EXPECT_TRUE(w->ShowArrows());
    EXPECT_EQ(w->Left(), 100);
    menu.CloseWindow();

    menu.Items().Clear();
    for (int i = 0; i < 60; ++i) Add(menu.Items(), "Patch " + std::to_string(i));
    // A 600-pixel-high work area forces the 60 items into several columns.
    menu.WorkAreaAt = [](POINT) { return RECT{0, 0, 1280, 600}; };
    w = menu.OpenWindow(&menu.Items(), 40, 0, 10);
    // For example, a text height of 13 gives 18-pixel items: 568 / 18 = 31 per column, so 60 items
    // need (60 + 30) / 31 = 2 columns. The second column then starts at item 31.
    const int perColumn = (587 - 17 - 2) / (wg + 5);
    ASSERT_EQ(w->Layout().Columns.size(), static_cast<size_t>((60 + perColumn - 1) / perColumn));
    EXPECT_EQ(w->Layout().Columns[1].First, perColumn);
    // In column mode everything fits, so there is no scroll bar. The height is whole rows plus 4.
    EXPECT_EQ(w->Height(), perColumn * (wg + 5) + 4);
    EXPECT_FALSE(w->ScrollBar()->Visible());
    // A point 5 pixels into the second column, near the top, hits that column's first item.
    EXPECT_EQ(w->ItemAt(w->Layout().Columns[1].Left + 5, 3), perColumn);
    menu.CloseWindow();

    menu.Options |= poSingleColumn;
    w = menu.OpenWindow(&menu.Items(), 40, 0, 10);
    const TMenuLayout& l = w->Layout();
    // With poSingleColumn only one column is visible. The rest is reached by scrolling up to
    // TotalWidth minus the window width.
    EXPECT_EQ(w->Width(), 4 + l.Columns[0].Width);
    ASSERT_TRUE(w->ScrollBar()->Visible());
    EXPECT_EQ(w->ScrollBar()->Max(), l.TotalWidth - w->Width());
    EXPECT_EQ(w->ScrollBar()->Top(), w->Height() - 18);
    EXPECT_EQ(w->ItemAt(10, 3), 0);
    // Paging to the second column shows its first item where the first one was.
    w->ScrollBar()->SetPositionEx(l.Columns[1].Left - 2, true, false);
    EXPECT_EQ(w->ScrollOffset(), l.Columns[1].Left - 2);
    EXPECT_EQ(w->ItemAt(10, 3), perColumn);
    menu.CloseWindow();
}

TEST_F(PopupTest, KeysSelectWrapAndChoose) {
    Standard();
    TScript script(menu);
    const HWND h = owner.Handle();
    // Down with no selection picks Kick (0). Up from 0 wraps to Hats (5); Up again gives Toms (4),
    // and Right opens its submenu. Left then closes it. Up from Toms skips the titled separator at
    // 2 and lands on Snare (3), which Return chooses.
    script.Then([&] { PostKey(h, VK_DOWN); })
        .Then([&] {
            EXPECT_EQ(menu.TopWindow()->Selected(), 0);
            PostKey(h, VK_UP);
        })
        .Then([&] {
            EXPECT_EQ(menu.TopWindow()->Selected(), 5);  // wrapped round to Hats
            PostKey(h, VK_UP);
            PostKey(h, VK_RIGHT);
        })
        .Then([&] {
            ASSERT_EQ(menu.WindowCount(), 2);
            PostKey(h, VK_LEFT);  // nothing selected in the submenu: back one level
        })
        .Then([&] {
            EXPECT_EQ(menu.WindowCount(), 1);
            PostKey(h, VK_UP);
            PostKey(h, VK_RETURN);
        });
    menu.Popup(150, 150);
    EXPECT_EQ(menu.WindowCount(), 0);
    EXPECT_TRUE(clicked.empty());  // the command arrives through the message queue
    Pump();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Snare"}));
}

// The items are cleared after Popup returns but before the queued command is pumped, so the
// command must find its item gone and click nothing.
TEST_F(PopupTest, AChosenItemDeletedBeforeItsCommandArrivesIsNotClicked) {
    Standard();
    TScript script(menu);
    script.Then([&] { PostKey(owner.Handle(), VK_DOWN); }).Then([&] { PostKey(owner.Handle(), VK_RETURN); });
    menu.Popup(150, 150);
    menu.Items().Clear();
    Pump();
    EXPECT_TRUE(clicked.empty());
}

// The same centre point as PostMove, returned as an lParam for other mouse messages.
LPARAM ItemPoint(TQuickPopupMenuWindow* w, int item) {
    const TMenuRect& r = w->Layout().Items[static_cast<size_t>(item)];
    return MAKELPARAM((r.Left + r.Right) / 2 - w->ScrollOffset(), (r.Top + r.Bottom) / 2);
}

TEST_F(PopupTest, MiddleButtonClosesALevelAndADoubleClickChoosesTheDefaultChild) {
    Standard();
    // Marks Wet, Mid's second child, as Mid's default.
    menu.Items().Items(4)->Items(1)->Items(1)->Default = true;  // Toms, Mid, Wet
    TScript script(menu);
    // Activate(..., false, false) opens the Toms submenu without waiting for the timer. A
    // middle-button release in that level closes it. A double click on Mid (index 1) chooses Mid's
    // default child, Wet.
    script.Then([&] { menu.Activate(menu.Items().Items(4), false, false); })
        .Then([&] {
            ASSERT_EQ(menu.WindowCount(), 2);
            PostMessageA(menu.Window(1)->Handle(), WM_MBUTTONUP, 0, ItemPoint(menu.Window(1), 0));
        })
        .Then([&] {
            EXPECT_EQ(menu.WindowCount(), 1);
            menu.Activate(menu.Items().Items(4), false, false);
        })
        .Then([&] {
            ASSERT_EQ(menu.WindowCount(), 2);
            PostMessageA(menu.Window(1)->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(menu.Window(1), 1));
        });
    menu.Popup(150, 150);
    // Four steps ran, so the loop lasted until the double click ended it.
    EXPECT_EQ(script.Ran(), 4u);
    Pump();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Wet"}));
}

TEST_F(PopupTest, AcceleratorsMoveBetweenTwoFirstLettersAndChooseASingleOne) {
    Add(menu.Items(), "Set to default patch");
    Add(menu.Items(), "Copy");
    Add(menu.Items(), "Cut");
    Add(menu.Items(), "Paste");
    TScript script(menu);
    const HWND h = owner.Handle();
    // Copy and Cut share the letter C, so each C moves the selection between them (1, 2, then back
    // to 1) without choosing. "Set to default patch" starts with S and is never reached. Paste is
    // the only P item, so P chooses it at once.
    script.Then([&] { PostKey(h, 'C'); })
        .Then([&] {
            EXPECT_EQ(menu.TopWindow()->Selected(), 1);
            PostKey(h, 'C');
        })
        .Then([&] {
            EXPECT_EQ(menu.TopWindow()->Selected(), 2);
            PostKey(h, 'C');
        })
        .Then([&] {
            EXPECT_EQ(menu.TopWindow()->Selected(), 1);
            EXPECT_EQ(menu.WindowCount(), 1);
            PostKey(h, 'P');  // one item: chosen
        });
    menu.Popup(150, 150);
    Pump();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Paste"}));
}

TEST_F(PopupTest, SubmenuOpensAfter300MsAndClosesAfter450MsOnTheDrivenTimer) {
    Standard();
    TScript script(menu);
    // Hovering over Toms arms a 300 ms open timer. The test stretches the interval so the system
    // timer cannot fire during the checks, then calls OnTimer itself.
    script.Then([&] { PostMove(menu.TopWindow(), 4); })
        .Then([&] {
            ASSERT_NE(menu.SubmenuTimer(), nullptr);
            EXPECT_TRUE(menu.SubmenuTimer()->Enabled());
            EXPECT_EQ(menu.SubmenuTimer()->Interval(), 300u);
            EXPECT_EQ(menu.SubmenuTimerItem()->Caption, "Toms");
            EXPECT_EQ(menu.WindowCount(), 1);
            // The system timer waits far longer from here; the test ticks it itself.
            menu.SubmenuTimer()->SetInterval(600000);
            menu.SubmenuTimer()->OnTimer(menu.SubmenuTimer());
        })
        .Then([&] {
            ASSERT_EQ(menu.WindowCount(), 2);
            EXPECT_EQ(menu.Window(1)->ParentItem()->Caption, "Toms");
            EXPECT_EQ(menu.Window(0)->OpenSubmenu()->Caption, "Toms");
            EXPECT_FALSE(menu.SubmenuTimer()->Enabled());
            // The submenu's first child lines up with Toms.
            EXPECT_EQ(menu.Window(1)->ItemScreenRect(0).top, menu.Window(0)->ItemScreenRect(4).top);
            EXPECT_EQ(menu.Window(1)->Left(), menu.Window(0)->ItemScreenRect(4).right);
            // Moving back onto Snare arms a 450 ms close timer while the submenu is still open;
            // ticking it by hand closes the submenu.
            PostMove(menu.Window(0), 3);
        })
        .Then([&] {
            EXPECT_TRUE(menu.SubmenuTimer()->Enabled());
            EXPECT_EQ(menu.SubmenuTimer()->Interval(), 450u);
            EXPECT_EQ(menu.WindowCount(), 2);
            menu.SubmenuTimer()->SetInterval(600000);
            menu.SubmenuTimer()->OnTimer(menu.SubmenuTimer());
        })
        .Then([&] {
            EXPECT_EQ(menu.WindowCount(), 1);
            EXPECT_EQ(menu.Window(0)->OpenSubmenu(), nullptr);
            PostKey(owner.Handle(), VK_ESCAPE);
        });
    menu.Popup(150, 150);
    EXPECT_EQ(script.Ran(), 5u);
}

TEST_F(PopupTest, LevelsBelowTheActiveOneFade) {
    // The fixture's menu keeps its options between passes, so the second pass clears
    // poMultiAlphaBlend, and only for that pass.
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        menu.Items().Clear();
        Standard();
        if (!multi) menu.Options &= ~poMultiAlphaBlend;
        TScript script(menu);
        // Three levels are opened, then the mouse moves into the middle level, which makes it
        // active. The expected alphas are 251 for the active level and the one above it, and 229
        // for the first level only when poMultiAlphaBlend is set.
        script.Then([&] { menu.Activate(menu.Items().Items(4), false, false); })
            .Then([&] { menu.Activate(menu.Items().Items(4)->Items(1), false, false); })
            .Then([&] {
                ASSERT_EQ(menu.WindowCount(), 3);
                PostMove(menu.Window(1), 0);
            })
            .Then([&] {
                EXPECT_EQ(menu.ActiveWindow(), menu.Window(1));
                EXPECT_EQ(AlphaOf(menu.Window(2)), 251);
                EXPECT_EQ(AlphaOf(menu.Window(1)), 251);
                EXPECT_EQ(AlphaOf(menu.Window(0)), multi ? 229 : 251);
                EXPECT_EQ(menu.Window(0)->Alpha(), multi ? 229 : 251);
                menu.CloseWindow();
            });
        menu.Popup(150, 150);
        EXPECT_EQ(script.Ran(), 4u);
    }
}

TEST_F(PopupTest, EveryWayOutOfTheLoopGivesControlBack) {
    Standard();
    const HWND h = owner.Handle();
    struct Case {
        const char* name;
        std::function<void(TQuickPopupMenu&)> out;
    } cases[] = {
        {"Escape at every level",
         [&](TQuickPopupMenu& m) {
             m.Activate(m.Items().Items(4), false, false);
             m.Activate(m.Items().Items(4)->Items(1), false, false);
             ASSERT_EQ(m.WindowCount(), 3);
             PostKey(h, VK_ESCAPE);
             PostKey(h, VK_ESCAPE);
             PostKey(h, VK_ESCAPE);
         }},
        {"click outside", [&](TQuickPopupMenu&) { PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }},
        {"another application activated", [&](TQuickPopupMenu&) { SendMessageA(h, WM_ACTIVATEAPP, FALSE, 0); }},
        {"Alt released", [&](TQuickPopupMenu&) { PostMessageA(h, WM_SYSKEYUP, VK_MENU, 0); }},
        {"non-client click", [&](TQuickPopupMenu&) { PostMessageA(h, WM_NCLBUTTONDOWN, HTNOWHERE, 0); }},
    };
    // Each case ends the loop in its one step. Popup must return with no windows open and the loop
    // inactive. The Pump then delivers whatever the menu re-posted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScript script(menu);
        script.Then([&] { c.out(menu); });
        menu.Popup(150, 150);
        EXPECT_EQ(menu.WindowCount(), 0);
        EXPECT_FALSE(menu.LoopActive());
        EXPECT_EQ(script.Ran(), 1u);
        Pump();  // what the menu passed on
    }

    // The click that closed the menu reaches the window it was aimed at.
    int ownerDowns = 0;
    // The closing click outside the menu must reach the owner exactly once and must not count as a
    // menu choice.
    owner.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ownerDowns; };
    {
        TScript script(menu);
        script.Then([&] { PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); });
        menu.Popup(150, 150);
    }
    Pump();
    EXPECT_EQ(ownerDowns, 1);
    EXPECT_TRUE(clicked.empty());

    // A quit request ends the menu and is left for the program's own loop.
    {
        TScript script(menu);
        script.Then([] { PostQuitMessage(7); });
        menu.Popup(150, 150);
    }
    MSG m;
    // The quit message is still in the queue, with its exit code 7, after Popup has returned.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(PopupTest, AnOwnerWindowDestroyedWhileOpenEndsTheMenu) {
    Standard();
    auto form = std::make_unique<TTestForm>(RECT{500, 60, 700, 200}, RGB(0, 90, 0));
    form->Show();
    TScript script(menu);
    // Destroying the owner form from inside the loop must end the menu and clear its Owner.
    script.Then([&] { form.reset(); });
    menu.PopupAt(520, 80, nullptr, form.get());
    EXPECT_EQ(menu.WindowCount(), 0);
    EXPECT_EQ(menu.Owner(), nullptr);

    // A menu that belongs to the destroyed form goes with it.
    struct TOwningForm : TTestForm {
        using TTestForm::TTestForm;
        TQuickPopupMenu Menu;
    };
    auto owning = std::make_unique<TOwningForm>(RECT{500, 60, 700, 200}, RGB(0, 0, 90));
    owning->Show();
    owning->Menu.Items().Add(new TQuickMenuItem("Only"));
    TQuickPopupMenu* own = &owning->Menu;
    // A raw OnIdle handler is used here instead of TScript, because a TScript would keep a
    // reference to the menu that is destroyed along with the form.
    Application().OnIdle = [&](TObject*, bool& done) {
        done = false;
        owning.reset();
    };
    own->PopupAt(520, 80, nullptr, owning.get());
    Application().OnIdle = nullptr;
    EXPECT_EQ(owning, nullptr);
    EXPECT_EQ(TQuickPopupMenu::OpenMenu(), nullptr);
}

TEST_F(PopupTest, TheFirstRightButtonReleaseIsIgnored) {
    Standard();
    owner.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        if (b != TMouseButton::mbRight) return;
        const POINT p = owner.ClientToScreen(POINT{x, y});
        menu.PopupAt(p.x, p.y, nullptr, &owner);
    };
    // SendInput produces real mouse events, so the button release goes through the same path as a
    // user's.
    auto send = [](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        SendInput(1, &in, sizeof(in));
    };
    bool ignoredAtStart = false;
    TScript script(menu);
    script
        .Then([&] {
            // Right after the menu opened from the right-button press, it is set to ignore the
            // first release. The release then leaves the menu open and clears the flag.
            ignoredAtStart = menu.IgnoreFirstUp();
            send(MOUSEEVENTF_RIGHTUP);
        })
        .Then([&] {
            EXPECT_EQ(menu.WindowCount(), 1);
            EXPECT_FALSE(menu.IgnoreFirstUp());
            PostKey(owner.Handle(), VK_ESCAPE);
        });
    // The cursor is put inside the owner form's rectangle, so the real right-button press lands on
    // the owner and its OnMouseDown opens the menu.
    SetCursorPos(200, 200);
    Pump();
    send(MOUSEEVENTF_RIGHTDOWN);
    // The whole scenario runs from the owner's event rather than from a direct Popup call, so the
    // test waits up to 5000 ms for both steps to run and the menu to close.
    ASSERT_TRUE(PumpMessagesUntil([&] { return script.Ran() == 2 && menu.WindowCount() == 0; }, 5000));
    EXPECT_TRUE(ignoredAtStart);
    Pump();
    EXPECT_TRUE(clicked.empty());
}

TEST_F(PopupTest, WheelScrollsTheSingleColumnMenu) {
    for (int i = 0; i < 60; ++i) Add(menu.Items(), "Patch " + std::to_string(i));
    menu.WorkAreaAt = [](POINT) { return RECT{0, 0, 1280, 600}; };
    menu.Options |= poSingleColumn;
    TScript script(menu);
    script
        .Then([&] {
            TQuickPopupMenuWindow* w = menu.TopWindow();
            // A wheel delta of -120 is one notch toward the user. It must move the bar's position
            // by 120, capped at Max.
            PostMessageA(w->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(w->Left() + 5, w->Top() + 5));
        })
        .Then([&] {
            TNumBar* bar = menu.TopWindow()->ScrollBar();
            EXPECT_EQ(bar->Position(), std::min(120, bar->Max()));
        })
        .Then([&] {
            TQuickPopupMenuWindow* w = menu.TopWindow();
            // The offset follows the bar through its smoothed position, so it matches only once
            // smoothing has finished, which the test waits up to 3000 ms for.
            if (PumpMessagesUntil([&] { return !w->ScrollBar()->Smoothing(); }, 3000))
                EXPECT_EQ(w->ScrollOffset(), w->ScrollBar()->Position());
            else
                ADD_FAILURE() << "the scroll never arrived";
            menu.CloseWindow();
        });
    menu.Popup(150, 20);
}

TEST(BuildMenuFromStrings, PathsMakeSubmenusOrTitledSeparators) {
    TMenuItem root;
    int clicks = 0;
    std::vector<int> created;
    // With 1 as the third argument, the path separator builds nested submenus. Only the five
    // strings given create items, with Tags counting up from 10; the intermediate Kits and Rock
    // menus are not reported. A last part of DEFAULT marks the item as Default. A caption
    // containing "&" gets qmfNormalCaption. "-" stays a separator, while "-Loose" is plain text.
    BuildMenuFromStrings(
        root, {"Kits\\Rock\\DEFAULT", "Kits\\Rock\\R&B", "Kits\\Jazz", "-", "-Loose"}, 1,
        [&](TQuickMenuItem* it) { created.push_back(it->Tag); }, [&](TObject*) { ++clicks; }, 10);
    EXPECT_EQ(created, (std::vector<int>{10, 11, 12, 13, 14}));
    ASSERT_EQ(root.Count(), 3);
    TMenuItem* kits = root.Items(0);
    EXPECT_EQ(kits->Caption, "Kits");
    ASSERT_EQ(kits->Count(), 2);
    TMenuItem* rock = kits->Items(0);
    EXPECT_EQ(rock->Caption, "Rock");
    ASSERT_EQ(rock->Count(), 2);
    EXPECT_TRUE(rock->Items(0)->Default);
    EXPECT_EQ(rock->Items(0)->Tag, 10);
    EXPECT_EQ(MenuItemFlags(rock->Items(1)), unsigned{qmfNormalCaption});  // "&" shown as it is
    EXPECT_EQ(kits->Items(1)->Caption, "Jazz");
    EXPECT_EQ(MenuItemKind(root.Items(1)), TMenuItemKind::Separator);
    EXPECT_EQ(MenuItemKind(root.Items(2)), TMenuItemKind::Normal);  // "-Loose" is plain text
    TQuickMenuItem dash("-");
    dash.Flags = qmfNormalCaption;
    EXPECT_TRUE(MenuItemSelectable(&dash));
    rock->Items(1)->Click();
    EXPECT_EQ(clicks, 1);

    TMenuItem titled;
    // With 0, the first part of each path becomes a titled separator followed by its group. A
    // later Kits path (Tom) joins the existing Kits group instead of starting a new one.
    BuildMenuFromStrings(titled, {"Kits\\Kick", "Kits\\Snare", "Fx\\Echo", "Kits\\Tom"}, 0, {}, {}, 0);
    std::vector<std::string> captions;
    for (int i = 0; i < titled.Count(); ++i) captions.push_back(titled.Items(i)->Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"-Kits", "Kick", "Snare", "Tom", "-Fx", "Echo"}));

    // With an empty separator, paths are not split. The separator is a global setting, so it is
    // restored before the assertions.
    SetMenuPathSeparator("");
    TMenuItem flat;
    BuildMenuFromStrings(flat, {"A\\B"}, 1, {}, {}, 0);
    SetMenuPathSeparator("\\");
    ASSERT_EQ(flat.Count(), 1);
    EXPECT_EQ(flat.Items(0)->Caption, "A\\B");
}

TEST(MenuProp, DefaultsRecolorAndAssignment) {
    // Checks the default fonts and colours. Recolor derives BackColor and SelectedBackColor from
    // the default colours and the given colour. Assignment copies fonts and plain values alike.
    TQuickMenuProp p;
    EXPECT_EQ(p.ItemFont.Name(), "Tahoma");
    EXPECT_EQ(p.ItemFont.Height(), -11);
    EXPECT_EQ(p.SymbolFont.Name(), "Webdings");
    EXPECT_EQ(p.BackColor, 0xC7C2B9u);
    EXPECT_EQ(p.SelectedTextColor, Shift(0x756C5E, 136));
    EXPECT_EQ(p.HeaderTextColor, Shift(Blend(0x756C5E, 0xC7C2B9, 110), 68));
    p.Recolor(RGB(200, 0, 0));
    EXPECT_EQ(p.BackColor, Colorize(0xC7C2B9, RGB(200, 0, 0)));
    EXPECT_EQ(p.SelectedBackColor, Colorize(0x756C5E, RGB(200, 0, 0)));
    p.ItemFont.SetName("Arial");
    p.AlphaValue = 200;
    TQuickMenuProp q;
    q = p;
    EXPECT_EQ(q.ItemFont.Name(), "Arial");
    EXPECT_EQ(q.AlphaValue, 200);
    EXPECT_EQ(q.BackColor, p.BackColor);
}

}  // namespace
