// The cost of repainting the piano keyboard as a multiple of one plain BitBlt of the same
// area to the same window: the whole keyboard (128 keys), and one key pressed and released.
//   keyboard_bench.exe [repaints]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "controls/MusicControls.h"

namespace {

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

template <class F>
double Measure(int n, F&& step) {
    for (int i = 0; i < n / 10; ++i) step(i);
    GdiFlush();
    const double t = Now();
    for (int i = 0; i < n; ++i) step(i);
    GdiFlush();
    return (Now() - t) / n;
}

// One octave of 17 x 66 white and 7 x 40 black keys, up and down.
void MakeOctaves(TKbDIBmpList& list) {
    constexpr int w = 119, h = 66;
    TDIBmp& g = list.Glyph();
    g.SetSize(2 * w, h, 24);
    g.SetILCount(2);
    list.BuildStandardLayout(17, 7, 1, 40);
    for (int f = 0; f < 2; ++f) {
        g.Canvas().FillSolid(RECT{f * w, 0, f * w + w, h}, f ? RGB(178, 200, 232) : RGB(250, 250, 246));
        for (int s : {1, 3, 6, 8, 10}) {
            const TKeyBox b = list.Layout().Key(s);
            g.Canvas().FillSolid(RECT{f * w + b.left, b.top, f * w + b.right, b.bottom},
                                 f ? RGB(60, 78, 120) : RGB(24, 24, 24));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    TKbDIBmpList keys;
    MakeOctaves(keys);
    constexpr int kWidth = 10 * 119 + 5 * 17;  // notes 0..127: ten octaves and G0..G10's whites
    constexpr int kHeight = 66;
    TForm form;
    form.Popup = true;
    form.SetBounds(0, 0, kWidth + 20, kHeight + 20);
    auto* kb = new TQuickMIDIKb;
    kb->SetBounds(10, 10, kWidth, kHeight);
    kb->SetKbBmpList(&keys);
    kb->SetParent(&form);
    form.Show();
    HWND h = form.Handle();

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC held = GetDC(h);
    const RECT key = kb->NoteRect(61);  // a black key's area, as a white key's repaint covers it
    const int keyW = key.right - key.left, keyH = key.bottom - key.top;
    const double blitAll = Measure(n, [&](int) { BitBlt(held, 10, 10, kWidth, kHeight, mem, 0, 0, SRCCOPY); });
    const double blitKey = Measure(n, [&](int) { BitBlt(held, 10, 10, keyW, keyH, mem, 0, 0, SRCCOPY); });
    ReleaseDC(h, held);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);

    for (int note : {60, 72, 84}) kb->PressNote(note);  // a chord down, as a player holds one
    const double full = Measure(n, [&](int) {
        kb->Invalidate();
        UpdateWindow(h);
    });
    const double press = Measure(n, [&](int i) {
        if (i % 2 == 0)
            kb->PressNote(61);
        else
            kb->ReleaseNote(61);
        UpdateWindow(h);
    });

    std::printf("piano keyboard, 128 keys in %d x %d, %d repaints each (%s under Wine)\n", kWidth, kHeight, n,
                sizeof(void*) == 4 ? "i686" : "x86_64");
    std::printf("  plain BitBlt of the keyboard      %8.2f us\n", blitAll * 1e6);
    std::printf("  plain BitBlt of one key (%dx%d)   %8.2f us\n", keyW, keyH, blitKey * 1e6);
    std::printf("  whole keyboard repaint            %8.2f us = %5.1f x BitBlt\n", full * 1e6, full / blitAll);
    std::printf("  one key down or up repaint        %8.2f us = %5.1f x BitBlt of the key\n", press * 1e6,
                press / blitKey);
    return 0;
}
