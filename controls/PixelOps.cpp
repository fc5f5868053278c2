/*
 * Works on 24-bit pixel views, 3 bytes per pixel and WidthBytes per row: blending two rectangles
 * into a third, scaling bytes through a table, drawing rows of 4-byte colour with alpha or of
 * palette indices onto 3-byte rows, and drawing an antialiased line. The line keeps coordinates in
 * 4096ths of a pixel, walks its longer axis one pixel at a time and spreads each step over two
 * pixels across, or three in wide mode.
 */
#include "controls/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/QuickControlsCore.h"

void BlendRect(const TPixelView& a, int ax, int ay, int w, int h, const TPixelView& b, int bx, int by, int amount,
               const TPixelView& d, int dx, int dy) {
    // 256 gives all of a, 0 all of b.
    amount = std::clamp(amount, 0, 256);
    // Holds amount * (a - b) / 256 for differences -255..255, rounded toward zero for both signs:
    // amount 128, a 200, b 100 gives 100 + 50 = 150.
    int table[511];
    for (int i = 0; i <= 255; ++i) {
        table[255 + i] = (amount * i) >> 8;
        table[255 - i] = -table[255 + i];
    }
    const int bytes = w * 3;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* pa = a.Pixel(ax, ay + y, 3);
        const std::uint8_t* pb = b.Pixel(bx, by + y, 3);
        std::uint8_t* pd = d.Pixel(dx, dy + y, 3);
        // Byte by byte, so all three channels blend alike.
        for (int i = 0; i < bytes; ++i) pd[i] = static_cast<std::uint8_t>(pb[i] + table[255 + pa[i] - pb[i]]);
    }
}

void ScaleRect(const TPixelView& a, int ax, int ay, int w, int h, const TPixelView& d, int dx, int dy, double factor) {
    std::uint8_t table[256];
    // Rounded half to even, then clamped: factor 1.5 maps 101 to 152 and 200 to 255.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(i * factor), 0, 255));
    const int bytes = w * 3;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* pa = a.Pixel(ax, ay + y, 3);
        std::uint8_t* pd = d.Pixel(dx, dy + y, 3);
        for (int i = 0; i < bytes; ++i) pd[i] = table[pa[i]];
    }
}

void AlphaRow(const std::uint8_t* s, std::uint8_t* d, int n) {
    for (int i = 0; i < n; ++i, s += 4, d += 3) {
        // The colour bytes add onto the kept part of the destination: alpha 0 keeps it whole,
        // alpha 255 drops it.
        const int keep = 256 - s[3];
        // Saturates so that colour bytes above their alpha cannot wrap around.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::min(255, ((d[c] * keep) >> 8) + s[c]));
    }
}

// Each source byte is a palette index with 4 table bytes per entry, of which the first 3 are
// copied; skipIndex leaves the pixel as it is.
void TransparentRow(const std::uint8_t* s, std::uint8_t* d, int n, int skipIndex, const std::uint8_t* table) {
    for (int i = 0; i < n; ++i, d += 3) {
        const int k = s[i];
        if (k == skipIndex) continue;
        d[0] = table[k * 4];
        d[1] = table[k * 4 + 1];
        d[2] = table[k * 4 + 2];
    }
}

namespace {

inline void BlendPixel(std::uint8_t* p, int w, int cb, int cg, int cr) {
    // Weights are in 4096ths: 0 or less leaves the pixel, 4096 or more writes the colour, 2048
    // averages.
    if (w <= 0) return;
    w = std::min(w, 4096);
    p[0] = static_cast<std::uint8_t>((p[0] * (4096 - w) + cb * w) >> 12);
    p[1] = static_cast<std::uint8_t>((p[1] * (4096 - w) + cg * w) >> 12);
    p[2] = static_cast<std::uint8_t>((p[2] * (4096 - w) + cr * w) >> 12);
}

std::int64_t Fixed(double v) {
    // Far outside any image; keeps the fixed-point walk from overflowing.
    return RoundHalfEven64(std::clamp(v, -1.0e6, 1.0e6) * 4096.0);
}

// Rounds toward minus infinity without shifting a negative value: -1 and -4096 both give -1.
std::int64_t FloorDiv4096(std::int64_t v) { return v >= 0 ? v >> 12 : -((-v + 4095) >> 12); }

}  // namespace

