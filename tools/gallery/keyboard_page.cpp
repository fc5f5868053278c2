// Piano keyboards: horizontal and vertical, with keys down (a white key pressed
// under its black neighbours, a pressed black key, a chord), and the extended
// keyboard with its gutter, octave labels, layer and middle note.
#include "tools/gallery/keyboard_page.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "controls/MusicControls.h"
#include "tools/gallery/page_form.h"
#include "tools/gallery/render_png.h"

namespace {

constexpr TColor kBack = RGB(212, 208, 200);

// One octave, 119 x 66, in two frames (up, down): white keys with a shaded lower
// lip and a dark seam, black keys with a lit front edge. Turned for a vertical list.
void MakeOctaves(TKbDIBmpList& list, TTrackBarOrientation o) {
    constexpr int w = 119, h = 66;
    TDIBmp flat;
    flat.SetSize(2 * w, h, 24);
    TCanvas& c = flat.Canvas();
    TKbLayout k;
    k.DefaultWidth = w;
    k.DefaultHeight = h;
    k.BuildStandardLayout(17, 7, 1, 40);
    for (int f = 0; f < 2; ++f) {
        const int x0 = f * w;
        for (int s : {0, 2, 4, 5, 7, 9, 11}) {
            const TKeyBox b = k.Key(s);
            c.FillSolid(RECT{x0 + b.left, 0, x0 + b.right, h}, f ? RGB(178, 200, 232) : RGB(250, 250, 246));
            c.FillSolid(RECT{x0 + b.left, h - (f ? 2 : 5), x0 + b.right, h},
                        f ? RGB(150, 172, 210) : RGB(214, 214, 208));
            c.FillSolid(RECT{x0 + b.right - 1, 0, x0 + b.right, h}, RGB(96, 96, 96));
        }
        for (int s : {1, 3, 6, 8, 10}) {
            const TKeyBox b = k.Key(s);
            c.FillSolid(RECT{x0 + b.left, 0, x0 + b.right, b.bottom}, f ? RGB(60, 78, 120) : RGB(24, 24, 24));
            c.FillSolid(RECT{x0 + b.left + 1, b.bottom - (f ? 3 : 6), x0 + b.right - 1, b.bottom - 1},
                        f ? RGB(90, 110, 160) : RGB(92, 92, 92));
        }
    }
    list.SetOrientation(o);
    TDIBmp& g = list.Glyph();
    if (o == trHorizontal) {
        g.Assign(&flat);
    } else {
        // C at the bottom, the keys' front edge away from the gutter.
        TDIBmp turned;
        turned.SetSize(2 * h, w, 24);
        TCanvas& t = turned.Canvas();
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) t.SetPixel(f * h + y, w - 1 - x, c.Pixel(f * w + x, y));
        g.Assign(&turned);
    }
    g.SetILCount(2);
    list.BuildStandardLayout(17, 7, 1, 40);
}

using TKeyboardPageForm = TCaptionedPageForm;

struct TKeyboardPage {
    TKeyboardPageForm form;
    TKbDIBmpList across, upright;

    template <class Kb>
    Kb* Keyboard(int x, int y, int w, int h, bool vertical, int minKey, std::initializer_list<int> down) {
        auto* kb = new Kb;
        kb->SetBounds(x, y, w, h);
        kb->SetKbBmpList(vertical ? &upright : &across);
        kb->SetMinKey(minKey);
        kb->SetParent(&form);
        for (int n : down) kb->PressNote(n);
        return kb;
    }
    void Caption(int x, int y, const std::string& text, bool bold = false) {
        form.Captions.push_back({x, y, text, bold});
    }

    TKeyboardPage() {
        MakeOctaves(across, trHorizontal);
        MakeOctaves(upright, trVertical);
        form.SetBounds(0, 0, kKeyboardPageWidth, kKeyboardPageHeight);

        Caption(10, 8, "TQuickMIDIKb from C3: D3 down under its black keys, F#3, and C4 E4 G4", true);
        Keyboard<TQuickMIDIKb>(10, 28, 600, 66, false, 36, {38, 42, 48, 52, 55});
        Caption(10, 98,
                "MinKey 50 (the keyboard starts at D4, the first picture 17 pixels to the left); G#4 and A4 down");
        Keyboard<TQuickMIDIKb>(10, 116, 400, 66, false, 50, {56, 57});

        Caption(10, 196, "TQuickMIDIKbEx: gutter 15, octave labels, layer C4..B4, middle note E5, D5 down", true);
        auto* ex = Keyboard<TQuickMIDIKbEx>(10, 216, 600, 81, false, 36, {62});
        ex->Font().SetName("Tahoma");
        ex->Font().SetHeight(-10);
        ex->SetColor(RGB(236, 233, 216));
        ex->SetGutterSize(15);
        ex->SetLayer(48, 59);
        ex->SetMiddleNote(64);

        Caption(640, 8, "vertical", true);
        Keyboard<TQuickMIDIKb>(640, 28, 66, 330, true, 48, {50, 54, 60});
        Caption(730, 8, "vertical Ex", true);
        auto* vex = Keyboard<TQuickMIDIKbEx>(730, 28, 90, 330, true, 48, {59});
        vex->Font().SetName("Tahoma");
        vex->Font().SetHeight(-10);
        vex->SetColor(RGB(236, 233, 216));
        vex->SetGutterSize(24);
        vex->SetLayer(52, 57);
        vex->SetMiddleNote(60);
    }
};

}  // namespace

int RenderKeyboardPage(const std::string& path) {
    TKeyboardPage page;
    page.form.Show();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return RenderToPng(page.form, kKeyboardPageWidth, kKeyboardPageHeight, path, [](HDC) {});
}

void ShowKeyboardPage() {
    TKeyboardPage page;
    page.form.Popup = false;
    page.form.SetCaption("Control gallery: keyboards");
    page.form.SetClientSize(kKeyboardPageWidth, kKeyboardPageHeight);
    page.form.Show();
    Application().Run();
}
