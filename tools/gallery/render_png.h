#pragma once
// Renders a gallery page off screen into a PNG file.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/png_writer.h"

// The form paints into a top-down 24-bit bitmap, then afterPaint(dc) adds to it; 0 on success.
template <class F>
inline int RenderToPng(TForm& form, int width, int height, const std::string& path, F&& afterPaint) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down, as the encoder wants the rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!bmp || !dc) {
        std::fprintf(stderr, "gallery: cannot create a %dx%d bitmap\n", width, height);
        return 1;
    }
    HGDIOBJ old = SelectObject(dc, bmp);
    form.PaintHandler(dc);
    afterPaint(dc);
    GdiFlush();
    int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> pixels(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + stride * height);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    if (!SavePng(path, pixels, width, height, stride)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("gallery: wrote %s (%dx%d)\n", path.c_str(), width, height);
    return 0;
}