void DrawLineAA(const TPixelView& view, const TPixRect& clipIn, int mode, std::uint32_t colour, double x1, double y1,
                double x2, double y2) {
    TPixRect clip = clipIn;
    clip.Left = std::max(clip.Left, 0);
    clip.Top = std::max(clip.Top, 0);
    clip.Right = std::min(clip.Right, view.Width);
    clip.Bottom = std::min(clip.Bottom, view.Height);
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom || !view.Bits) return;
    // Non-finite ends draw nothing.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;

    std::int64_t X1 = Fixed(x1), Y1 = Fixed(y1), X2 = Fixed(x2), Y2 = Fixed(y2);
    const std::int64_t dx = X2 - X1, dy = Y2 - Y1;
    if (dx == 0 && dy == 0) return;
    // Steep lines and exact diagonals walk along y.
    const bool xMajor = std::llabs(dy) < std::llabs(dx);
    std::int64_t M1 = xMajor ? X1 : Y1, m1 = xMajor ? Y1 : X1;
    std::int64_t M2 = xMajor ? X2 : Y2, m2 = xMajor ? Y2 : X2;
    const std::int64_t dMajor = M2 - M1, dMinor = m2 - m1;
    // dMajor is not 0 here, since it is at least dMinor in size and both are not 0. From (0,0) to
    // (10,5) the slope is 2048 per column.
    const std::int64_t slope = dMinor * 4096 / dMajor;
    // Reversed lines are walked from their other end; both ends then move one pixel on, the minor
    // ones by one slope to stay on the line.
    if (M2 < M1) {
        std::swap(M1, M2);
        std::swap(m1, m2);
        M1 += 4096;
        M2 += 4096;
        m1 += slope;
        m2 += slope;
    }
    const bool wide = mode == 2;
    // The three wide-mode pixels start half a pixel before the line.
    if (wide) m1 -= 2048;

    // The low byte goes to each pixel's first byte.
    const int cb = static_cast<int>(colour & 0xFF), cg = static_cast<int>((colour >> 8) & 0xFF),
              cr = static_cast<int>((colour >> 16) & 0xFF);
    const int clipLo = xMajor ? clip.Left : clip.Top;
    const int clipHi = xMajor ? clip.Right : clip.Bottom;
    const int minorLo = xMajor ? clip.Top : clip.Left;
    const int minorHi = xMajor ? clip.Bottom : clip.Right;
    const std::intptr_t majorStep = xMajor ? 3 : view.WidthBytes;
    const std::intptr_t minorStep = xMajor ? view.WidthBytes : 3;
    const int span = wide ? 3 : 2;

    std::int64_t first = FloorDiv4096(M1), last = FloorDiv4096(M2);
    const std::int64_t endFrac = M2 - last * 4096;
    // An end exactly on a column edge leaves that column out.
    if (endFrac == 0) --last;  // the end column holds none of the line
    if (last < clipLo || first >= clipHi || last < first) return;

    int B = 0, C = 0, D = 0, E = 0;
    if (wide) {
        // A horizontal line has a / len = 1, so B = 2731, C = 0, D = 1365, E = 2731; at f 2048 the
        // weights are 1366, 4096 and 1365.
        const double len = std::hypot(static_cast<double>(dx), static_cast<double>(dy)) / 4096.0;
        const double a = std::fabs(static_cast<double>(dMajor)) / 4096.0;
        B = RoundHalfEven(a * 2730.6666666666666667 / len);
        C = 4096 - B * 3 / 2;
        D = B >> 1;
        E = 4096 - D;
    }

    std::int64_t col = std::max<std::int64_t>(first, clipLo);
    const std::int64_t stop = std::min<std::int64_t>(last, clipHi - 1);
    // The walk starts at the first column with the start's minor coordinate and
    // moves one slope per column, also over the columns a clip edge skips.
    std::int64_t minor = m1 + (col - first) * slope;
    for (; col <= stop; ++col, minor += slope) {
        std::int64_t cover = 4096;
        // The first and last columns count only the part the line covers; a line inside one column
        // gets its whole length.
        if (col == first) cover = std::min<std::int64_t>(cover, (first + 1) * 4096 - M1);
        if (col == last && endFrac != 0) cover = std::min<std::int64_t>(cover, M2 - col * 4096);
        if (first == last) cover = M2 - M1;
        // f splits the coverage between pixel m and the next: f 1024 gives 3072 and 1024 before
        // cover.
        const int f = static_cast<int>(minor & 4095);
        const std::int64_t m = FloorDiv4096(minor);
        auto w = [&](int weight) { return static_cast<int>((weight * cover) >> 12); };
        int weights[3];
        if (!wide) {
            weights[0] = w(4096 - f);
            weights[1] = w(f);
        } else {
            const int H = (B * f) >> 12;
            weights[0] = w(E - H);
            weights[1] = w(4096 - std::abs(D - H));
            weights[2] = w(C + H);
        }
        if (m >= minorLo && m + span <= minorHi) {
            // Every pixel of the column is inside the clip: address it directly.
            std::uint8_t* p =
                view.Bits + static_cast<std::intptr_t>(col) * majorStep + static_cast<std::intptr_t>(m) * minorStep;
            for (int k = 0; k < span; ++k, p += minorStep) BlendPixel(p, weights[k], cb, cg, cr);
            continue;
        }
        // Near a clip edge each pixel is checked alone, the axes turned back into x and y.
        for (int k = 0; k < span; ++k) {
            const std::int64_t mk = m + k;
            if (mk < minorLo || mk >= minorHi) continue;
            const std::intptr_t x = xMajor ? static_cast<std::intptr_t>(col) : static_cast<std::intptr_t>(mk);
            const std::intptr_t y = xMajor ? static_cast<std::intptr_t>(mk) : static_cast<std::intptr_t>(col);
            BlendPixel(view.Bits + y * view.WidthBytes + x * 3, weights[k], cb, cg, cr);
        }
    }
}
