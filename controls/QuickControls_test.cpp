/*
 * Integration tests that run the quick controls on a real test form. They check how QuickRepaint
 * and paint messages draw a graphic control: directly, double-buffered, over the parent's
 * background, or only by invalidating. They also cover how transparency rewrites paint options,
 * enter/leave and dropped-file events, and the reporting of exceptions thrown by Paint. Windowed
 * paint options, the reused compose image, and the global hidden-mouse, stylus registry and
 * selection-cursor helpers are tested too. The QuickTest fixture builds a green form holding one
 * 40x30 Painter at (20, 10), shows it, and clears the pending update and the paint count before
 * each test.
 */
#include "controls/QuickControls.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/DIBmp.h"
#include "platform/test_form.h"
#include "platform/test_registry.h"
#include "platform/test_surface.h"

namespace {

constexpr TColor kFormColor = RGB(0, 128, 0);
constexpr TColor kPaint = RGB(200, 0, 0);

// Counts its Paint calls and fills its whole client area, or with onePixel only pixel (0, 0). This
// lets tests tell its own pixels from whatever lies beneath them.
class Painter : public TQuickGraphicControl {
public:
    int paints = 0;
    bool onePixel = false;  // paints only its top-left pixel
    void Paint() override {
        ++paints;
        if (onePixel)
            Canvas().SetPixel(0, 0, kPaint);
        else
            Canvas().FillSolid(RECT{0, 0, Width(), Height()}, kPaint);
    }
};

// A form at a fixed 200x120 screen rectangle filled with kFormColor, the colour tests expect
// wherever the parent shows through.
class Host : public TTestForm {
public:
    Host() : TTestForm(RECT{1040, 860, 1240, 980}, kFormColor) {}
};

struct QuickTest : ::testing::Test {
    Host* form = nullptr;
    Painter* p = nullptr;
    void SetUp() override {
        form = new Host;
        p = new Painter;
        p->SetBounds(20, 10, 40, 30);
        p->SetParent(form);
        form->Show();
        // Validating after Show drops the update region that showing left behind, and the reset
        // count means tests see only the paints they cause.
        ValidateRect(form->Handle(), nullptr);
        p->paints = 0;
    }
    void TearDown() override { delete form; }
    TColor ScreenPixel(int x, int y) {
        HDC dc = GetDC(form->Handle());
        TColor c = GetPixel(dc, x, y);
        ReleaseDC(form->Handle(), dc);
        return c;
    }
    // True while the form still has an area waiting for WM_PAINT.
    bool HasUpdate() { return GetUpdateRect(form->Handle(), nullptr, FALSE) != 0; }
};

TEST_F(QuickTest, QuickRepaintPaintsNowDirectlyOrDoubleBuffered) {
    // With default options QuickRepaint paints at once, covering (20, 10) to (59, 39), and leaves
    // no pending update.
    p->QuickRepaint();
    EXPECT_EQ(p->paints, 1);
    EXPECT_EQ(ScreenPixel(20, 10), kPaint);
    EXPECT_EQ(ScreenPixel(59, 39), kPaint);
    EXPECT_FALSE(HasUpdate());

    // Off-screen with the parent's background under a control that paints one pixel.
    HDC dc = GetDC(form->Handle());
    // The area is whitened first, so the checks below can tell the parent's green, drawn into the
    // off-screen image, from what was on screen.
    RECT r{20, 10, 60, 40};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(form->Handle(), dc);
    p->onePixel = true;
    p->PaintOptions = qpDoubleBuffered | qpParentBackground;
    p->QuickRepaint();
    EXPECT_EQ(p->paints, 2);
    EXPECT_EQ(ScreenPixel(20, 10), kPaint);
    EXPECT_EQ(ScreenPixel(30, 20), kFormColor);
    EXPECT_EQ(ScreenPixel(59, 39), kFormColor);
}

TEST_F(QuickTest, DoubleBufferedPaintMessageFillsItsExcludedAreaWithTheParentsContent) {
    p->onePixel = true;
    p->PaintOptions = qpDoubleBuffered | qpParentBackground;
    TTestSurface surface(200, 120, RGB(255, 255, 255));
    const HDC mem = surface.dc;
    form->PaintHandler(mem);  // the opaque control is cut out of the form's own paint
    EXPECT_EQ(p->paints, 1);
    // (40, 25) lies inside the control but off its one painted pixel. Its green therefore comes
    // from the parent content the control drew under itself, not from the form's own fill.
    EXPECT_EQ(GetPixel(mem, 20, 10), kPaint);
    EXPECT_EQ(GetPixel(mem, 40, 25), kFormColor);
    EXPECT_EQ(GetPixel(mem, 59, 39), kFormColor);
    EXPECT_EQ(GetPixel(mem, 100, 100), kFormColor);
}

TEST_F(QuickTest, InvalidateToRepaintOnlyInvalidatesAndTheParentPaintsIt) {
    p->PaintOptions = qpInvalidateToRepaint;
    p->QuickRepaint();
    EXPECT_EQ(p->paints, 0);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(form->Handle(), &u, FALSE));
    // The update rectangle is the control's bounds in form coordinates: left 20 and bottom 10 + 30
    // = 40.
    EXPECT_EQ(u.left, 20);
    EXPECT_EQ(u.bottom, 40);
    UpdateWindow(form->Handle());
    EXPECT_EQ(p->paints, 1);
}

