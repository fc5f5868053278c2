// Track sliders and number bars at several values, pressed, focused and disabled.
// The states are made with real mouse messages and real focus, one control at a
// time, each rendered while it is in its state.
#include "tools/gallery/slider_page.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "controls/BtnFrames.h"
#include "controls/NumB.h"
#include "controls/Slider.h"
#include "tools/gallery/page_form.h"
#include "tools/gallery/render_png.h"

namespace {

constexpr TColor kBack = RGB(212, 208, 200);
constexpr TColor kBlue = RGB(70, 110, 170);

// Three frames (up, dragged, disabled) of a knob drawn with the frame styles.
void MakeDrawnKnob(TDIBmpList& list, int w, int h, bool vertical) {
    TDIBmp& g = list.Glyph();
    g.SetSize(w * 3, h, 24);
    g.SetILCount(3);
    HDC dc = g.Canvas().Handle();
    const TColorSet face = MakeColorSet(RGB(192, 192, 192), 86);
    const TColorSet grey = MakeColorSet(RGB(170, 170, 170), 40);
    for (int i = 0; i < 3; ++i) {
        RECT r{i * w, 0, i * w + w, h};
        DrawFrameStyle(i == 2 ? FS_Raised : FS_Gol3D, dc, r, i == 1 ? 1 : 0, i == 2 ? grey : face);
        // A centre mark across the knob.
        RECT mark = vertical ? RECT{r.left + 3, h / 2 - 1, r.right - 4, h / 2}
                             : RECT{r.left + w / 2 - 1, 3, r.left + w / 2, h - 4};
        FillSolid(dc, mark, i == 2 ? grey.Dark : RGB(0, 0, 0));
    }
    list.SetDefaultWidth(w);
    list.SetDefaultHeight(h);
}

// Three round frames in premultiplied 32-bit pixels, composed over the groove.
void MakeRoundKnob(TDIBmpList& list, int d) {
    TDIBmp& g = list.Glyph();
    g.SetSize(d * 3, d, 32);
    g.SetILCount(3);
    g.SetDrawMode(dmAlphaBlend);
    const int colours[3][3] = {{60, 120, 220}, {40, 200, 90}, {150, 150, 150}};
    const double r = d / 2.0 - 0.5;
    for (int f = 0; f < 3; ++f) {
        for (int y = 0; y < d; ++y) {
            for (int x = 0; x < d; ++x) {
                const double dist = std::hypot(x - r, y - r);
                const double a = std::clamp(r + 0.5 - dist, 0.0, 1.0);
                const double shade = 1.0 - 0.35 * (x + y) / (2.0 * d);
                std::uint8_t* p = g.PixelPtr(f * d + x, y);
                const int alpha = static_cast<int>(a * 255 + 0.5);
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(colours[f][2 - c] * shade * alpha / 255);
                p[3] = static_cast<std::uint8_t>(alpha);
            }
        }
    }
    list.SetDefaultWidth(d);
    list.SetDefaultHeight(d);
}

using TSliderPageForm = TCaptionedPageForm;

// One control of the page and the state it is shown in.
struct TShown {
    TWinControl* control;
    std::function<void()> enter, leave;
};

struct TSliderGalleryPage {
    TSliderPageForm form;
    TDIBmpList vKnob, hKnob, roundKnob;
    std::vector<TShown> shown;

    void Caption(int x, int y, const std::string& text, bool bold = false) {
        form.Captions.push_back({x, y, text, bold});
    }

    TTrackSlider* Slider(int x, int y, bool vertical, int position, const std::string& caption) {
        auto* s = new TTrackSlider;
        s->SetColor(kBack);
        s->SetOrientation(vertical ? trVertical : trHorizontal);
        s->SetBounds(x, y, vertical ? 44 : 240, vertical ? 200 : 44);
        s->SetBmpList(vertical ? &vKnob : &hKnob);
        s->SetPosition(position);
        s->SetParent(&form);
        Caption(x, y + s->Height() + 2, caption);
        shown.push_back({s, nullptr, nullptr});
        return s;
    }

    TNumBar* Bar(int x, int y, int w, int h, int position, TNumBarOptions options, const std::string& caption) {
        auto* b = new TNumBar;
        b->SetBorderStyle(bsSingle);
        b->SetBounds(x, y, w, h);
        b->SetParent(&form);
        b->SetOptions(options);
        b->SetRange(0, 100);
        b->SetPosition(position);
        Caption(x + w + 8, y + (h - 13) / 2, caption);
        shown.push_back({b, nullptr, nullptr});
        return b;
    }

    // Presses the left button at (x, y) of c for the time it is rendered.
    void Pressed(int x, int y) {
        TWinControl* c = shown.back().control;
        shown.back().enter = [c, x, y] { SendMessageA(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); };
        shown.back().leave = [c, x, y] { SendMessageA(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y)); };
    }
    void Focused() {
        TWinControl* c = shown.back().control;
        shown.back().enter = [c] { c->SetFocus(); };
        shown.back().leave = [] { ::SetFocus(nullptr); };
    }

