// Control gallery: every border and frame style, arrows, anti-aliased lines,
// gradients and number drawing in one window; further pages show the wheels, the
// track sliders and number bars, the buttons, the piano keyboards, the wallpaper forms and the menus.
//   gallery.exe [--page controls|wheels|sliders|buttons|keyboard|forms|menus]              shows the window
//   gallery.exe [--page controls|wheels|sliders|buttons|keyboard|forms|menus] --png FILE   renders the page into FILE
//   and exits
#include <windows.h>
#include <objbase.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/BtnFrames.h"
#include "controls/CommonQuickControls.h"
#include "controls/DIBmp.h"
#include "controls/Wheels.h"
#include "platform/controls.h"
#include "platform/png_writer.h"
#include "tools/gallery/button_page.h"
#include "tools/gallery/render_png.h"
#include "tools/gallery/forms_page.h"
#include "tools/gallery/keyboard_page.h"
#include "tools/gallery/menus_page.h"
#include "tools/gallery/slider_page.h"

namespace {

// The size of the main page; the wheels page and the pages in other files have their own sizes.
constexpr int kWidth = 860, kHeight = 580;
constexpr TColor kBack = RGB(212, 208, 200);
// Three face colours, grey, blue and dark. They are indexed 0..2 by `DrawFrames`; the other
// drawings use only the first two.
constexpr TColor kFaces[] = {RGB(192, 192, 192), RGB(70, 110, 170), RGB(60, 60, 60)};

void Label(TCanvas& c, int x, int y, const std::string& text, bool bold = false) {
    // The style is set on every call, so a bold heading never leaves the next label bold. The
    // clear brush drops the text background, and the solid brush is put back afterwards.
    c.Font().SetStyle(bold ? unsigned(fsBold) : 0u);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextOut(x, y, text);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
}

void DrawBorders(TCanvas& c, int x, int y) {
    Label(c, x, y, "Border styles (BevelDepth 86 on the face colour)", true);
    // The names follow the `TQuickBorderStyle` order, because `i` is cast straight to the style
    // below.
    static const char* const names[] = {"bsNone", "bsBlack", "bsSingle", "bsDouble", "bsFlatSingle", "bsFlatDouble"};
    TColorSet set = MakeColorSet(kFaces[0], 86);
    for (int i = 0; i < 6; ++i) {
        RECT r{x + i * 80, y + 20, x + i * 80 + 70, y + 56};
        c.FillSolid(r, kFaces[0]);
        DrawBorder(static_cast<TQuickBorderStyle>(i), c, r, set);
        Label(c, r.left, r.bottom + 2, names[i]);
    }
}

void DrawFrames(TCanvas& c, int x, int y) {
    Label(c, x, y, "Frame styles: normal / pressed on three faces", true);
    y += 20;
    // Each style takes a 28-pixel row. The column for face `f` and `state` is x + 110 + (f × 2 +
    // state) × 56; for example, the blue face pressed is at x + 278.
    for (int s = 0; s < kBtnFrameStyleCount; ++s) {
        int ry = y + s * 28;
        Label(c, x, ry + 5, BtnFrameStyleName(static_cast<TBtnFrameStyle>(s)));
        for (int f = 0; f < 3; ++f) {
            TColorSet set = MakeColorSet(kFaces[f], 86);
            for (int state = 0; state < 2; ++state) {
                int cx = x + 110 + (f * 2 + state) * 56;
                RECT r{cx, ry, cx + 48, ry + 24};
                DrawFrameStyle(static_cast<TBtnFrameStyle>(s), c, r, state, set);
            }
        }
    }
}

void DrawArrows(TCanvas& c, int x, int y) {
    Label(c, x, y, "Arrows: left, right, up, down; sizes 5, 9; compact", true);
    static const int sizes[] = {5, 9};
    for (int s = 0; s < 2; ++s) {
        for (int compact = 0; compact < 2; ++compact) {
            for (int d = 0; d < 4; ++d) {
                // `d` is the direction and `compact` shifts the group four columns right. For
                // example, compact "up" (d 2) lands at x + 14 + 6 × 36 = x + 230.
                int cx = x + 14 + (d + compact * 4) * 36, cy = y + 34 + s * 30;
                // A 27 × 25 grey square behind each arrow, centred on the arrow's point.
                RECT r{cx - 13, cy - 12, cx + 14, cy + 13};
                c.FillSolid(r, kFaces[0]);
                DrawArrow(c.Handle(), cx, cy, compact != 0, RGB(0, 0, 0), d, sizes[s]);
            }
        }
    }
}

void DrawLines(TCanvas& c, int x, int y) {
    Label(c, x, y, "Anti-aliased lines: thin, wide", true);
    for (int mode = 1; mode <= 2; ++mode) {
        // A fresh 150 × 150 DIB for each mode, 1 thin and 2 wide, cleared to white.
        TDIB dib(150, 150, 24, false);
        dib.Canvas().FillSolid(RECT{0, 0, 150, 150}, RGB(255, 255, 255));
        for (int i = 0; i < 24; ++i) {
            // 24 spokes, π/12 apart, running from radius 12 out to 70 around the centre.
            double a = i * 3.14159265358979 / 12;
            double r0 = 12, r1 = 70;
            double cx = 75.0, cy = 75.0;
            // Shift binds tighter than or, so the colour is (i × 10) << 16. Only that byte grows,
            // from 0 to 230, giving each spoke its own shade.
            dib.DrawLineAA(mode, 0x000000 | (i * 10) << 16, cx + r0 * std::cos(a), cy + r0 * std::sin(a),
                           cx + r1 * std::cos(a), cy + r1 * std::sin(a));
        }
        // The second mode's picture sits 160 pixels right of the first.
        int dx = x + (mode - 1) * 160;
        dib.DrawRect(c.Handle(), dx, y + 20, TFrameRect{0, 0, 150, 150});
    }
}

void DrawGradients(TCanvas& c, int x, int y) {
    Label(c, x, y, "Gradients: vertical, two-band, glass", true);
    y += 20;
    VerticalGradient(c, RECT{x, y, x + 40, y + 60}, RGB(0, 0, 0), RGB(255, 255, 255));
    VerticalGradient(c, RECT{x + 50, y, x + 90, y + 60}, RGB(0, 0, 160), RGB(160, 220, 255));
    TwoBandFill(c.Handle(), RECT{x + 100, y, x + 140, y + 60}, RGB(230, 230, 230), RGB(120, 120, 120));
    TColorSet set = MakeColorSet(kFaces[1], 86);
    DrawFrameStyle(FS_Glass, c, RECT{x + 150, y, x + 230, y + 60}, 0, set);
    // Gol-gradient on the grey face, next to glass on the blue face.
    DrawFrameStyle(FS_GolGradient, c, RECT{x + 240, y, x + 320, y + 60}, 0, MakeColorSet(kFaces[0], 86));
}

// A strip of 12 frames: blank, the digits 0..9 and the minus sign.
void MakeDigitStrip(TDIBmp& strip) {
    // Each frame is 9 × 14, so the strip is 108 pixels wide.
    const int fw = 9, fh = 14;
    strip.SetSize(fw * 12, fh, 24);
    strip.SetILCount(12);
    TCanvas& c = strip.Canvas();
    c.FillSolid(RECT{0, 0, fw * 12, fh}, RGB(20, 30, 20));
    c.Font().SetColor(RGB(120, 255, 120));
    c.Font().SetHeight(-12);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    // Frame i holds the digit i − 1, so frame 0 stays blank and frames 1..10 hold '0'..'9'.
    for (int i = 1; i < 11; ++i) {
        RECT r{i * fw, 0, i * fw + fw, fh};
        c.TextRect(r, std::string(1, static_cast<char>('0' + i - 1)), tfCenter | tfVCenter | tfSingleLine | tfNoPrefix);
    }
    // The minus in frame 11 is a 5 × 2 bar from x 101 to 106 at rows 6..7, not text.
    c.FillSolid(RECT{11 * fw + 2, 6, 11 * fw + 7, 8}, RGB(120, 255, 120));  // the minus sign
    c.Brush().SetStyle(TBrushStyle::bsSolid);
}

void DrawNumbers(TCanvas& c, int x, int y) {
    Label(c, x, y, "DrawNumber, 4 positions: 7, 0, -5, -123, 2026, none", true);
    TDIBmp strip;
    MakeDigitStrip(strip);
    static const int values[] = {7, 0, -5, -123, 2026, 0x7FFFFFFF};
    // Each value gets 4 positions, in columns 52 pixels apart.
    for (int i = 0; i < 6; ++i) strip.DrawNumber(c.Handle(), x + i * 52, y + 20, 4, values[i]);
}

// Magnified copies of a few frames, so that single pixels can be judged.
void DrawZoom(TCanvas& c, int x, int y) {
    Label(c, x, y, "x3: Gol3D, GolGradient, Glass; normal, pressed", true);
    static const TBtnFrameStyle styles[] = {FS_Gol3D, FS_GolGradient, FS_Glass};
    // The screen DC is needed only to make a compatible DC and bitmap, and is released at once.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // A 36 × 20 scratch bitmap; `StretchBlt` enlarges it three times to 108 × 60.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 36, 20);
    ReleaseDC(nullptr, screen);
    // The old object is kept so the bitmap can be deselected before `DeleteObject`, because a GDI
    // bitmap still selected into a DC should not be deleted.
    HGDIOBJ old = SelectObject(mem, bmp);
    TColorSet set = MakeColorSet(kFaces[0], 86);
    for (int i = 0; i < 6; ++i) {
        // The scratch bitmap is cleared each pass so the previous frame does not show through.
        FillSolid(mem, RECT{0, 0, 36, 20}, kBack);
        // `i % 3` picks the style and `i / 3` the state. For example, i = 4 draws Gol-gradient
        // pressed, placed at x + 112, y + 84.
        DrawFrameStyle(styles[i % 3], mem, RECT{0, 0, 36, 20}, i / 3, set);
        StretchBlt(c.Handle(), x + (i % 3) * 112, y + 20 + (i / 3) * 64, 108, 60, mem, 0, 0, 36, 20, SRCCOPY);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}

class TGalleryForm : public TForm {
public:
    TGalleryForm() {
        SetCaption("Control gallery");
        SetColor(kBack);
        // Posts `WM_QUIT` when the window closes, so the message loop run by `Application().Run()`
        // can end.
        OnClose = [](TObject*, TCloseAction&) { PostQuitMessage(0); };
    }
    // Everything is drawn on every paint, on the DC handed in, after the base class has painted
    // the background.
    void PaintWindow(HDC dc) override {
        TForm::PaintWindow(dc);
        TCanvas c(dc);
        c.Font().SetName("Tahoma");
        c.Font().SetHeight(-11);
        DrawBorders(c, 10, 8);
        DrawFrames(c, 10, 84);
        DrawArrows(c, 520, 8);
        DrawGradients(c, 520, 96);
        DrawNumbers(c, 520, 190);
        DrawLines(c, 520, 236);
        DrawZoom(c, 520, 416);
    }
};

// ---- the wheels page ----

constexpr int kWheelsWidth = 860, kWheelsHeight = 470;
constexpr TColor kPanel = RGB(58, 62, 70);

// A strip of 19 knob frames: a shaded disc whose notch turns from 225° to −45°.
void MakeKnobStrip(TDIBmp& strip, int size) {
    const int n = 19;
    strip.SetSize(size * n, size, 24);
    strip.SetILCount(n);
    TCanvas& c = strip.Canvas();
    c.FillSolid(RECT{0, 0, size * n, size}, kPanel);
    // For size 40, the radius is 18 and the centre 19.5, which keeps a 2-pixel margin.
    const double r = size * 0.5 - 2, mid = (size - 1) * 0.5;
    for (int f = 0; f < n; ++f) {
        std::uint8_t* bits = strip.Bits();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double dx = x - mid, dy = y - mid, d = std::sqrt(dx * dx + dy * dy);
                // Pixels outside the disc keep the panel colour laid down by the fill above.
                if (d > r + 0.5) continue;
                // Blends over the last pixel of the rim. For example, at d = r the edge is 0.5,
                // half panel and half shade.
                double edge = std::min(1.0, r + 0.5 - d);  // soft rim
                // The shade is 150 at the centre and brighter toward the upper left, because dx
                // and dy are negative there.
                double light = 150 - (dx + dy) * 3.0;      // lit from the upper left
                // 24-bit pixels take 3 bytes each. The row stride is `WidthBytes()`, and frame `f`
                // starts `f * size` pixels in.
                std::uint8_t* p = bits + y * strip.WidthBytes() + (f * size + x) * 3;
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] * (1 - edge) + light * edge);
            }
        double a = 3.14159265358979 * (1.25 - 1.5 * f / (n - 1));
        double cx = f * size + mid;
        // The y term subtracts the sine because screen rows grow downward. The notch runs from 35%
        // of the radius to 1.5 pixels inside the rim.
        strip.DrawLineAA(2, 0xF0C040, cx + std::cos(a) * r * 0.35, mid - std::sin(a) * r * 0.35,
                         cx + std::cos(a) * (r - 1.5), mid - std::sin(a) * (r - 1.5));
    }
}