TEST_F(QuickTest, NothingIsDrawnWithoutAVisibleParentArea) {
    // The painter's parent window lies wholly under a sibling window.
    auto* panel = new TWinControl;
    panel->SetBounds(0, 0, 100, 100);
    panel->SetParent(form);
    auto* c = new Painter;
    c->SetBounds(10, 10, 20, 20);
    c->SetParent(panel);
    HWND cover = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 150, 150, form->Handle(), nullptr,
                                 nullptr, nullptr);
    // Raising the static window over the panel leaves the panel's device context with an empty
    // clip box, which the assertion confirms before any repaint.
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HDC dc = GetDC(panel->Handle());
    RECT clip;
    ASSERT_EQ(GetClipBox(dc, &clip), NULLREGION);
    ReleaseDC(panel->Handle(), dc);
    c->QuickRepaint();
    c->PaintOptions = qpDoubleBuffered;
    c->QuickRepaint();
    // Neither the direct path nor the double-buffered path called Paint with nothing visible to
    // draw on.
    EXPECT_EQ(c->paints, 0);
    DestroyWindow(cover);

    // A hidden control and one that was never given a parent also skip Paint, even when
    // PaintMessage gets no device context.
    p->SetVisible(false);
    p->QuickRepaint();
    p->SetVisible(true);
    auto* orphan = new Painter;
    orphan->SetBounds(0, 0, 10, 10);
    orphan->QuickRepaint();
    orphan->PaintMessage(nullptr);
    EXPECT_EQ(orphan->paints, 0);
    delete orphan;
    EXPECT_EQ(p->paints, 0);
}

TEST_F(QuickTest, TransparentControlsMakeTheirQuickParentDoubleBuffered) {
    auto* panel = new TQuickCustomControl;
    panel->SetBounds(0, 50, 100, 60);
    panel->SetParent(form);
    auto* c = new Painter;
    c->SetParent(panel);
    c->PaintOptions = qpDoubleBuffered | qpParentBackground | qpDesignHit;

    c->SetTransparent(true);
    // Turning transparency on swaps the double-buffered and parent-background bits for
    // invalidate-to-repaint and copy-background. qpDesignHit survives, and the quick parent
    // becomes double-buffered.
    EXPECT_EQ(c->PaintOptions, unsigned(qpInvalidateToRepaint | qpCopyBackground | qpDesignHit));
    EXPECT_EQ(c->ControlStyle & csOpaque, 0u);
    EXPECT_TRUE(panel->PaintOptions & qwDoubleBuffered);

    c->SetTransparent(false);
    // Turning it off clears both of those bits as well, leaving only qpDesignHit, and the parent
    // keeps its double buffering.
    EXPECT_EQ(c->PaintOptions, unsigned(qpDesignHit));
    EXPECT_NE(c->ControlStyle & csOpaque, 0u);
    EXPECT_TRUE(panel->PaintOptions & qwDoubleBuffered);

    // A plain form parent is left alone.
    p->SetTransparent(true);
    EXPECT_EQ(p->PaintOptions, unsigned(qpInvalidateToRepaint | qpCopyBackground));
}

