/*
 * GUI tests of the combo and the name editor, driven by posted mouse and key messages on a real
 * form. The menu and the dialog each run their own modal loop, so TIdleSteps hooks the
 * application's idle event to run scripted steps inside those loops. PumpMessagesUntil then waits,
 * up to 5000 ms, for the steps to finish and the window to close. ComboTest places a fresh combo
 * at (20,30) size 120x20 on a test form.
 */
#include "controls/CommonQuickControls2.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/NameEdit.h"
#include "platform/test_form.h"
#include "platform/test_messages.h"

namespace {

// Runs one step each time a modal loop (the menu's or the dialog's) goes idle.
class TIdleSteps {
public:
    TIdleSteps() {
        // Each idle call runs at most one pending step, in the order they were added.
        Application().OnIdle = [this](TObject*, bool& done) {
            done = false;
            if (FNext < FSteps.size()) FSteps[FNext++]();
        };
    }
    // Clears the handler because its lambda captures this object.
    ~TIdleSteps() { Application().OnIdle = nullptr; }
    TIdleSteps& Then(std::function<void()> step) {
        FSteps.push_back(std::move(step));
        return *this;
    }
    // Tests assert this to prove the step ran inside the modal loop and was not skipped.
    bool Done() const { return FNext == FSteps.size(); }

private:
    std::vector<std::function<void()>> FSteps;
    size_t FNext = 0;
};

// Yields null when the active window is not a name editor, so tests can wait for the dialog to
// close.
TNameEditForm* OpenNameEditor() { return dynamic_cast<TNameEditForm*>(TWinControl::FromHandle(GetActiveWindow())); }

std::vector<std::string> Captions(TMenuItem& parent) {
    std::vector<std::string> out;
    for (int i = 0; i < parent.Count(); ++i) out.push_back(parent.Items(i)->Caption);
    return out;
}

struct ComboTest : ::testing::Test {
    TTestForm form{RECT{100, 100, 500, 400}, RGB(60, 60, 60)};
    TQuickCombo* combo = new TQuickCombo;

