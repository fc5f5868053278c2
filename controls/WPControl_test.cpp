/*
 * Exercises the wallpaper and the forms through drawing surfaces and real windows. Painted pixels
 * are checked against a bitmap whose colour encodes its own coordinates. The forms are driven by
 * sending them the system's hit-test, sizing, min-max and mouse messages. A fixture builds a popup
 * TWPForm with a 210 x 110 client area and a 5-pixel border, and each test reads back sizes,
 * positions or hit-test parts traced from that setup.
 */
#include "controls/WPControl.h"

#include <gtest/gtest.h>

#include "controls/NewCaption.h"
#include "platform/test_form.h"
#include "platform/test_surface.h"

namespace {

// A bitmap whose pixel (x, y) has red x and green y, so that a painted pixel
// names the bitmap pixel it came from.
void MakeCoordinateBitmap(TDIBmp& b, int w, int h) {
    // At 24 bits per pixel, red and green hold x and y exactly only below 256; every size used
    // here stays below that.
    b.SetSize(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Canvas().SetPixel(x, y, RGB(x, y, 0));
}

TEST(WallPaper, TilesWithMarginsAndFillsWithTheOwnersColourWithoutABitmap) {
    TDIBmp bmp;
    MakeCoordinateBitmap(bmp, 100, 50);
    TWallPaper paper;
    paper.Bitmap = &bmp;
    {
        // The coordinate bitmap's blue is always 0, so a blue background shows any pixel that
        // PaintTiled left unpainted.
        TTestSurface s(413, 246, RGB(0, 0, 255));
        paper.PaintTiled(s.dc, 413, 246);
        EXPECT_EQ(s.At(0, 0), RGB(0, 0, 0));
        EXPECT_EQ(s.At(412, 245), RGB(12, 45, 0));  // the last column 13, the last row 46 wide
        // (399, 199) is the last pixel of the fourth tile in each direction, so it shows bitmap
        // pixel (99, 49).
        EXPECT_EQ(s.At(399, 199), RGB(99, 49, 0));
    }
    // The same bitmap is resized in place, so paper still points at it and now tiles 32 x 32.
    MakeCoordinateBitmap(bmp, 32, 32);
    paper.SetMargins(RECT{4, 4, 4, 4});
    {
        TTestSurface s(100, 40, RGB(0, 0, 255));
        paper.PaintTiled(s.dc, 100, 40);
        struct Case {
            int x, column;
        } cases[] = {{0, 0}, {27, 27}, {28, 4}, {51, 27}, {52, 4}, {76, 4}, {95, 23}, {96, 28}, {99, 31}};
        for (const Case& c : cases) EXPECT_EQ(s.At(c.x, 2), RGB(c.column, 2, 0)) << c.x;
        EXPECT_EQ(s.At(0, 39), RGB(0, 31, 0));  // the bottom margin
    }
    // Without a bitmap, PaintTiled fills with the owner's colour instead of leaving the blue.
    TWinControl owner;
    owner.SetColor(RGB(10, 20, 30));
    TWallPaper plain;
    plain.Owner = &owner;
    TTestSurface s(20, 20, RGB(0, 0, 255));
    plain.PaintTiled(s.dc, 20, 20);
    EXPECT_EQ(s.At(19, 19), RGB(10, 20, 30));
}

struct WPFormTest : ::testing::Test {
    TWPForm* form = nullptr;
    void SetUp() override {
        form = new TWPForm;
        form->Popup = true;
        // SetFrame then grows the window by the 5-pixel border on each side while keeping the 210
        // x 110 client area centred, so the left moves from 300 to 295.
        form->SetBounds(300, 200, 210, 110);
        form->SetFrame(0, 5);
        form->Show();
    }
    void TearDown() override { delete form; }
    // x and y are relative to the window's top-left corner; adding the form's Left and Top gives
    // the screen point that WM_NCHITTEST takes.
    LRESULT HitAt(int x, int y) {
        return SendMessageA(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(form->Left() + x, form->Top() + y));
    }
};

TEST_F(WPFormTest, BorderTakesTheFrameAndAnswersEdgesAndCorners) {
    // 220 is the client's 210 plus 5 on each side.
    ASSERT_EQ(form->Width(), 220);  // the client area kept its size
    EXPECT_EQ(form->ClientWidth(), 210);
    EXPECT_EQ(form->Left(), 295);
    struct Case {
        int x, y;
        LRESULT part;
    } cases[] = {{100, 50, HTCLIENT},  {2, 50, HTLEFT},        {217, 50, HTRIGHT},       {100, 2, HTTOP},
                 {100, 117, HTBOTTOM}, {2, 2, HTTOPLEFT},      {2, 14, HTTOPLEFT},       {14, 2, HTTOPLEFT},
                 {217, 2, HTTOPRIGHT}, {2, 117, HTBOTTOMLEFT}, {217, 117, HTBOTTOMRIGHT}};
    // The window is 220 x 120, and (2, 14) is still top-left because the corner reaches 10 pixels
    // past the 5-pixel top border, up to y 14.
    for (const Case& c : cases) EXPECT_EQ(HitAt(c.x, c.y), c.part) << c.x << "," << c.y;
    // LockSize makes the current client size both the minimum and the maximum, so no edge is
    // offered and even the corners answer HTCLIENT.
    form->LockSize();
    EXPECT_EQ(HitAt(2, 2), HTCLIENT);
    EXPECT_EQ(HitAt(217, 117), HTCLIENT);
}

TEST_F(WPFormTest, DraggedBorderSnapsToSizeSteps) {
    // The border adds 10 to every width. A proposed client width of 127 rounds to the nearest step
    // beyond the minimum, 130, and 124 gives 120. A width of 40, with the height unchanged, is
    // raised to the minimum 100 rather than collapsing.
    form->SetSizeSteps(10, 10);
    form->SetClientLimits(100, 50, 30000, 30000);
    struct Case {
        int clientWidth, result;
    } cases[] = {{127, 130}, {124, 120}, {40, 100}};
    for (const Case& c : cases) {
        RECT r{form->Left(), form->Top(), form->Left() + c.clientWidth + 10, form->Top() + form->Height()};
        EXPECT_TRUE(SendMessageA(form->Handle(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r)));
        EXPECT_EQ(r.right - r.left - 10, c.result) << c.clientWidth;
        // Dragging the right edge leaves the left one in place.
        EXPECT_EQ(r.left, form->Left());
    }
    MINMAXINFO mm{};
    SendMessageA(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // The minimum track width is the border's 10 alone, not 10 plus MinClientWidth; the maximum is
    // MaxClientWidth 30000 plus the border.
    EXPECT_EQ(mm.ptMinTrackSize.x, 10);
    EXPECT_EQ(mm.ptMaxTrackSize.x, 30010);
}

TEST_F(WPFormTest, PlacedFarLeftKeepsThirtyTwoPixelsOnTheDesktop) {
    // The test display is one screen from 0.
    form->SetBounds(-500, 100, 300, 200);
    // The desktop limit lies 32 in from the screen's left, so a 300-wide window starts no further
    // left than 32 - 300 = -268.
    EXPECT_EQ(form->Left(), -268);
    RECT r;
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.left, -268);
    EXPECT_EQ(r.right - r.left, 300);
    form->SetBounds(100, -300, 300, 200);
    // Upwards the limit is 16 above the screen's top, so -300 becomes -16.
    EXPECT_EQ(form->Top(), -16);
}

TEST_F(WPFormTest, CollapsesToTheCaptionAndComesBack) {
    form->SetClientLimits(100, 50, 30000, 30000);
    form->SetCollapsedSize(210, 0);
    EXPECT_FALSE(form->Captionized());
    form->SetCaptionized(true);
    EXPECT_TRUE(form->Captionized());
    // The collapsed client height is 0, so the collapsed window is just the two 5-pixel borders,
    // 10 high.
    EXPECT_EQ(form->Height(), 10);
    EXPECT_EQ(form->RestoreHeight(), 110);  // kept while collapsed
    form->SetCaptionized(false);
    // Expanding restores the client height that RestoreHeight kept.
    EXPECT_EQ(form->ClientHeight(), 110);
}

TEST_F(WPFormTest, NameDialogFrameIsOneBlackPixelWithoutBevel) {
    form->SetColor(RGB(200, 200, 200));
    form->SetFrame(1, 1);
    form->LockSize();
    ASSERT_EQ(form->ClientWidth(), 210);
    EXPECT_EQ(HitAt(0, 0), HTCLIENT);  // cannot be resized
    UpdateWindow(form->Handle());
    // The frame lies outside the client area, so RDW_FRAME is what makes the non-client paint run
    // before the window's DC is read.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetWindowDC(form->Handle());
    // A 1-pixel border gives a 212-wide window, so (211, 50) is the right frame line and (1, 1)
    // the first client pixel. The form's grey there shows that a border under 2 pixels gets no
    // bevel.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 211, 50), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(200, 200, 200));  // client, no bevel
    ReleaseDC(form->Handle(), dc);
}

TEST_F(WPFormTest, CaptionBarMovesTheFormOnlyOnceTheMouseWentTwoPixels) {
    // Created with the form as owner, the bar becomes the form's CaptionBar and spans the
    // 210-pixel client width at a height of 20.
    auto* bar = new TNewCaption(form);
    EXPECT_EQ(form->CaptionBar(), bar);
    EXPECT_EQ(bar->Width(), 210);
    EXPECT_EQ(bar->Height(), 20);
    const int left = form->Left(), top = form->Top();
    HWND h = bar->Handle();
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
    // One pixel in each direction from the press at (50, 10) does not start a drag; two pixels in
    // x does.
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(51, 11));
    EXPECT_FALSE(TNewCaption::DragStarted());
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(52, 10));  // starts the drag, no move yet
    EXPECT_TRUE(TNewCaption::DragStarted());
    EXPECT_EQ(form->Left(), left);
    // Once dragging, the form moves by the offset from the press point, (57 - 50, 13 - 10) = (7,
    // 3), not from where the drag began.
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(57, 13));
    EXPECT_EQ(form->Left(), left + 7);
    EXPECT_EQ(form->Top(), top + 3);
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(57, 13));
    SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(90, 13));  // released: no move
    EXPECT_EQ(form->Left(), left + 7);
    // Deleting the bar clears the form's reference to it.
    delete bar;
    EXPECT_EQ(form->CaptionBar(), nullptr);
}

