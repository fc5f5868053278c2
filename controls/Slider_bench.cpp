// One knob repaint of a dragged track slider, composed in the scratch image,
// against one plain BitBlt of the same area, and the heap calls per repaint.
//   slider_bench.exe [repaints]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "controls/Slider.h"

namespace {
// Counts each allocation and each non-null free through the global operators below, so a repaint's
// heap traffic is read as a difference of two loads.
std::atomic<long> g_heapCalls{0};
}  // namespace

// Replaces the global allocator for the whole program; a zero-size request still takes one byte so
// each call answers its own pointer.
void* operator new(std::size_t n) {
    ++g_heapCalls;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Freeing null is not counted, as no allocation made it.
void operator delete(void* p) noexcept {
    if (p) ++g_heapCalls;
    std::free(p);
}
// The sized form forwards to the unsized one so it is counted the same way.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Draws the same antialiased disc in each of three frames: a pixel's coverage is 1 inside the
// circle of radius r and falls to 0 over one pixel at its edge. The colour is scaled by that
// coverage, and the alpha byte is written only in the 32-bit dmAlphaBlend mode.
void MakeStrip(TDIBmpList& list, int d, TDIBmpDrawMode mode) {
    TDIBmp& g = list.Glyph();
    g.SetSize(d * 3, d, mode == dmAlphaBlend ? 32 : 24);
    g.SetILCount(3);
    g.SetDrawMode(mode);
    // For d = 17, r is 8, so the disc is centred on pixel 8 of each frame.
    const double r = d / 2.0 - 0.5;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d * 3; ++x) {
            std::uint8_t* p = g.PixelPtr(x, y);
            // x % d restarts the disc in each frame of the strip.
            const double a = std::clamp(r + 0.5 - std::hypot(x % d - r, y - r), 0.0, 1.0);
            const int alpha = static_cast<int>(a * 255 + 0.5);
            p[0] = static_cast<std::uint8_t>(200 * alpha / 255);
            p[1] = static_cast<std::uint8_t>(120 * alpha / 255);
            p[2] = static_cast<std::uint8_t>(60 * alpha / 255);
            if (mode == dmAlphaBlend) p[3] = static_cast<std::uint8_t>(alpha);
        }
    list.SetDefaultWidth(d);
    list.SetDefaultHeight(d);
}

// Converts two performance-counter readings into seconds.
double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(b.QuadPart - a.QuadPart) / f.QuadPart;
}

struct TResult {
    double perRepaint;
    double heapCallsPerRepaint;
};

// The knob moves one position per repaint, as in a drag, and is painted the way
// the slider's paint passes it its context.
TResult KnobRepaints(TTrackSlider& slider, HDC dc, int n) {
    TSliderKnob* knob = slider.Knob();
    // Each repaint moves the DC's origin and clip onto the knob, as the slider's paint does, and
    // restores the DC after, so every repaint starts from the same state.
    auto paintOnce = [&](int i) {
        slider.SetPositionEx(i % 1000, false);
        const int saved = SaveDC(dc);
        OffsetWindowOrgEx(dc, -knob->Left(), -knob->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, knob->Width(), knob->Height());
        knob->PaintMessage(dc);
        RestoreDC(dc, saved);
    };
    for (int i = 0; i < 100; ++i) paintOnce(i);  // the scratch image reaches its size
    // GdiFlush finishes the batched warm-up drawing before the clock starts, so none of it is
    // timed.
    GdiFlush();
    // Heap calls are counted from here, after the warm-up, so only the timed repaints add to them.
    const long before = g_heapCalls.load();
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    for (int i = 0; i < n; ++i) paintOnce(i);
    GdiFlush();
    QueryPerformanceCounter(&b);
    return TResult{Seconds(a, b) / n, static_cast<double>(g_heapCalls.load() - before) / n};
}

double PlainBlits(HDC dst, HDC src, int w, int h, int n) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    // Destinations vary with i but stay inside 44x200: x reaches at most 19 + 17 = 36 and y at
    // most 159 + 17 = 176.
    for (int i = 0; i < n; ++i) BitBlt(dst, i % 20, 10 + i % 150, w, h, src, 0, 0, SRCCOPY);
    GdiFlush();
    QueryPerformanceCounter(&b);
    return Seconds(a, b) / n;
}

// A top-down 24-bit DIB section selected into dc, so both timings draw into memory of the same
// format; the negative height makes row 0 the top.
HBITMAP Surface(HDC dc, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, b);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    // The repaint count comes from the first argument, at least 1, and is 20000 without one.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    constexpr int kKnob = 17;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen), src = CreateCompatibleDC(screen);
    // The screen DC is needed only to make the two compatible memory DCs.
    ReleaseDC(nullptr, screen);
    HBITMAP target = Surface(dc, 44, 200), source = Surface(src, kKnob, kKnob);

    std::printf("%d knob repaints of a %dx%d knob on a 44x200 vertical slider, under Wine\n", n, kKnob, kKnob);
    const double blit = PlainBlits(dc, src, kKnob, kKnob, n);
    std::printf("  plain BitBlt of the same area     %8.2f us\n", blit * 1e6);
    // Each draw mode gets its own strip and slider, and its time is also reported as a multiple of
    // the BitBlt time.
    for (TDIBmpDrawMode mode : {dmAlphaBlend, dmNormal}) {
        TDIBmpList list;
        MakeStrip(list, kKnob, mode);
        TTrackSlider slider;
        slider.SetBounds(0, 0, 44, 200);
        slider.SetBmpList(&list);
        slider.PaintHandler(dc);  // the groove and ticks under the knob
        const TResult r = KnobRepaints(slider, dc, n);
        std::printf("  %-32s %8.2f us  = %5.1f x BitBlt, %.3f heap calls a repaint\n",
                    mode == dmAlphaBlend ? "composed (dmAlphaBlend)" : "copied straight (dmNormal)", r.perRepaint * 1e6,
                    r.perRepaint / blit, r.heapCallsPerRepaint);
    }
    // The DCs are deleted before the bitmaps that were selected into them.
    DeleteDC(dc);
    DeleteDC(src);
    DeleteObject(target);
    DeleteObject(source);
    return 0;
}
