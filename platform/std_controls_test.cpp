/*
 * Exercises the system-class controls end to end. Each fixture test gets a fresh shown form, and
 * Make creates a control, sets its bounds and parents it, which makes its window. The tests read
 * back through raw messages what the window holds, then drive clicks, keys, timers and modal loops
 * and check which events fire and in what order. Capture and CountNear compare painted pixels
 * against expected colours. The last test writes a picture of every control for a person to
 * inspect.
 */
#include "platform/std_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/list_view.h"
#include "platform/menus.h"
#include "platform/message_dlg.h"
#include "platform/test_form.h"
#include "platform/test_messages.h"
#include "platform/test_surface.h"
#include "platform/timer.h"

namespace {

struct StdControlsTest : ::testing::Test {
    TTestForm* form = nullptr;
    void SetUp() override {
        form = new TTestForm(RECT{40, 300, 440, 700}, clBtnFace);
        form->Show();
    }
    // Only the form is deleted here; controls made by Make are left for it.
    void TearDown() override { delete form; }

    // Bounds are set before SetParent, so the window is created at its final size.
    template <class T>
    T* Make(int left, int top, int width, int height, TWinControl* parent = nullptr) {
        auto* c = new T;
        c->SetBounds(left, top, width, height);
        c->SetParent(parent ? parent : form);
        return c;
    }
};

std::string TextOf(HWND h) {
    // The 256-byte buffer cuts longer texts, which is enough for the short texts these tests use.
    char buf[256] = {};
    GetWindowTextA(h, buf, sizeof(buf));
    return buf;
}

// The window's pixels as they are on the screen now.
std::unique_ptr<TTestSurface> Capture(HWND h) {
    // UpdateWindow first finishes any pending paint, such as one from InvalidateRect, before the
    // screen pixels are copied. The surface starts green so uncovered pixels stand out.
    UpdateWindow(h);
    RECT r;
    GetClientRect(h, &r);
    auto s = std::make_unique<TTestSurface>(r.right, r.bottom, RGB(0, 255, 0));
    HDC dc = GetDC(h);
    BitBlt(s->dc, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(h, dc);
    return s;
}

// Pixels close to c (text edges are blended with the background).
int CountNear(const TTestSurface& s, RECT r, COLORREF c) {
    // A pixel counts when each channel differs by less than 60. For example, (200,40,40) against
    // pure red differs by 55, 40 and 40, so it counts.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            COLORREF p = s.At(x, y);
            if (std::abs(GetRValue(p) - GetRValue(c)) < 60 && std::abs(GetGValue(p) - GetGValue(c)) < 60 &&
                std::abs(GetBValue(p) - GetBValue(c)) < 60)
                ++n;
        }
    return n;
}

TEST_F(StdControlsTest, ButtonsComeFromCommonControlsVersion6) {
    // Version 6 takes the button class over from the window manager's library.
    HWND plain = CreateWindowExW(0, L"Button", L"x", WS_CHILD, 0, 0, 10, 10, form->Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    HMODULE module = nullptr;
    // With UNCHANGED_REFCOUNT no FreeLibrary is needed. CharLowerA makes the match on the module
    // path case-insensitive.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(GetWindowLongPtrW(plain, GWLP_WNDPROC)), &module);
    DestroyWindow(plain);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    EXPECT_NE(std::string(CharLowerA(path)).find("comctl32"), std::string::npos) << path;
}

TEST_F(StdControlsTest, WindowsOfSystemClassesMapBackToTheirObjects) {
    auto* button = Make<TButton>(10, 10, 75, 25);
    auto* list = Make<TListView>(10, 40, 200, 100);
    char cls[64];
    GetClassNameA(button->Handle(), cls, sizeof(cls));
    // The system reports the class as "Button", whatever case CreateWindowExA was given.
    EXPECT_STREQ(cls, "Button");
    EXPECT_EQ(TWinControl::FromHandle(button->Handle()), button);
    EXPECT_EQ(TWinControl::FromHandle(list->Handle()), list);
    // A system window that is not ours stays foreign.
    HWND foreign = CreateWindowExA(0, "BUTTON", "x", WS_CHILD, 0, 0, 10, 10, form->Handle(), nullptr, nullptr, nullptr);
    // The window was never bound to an object, so FromHandle finds nothing.
    EXPECT_EQ(TWinControl::FromHandle(foreign), nullptr);
    DestroyWindow(foreign);
    // Deleting the object destroys its window through the system class's own procedure.
    HWND h = list->Handle();
    delete list;
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(StdControlsTest, ButtonClickFiresOnClickAndMouseDown) {
    auto* button = Make<TButton>(10, 10, 75, 25);
    button->SetCaption("Options");
    std::vector<std::string> log;
    button->OnClick = [&](TObject* sender) { log.push_back(sender == button ? "click" : "wrong sender"); };
    button->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        log.push_back("down " + std::to_string(b == TMouseButton::mbLeft) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    EXPECT_EQ(TextOf(button->Handle()), "Options");
    // BM_CLICK makes the button receive a press and release at 0,0. OnMouseDown is therefore
    // logged first, with the left button, and the click last.
    SendMessageA(button->Handle(), BM_CLICK, 0, 0);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "down 1 0,0");
    EXPECT_EQ(log.back(), "click");
    log.clear();
    button->SetEnabled(false);
    // Once the button is disabled, neither a mouse event nor a click reaches the log.
    SendMessageA(button->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(StdControlsTest, LabelAndEditTextsRoundTrip) {
    auto* label = new TLabel;
    // Before the window exists the caption lives only in FText, and becomes the window's caption
    // when SetParent makes it.
    label->SetCaption("Downloading...");  // before the window exists
    label->SetBounds(10, 10, 200, 13);
    label->SetParent(form);
    EXPECT_EQ(TextOf(label->Handle()), "Downloading...");
    label->SetCaption("a & b");
    // Caption reads the window text raw, with no prefix processing of the ampersand.
    EXPECT_EQ(label->Caption(), "a & b");

    auto* edit = Make<TEdit>(10, 30, 200, 21);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    edit->SetText("proxy.example");
    // SetText counts as a change, since OnChange fires for changes made by the program too.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(TextOf(edit->Handle()), "proxy.example");
    // A WM_SETTEXT sent from outside the layer fires OnChange as well.
    SendMessageA(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(edit->Text(), "typed");
    edit->SetMaxLength(5);
    EXPECT_EQ(SendMessageA(edit->Handle(), EM_GETLIMITTEXT, 0, 0), 5);
}

TEST_F(StdControlsTest, SpinEditClampsOnReadAndStepsWithArrows) {
    auto* spin = new TSpinEdit;
    // Range, length limit and value are all set before the window exists; the arrows are made once
    // SetParent makes the edit.
    spin->SetRange(0, 65535);
    spin->SetMaxLength(5);
    spin->SetValue(80);
    spin->SetBounds(10, 10, 91, 21);
    spin->SetParent(form);
    ASSERT_NE(spin->UpDownHandle(), nullptr);
    EXPECT_EQ(spin->Text(), "80");
    RECT edit, arrows;
    GetWindowRect(spin->Handle(), &edit);
    GetWindowRect(spin->UpDownHandle(), &arrows);
    // The arrows must fit within the 91 pixels given to the control and start more than 60 pixels
    // in.
    EXPECT_LE(arrows.right, edit.left + 91) << "the arrows sit inside the given width";
    EXPECT_GT(arrows.left, edit.left + 60);

    struct Case {
        const char* text;
        int min, max, value;
    } cases[] = {{"70000", 0, 65535, 65535}, {"", 0, 65535, 0}, {"abc", 1, 60, 1}, {"0", 1, 60, 1}, {"42", 1, 60, 42}};
    for (const Case& c : cases) {
        spin->SetRange(c.min, c.max);
        SetWindowTextA(spin->Handle(), c.text);
        EXPECT_EQ(spin->Value(), c.value) << c.text;
    }

    spin->SetRange(1, 60);
    spin->SetValue(59);
    // The arrow keys go to the edit window itself. 59 steps to 60, and a second Up stays at 60.
    SendMessageA(spin->Handle(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(spin->Value(), 60);
    SendMessageA(spin->Handle(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(spin->Text(), "60") << "the arrows stop at the range's end";
    SendMessageA(spin->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(spin->Value(), 59);

    // Enabling and visibility are carried over to the arrows' own window, and deleting the control
    // destroys that window too.
    spin->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(spin->UpDownHandle()));
    spin->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(spin->UpDownHandle()));
    HWND arrowsWindow = spin->UpDownHandle();
    delete spin;
    EXPECT_FALSE(IsWindow(arrowsWindow));
}

TEST_F(StdControlsTest, ProgressBarTakesA32BitRange) {
    auto* bar = Make<TProgressBar>(10, 10, 316, 13);
    // Range and position above 65535 must reach the window intact, as read back through
    // PBM_GETRANGE and PBM_GETPOS.
    bar->SetRange(0, 3000000);
    bar->SetPosition(2500000);
    PBRANGE range{};
    SendMessageA(bar->Handle(), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 3000000);
    EXPECT_EQ(SendMessageA(bar->Handle(), PBM_GETPOS, 0, 0), 2500000);
    // 4000000 lies above Max, so Position keeps 3000000.
    bar->SetPosition(4000000);
    EXPECT_EQ(bar->Position(), 3000000);
    // The new Max of 1000 lies below the old position, and the window reports its position as
    // 1000.
    bar->SetMax(1000);
    EXPECT_EQ(SendMessageA(bar->Handle(), PBM_GETPOS, 0, 0), 1000);
}

TEST_F(StdControlsTest, StatusBarPanelsSitAtTheBottom) {
    auto* bar = new TStatusBar;
    bar->AddPanel(90, TAlignment::taCenter);
    bar->AddPanel(50);
    // Panel 0 gets its text before the window exists and panel 1 after; both must reach the bar.
    bar->SetPanelText(0, "version 1.2");
    bar->SetParent(form);
    bar->SetPanelText(1, "ERROR: server timeout");

    char text[128] = {};
    SendMessageA(bar->Handle(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "\tversion 1.2") << "a tab centres the text";
    SendMessageA(bar->Handle(), SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "ERROR: server timeout");
    EXPECT_EQ(bar->PanelText(0), "version 1.2");
    int edges[4] = {};
    // SB_GETPARTS returns the number of parts, 2. The first edge is at 90, and the last is -1,
    // reaching the right edge.
    ASSERT_EQ(SendMessageA(bar->Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], 90);
    EXPECT_EQ(edges[1], -1);

    EXPECT_GT(bar->Height(), 10);
    // The bar's bottom sits on the form's client bottom, and after the resize its width and bottom
    // match the new size.
    EXPECT_EQ(bar->Top() + bar->Height(), form->ClientHeight());
    form->SetBounds(form->Left(), form->Top(), 300, 250);
    EXPECT_EQ(bar->Top() + bar->Height(), 250) << "follows the parent's size";
    EXPECT_EQ(bar->Width(), 300);
}

struct ListViewTest : StdControlsTest {
    TListView* list = nullptr;
    int rows[3] = {};
    void SetUp() override {
        StdControlsTest::SetUp();
        list = new TListView;
        // The first column is the one that fills the remaining width.
        list->AddColumn("Name", 50, TAlignment::taLeftJustify, true);
        list->AddColumn("Size", 60, TAlignment::taRightJustify);
        list->AddColumn("Status", 75, TAlignment::taRightJustify);
        list->SetBounds(10, 10, 316, 200);
        // Each row's data points into rows, so the tests can check that the data moves with its
        // row.
        list->AddItem("first", {"1.0 KB", ""}, &rows[0]);  // before the window exists
        list->SetParent(form);
        list->AddItem("second", {"2.0 MB", "error"}, &rows[1]);
        list->AddItem("third", {"3.0 GB", "finished"}, &rows[2]);
    }
    std::string CellText(int item, int sub) {
        char buf[128] = {};
        LVITEMA it{};
        it.iSubItem = sub;
        it.pszText = buf;
        it.cchTextMax = sizeof(buf);
        // LVM_GETITEMTEXTA takes the subitem index in the LVITEMA and copies at most cchTextMax
        // characters into buf.
        SendMessageA(list->Handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    RECT ItemRect(int item) {
        // LVM_GETITEMRECT reads the kind of rectangle wanted from the left field, which is why it
        // starts as LVIR_BOUNDS.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessageA(list->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        return r;
    }
};

TEST_F(ListViewTest, ColumnsRowsAndData) {
    HWND h = list->Handle();
    // Report view, a header that does not sort, and no label editing.
    EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & (LVS_TYPEMASK | LVS_NOSORTHEADER | LVS_EDITLABELS),
              LVS_REPORT | LVS_NOSORTHEADER);
    EXPECT_TRUE(SendMessageA(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
    char caption[32] = {};
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.pszText = caption;
    col.cchTextMax = sizeof(caption);
    ASSERT_TRUE(SendMessageA(h, LVM_GETCOLUMNA, 2, reinterpret_cast<LPARAM>(&col)));
    EXPECT_STREQ(caption, "Status");
    EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    EXPECT_EQ(list->ColumnWidth(1), 60);
    RECT client;
    GetClientRect(h, &client);
    // With columns of 60 and 75, the first column takes the rest of the client width.
    EXPECT_EQ(list->ColumnWidth(0) + 60 + 75, client.right) << "the auto-sized column fills the rest";

    ASSERT_EQ(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(CellText(0, 0), "first");
    EXPECT_EQ(CellText(1, 2), "error");
    EXPECT_EQ(CellText(2, 1), "3.0 GB");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->ItemData(i), &rows[i]);
    EXPECT_EQ(list->IndexOfData(&rows[2]), 2);
    list->SetItemText(1, 2, "cancelled");
    EXPECT_EQ(CellText(1, 2), "cancelled");

    // Deleting row 0 shifts both data and texts up by one, so "second" and its data come first.
    list->DeleteItem(0);
    EXPECT_EQ(list->ItemData(0), &rows[1]);
    EXPECT_EQ(CellText(0, 0), "second");
    list->Clear();
    EXPECT_EQ(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0), 0);
    // After Clear, ItemData for an index with no row gives nullptr.
    EXPECT_EQ(list->ItemData(0), nullptr);

    // Enough rows for a vertical scroll bar: the auto-sized column gives way.
    list->BeginUpdate();
    // The 40 rows are added between BeginUpdate and EndUpdate; the scroll bar that follows narrows
    // the client, and the first column shrinks with it.
    for (int i = 0; i < 40; ++i) list->AddItem("row " + std::to_string(i));
    list->EndUpdate();
    GetClientRect(h, &client);
    EXPECT_LT(client.right, 316 - 4);
    EXPECT_EQ(list->ColumnWidth(0) + 60 + 75, client.right);
}

TEST_F(ListViewTest, SelectionFiresOnChangeAndMouseDownReportsTheRightButton) {
    std::vector<int> seen;
    list->OnChange = [&](TObject*) { seen.push_back(list->Selected()); };
    EXPECT_EQ(list->Selected(), -1);
    list->SetSelected(1);
    EXPECT_EQ(list->Selected(), 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1);

    // A click on the third row selects it.
    seen.clear();
    RECT r = ItemRect(2);
    // The point lies 20 pixels into the row, at its vertical middle.
    LPARAM at = MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2);
    SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(list->Selected(), 2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 2);

    int downs = 0;
    POINT where{};
    int selectedAtDown = -1;
    list->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        if (b != TMouseButton::mbRight) return;
        ++downs;
        where = POINT{x, y};
        selectedAtDown = list->Selected();
    };
    r = ItemRect(0);
    at = MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2);
    // The list view waits for the release inside its press handling.
    PostMessageA(list->Handle(), WM_RBUTTONUP, 0, at);
    SendMessageA(list->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    PumpMessagesFor(50);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(where.x, r.left + 30);
    EXPECT_EQ(where.y, (r.top + r.bottom) / 2);
    EXPECT_EQ(selectedAtDown, 0) << "the row under a right click is selected first";

    list->SetSelected(-1);
    EXPECT_EQ(list->Selected(), -1);
}

TEST_F(ListViewTest, CustomDrawColoursRowsAndCells) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    std::vector<int> items;
    std::vector<std::pair<int, int>> cells;
    list->OnCustomDrawItem = [&](TObject* sender, int item, TColor& color) {
        EXPECT_EQ(sender, list);
        items.push_back(item);
        // Row 1 is painted red, and cell (2,2) blue through the subitem callback.
        if (item == 1) color = red;
    };
    list->OnCustomDrawSubItem = [&](TObject*, int item, int sub, TColor& color) {
        cells.emplace_back(item, sub);
        if (item == 2 && sub == 2) color = blue;
    };
    // Invalidating the whole list makes Capture's UpdateWindow repaint it, which calls both
    // callbacks for every row.
    InvalidateRect(list->Handle(), nullptr, TRUE);
    auto pixels = Capture(list->Handle());
    for (int i = 0; i < 3; ++i) EXPECT_NE(std::find(items.begin(), items.end(), i), items.end()) << i;
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(2, 1)), cells.end());

    RECT row0 = ItemRect(0), row1 = ItemRect(1), row2 = ItemRect(2);
    EXPECT_GT(CountNear(*pixels, row1, red), 5) << "the row's colour is used";
    EXPECT_EQ(CountNear(*pixels, row0, red), 0);
    RECT status{0, 0, 0, 0};
    status.top = 2;
    // LVM_GETSUBITEMRECT takes the subitem in top and the kind of rectangle in left; the row is
    // the wParam.
    status.left = LVIR_BOUNDS;
    SendMessageA(list->Handle(), LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&status));
    EXPECT_GT(CountNear(*pixels, status, blue), 5) << "the cell's colour is used";
    RECT name = row2;
    // The first column of row 2 is checked for no blue, showing the cell colour stays in its cell.
    name.right = name.left + list->ColumnWidth(0);
    EXPECT_EQ(CountNear(*pixels, name, blue), 0) << "other cells of the row keep the row's colour";
}

TEST(StdPopupMenu, BuildsTheItemsAsAskedAndDispatchesCommands) {
    TStdPopupMenu menu;
    std::vector<std::string> clicked;
    auto log = [&](TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->Caption); };
    TMenuItem* clear = menu.Items().Add("Clear", log);
    menu.Items().AddSeparator();
    TMenuItem* add = menu.Items().Add("Add completed items to list", log);
    add->AutoCheck = true;
    TMenuItem* hidden = menu.Items().Add("Remove active downloads", log);
    hidden->Visible = false;
    TMenuItem* down = menu.Items().Add("Move down", log, 1);
    down->Enabled = false;
    TMenuItem* del = menu.Items().Add("Delete file on completion", log);
    del->Checked = true;

    HMENU h = menu.BuildMenu();
    ASSERT_NE(h, nullptr);
    // Four visible items plus the separator give 5, so the hidden item is absent from the built
    // menu.
    ASSERT_EQ(GetMenuItemCount(h), 5) << "the hidden item is left out";
    struct Row {
        const char* caption;
        bool separator, checked, disabled;
    } expected[] = {{"Clear", false, false, false},
                    {"", true, false, false},
                    {"Add completed items to list", false, false, false},
                    {"Move down", false, false, true},
                    {"Delete file on completion", false, true, false}};
    for (int i = 0; i < 5; ++i) {
        char text[64] = {};
        MENUITEMINFOA mi{};
        mi.cbSize = sizeof(mi);
        mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        mi.dwTypeData = text;
        mi.cch = sizeof(text);
        ASSERT_TRUE(GetMenuItemInfoA(h, static_cast<UINT>(i), TRUE, &mi));
        EXPECT_EQ((mi.fType & MFT_SEPARATOR) != 0, expected[i].separator) << i;
        EXPECT_EQ((mi.fState & MFS_CHECKED) != 0, expected[i].checked) << i;
        // A separator has no text and no disabled state worth comparing, so only its type and
        // check are tested.
        if (!expected[i].separator) {
            EXPECT_EQ((mi.fState & MFS_DISABLED) != 0, expected[i].disabled) << i;
        }
        if (!expected[i].separator) {
            EXPECT_STREQ(text, expected[i].caption);
        }
    }

    // Only items that are enabled and shown dispatch their command, and AutoCheck flips Checked as
    // part of the click. clicked then holds just the two that ran, in dispatch order.
    EXPECT_TRUE(menu.DispatchCommand(add->Command()));
    EXPECT_TRUE(add->Checked) << "AutoCheck flips the check";
    EXPECT_TRUE(menu.DispatchCommand(clear->Command()));
    EXPECT_FALSE(menu.DispatchCommand(down->Command())) << "disabled";
    EXPECT_FALSE(menu.DispatchCommand(hidden->Command()));
    EXPECT_EQ(clicked, (std::vector<std::string>{"Add completed items to list", "Clear"}));

    // A command of the last build never reaches an item deleted since.
    UINT gone = clear->Command();
    menu.Items().Delete(menu.Items().IndexOf(clear));
    EXPECT_FALSE(menu.DispatchCommand(gone));
}

TEST(StdPopupMenu, PopupRunsTheMenuAndClicksTheChosenItem) {
    TTestForm owner(RECT{500, 300, 700, 400}, clBtnFace);
    owner.Show();
    SetActiveWindow(owner.Handle());
    TStdPopupMenu menu;
    menu.Alignment = TPopupAlignment::paCenter;
    menu.TrackButton = TTrackButton::tbLeftButton;
    std::string clicked;
    menu.Items().Add("Restart", [&](TObject*) { clicked = "Restart"; });
    menu.Items().Add("Remove", [&](TObject*) { clicked = "Remove"; });
    int popups = 0;
    menu.OnPopup = [&](TObject*) { ++popups; };
    // Keys typed into the open menu: down to the second item, then Return.
    TTimer keys;
    keys.SetInterval(100);
    int step = 0;
    keys.OnTimer = [&](TObject*) {
        // Keys go to the focused window when there is one, otherwise to the owner.
        HWND target = GetFocus() ? GetFocus() : owner.Handle();
        // The first two ticks send Down and the third sends Return, after which the timer stops
        // itself.
        WPARAM key = step++ < 2 ? VK_DOWN : VK_RETURN;
        PostMessageA(target, WM_KEYDOWN, key, 0);
        // The key-up carries the lParam flags of a key release.
        PostMessageA(target, WM_KEYUP, key, 0xC0000000);
        if (key == VK_RETURN) keys.SetEnabled(false);
    };
    menu.Popup(600, 350);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(clicked, "Remove");
}

TEST(StdTimer, FiresAndMayBeDeletedInsideItsHandler) {
    int ticks = 0;
    auto* once = new TTimer;
    once->SetInterval(20);
    once->OnTimer = [&](TObject* sender) {
        ++ticks;
        // The timer deletes itself inside its own handler; ticks staying at 1 shows it never fires
        // again.
        delete static_cast<TTimer*>(sender);
    };
    TTimer stopped;
    stopped.SetInterval(10);
    stopped.SetEnabled(false);
    int stoppedTicks = 0;
    stopped.OnTimer = [&](TObject*) { ++stoppedTicks; };
    TTimer running;
    running.SetInterval(20);
    int runs = 0;
    running.OnTimer = [&](TObject*) { ++runs; };
    // The running timer must fire three times within 2000 ms, while the disabled one never fires.
    EXPECT_TRUE(PumpMessagesUntil([&] { return runs >= 3; }, 2000));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(stoppedTicks, 0);
    // Once disabled, the running timer stops firing during the next 100 ms.
    running.SetEnabled(false);
    int before = runs;
    PumpMessagesFor(100);
    EXPECT_EQ(runs, before);
}

TEST(StdMessageDlg, TheHookAnswersAndSeesTheTexts) {
    std::vector<std::pair<std::string, UINT>> asked;
    // The hook answers in place of a real dialog and records the text and flags it was given.
    SetMessageDlgHook([&](const std::string& text, UINT flags) {
        asked.emplace_back(text, flags);
        return IDNO;
    });
    EXPECT_EQ(MessageDlg("Do you want to do this?", "", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    // The hook is reset so later dialogs show for real.
    SetMessageDlgHook(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Do you want to do this?");
    EXPECT_EQ(asked[0].second, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
}

TEST(StdClipboard, PutsTextOnTheClipboard) {
    ASSERT_TRUE(SetClipboardText("http://example.test/?pwd=****"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The text is read back as CF_TEXT and copied before the clipboard is unlocked and closed.
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string text = data ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(text, "http://example.test/?pwd=****");
}

// ---- forms ----

TEST(StdForm, ModalFormReturnsTheModalResultOfTheClickedButton) {
    TForm owner;
    owner.SetBounds(100, 100, 300, 200);
    owner.Show();
    TForm dialog;
    dialog.BorderStyle = TFormBorderStyle::bsDialog;
    dialog.Position = TPosition::poOwnerFormCenter;
    dialog.OwnerForm = &owner;
    dialog.SetClientSize(319, 185);
    auto* ok = new TButton;
    ok->SetBounds(156, 155, 75, 25);
    ok->ModalResult = mrOk;
    ok->SetParent(&dialog);
    bool ownerDisabled = false;
    // The handler records whether the owner was disabled while the modal loop ran.
    ok->OnClick = [&](TObject*) { ownerDisabled = !IsWindowEnabled(owner.Handle()); };

    DWORD style = static_cast<DWORD>(GetWindowLongA(dialog.Handle(), GWL_STYLE));
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) << "a dialog's frame is fixed";
    RECT client;
    GetClientRect(dialog.Handle(), &client);
    EXPECT_EQ(client.right, 319);
    EXPECT_EQ(client.bottom, 185);

    // The click is posted so that it runs inside ShowModal's loop. That sets ModalResult to mrOk,
    // which ends the loop.
    PostMessageA(ok->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(ownerDisabled);
    // After the loop the owner is enabled again and the dialog is hidden.
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
    // Centred on the owner.
    RECT o, d;
    GetWindowRect(owner.Handle(), &o);
    GetWindowRect(dialog.Handle(), &d);
    EXPECT_NEAR((d.left + d.right) / 2, (o.left + o.right) / 2, 1);

    // A second run starts afresh; closing the window cancels.
    PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST(StdForm, EscapeReachesTheFormThroughKeyPreviewAndTheCancelButton) {
    TForm dialog;
    dialog.BorderStyle = TFormBorderStyle::bsDialog;
    // With KeyPreview, a key released in the edit reaches the form's OnKeyUp.
    dialog.KeyPreview = true;
    auto* edit = new TEdit;
    edit->SetParent(&dialog);
    std::vector<WORD> released;
    dialog.OnKeyUp = [&](TObject*, WORD& key, TShiftState) {
        released.push_back(key);
        if (key == VK_ESCAPE) dialog.SetModalResult(mrCancel);
    };
    // The key-up carries a repeat count of 1 with the release flags.
    PostMessageA(edit->Handle(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(released, std::vector<WORD>{VK_ESCAPE});

    dialog.OnKeyUp = nullptr;
    auto* cancel = new TButton;
    cancel->Cancel = true;
    cancel->ModalResult = mrAbort;
    cancel->SetParent(&dialog);
    auto* ok = new TButton;
    ok->SetDefault(true);
    ok->ModalResult = mrOk;
    ok->SetParent(&dialog);
    // Escape pressed in the edit clicks the cancel button, whose ModalResult ends the loop.
    PostMessageA(edit->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(dialog.ShowModal(), mrAbort);
    // Tab moves on from the edit to the next control; Return clicks the default button.
    HWND focusAfterTab = nullptr;
    dialog.OnShow = [&](TObject*) {
        SetFocus(edit->Handle());
        SendMessageA(edit->Handle(), WM_KEYDOWN, VK_TAB, 1);
        focusAfterTab = GetFocus();
        PostMessageA(edit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    // Tab moves to the cancel button because it was added to the dialog before the OK button.
    EXPECT_EQ(focusAfterTab, cancel->Handle());
}

TEST(StdForm, CloseAsksOnCloseQueryFirst) {
    TForm form;
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    bool allow = false;
    int asked = 0, closed = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    form.OnClose = [&](TObject*, TCloseAction&) { ++closed; };
    // OnCloseQuery refuses the first close, so OnClose never runs and the form stays visible.
    SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    allow = true;
    SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

TEST(StdForm, MinimumSizeBoundsStateAndResize) {
    TForm form;
    form.SetMinSize(330, 250);
    form.Position = TPosition::poScreenCenter;
    form.SetClientSize(322, 400);
    int resizes = 0;
    form.OnResize = [&](TObject*) { ++resizes; };
    form.Show();
    MINMAXINFO mm{};
    SendMessageA(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // WM_GETMINMAXINFO reports the minimum size set by SetMinSize.
    EXPECT_EQ(mm.ptMinTrackSize.x, 330);
    EXPECT_EQ(mm.ptMinTrackSize.y, 250);

    RECT work = Screen().WorkAreaRect(), w;
    GetWindowRect(form.Handle(), &w);
    // poScreenCenter centres the window on the work area, within one pixel for rounding.
    EXPECT_NEAR((w.left + w.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_EQ(form.ClientWidth(), 322);

    // Moved and sized by someone else: the bounds follow.
    SetWindowPos(form.Handle(), nullptr, 50, 60, 400, 450, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(form.Left(), 50);
    EXPECT_EQ(form.Top(), 60);
    EXPECT_EQ(form.Width(), 400);
    EXPECT_EQ(form.Height(), 450);
    EXPECT_GE(resizes, 1);

    EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
    ShowWindow(form.Handle(), SW_MAXIMIZE);  // as the user would
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
    form.Hide();
    // The maximised state is remembered while the form is hidden, and SetWindowState before Show
    // restores it as normal.
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized) << "still known once closed";
    form.SetWindowState(TWindowState::wsNormal);
    form.Show();
    EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
    EXPECT_FALSE(IsZoomed(form.Handle()));
}

TEST_F(StdControlsTest, ControlsTakeTheFormsFontAndShowHints) {
    form->Font().SetName("Tahoma");
    form->Font().SetHeight(-11);
    // The button is made after the font is set, so it takes the form's font when its window is
    // made.
    auto* button = Make<TButton>(10, 10, 75, 25);
    button->Hint = "Cancel the current download|longer";
    button->ShowHint = true;
    // Hint and ShowHint are set after the window exists, so HintChanged must register the tool.
    button->HintChanged();
    auto fontOf = [](HWND h) {
        LOGFONTA lf{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
        return lf;
    };
    LOGFONTA lf = fontOf(button->Handle());
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfHeight, -11);
    form->Font().SetHeight(-16);
    // FontChanged on the form passes the new height on to its controls.
    form->FontChanged();
    EXPECT_EQ(fontOf(button->Handle()).lfHeight, -16);

    // The tooltip is found under the property that HintWindowOf sets on the top-level window.
    HWND tip = static_cast<HWND>(GetPropA(form->Handle(), "VexHintWindow"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    char text[128] = {};
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = form->Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(button->Handle());
    ti.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&ti));
    // Only the text before '|' is shown.
    EXPECT_STREQ(text, "Cancel the current download");
    delete button;
    // Deleting the button removes its tool from the shared tooltip.
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

// Every control on one form, written to std_controls.bmp for a person to look at.
TEST(StdControlsPicture, AllControlsOnOneForm) {
    TTestForm form(RECT{500, 40, 830, 480}, clBtnFace);
    auto add = [&](TWinControl* c, int l, int t, int w, int h, TWinControl* parent) {
        c->SetBounds(l, t, w, h);
        c->SetParent(parent);
    };
    auto* name = new TLabel;
    name->SetCaption("Package name");
    add(name, 3, 10, 315, 13, &form);
    auto* progress = new TProgressBar;
    add(progress, 3, 44, 316, 13, &form);
    progress->SetPosition(40);
    auto* cancel = new TButton;
    cancel->SetCaption("Cancel");
    add(cancel, 3, 61, 75, 25, &form);
    auto* list = new TListView;
    list->AddColumn("Name", 50, TAlignment::taLeftJustify, true);
    list->AddColumn("Size", 60, TAlignment::taRightJustify);
    list->AddColumn("Status", 75, TAlignment::taRightJustify);
    list->AddItem("Drums\\Kit one", {"12.5 MB", ""});
    list->AddItem("Bass pack", {"3.0 MB", "error"});
    list->AddItem("Update", {"900.0 KB", "finished"});
    add(list, 3, 90, 316, 150, &form);
    list->OnCustomDrawItem = [](TObject*, int item, TColor& c) {
        if (item == 1) c = RGB(128, 0, 0);
        if (item == 2) c = RGB(128, 128, 128);
    };
    auto* group = new TGroupBox;
    group->SetCaption(" Proxy Server ");
    add(group, 5, 245, 306, 81, &form);
    auto* http = new TLabel;
    http->SetCaption("HTTP");
    add(http, 10, 22, 40, 13, group);
    auto* edit = new TEdit;
    edit->SetText("proxy.example");
    add(edit, 55, 19, 241, 21, group);
    auto* port = new TSpinEdit;
    port->SetRange(0, 65535);
    port->SetValue(80);
    add(port, 55, 44, 91, 21, group);
    auto* status = new TStatusBar;
    status->AddPanel(90, TAlignment::taCenter);
    status->AddPanel(50);
    status->SetParent(&form);
    status->SetPanelText(0, "version 1.0");
    status->SetPanelText(1, "ERROR: Something went wrong");
    form.Show();
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    RECT r;
    GetClientRect(form.Handle(), &r);
    TTestSurface shot(r.right, r.bottom, RGB(0, 255, 0));
    HDC dc = GetDC(form.Handle());
    BitBlt(shot.dc, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(form.Handle(), dc);
    // The points were picked in the list's empty area and inside the group box below its controls;
    // they check the background colours.
    EXPECT_EQ(shot.At(160, 200), ColorToRGB(clWindow)) << "the list's empty part";
    EXPECT_EQ(shot.At(200, 315), ColorToRGB(clBtnFace)) << "inside the group box, below its controls";

    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof(bi);
    bi.biWidth = r.right;
    // A negative height makes the bitmap top-down, so rows are written in screen order.
    bi.biHeight = -r.bottom;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    // Each 24-bit row is padded to a multiple of 4 bytes. For example, a width of 323 gives 969
    // bytes, rounded up to 972.
    int stride = (r.right * 3 + 3) & ~3;
    std::vector<BYTE> bits(static_cast<size_t>(stride * r.bottom));
    GetDIBits(shot.dc, reinterpret_cast<HBITMAP>(GetCurrentObject(shot.dc, OBJ_BITMAP)), 0, static_cast<UINT>(r.bottom),
              bits.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(bi);
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(bits.size());
    // The file is written only if it can be opened; the test does not fail when it cannot.
    if (FILE* f = std::fopen("std_controls.bmp", "wb")) {
        std::fwrite(&fh, sizeof(fh), 1, f);
        std::fwrite(&bi, sizeof(bi), 1, f);
        std::fwrite(bits.data(), 1, bits.size(), f);
        std::fclose(f);
    }
}

}  // namespace
