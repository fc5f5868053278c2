// Control gallery: every border and frame style, arrows, anti-aliased lines,
// gradients and number drawing in one window.
//   gallery.exe              shows the window
//   gallery.exe --png FILE   renders the window into FILE and exits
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
#include "platform/controls.h"
#include "platform/png_writer.h"

namespace {

constexpr int kWidth = 860, kHeight = 580;
constexpr TColor kBack = RGB(212, 208, 200);
constexpr TColor kFaces[] = {RGB(192, 192, 192), RGB(70, 110, 170), RGB(60, 60, 60)};

void Label(TCanvas& c, int x, int y, const std::string& text, bool bold = false) {
    c.Font().SetStyle(bold ? unsigned(fsBold) : 0u);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextOut(x, y, text);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
}

void DrawBorders(TCanvas& c, int x, int y) {
    Label(c, x, y, "Border styles (BevelDepth 86 on the face colour)", true);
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
                int cx = x + 14 + (d + compact * 4) * 36, cy = y + 34 + s * 30;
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
        TDIB dib(150, 150, 24, false);
        dib.Canvas().FillSolid(RECT{0, 0, 150, 150}, RGB(255, 255, 255));
        for (int i = 0; i < 24; ++i) {
            double a = i * 3.14159265358979 / 12;
            double r0 = 12, r1 = 70;
            double cx = 75.0, cy = 75.0;
            dib.DrawLineAA(mode, 0x000000 | (i * 10) << 16, cx + r0 * std::cos(a), cy + r0 * std::sin(a),
                           cx + r1 * std::cos(a), cy + r1 * std::sin(a));
        }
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
    DrawFrameStyle(FS_GolGradient, c, RECT{x + 240, y, x + 320, y + 60}, 0, MakeColorSet(kFaces[0], 86));
}

// A strip of 12 frames: blank, the digits 0..9 and the minus sign.
void MakeDigitStrip(TDIBmp& strip) {
    const int fw = 9, fh = 14;
    strip.SetSize(fw * 12, fh, 24);
    strip.SetILCount(12);
    TCanvas& c = strip.Canvas();
    c.FillSolid(RECT{0, 0, fw * 12, fh}, RGB(20, 30, 20));
    c.Font().SetColor(RGB(120, 255, 120));
    c.Font().SetHeight(-12);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    for (int i = 1; i < 11; ++i) {
        RECT r{i * fw, 0, i * fw + fw, fh};
        c.TextRect(r, std::string(1, static_cast<char>('0' + i - 1)), tfCenter | tfVCenter | tfSingleLine | tfNoPrefix);
    }
    c.FillSolid(RECT{11 * fw + 2, 6, 11 * fw + 7, 8}, RGB(120, 255, 120));  // the minus sign
    c.Brush().SetStyle(TBrushStyle::bsSolid);
}

void DrawNumbers(TCanvas& c, int x, int y) {
    Label(c, x, y, "DrawNumber, 4 positions: 7, 0, -5, -123, 2026, none", true);
    TDIBmp strip;
    MakeDigitStrip(strip);
    static const int values[] = {7, 0, -5, -123, 2026, 0x7FFFFFFF};
    for (int i = 0; i < 6; ++i) strip.DrawNumber(c.Handle(), x + i * 52, y + 20, 4, values[i]);
}

// Magnified copies of a few frames, so that single pixels can be judged.
void DrawZoom(TCanvas& c, int x, int y) {
    Label(c, x, y, "x3: Gol3D, GolGradient, Glass; normal, pressed", true);
    static const TBtnFrameStyle styles[] = {FS_Gol3D, FS_GolGradient, FS_Glass};
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 36, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    TColorSet set = MakeColorSet(kFaces[0], 86);
    for (int i = 0; i < 6; ++i) {
        FillSolid(mem, RECT{0, 0, 36, 20}, kBack);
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
        OnClose = [](TObject*, TCloseAction&) { PostQuitMessage(0); };
    }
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

int RenderToPng(TGalleryForm& form, const std::string& path) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;  // top-down, as the encoder wants the rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!bmp || !dc) {
        std::fprintf(stderr, "gallery: cannot create a %dx%d bitmap\n", kWidth, kHeight);
        return 1;
    }
    HGDIOBJ old = SelectObject(dc, bmp);
    form.PaintHandler(dc);
    GdiFlush();
    int stride = (kWidth * 3 + 3) & ~3;
    std::vector<BYTE> pixels(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + stride * kHeight);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    if (!SavePng(path, pixels, kWidth, kHeight, stride)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("gallery: wrote %s (%dx%d)\n", path.c_str(), kWidth, kHeight);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string png;
    for (int i = 1; i < __argc; ++i) {
        if (std::strcmp(__argv[i], "--png") == 0 && i + 1 < __argc) {
            png = __argv[++i];
        } else {
            std::fprintf(stderr, "usage: gallery [--png FILE]\n");
            return 2;
        }
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int rc = 0;
    {
        TGalleryForm form;
        form.SetBounds(40, 40, kWidth, kHeight);
        if (!png.empty()) {
            rc = RenderToPng(form, png);
        } else {
            form.SetClientSize(kWidth, kHeight);
            form.Show();
            Application().Run();
        }
    }
    CoUninitialize();
    return rc;
}
