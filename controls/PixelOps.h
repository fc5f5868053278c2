#pragma once
// Pixel operations on raw 24-bit (B, G, R) rows. Portable; rectangles are clipped
// by the caller.
#include <cstdint>

// A top-down block of pixels: row y starts at Bits + y × WidthBytes.
struct TPixelView {
    std::uint8_t* Bits = nullptr;
    int Width = 0, Height = 0, WidthBytes = 0;
    std::uint8_t* Pixel(int x, int y, int bytesPerPixel) const {
        return Bits + static_cast<std::intptr_t>(y) * WidthBytes + static_cast<std::intptr_t>(x) * bytesPerPixel;
    }
};

struct TPixRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// D = B + (A − B) × amount / 256 per byte, amount 0..256; the block is w × h pixels.
void BlendRect(const TPixelView& a, int ax, int ay, int w, int h, const TPixelView& b, int bx, int by, int amount,
               const TPixelView& d, int dx, int dy);
// D = min(255, round(A × factor)) per byte, halves to even.
void ScaleRect(const TPixelView& a, int ax, int ay, int w, int h, const TPixelView& d, int dx, int dy, double factor);
// Composes premultiplied B, G, R, A pixels over B, G, R ones.
void AlphaRow(const std::uint8_t* src32, std::uint8_t* dst24, int n);
// Writes the table colour of every index but skipIndex; table entries are B, G, R, reserved.
void TransparentRow(const std::uint8_t* src8, std::uint8_t* dst24, int n, int skipIndex, const std::uint8_t* table);

// Anti-aliased line in 24-bit pixels; mode 2 draws the wide line, other modes the
// thin one. colour is 0x00RRGGBB; pixels outside clip are left alone.
void DrawLineAA(const TPixelView& view, const TPixRect& clip, int mode, std::uint32_t colour, double x1, double y1,
                double x2, double y2);
