// The cost of one wheel repaint during a drag (a value change shown at once,
// composed in the scratch image) as a multiple of one plain BitBlt of the same
// area to the same window, and the heap calls each repaint makes.
//   wheels_bench.exe [repaints]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "controls/Wheels.h"

namespace {

std::atomic<long> gHeapCalls{0};

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

struct TResult {
    double seconds;
    long heapCalls;
};

template <class F>
TResult Measure(int n, F&& step) {
    for (int i = 0; i < n / 10; ++i) step(i);  // warm: the scratch image has grown
    GdiFlush();
    long heap = gHeapCalls.load();
    double t = Now();
    for (int i = 0; i < n; ++i) step(i);
    GdiFlush();
    return TResult{(Now() - t) / n, gHeapCalls.load() - heap};
}

// A 19-frame strip of w × h, frame i a grey level.
void GreyStrip(TDIBmpList& list, int w, int h) {
    TDIBmp strip;
    strip.SetSize(19 * w, h, 24);
    strip.SetILCount(19);
    for (int i = 0; i < 19; ++i) strip.Canvas().FillSolid(RECT{i * w, 0, i * w + w, h}, RGB(i * 13, i * 13, i * 13));
    list.SetGlyph(&strip);
}

}  // namespace

void* operator new(std::size_t size) {
    ++gHeapCalls;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p) ++gHeapCalls;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    TForm form;
    form.Popup = true;
    form.SetBounds(100, 100, 200, 100);
    form.SetColor(RGB(200, 200, 200));
    auto* line = new TLineWheel;
    line->SetBounds(10, 10, 29, 29);
    line->SetRange(0, 1000);
    line->SetParent(&form);
    auto* bigLine = new TLineWheel;
    bigLine->SetBounds(50, 10, 29, 29);
    bigLine->SetOptions(bigLine->Options() | wwBigLine);
    bigLine->SetRange(0, 1000);
    bigLine->SetParent(&form);
    TDIBmpList strip;
    GreyStrip(strip, 40, 40);
    auto* wav = new TWAVWheel;
    wav->SetLeft(90);
    wav->SetTop(10);
    wav->SetBmpList(&strip);
    wav->SetRange(0, 1000);  // most values lie between two frames: a blend each time
    wav->SetParent(&form);
    form.Show();

    HWND h = form.Handle();
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC held = GetDC(h);
    auto blit = [&](int w) { return Measure(n, [&](int) { BitBlt(held, 10, 10, w, w, mem, 0, 0, SRCCOPY); }); };
    auto blitWithDc = [&](int w) {
        return Measure(n, [&](int) {
            HDC dc = GetDC(h);
            BitBlt(dc, 10, 10, w, w, mem, 0, 0, SRCCOPY);
            ReleaseDC(h, dc);
        });
    };
    const TResult blit29 = blit(29), blit40 = blit(40), blitDc29 = blitWithDc(29), blitDc40 = blitWithDc(40);
    ReleaseDC(h, held);
    // A drag moves the value by one step per mouse message; each change repaints at once.
    auto drag = [&](TCustomWheel* w) {
        return Measure(n, [w](int) { w->ChangeValue(w->Value() == 1000 ? 0 : w->Value() + 1, TValueNotify::Notify); });
    };
    const TResult rLine = drag(line), rBig = drag(bigLine), rWav = drag(wav);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);

    std::printf("one repaint per value change, %d repaints each (i686 under Wine)\n", n);
    std::printf("  plain BitBlt 29x29                       %8.2f us\n", blit29.seconds * 1e6);
    std::printf("  plain BitBlt 40x40                       %8.2f us\n", blit40.seconds * 1e6);
    std::printf("  GetDC + BitBlt 29x29 + ReleaseDC         %8.2f us\n", blitDc29.seconds * 1e6);
    std::printf("  GetDC + BitBlt 40x40 + ReleaseDC         %8.2f us\n", blitDc40.seconds * 1e6);
    auto row = [&](const char* name, const TResult& r, const TResult& base, const TResult& baseDc) {
        std::printf("  %-40s %8.2f us  = %5.1f x BitBlt, %4.1f x GetDC+BitBlt; heap calls per repaint %.3f\n", name,
                    r.seconds * 1e6, r.seconds / base.seconds, r.seconds / baseDc.seconds,
                    static_cast<double>(r.heapCalls) / n);
    };
    row("TLineWheel 29x29, wide line", rLine, blit29, blitDc29);
    row("TLineWheel 29x29, big line (3 strokes)", rBig, blit29, blitDc29);
    row("TWAVWheel 40x40, two frames blended", rWav, blit40, blitDc40);
    return 0;
}
