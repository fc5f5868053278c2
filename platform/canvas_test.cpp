/*
 * Tests TCanvas against in-memory surfaces that start white. They cover exact pixel placement of
 * fills, lines and single pixels, and restoring a context's own objects on unbinding. They also
 * cover deletion of objects replaced while selected, font assignment, nested clip and origin
 * state, DrawText measuring, raster operations for copies, and the OnChanging notification that
 * must come before any drawing. Each test binds a canvas to a surface's dc and reads results back
 * with Pixel or GetPixel, so expected values are plain RGB.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/test_surface.h"

namespace {

// Every test surface is filled with white, so any pixel a drawing did not touch reads back as
// RGB(255, 255, 255).
struct MemSurface : TTestSurface {
    MemSurface(int w, int h) : TTestSurface(w, h, RGB(255, 255, 255)) {}
};

TEST(Canvas, FillsLinesAndPixelsLandExactly) {
    MemSurface s(20, 20);
    TCanvas c(s.dc);
    c.Brush().SetColor(RGB(10, 20, 30));
    // RECT{2,2,5,5} fills columns and rows 2 through 4, so (4,4) takes the brush colour.
    c.FillRect(RECT{2, 2, 5, 5});
    EXPECT_EQ(c.Pixel(2, 2), RGB(10, 20, 30));
    EXPECT_EQ(c.Pixel(4, 4), RGB(10, 20, 30));
    EXPECT_EQ(c.Pixel(5, 5), RGB(255, 255, 255));  // right/bottom exclusive

    c.Pen().SetColor(RGB(200, 0, 0));
    // A line from (0,10) to (5,10) includes its start point but not its end point: pixels 0 to 4
    // turn red and (5,10) stays white.
    c.MoveTo(0, 10);
    c.LineTo(5, 10);
    EXPECT_EQ(c.Pixel(0, 10), RGB(200, 0, 0));
    EXPECT_EQ(c.Pixel(4, 10), RGB(200, 0, 0));
    EXPECT_EQ(c.Pixel(5, 10), RGB(255, 255, 255));

    c.FillSolid(RECT{10, 10, 12, 12}, RGB(1, 2, 3));
    EXPECT_EQ(c.Pixel(11, 11), RGB(1, 2, 3));
    c.SetPixel(15, 15, RGB(7, 8, 9));
    EXPECT_EQ(c.Pixel(15, 15), RGB(7, 8, 9));
}

TEST(Canvas, ChangingObjectsWhileBoundAndUnbindingRestoresOriginals) {
    MemSurface s(10, 10);
    HGDIOBJ origBrush = GetCurrentObject(s.dc, OBJ_BRUSH);
    HGDIOBJ origFont = GetCurrentObject(s.dc, OBJ_FONT);
    {
        TCanvas c(s.dc);
        // Each pass changes the brush colour and font height and then uses them, so the canvas
        // realises and selects a new object while the previous one is still selected; after five
        // passes, unbinding must still restore the dc's own objects.
        for (int i = 0; i < 5; ++i) {
            c.Brush().SetColor(RGB(i * 40, 0, 0));
            c.FillRect(RECT{0, 0, 1, 1});
            EXPECT_EQ(c.Pixel(0, 0), RGB(i * 40, 0, 0));
            c.Font().SetHeight(-10 - i);
            c.TextExtent("x");
        }
        // Binding nullptr deselects the canvas's objects; the dc must then hold exactly the brush
        // and font it had before the canvas was created.
        c.SetHandle(nullptr);
        EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), origBrush);
        EXPECT_EQ(GetCurrentObject(s.dc, OBJ_FONT), origFont);
    }
}

// A selected object cannot be deleted (the system refuses and it would leak):
// one replaced while bound lives until it is deselected, then goes.
TEST(Canvas, ObjectsReplacedWhileSelectedAreDeletedOnceDeselected) {
    MemSurface s(10, 10);
    TCanvas c(s.dc);
    c.Brush().SetColor(RGB(1, 0, 0));
    c.Pen().SetColor(RGB(1, 0, 0));
    c.Rectangle(RECT{0, 0, 2, 2});
    c.TextExtent("x");
    // These are the canvas's own objects, selected by Rectangle and TextExtent; the property
    // changes below retire them while they are still selected.
    HGDIOBJ brush = GetCurrentObject(s.dc, OBJ_BRUSH), pen = GetCurrentObject(s.dc, OBJ_PEN),
            font = GetCurrentObject(s.dc, OBJ_FONT);
    c.Brush().SetColor(RGB(2, 0, 0));
    c.Pen().SetWidth(2);
    c.Font().SetHeight(-20);
    // A nonzero type means the handle still names a live object, since it is still selected in the
    // dc.
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN));
    EXPECT_EQ(GetObjectType(font), DWORD(OBJ_FONT));
    c.Rectangle(RECT{0, 0, 2, 2});
    c.TextExtent("x");
    // Zero means the handle no longer names an object: the draw and measure above selected the
    // replacements, which freed the retired ones for deletion.
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(GetObjectType(font), 0u);
}

TEST(Canvas, AssigningAnEqualFontKeepsItsHandle) {
    TFont a, b;
    b.SetHeight(-14);
    b.SetColor(RGB(1, 2, 3));
    a.Assign(b);
    // Assigning equal values again must keep the realised handle; the colour is copied as well,
    // although a LOGFONT has no colour field.
    HFONT h = a.Handle();
    a.Assign(b);
    EXPECT_EQ(a.Handle(), h);
    EXPECT_EQ(a.Color(), RGB(1, 2, 3));
    b.SetStyle(fsBold);
    a.Assign(b);
    EXPECT_EQ(a.Style(), unsigned(fsBold));
    // Reads the realised font back so the test checks the system object and not just the fields:
    // fsBold must appear as FW_BOLD and -14 must stay a negative character height.
    LOGFONTA lf{};
    GetObjectA(a.Handle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfHeight, -14);
}

TEST(Canvas, ClipAndOriginAreSavedAndRestored) {
    MemSurface s(20, 20);
    TCanvas c(s.dc);
    int st = c.SaveState();
    // After MoveOrigin(5,5) canvas (0,0) is device (5,5), so the clip {0,0,3,3} covers device
    // pixels 5 to 7, while ClipRect still reports it in canvas coordinates.
    c.MoveOrigin(5, 5);
    c.IntersectClip(RECT{0, 0, 3, 3});
    RECT clip = c.ClipRect();
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.right, 3);
    // The fill asks for far more than the clip, so only device pixels (5,5) to (7,7) turn blue;
    // RestoreState brings back origin and clip, so the reads below use device coordinates.
    c.FillSolid(RECT{-5, -5, 10, 10}, RGB(0, 0, 255));
    c.RestoreState(st);
    EXPECT_EQ(c.Pixel(5, 5), RGB(0, 0, 255));
    EXPECT_EQ(c.Pixel(7, 7), RGB(0, 0, 255));
    EXPECT_EQ(c.Pixel(8, 8), RGB(255, 255, 255));
    EXPECT_EQ(c.Pixel(4, 4), RGB(255, 255, 255));
    // With the full clip back, excluding the whole 20 by 20 surface leaves nothing to draw on.
    c.ExcludeClip(RECT{0, 0, 20, 20});
    EXPECT_TRUE(c.ClipIsEmpty());
}

TEST(Canvas, TextRectEllipsisShortensToTheRect) {
    MemSurface s(200, 40);
    TCanvas c(s.dc);
    std::string text = "A rather long caption that cannot fit";
    int full = c.TextWidth(text);
    // The rect is a third of the caption's full width, so the single-line ellipsis must shorten
    // it; tfCalcRect only adjusts calc and draws nothing.
    RECT r{0, 0, full / 3, 20};
    RECT calc = r;
    c.TextRect(calc, text, tfSingleLine | tfEndEllipsis | tfCalcRect);
    EXPECT_LE(calc.right - calc.left, full / 3);
    RECT fit{0, 0, 0, 0};
    // Starting from an empty rect, tfCalcRect widens it to the text's width, which must equal
    // TextExtent's measure.
    c.TextRect(fit, "Wide", tfSingleLine | tfCalcRect);
    EXPECT_EQ(fit.right, c.TextWidth("Wide"));
    EXPECT_GT(c.TextHeight("Wy"), 0);
}

TEST(Canvas, CopiesWithoutAnOperationUseTheCopyMode) {
    MemSurface src(2, 1), dst(2, 1);
    TCanvas from(src.dc), to(dst.dc);
    EXPECT_EQ(to.CopyMode(), DWORD(SRCCOPY));
    // The colours are chosen so that XOR, AND and OR each give a different result from each other
    // and from the source, so one pixel tells the four operations apart.
    const TColor s = RGB(0xF0, 0x0F, 0x33), d = RGB(0x3C, 0xFF, 0x55);
    struct Case {
        DWORD rop;
        TColor want;
    } cases[] = {
        {SRCCOPY, s},
        {SRCINVERT, s ^ d},
        {SRCAND, s & d},
        {SRCPAINT, s | d},
    };
    // Both pixels are reset on each pass because the previous copy overwrote the destination.
    for (const Case& c : cases) {
        from.SetPixel(0, 0, s);
        to.SetPixel(0, 0, d);
        to.SetCopyMode(c.rop);
        to.CopyRect(RECT{0, 0, 1, 1}, from, RECT{0, 0, 1, 1});
        EXPECT_EQ(to.Pixel(0, 0), c.want) << std::hex << c.rop;
    }
    // An explicit operation wins over the mode.
    to.SetPixel(0, 0, d);
    to.CopyRect(RECT{0, 0, 1, 1}, from, RECT{0, 0, 1, 1}, SRCCOPY);
    EXPECT_EQ(to.Pixel(0, 0), s);
}

// The notification may rebind the canvas, as an owner does that makes shared
// pixels private: every drawing must then land on the new context only.
TEST(Canvas, EveryDrawingNotifiesBeforeItTouchesTheContext) {
    // Every case draws in black over pixel (2,2) of an 8 by 8 white surface; the line crosses it
    // and the triangle contains it.
    const POINT line[] = {{0, 2}, {5, 2}}, tri[] = {{0, 0}, {6, 0}, {0, 6}};
    struct Case {
        const char* name;
        std::function<void(TCanvas&, TCanvas&)> draw;
    } cases[] = {
        {"MoveTo+LineTo",
         [](TCanvas& c, TCanvas&) {
             c.MoveTo(0, 2);
             c.LineTo(5, 2);
         }},
        {"Polyline", [&](TCanvas& c, TCanvas&) { c.Polyline(line, 2); }},
        {"Polygon", [&](TCanvas& c, TCanvas&) { c.Polygon(tri, 3); }},
        {"Rectangle",
         [](TCanvas& c, TCanvas&) {
             c.Rectangle(RECT{0, 0, 5, 5});
         }},
        {"Ellipse",
         [](TCanvas& c, TCanvas&) {
             c.Ellipse(RECT{0, 0, 5, 5});
         }},
        {"FillRect",
         [](TCanvas& c, TCanvas&) {
             c.FillRect(RECT{2, 2, 3, 3});
         }},
        {"FrameRect",
         [](TCanvas& c, TCanvas&) {
             c.FrameRect(RECT{2, 2, 4, 4});
         }},
        {"FillSolid",
         [](TCanvas& c, TCanvas&) {
             c.FillSolid(RECT{2, 2, 3, 3}, clBlack);
         }},
        {"SetPixel", [](TCanvas& c, TCanvas&) { c.SetPixel(2, 2, clBlack); }},
        {"TextOut", [](TCanvas& c, TCanvas&) { c.TextOut(0, 0, "W"); }},  // opaque cell
        {"TextRect",
         [](TCanvas& c, TCanvas&) {
             RECT r{0, 0, 20, 20};
             c.TextRect(r, "W", tfSingleLine);
         }},
        {"CopyRect",
         [](TCanvas& c, TCanvas& black) {
             // Copies the single black pixel of the second canvas to (2,2); only the destination
             // canvas is rebound, and the source stays on its own surface.
             c.CopyRect(RECT{2, 2, 3, 3}, black, RECT{0, 0, 1, 1});
         }},
    };
    // A one-pixel black source for the CopyRect case, built once for all passes.
    MemSurface dark(1, 1);
    TCanvas black(dark.dc);
    black.FillSolid(RECT{0, 0, 1, 1}, clBlack);
    for (const Case& k : cases) {
        MemSurface old(8, 8), fresh(8, 8);
        TCanvas c(old.dc);
        c.Brush().SetColor(clBlack);
        c.Pen().SetColor(clBlack);
        // The handler moves the canvas to the fresh surface, so a drawing that notifies before
        // touching the context paints fresh and leaves old white at (2,2).
        c.OnChanging = [&] { c.SetHandle(fresh.dc); };
        k.draw(c, black);
        EXPECT_EQ(GetPixel(fresh.dc, 2, 2), clBlack) << k.name;
        EXPECT_EQ(GetPixel(old.dc, 2, 2), clWhite) << k.name;
        // Unbinds explicitly, so the fresh surface's dc gets its own objects back before the pass
        // ends.
        c.SetHandle(nullptr);
    }

    // Measuring and reading draw nothing and leave the binding alone.
    MemSurface s(8, 8);
    TCanvas c(s.dc);
    int calls = 0;
    // Counts notifications; tfCalcRect measuring, TextExtent, Pixel and ClipRect change no pixels,
    // so the count must stay at zero.
    c.OnChanging = [&] { ++calls; };
    RECT r{0, 0, 0, 0};
    c.TextRect(r, "W", tfSingleLine | tfCalcRect);
    c.TextExtent("W");
    c.Pixel(0, 0);
    c.ClipRect();
    EXPECT_EQ(calls, 0);
}

}  // namespace