    void SetUp() override {
        // Parks the cursor at a fixed point before the form shows.
        SetCursorPos(1270, 1010);
        combo->SetBounds(20, 30, 120, 20);
        combo->SetParent(&form);
        form.Show();
        PumpMessagesFor(20);
    }
    void PressLeft() {
        // Form point (30,40) lies inside the combo's bounds (x 20..140, y 30..50), at combo point
        // (10,10).
        PostMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
        PostMessageA(form.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    }
};

TEST_F(ComboTest, ThreeItemsOpenBelowAsWideAsTheComboAndChooseTheSecondWord) {
    combo->Items.Assign({"Kick", "-", "Snare"});
    // Three items give Max 1, so ComboMaxOf does not simply return Count-1.
    EXPECT_EQ(combo->Max(), 1);
    EXPECT_EQ(combo->Caption(), "Kick");
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    TIdleSteps steps;
    steps.Then([&] {
        // This step runs inside the menu's loop while the menu is open.
        TQuickPopupMenu* menu = TQuickPopupMenu::OpenMenu();
        ASSERT_EQ(menu, &ComboMenu());
        ASSERT_EQ(menu->WindowCount(), 1);
        TQuickPopupMenuWindow* w = menu->Window(0);
        EXPECT_EQ(Captions(*w->ParentItem()), (std::vector<std::string>{"Kick", "-", "Snare"}));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(w->Item(i)->Tag, i);
        EXPECT_EQ(MenuItemKind(w->Item(1)), TMenuItemKind::Separator);
        // Value starts at 0, so CustomizeItem marks item 0 as Default.
        EXPECT_TRUE(w->Item(0)->Default);  // the current item
        // The gutter is hidden by the poHideGutter option that ComboMenu sets.
        EXPECT_FALSE(w->ShowGutter());
        const POINT corner = combo->ClientToScreen(POINT{0, combo->Height()});
        EXPECT_EQ(w->Left(), corner.x);
        EXPECT_EQ(w->Top(), corner.y);
        // MinWidth was set to the combo's width for this press.
        EXPECT_GE(w->Width(), combo->Width());
        EXPECT_TRUE(combo->Down());
        const RECT snare = w->ItemScreenRect(2);
        // Aims at the centre of the third item and converts that point into the menu window's
        // client coordinates for the posted click.
        POINT p{(snare.left + snare.right) / 2, (snare.top + snare.bottom) / 2};
        ScreenToClient(w->Handle(), &p);
        PostMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageA(w->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    });
    PressLeft();
    // Waits until the step has run and no menu remains open; the bool fails the assert after 5000
    // ms.
    ASSERT_TRUE(PumpMessagesUntil([&] { return steps.Done() && !TQuickPopupMenu::OpenMenu(); }, 5000));
    PumpMessagesFor(30);
    EXPECT_EQ(combo->Value(), 2);
    EXPECT_EQ(combo->Caption(), "Snare");
    // Exactly one OnChange: the click goes through ChangeValue with notify true.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(combo->Down());
    EXPECT_EQ(DefaultMenuProp().MinWidth, 0);
    EXPECT_EQ(combo->PopupAlign, Popup_Normal);
    EXPECT_EQ(combo->PopupButton, TMouseButton::mbRight);
    // PopupMenu was null before the press, so restoring the former value leaves null.
    EXPECT_EQ(combo->PopupMenu, nullptr);
}

TEST_F(ComboTest, ValuesCaptionsBreaksHintsAndFlags) {
    combo->Items.Assign({"Kick", "R&B", "Rock|Pop", "-Title", "Ride"});
    // Five items give Max 3.
    EXPECT_EQ(combo->Max(), 3);
    // -3 is raised to 0 by ConstrainValue, and the caption shows item 0.
    combo->ChangeValue(-3, true);
    EXPECT_EQ(combo->Value(), 0);
    combo->ChangeValue(1, false);
    // The button caption doubles '&', while the menu caption further down keeps the single one.
    EXPECT_EQ(combo->Caption(), "R&&B");  // shown literally
    combo->ChangeValue(2, false);
    EXPECT_EQ(combo->Caption(), "RockPop");
    // ConstrainValue never lowers a value, so 5 stays above Max 3 and the caption is empty.
    combo->ChangeValue(5, false);  // not limited to Max
    EXPECT_EQ(combo->Value(), 5);
    EXPECT_EQ(combo->Caption(), "");

    combo->ChangeValue(4, false);
    combo->Hints.Add("the kick");
    combo->Hints.Add("rhythm and blues");
    combo->OnGetItemFlags = [](TObject*, int i, TCIFlags& f) {
        // Checks that each item's flags start from zero.
        EXPECT_EQ(f, 0u);
        f = i == 0 ? TCIFlags{CIDisabled} : i == 1 ? TCIFlags{CIHidden} : i == 4 ? TCIFlags{CIBreak} : 0u;
    };
    TMenuItem menu;
    int clicks = 0;
    combo->BuildMenu(menu, [&](TObject*) { ++clicks; });
    // The separator is back to "\\" after BuildMenu.
    EXPECT_EQ(MenuPathSeparator(), "\\");
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Kick", "R&B", "RockPop", "-Title", "Ride"}));
    EXPECT_FALSE(menu.Items(0)->Enabled);
    EXPECT_FALSE(menu.Items(1)->Visible);
    EXPECT_EQ(menu.Items(0)->Hint, "the kick");
    EXPECT_EQ(menu.Items(1)->Hint, "rhythm and blues");
    // Only two hints exist, so item 2 gets none.
    EXPECT_EQ(menu.Items(2)->Hint, "");
    // Item 2 breaks because of its '|'; item 4 breaks because of CIBreak.
    EXPECT_TRUE(menu.Items(2)->Break);
    EXPECT_TRUE(menu.Items(4)->Break);
    // Value is 4, so item 4 is the Default.
    EXPECT_TRUE(menu.Items(4)->Default);
    EXPECT_FALSE(menu.Items(2)->Default);
    EXPECT_EQ(MenuItemKind(menu.Items(3)), TMenuItemKind::Normal);  // text, not a title
    menu.Items(2)->Click();
    EXPECT_EQ(clicks, 1);

    // The list's change keeps the range and the caption.
    combo->Items.Put(4, "Crash");
    // Value is 4, so renaming item 4 refreshes the caption through UpdateRange.
    EXPECT_EQ(combo->Caption(), "Crash");
    combo->Items.Delete(0);
    // Four items remain, so Max drops to 2 while Value stays 4.
    EXPECT_EQ(combo->Max(), 2);
    EXPECT_EQ(combo->Caption(), "");  // Value 4 is past the end now
}

TEST_F(ComboTest, RightPressWithCanEditRenamesTheCurrentItem) {
    combo->Items.Assign({"Kick", "Snare"});
    combo->ChangeValue(1, false);
    combo->SetOptions(combo->Options() | tbCanEdit);
    int downs = 0;
    // Counts base presses; a right press with tbCanEdit must not reach the base handler.
    combo->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    std::string accepted;
    combo->OnAcceptEdit = [&](TObject*, std::string& text) {
        accepted = text;
        // The handler may rewrite the text before it is stored.
        text += "!";
    };
    TIdleSteps steps;
    steps.Then([&] {
        TNameEditForm* f = OpenNameEditor();
        ASSERT_NE(f, nullptr);
        // The dialog opens at combo point (9,-9), in screen coordinates.
        const POINT at = combo->ClientToScreen(POINT{9, -9});
        EXPECT_EQ(f->Left(), at.x);
        EXPECT_EQ(f->Top(), at.y);
        EXPECT_EQ(f->NewCaption->Caption(), "Name");
        EXPECT_EQ(f->NameEdit->Text(), "Snare");
        f->NameEdit->SetText("Rimshot");
        PostMessageA(f->NameEdit->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    });
    PostMessageA(form.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 40));
    ASSERT_TRUE(PumpMessagesUntil([&] { return steps.Done() && !OpenNameEditor(); }, 5000));
    PumpMessagesFor(20);
    EXPECT_EQ(accepted, "Rimshot");
    EXPECT_EQ(combo->Items[1], "Rimshot!");
    EXPECT_EQ(combo->Caption(), "Rimshot!");
    EXPECT_EQ(downs, 0);

    // Outside the list the dialog opens empty, and the list refuses what it gives.
    combo->ChangeValue(7, false);
    TIdleSteps again;
    again.Then([&] {
        TNameEditForm* f = OpenNameEditor();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->NameEdit->Text(), "");
        f->NameEdit->SetText("Lost");
        PostMessageA(f->NameEdit->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    });
    // Value 7 lies past the list, so Put throws out_of_range after the dialog accepted "Lost", and
    // the list stays as it was.
    EXPECT_THROW(combo->EditCurrent(), std::out_of_range);
    EXPECT_EQ(combo->Items.Strings(), (std::vector<std::string>{"Kick", "Rimshot!"}));
}

TEST(NameEditor, CentredOrPulledBackAndEnterAcceptsWhileEscapeAndCloseCancel) {
    // Three cases: x = -1 centres the 131x35 dialog, a point near the bottom-right corner is
    // pulled back within DesktopLimits, and (200,300) is kept. Enter accepts; Escape and the close
    // button cancel.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const TBox limits = DesktopLimits();
    struct Case {
        int x, y;
        std::function<void(TNameEditForm&)> leave;
        bool accepted;
        std::function<void(TNameEditForm&)> check;
    } cases[] = {
        {-1, 0, [](TNameEditForm& f) { PostMessageA(f.NameEdit->Handle(), WM_KEYDOWN, VK_RETURN, 0); }, true,
         [&](TNameEditForm& f) {
             EXPECT_EQ(f.Width(), 131);
             EXPECT_EQ(f.Height(), 35);
             EXPECT_EQ(f.ClientWidth(), 129);
             EXPECT_EQ(f.Left(), (sw - 131) / 2);
             EXPECT_EQ(f.Top(), (sh - 35) / 2);
         }},
        {sw - 5, sh - 5, [](TNameEditForm& f) { PostMessageA(f.NameEdit->Handle(), WM_KEYDOWN, VK_ESCAPE, 0); }, false,
         [&](TNameEditForm& f) {
             EXPECT_EQ(f.Left(), limits.right);
             EXPECT_EQ(f.Top(), limits.bottom - 35);
         }},
        {200, 300, [](TNameEditForm& f) { f.CloseBtn->Click(); }, false,
         [&](TNameEditForm& f) {
             EXPECT_EQ(f.Left(), 200);
             EXPECT_EQ(f.Top(), 300);
             EXPECT_EQ(f.CloseBtn->Hint, "Close");
             EXPECT_FALSE(f.ColorBtn->Visible());
         }},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's x.
        SCOPED_TRACE(c.x);
        TIdleSteps steps;
        steps.Then([&] {
            TNameEditForm* f = OpenNameEditor();
            ASSERT_NE(f, nullptr);
            c.check(*f);
            f->NameEdit->SetText("Changed");
            c.leave(*f);
        });
        std::string name = "Tom";
        EXPECT_EQ(ShowNameEditor(c.x, c.y, "Patch name", name), c.accepted);
        // A cancel leaves the caller's string untouched, and an accept replaces it.
        EXPECT_EQ(name, c.accepted ? "Changed" : "Tom");
        EXPECT_TRUE(steps.Done());
    }
}

}  // namespace