TEST_F(QuickTest, EnterAndLeaveEventsOnlyWhileEnabled) {
    int enters = 0, leaves = 0;
    p->OnMouseEnter = [&](TObject* s) { enters += s == p; };
    p->OnMouseLeave = [&](TObject* s) { leaves += s == p; };
    // The move to (30, 20) lands inside the painter's 20..59 x 10..39 area and the move to (150,
    // 100) lands outside it. So the form raises one enter and then one leave.
    SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
    // While disabled, even direct calls to MouseEnter and MouseLeave raise no event.
    p->SetEnabled(false);
    p->MouseEnter();
    p->MouseLeave();
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST_F(QuickTest, AFailingPaintIsReportedAndGivesEverythingBack) {
    struct Failing : Painter {
        void Paint() override {
            Painter::Paint();
            throw std::runtime_error("no paint");
        }
    };
    auto* f = new Failing;
    f->SetBounds(100, 10, 20, 20);
    f->SetParent(form);
    std::vector<std::string> reported;
    // Only reports whose sender is the failing control are kept, so exceptions from other sources
    // cannot change the list.
    Application().OnException = [&](TObject* sender, const std::string& m) {
        if (sender == f) reported.push_back(m);
    };
    f->QuickRepaint();
    f->PaintOptions = qpDoubleBuffered;
    f->QuickRepaint();
    Application().OnException = nullptr;
    EXPECT_EQ(reported, (std::vector<std::string>{"no paint", "no paint"}));
    // After both failures the canvas holds no device context and no lock, so the next paint starts
    // fresh.
    EXPECT_EQ(f->Canvas().Handle(), nullptr);
    EXPECT_EQ(f->Canvas().LockCount(), 0);
    EXPECT_EQ(ScreenPixel(110, 20), kPaint);  // the double-buffered part was still copied
}

class Panel : public TQuickCustomControl {
public:
    int paints = 0;
    // Fills only its top-left 4x4 square, so the pixels past it show what was put underneath
    // before Paint.
    void Paint() override {
        ++paints;
        Canvas().FillSolid(RECT{0, 0, 4, 4}, kPaint);
    }
};

TEST_F(QuickTest, WindowedPaintOptions) {
    auto* panel = new Panel;
    panel->SetBounds(100, 0, 50, 50);
    panel->SetColor(RGB(0, 0, 200));
    panel->SetParent(form);

    TTestSurface surface(50, 50, RGB(255, 255, 255));
    const HDC mem = surface.dc;
    auto reset = [&] { surface.Fill(50, 50, RGB(255, 255, 255)); };

    reset();
    SendMessageA(panel->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
    EXPECT_EQ(GetPixel(mem, 10, 10), RGB(255, 255, 255));  // reported erased, nothing drawn
    // With qwEraseBackground set, the same message fills the context with the panel's own blue.
    panel->PaintOptions = qwEraseBackground;
    SendMessageA(panel->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
    EXPECT_EQ(GetPixel(mem, 10, 10), RGB(0, 0, 200));

    reset();
    panel->PaintOptions = qwParentBackground;
    // qwParentBackground puts the form's green under the panel before Paint draws its corner
    // square.
    panel->PaintWindow(mem);
    EXPECT_EQ(GetPixel(mem, 10, 10), kFormColor);
    EXPECT_EQ(GetPixel(mem, 1, 1), kPaint);
    panel->PaintOptions = qwParentBackground | qwNoPaint;
    reset();
    panel->paints = 0;
    // Adding qwNoPaint keeps the parent background but skips Paint, so even the corner stays
    // green.
    panel->PaintWindow(mem);
    EXPECT_EQ(panel->paints, 0);
    EXPECT_EQ(GetPixel(mem, 1, 1), kFormColor);

    // Double-buffered paint message on a given context.
    reset();
    panel->PaintOptions = qwDoubleBuffered;
    // The context travels in wParam, so the double-buffered result is checked on the test surface
    // rather than on the screen.
    SendMessageA(panel->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    EXPECT_EQ(GetPixel(mem, 1, 1), kPaint);
    EXPECT_EQ(panel->paints, 1);
}

class Composer : public TQuickGraphicControl {
public:
    std::vector<TDIB*> used;
    // Paints through BeginCompose and EndCompose, records each scratch image it receives, and sets
    // pixel (2, 2) in it.
    void Paint() override {
        RECT r{0, 0, Width(), Height()};
        TDIB* dib = BeginCompose(r);
        used.push_back(dib);
        dib->Canvas().SetPixel(2, 2, kPaint);
        EndCompose(r, dib);
    }
};

TEST_F(QuickTest, ComposingPutsTheControlOverItsBackgroundInTheReusedScratchImage) {
    auto* c = new Composer;
    c->SetBounds(100, 20, 30, 20);
    c->SetParent(form);
    c->QuickRepaint();
    EXPECT_EQ(ScreenPixel(102, 22), kPaint);
    // Pixel (110, 30) is within the composer's 100..129 x 20..39 area but off its single pixel.
    EXPECT_EQ(ScreenPixel(110, 30), kFormColor);  // the parent's content as background
    c->QuickRepaint();
    ASSERT_EQ(c->used.size(), 2u);
    EXPECT_EQ(c->used[0], c->used[1]);  // the same image, nothing made per paint

    // Copying the background from the painted context instead of asking the parent.
    c->SetTransparent(true);
    HDC dc = GetDC(form->Handle());
    RECT r{100, 20, 130, 40};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int saved = SaveDC(dc);
    // Shifting the origin by (-100, -20) makes drawing at the control's (0, 0) land on form pixel
    // (100, 20), the control's corner.
    OffsetWindowOrgEx(dc, -100, -20, nullptr);
    c->PaintMessage(dc);
    RestoreDC(dc, saved);
    ReleaseDC(form->Handle(), dc);
    EXPECT_EQ(ScreenPixel(102, 22), kPaint);
    // With transparency on, the white already in the painted context becomes the background, not
    // the parent's green. The same scratch image serves again.
    EXPECT_EQ(ScreenPixel(110, 30), RGB(255, 255, 255));
    EXPECT_EQ(c->used.back(), c->used[0]);
}

// A drop handle as the shell would make it: the list of paths after a header.
HGLOBAL MakeDrop(std::initializer_list<const char*> paths, POINT at) {
    // The extra byte after the header and the path terminators is the zero that ends the list;
    // GMEM_ZEROINIT leaves it zero.
    size_t size = sizeof(DROPFILES) + 1;
    for (const char* s : paths) size += std::strlen(s) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* df = static_cast<DROPFILES*>(GlobalLock(h));
    // pFiles is the offset of the first path from the start of the block. fWide stays zero from
    // the zero fill, so the paths are read as single-byte strings.
    df->pFiles = sizeof(DROPFILES);
    df->pt = at;
    char* out = reinterpret_cast<char*>(df + 1);
    for (const char* s : paths) {
        std::strcpy(out, s);
        out += std::strlen(s) + 1;
    }
    GlobalUnlock(h);
    return h;
}

TEST_F(QuickTest, DroppedFilesReachTheHandlerOnlyWhileOneIsAssigned) {
    auto* c = new TExtraQuickCustomControl;
    c->SetBounds(0, 0, 80, 80);
    c->SetParent(form);
    HWND h = c->Handle();
    // Reads WS_EX_ACCEPTFILES straight from the window, the style that lets the shell send it
    // WM_DROPFILES.
    auto accepts = [&] { return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; };
    EXPECT_FALSE(accepts());

    std::vector<std::string> got;
    POINT where{-1, -1};
    c->SetOnDropFiles([&](TObject*, TStringList& files, POINT pt) {
        got = files.Items();
        where = pt;
    });
    // Assigning a handler turns the style on.
    EXPECT_TRUE(accepts());
    EXPECT_EQ(
        SendMessageA(h, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({"C:\\a.wav", "D:\\b c.bfl"}, POINT{5, 7})), 0),
        0);
    EXPECT_EQ(got, (std::vector<std::string>{"C:\\a.wav", "D:\\b c.bfl"}));
    EXPECT_EQ(where.x, 5);
    EXPECT_EQ(where.y, 7);

    c->SetOnDropFiles(nullptr);
    // Clearing the handler turns the style off again. A drop that still arrives is finished
    // anyway, so its memory is released without any call.
    EXPECT_FALSE(accepts());
    got.clear();
    HGLOBAL drop = MakeDrop({"C:\\x.wav"}, POINT{1, 1});
    EXPECT_EQ(SendMessageA(h, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0), 0);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(GlobalSize(drop), 0u);  // finished (freed) all the same

    // A failing handler is reported and the drop still finished.
    std::string reported;
    Application().OnException = [&](TObject*, const std::string& m) { reported = m; };
    // The throwing handler's message reaches Application().OnException, and the drop memory is
    // still released afterwards.
    c->SetOnDropFiles([](TObject*, TStringList&, POINT) { throw std::runtime_error("bad drop"); });
    drop = MakeDrop({"C:\\y.wav"}, POINT{1, 1});
    EXPECT_EQ(SendMessageA(h, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0), 0);
    Application().OnException = nullptr;
    EXPECT_EQ(reported, "bad drop");
    EXPECT_EQ(GlobalSize(drop), 0u);
}

TEST(QuickMouse, HiddenDragWrapsAndRestores) {
    SetMouseWrapRect(RECT{100, 100, 300, 300});
    SetUseStylus(false);
    SetCursorPos(290, 200);
    HideMouse(POINT{290, 200});
    EXPECT_TRUE(MouseHidden());
    SetCursorPos(305, 198);
    // 305 is 5 past the right edge 300, so the cursor is moved 5 inside the left edge. The delta
    // is -(305 - 290) = -15 and -(198 - 200) = 2.
    POINT d = MouseDelta();
    EXPECT_EQ(d.x, -15);
    EXPECT_EQ(d.y, 2);
    POINT now;
    GetCursorPos(&now);
    EXPECT_EQ(now.x, 105);  // wrapped to the left side
    SetCursorPos(110, 198);
    d = MouseDelta();
    // Measured from the wrapped position 105, moving to 110 gives -5.
    EXPECT_EQ(d.x, -5);
    EXPECT_TRUE(RestoreMouse());
    GetCursorPos(&now);
    EXPECT_EQ(now.x, 290);
    EXPECT_EQ(now.y, 200);
    EXPECT_FALSE(RestoreMouse());

    // In stylus mode the delta doubles, and the cursor is neither wrapped nor moved back.
    // RestoreMouse still returns true because the mouse had been hidden.
    SetUseStylus(true);
    HideMouse(POINT{200, 200});
    SetCursorPos(203, 200);
    EXPECT_EQ(MouseDelta().x, -6);
    SetCursorPos(320, 200);
    MouseDelta();
    GetCursorPos(&now);
    EXPECT_EQ(now.x, 320);  // not wrapped
    EXPECT_TRUE(RestoreMouse());
    GetCursorPos(&now);
    EXPECT_EQ(now.x, 320);  // not moved back
    // Switching back leaves later tests in mouse mode.
    SetUseStylus(false);
}

TEST(QuickMouse, StylusSettingIsReadFromTheRegistry) {
    std::string key = TestRegistryKey("stylus");
    // Writes UseStylus as a REG_SZ string, terminator included, under a per-test key in the
    // current user's hive.
    auto write = [&](const char* v) {
        HKEY k;
        RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        RegSetValueExA(k, "UseStylus", 0, REG_SZ, reinterpret_cast<const BYTE*>(v), DWORD(std::strlen(v) + 1));
        RegCloseKey(k);
    };
    EXPECT_FALSE(ReadUseStylus(key.c_str()));  // missing
    write("1");
    EXPECT_TRUE(ReadUseStylus(key.c_str()));
    write("abc");
    EXPECT_FALSE(ReadUseStylus(key.c_str()));
    write("0");
    EXPECT_FALSE(ReadUseStylus(key.c_str()));
    // The key is removed so a later run starts again with the value missing.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

TEST(QuickCursors, TheThreeSelectionCursorsComeFromTheModuleWithTheFirstControl) {
    // Constructing a first quick windowed control is what should make the three selection cursors
    // available from Screen.
    TQuickWinControl first;
    HCURSOR arrow = Screen().Cursors(crArrow);
    for (TCursor id : {crSelDown, crSelUpDown, crSelUp}) {
        HCURSOR c = Screen().Cursors(id);
        EXPECT_NE(c, nullptr) << id;
        EXPECT_NE(c, arrow) << id;
    }
    EXPECT_NE(Screen().Cursors(crSelDown), Screen().Cursors(crSelUp));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(Screen().Cursors(crSelUp), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 15u);
    // GetIconInfo hands back mask and colour bitmaps that the caller must delete.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
}

}  // namespace
