/*
 * An owned GDI memory DC with a 24-bit DIB section selected into it, which a test can draw on and
 * read back pixel by pixel. The constructor builds the bitmap and fills it, and the destructor
 * undoes each step in reverse order. Copying is deleted so that each handle is released only once.
 */
#pragma once
// A 24-bit off-screen drawing surface for pixel tests, filled with one colour.
#include <windows.h>

struct TTestSurface {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    TTestSurface(int w, int h, COLORREF fill) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so row y of At matches y counted from the
        // top.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        // The previous object is kept so that the destructor can put it back before the bitmap is
        // deleted.
        old = SelectObject(dc, bmp);
        Fill(w, h, fill);
    }
    ~TTestSurface() {
        // Deselecting comes first, because GDI does not delete a bitmap that is still selected
        // into a DC.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    TTestSurface(const TTestSurface&) = delete;
    TTestSurface& operator=(const TTestSurface&) = delete;

    void Fill(int w, int h, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // This reads through the DC, so it reflects any GDI drawing done on dc.
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};