class TWheelsForm : public TForm {
public:
    TWheelsForm() {
        SetCaption("Control gallery: wheels");
        SetColor(kBack);
        OnClose = [](TObject*, TCloseAction&) { PostQuitMessage(0); };
        MakeKnobStrip(FKnobs.Glyph(), 40);
        FKnobs.SetGlyph(&FKnobs.Glyph());
        TDIBmp digits;
        MakeDigitStrip(digits);
        FDigits.SetGlyph(&digits);

        // The first five columns go from the minimum to the maximum of the −50..50 range. The
        // sixth holds 10 and is shown pressed.
        static const int values[] = {-50, -25, 0, 25, 50};
        // Line wheels over knob discs: thin, wide, big line with a start offset.
        for (int row = 0; row < 3; ++row) {
            for (int i = 0; i < 6; ++i) {
                auto* w = new TLineWheel;
                w->SetBounds(150 + i * 56, 36 + row * 44, 29, 29);
                w->SetRange(-50, 50);
                w->SetValue(i < 5 ? values[i] : 10);
                w->LineThickness = row == 0 ? 1 : 2;
                if (row == 2) {
                    w->SetOptions(w->Options() | wwBigLine);
                    w->StartOffset = 0.35;
                }
                w->SetLineColor(RGB(20, 20, 20));
                w->SetLinePressedColor(RGB(200, 30, 30));
                w->SetParent(this);
                if (i == 5) w->SetPressed(true);
            }
        }
        // Wave wheels: whole frames, a value between two frames, whole frames only.
        static const int wavValues[] = {-1, 8, 17, 3, 3};
        for (int i = 0; i < 5; ++i) {
            auto* w = new TWAVWheel;
            w->SetBounds(150 + i * 56, 186, 40, 40);
            // The first three wheels span −1..17, which is 19 values for the 19 knob frames. The
            // last two span 0..24, so 3 falls between frames.
            w->SetRange(i < 3 ? -1 : 0, i < 3 ? 17 : 24);
            w->SetValue(wavValues[i]);
            // The same value as wheel 3, but with visual smoothing turned off.
            if (i == 4) w->SetOptions(w->Options() | wwNoVisSmoothing);
            w->SetBmpList(&FKnobs);
            w->SetParent(this);
        }
        // Digit wheels: as high as the strip, then bordered; values, null, pressed.
        static const int digiValues[] = {0, 7, -5, 123, -1};
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < 6; ++i) {
                auto* w = new TDigiWheel;
                // Row 0 is 27 × 14, the height of the digit strip. Row 1 is 33 × 22 and labelled
                // "bordered".
                w->SetBounds(150 + i * 56, 252 + row * 34, 27 + (row ? 6 : 0), row ? 22 : 14);
                w->SetRange(-99, 999);
                // −1 is the null value, which is the value the fifth digit wheel is given.
                w->NullValue = -1;
                w->SetValue(i < 5 ? digiValues[i] : 42);
                w->SetBmpList(&FDigits);
                w->SetParent(this);
                if (i == 5) w->SetPressed(true);
            }
        }
        // Number wheels: text in a flat frame, on two faces.
        for (int i = 0; i < 6; ++i) {
            auto* w = new TCustomNumWheel;
            w->SetBounds(150 + i * 56, 330, 44, 22);
            w->SetRange(-999, 999);
            // The first five wheels show −200..200 in steps of 100; the sixth shows 100 and is
            // pressed.
            w->SetValue(i < 5 ? values[i] * 4 : 100);
            if (i >= 3) w->SetColor(RGB(70, 110, 170));
            w->Font().SetColor(i >= 3 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            w->SetParent(this);
            if (i == 5) w->SetPressed(true);
        }
    }

    void PaintWindow(HDC dc) override {
        TForm::PaintWindow(dc);
        TCanvas c(dc);
        c.Font().SetName("Tahoma");
        c.Font().SetHeight(-11);
        static const char* const heads[] = {"Min", "-25", "middle", "+25", "Max", "pressed"};
        for (int i = 0; i < 6; ++i) Label(c, 150 + i * 56, 16, heads[i]);
        Label(c, 10, 8, "Wheels", true);
        static const char* const rows[] = {"TLineWheel thin", "TLineWheel wide", "big line, offset"};
        for (int row = 0; row < 3; ++row) {
            Label(c, 10, 44 + row * 44, rows[row]);
            for (int i = 0; i < 6; ++i) {
                // Each disc extends 4 pixels around its 29-pixel line wheel's bounds.
                RECT disc{150 + i * 56 - 4, 36 + row * 44 - 4, 150 + i * 56 + 33, 36 + row * 44 + 33};
                c.Brush().SetColor(RGB(235, 235, 230));
                c.Pen().SetColor(RGB(150, 150, 150));
                c.Ellipse(disc);
            }
        }
        Label(c, 10, 198, "TWAVWheel, 19 frames");
        static const char* const wavHeads[] = {"Min", "8 = frame 9", "Max", "3 of 24: blend", "whole frames"};
        for (int i = 0; i < 5; ++i) Label(c, 520, 186 + i * 13, std::to_string(i + 1) + ": " + wavHeads[i]);
        Label(c, 10, 254, "TDigiWheel");
        Label(c, 10, 290, "bordered");
        Label(c, 520, 252, "0, 7, -5, 123, null value, pressed");
        Label(c, 10, 334, "TCustomNumWheel");
        Label(c, 10, 372, "x4: thin, wide, big line (value 10); digits pressed", true);
    }

    // Magnified copies of a few wheels, once everything is painted.
    void Zoom(HDC dc) {
        // Source rectangles: the pressed thin wheel, the middle wide and big-line wheels, and the
        // pressed bordered digit wheel. Each is doubled into a row at y 390, with 16-pixel gaps.
        struct Part {
            int x, y, w, h;
        } parts[] = {{150 + 5 * 56, 36, 29, 29},
                     {150 + 2 * 56, 80, 29, 29},
                     {150 + 2 * 56, 124, 29, 29},
                     {150 + 5 * 56, 286, 33, 22}};
        int x = 150;
        for (const Part& p : parts) {
            StretchBlt(dc, x, 390, p.w * 2, p.h * 2, dc, p.x, p.y, p.w, p.h, SRCCOPY);
            x += p.w * 2 + 16;
        }
    }