    TSliderGalleryPage() {
        MakeDrawnKnob(vKnob, 24, 12, true);
        MakeDrawnKnob(hKnob, 12, 24, false);
        MakeRoundKnob(roundKnob, 17);
        form.SetBounds(0, 0, kSliderPageWidth, kSliderPageHeight);

        Caption(10, 8, "Track sliders: 0..1000, Frequency 50, nBigTicks 3; vertical at 0, 250, 500, 1000", true);
        Slider(10, 30, true, 0, "0");
        Slider(64, 30, true, 250, "250");
        Slider(118, 30, true, 500, "500");
        Slider(172, 30, true, 1000, "1000");
        TTrackSlider* s = Slider(226, 30, true, 600, "dragged");
        Pressed(22, s->Knob()->Top() + 6);
        Slider(280, 30, true, 400, "focused");
        Focused();
        Slider(334, 30, true, 300, "disabled")->SetEnabled(false);
        Slider(388, 30, true, 700, "bottom/right")->SetTickMarks(tmBottomRight);
        Slider(456, 30, true, 700, "top/left")->SetTickMarks(tmTopLeft);
        TTrackSlider* alpha = Slider(524, 30, true, 350, "alpha knob");
        alpha->SetBmpList(&roundKnob);
        alpha->SetFrequency(100);

        Caption(600, 8, "horizontal: 0, 500, dragged, focused", true);
        Slider(600, 30, false, 0, "");
        Slider(600, 90, false, 500, "");
        TTrackSlider* h = Slider(600, 150, false, 800, "");
        Pressed(h->Knob()->Left() + 6, 22);
        Slider(600, 210, false, 250, "");
        Focused();

        Caption(10, 262, "Number bars: 0..100, bsSingle; grip, arrows, shown number", true);
        Bar(10, 284, 200, 20, 0, nbSlideKnob | nbHideArrows, "0");
        Bar(10, 312, 200, 20, 50, nbSlideKnob | nbHideArrows, "50, knob pressed");
        Pressed(shown.back().control->Width() / 2, 9);
        Bar(10, 340, 200, 20, 100, nbSlideKnob | nbHideArrows, "100");
        Bar(10, 368, 200, 20, 30, nbSlideKnob | nbHideArrows, "focused");
        static_cast<TNumBar*>(shown.back().control)->SetTabStop(true);
        Focused();
        Bar(330, 284, 250, 20, 25, nbSlideKnob, "arrows");
        Bar(330, 312, 250, 20, 75, nbSlideKnob, "left arrow pressed");
        Pressed(6, 9);
        Bar(330, 340, 250, 20, 42, nbShowNumber | nbSlideKnob, "nbShowNumber");
        TNumBar* blue = Bar(330, 368, 250, 20, 60, nbShowNumber | nbSlideKnob, "blue, FS_GolGradient");
        blue->SetColor(kBlue);
        blue->FrameStyle = FS_GolGradient;
        blue->Font().SetColor(RGB(255, 255, 255));
        Bar(800, 262, 22, 130, 40, nbSlideKnob, "")->SetOrientation(trVertical);
    }
};

// Paints c and what it holds into dc, where c's window starts at origin.
void RenderControl(TWinControl& c, HDC dc, POINT origin) {
    const int saved = SaveDC(dc);
    SetWindowOrgEx(dc, -origin.x, -origin.y, nullptr);
    IntersectClipRect(dc, 0, 0, c.Width(), c.Height());
    int border = 0;
    if (auto* b = dynamic_cast<TQuickBorderedControl*>(&c)) {
        border = BorderWidth(b->BorderStyle());
        DrawBorder(b->BorderStyle(), dc, RECT{0, 0, c.Width(), c.Height()}, b->ColorSet());
    }
    SetWindowOrgEx(dc, -origin.x - border, -origin.y - border, nullptr);
    IntersectClipRect(dc, 0, 0, c.Width() - 2 * border, c.Height() - 2 * border);
    c.PaintHandler(dc);
    RestoreDC(dc, saved);
}

}  // namespace

int RenderSliderPage(const std::string& path) {
    TSliderGalleryPage page;
    page.form.Show();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);

    return RenderToPng(page.form, kSliderPageWidth, kSliderPageHeight, path, [&page](HDC dc) {
        for (TShown& s : page.shown) {
            if (s.enter) s.enter();
            RenderControl(*s.control, dc, POINT{s.control->Left(), s.control->Top()});
            if (s.leave) s.leave();
        }
    });
}

void ShowSliderPage() {
    TSliderGalleryPage page;
    page.form.Popup = false;
    page.form.SetCaption("Control gallery: sliders");
    page.form.SetClientSize(kSliderPageWidth, kSliderPageHeight);
    page.form.Show();
    Application().Run();
}