TEST_F(WPFormTest, CaptionDoubleClickMaximisesAndRestores) {
    auto* bar = new TNewCaption(form);
    HWND h = bar->Handle();
    // A single click comes first, then the double-click and its button-up, in the order the system
    // delivers them.
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 10));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
    EXPECT_TRUE(form->Maximized());
    // The border lies outside the screen.
    RECT r;
    GetWindowRect(form->Handle(), &r);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromWindow(form->Handle(), MONITOR_DEFAULTTONEAREST), &mi);
    // Maximised, the 5-pixel border lies just outside the monitor's work area on each side, so the
    // client area fills the work area.
    EXPECT_EQ(r.left, mi.rcWork.left - 5);
    EXPECT_EQ(r.right, mi.rcWork.right + 5);
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 10));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
    EXPECT_FALSE(form->Maximized());
    // Without biMaximize the double-click leaves the form restored.
    form->BorderIcons = biSystemMenu;
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 10));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
    EXPECT_FALSE(form->Maximized());
}

TEST(WPControl, NonClientBorderShrinksTheClientAreaAndTheWallPaperFillsIt) {
    TTestForm form(RECT{300, 300, 500, 500}, RGB(0, 90, 0));
    auto* panel = new TWPControl;
    panel->SetBounds(10, 10, 100, 80);
    // A border of 3, 4, 5, 6 (left, top, right, bottom) leaves a client area of 100 - 8 = 92 by 80
    // - 10 = 70.
    panel->SetNonClientBorder(RECT{3, 4, 5, 6});
    panel->SetParent(&form);
    form.Show();
    RECT r;
    GetClientRect(panel->Handle(), &r);
    EXPECT_EQ(r.right, 92);
    EXPECT_EQ(r.bottom, 70);
    EXPECT_EQ(SendMessageA(panel->Handle(), WM_NCHITTEST, 0, MAKELPARAM(301, 301)), HTCLIENT);
    TDIBmp pattern;
    MakeCoordinateBitmap(pattern, 40, 30);
    // SetWallPaper copies the pattern into the panel's own bitmap.
    panel->SetWallPaper(&pattern);
    TTestSurface s(92, 70, RGB(0, 0, 255));
    panel->PaintWindow(s.dc);
    // The 40 x 30 pattern repeats from the client's corner, so (45, 35) is bitmap pixel (5, 5) of
    // the second tile in each direction.
    EXPECT_EQ(s.At(45, 35), RGB(5, 5, 0));
    // Without a bitmap the panel's own colour (black) fills it.
    panel->WallPaper().Clear();
    panel->PaintWindow(s.dc);
    EXPECT_EQ(s.At(45, 35), RGB(0, 0, 0));
}

}  // namespace