private:
    TDIBmpList FKnobs, FDigits;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string png, page = "controls";
    // `--png` and `--page` each take the next argument. Anything else, including a flag with no
    // value after it, clears `page` and stops, which leads to the usage message.
    for (int i = 1; i < __argc; ++i) {
        if (std::strcmp(__argv[i], "--png") == 0 && i + 1 < __argc) {
            png = __argv[++i];
        } else if (std::strcmp(__argv[i], "--page") == 0 && i + 1 < __argc) {
            page = __argv[++i];
        } else {
            page.clear();
            break;
        }
    }
    // An empty or unknown page name prints the usage and exits with 2, before COM is initialised.
    if (page != "controls" && page != "wheels" && page != "sliders" && page != "keyboard" && page != "forms" &&
        page != "buttons" && page != "menus") {
        std::fprintf(stderr,
                     "usage: gallery [--page controls|wheels|sliders|keyboard|forms|buttons|menus] [--png FILE]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int rc = 0;
    // The path shared by the two forms defined in this file. With `--png`, the form is rendered
    // and the result kept in `rc`; otherwise it is shown and the message loop runs.
    auto run = [&](TForm& form, int w, int h, auto afterPaint) {
        form.SetBounds(40, 40, w, h);
        if (!png.empty()) {
            rc = RenderToPng(form, w, h, png, afterPaint);
        } else {
            form.SetClientSize(w, h);
            form.Show();
            Application().Run();
        }
    };
    // The other pages build and show or render their own forms.
    if (page == "forms") {
        if (png.empty())
            ShowFormsPage();
        else
            rc = RenderFormsPage(png);
    } else if (page == "keyboard") {
        if (png.empty())
            ShowKeyboardPage();
        else
            rc = RenderKeyboardPage(png);
    } else if (page == "sliders") {
        if (png.empty())
            ShowSliderPage();
        else
            rc = RenderSliderPage(png);
    } else if (page == "menus") {
        if (png.empty())
            ShowMenusPage();
        else
            rc = RenderMenusPage(png);
    } else if (page == "buttons") {
        if (png.empty())
            ShowButtonPage();
        else
            rc = RenderButtonPage(png);
    } else if (page == "wheels") {
        TWheelsForm form;
        run(form, kWheelsWidth, kWheelsHeight, [&form](HDC dc) { form.Zoom(dc); });
    } else {
        TGalleryForm form;
        run(form, kWidth, kHeight, [](HDC) {});
    }
    // Balances the `CoInitializeEx` call made before any page was built or shown.
    CoUninitialize();
    return rc;
}
