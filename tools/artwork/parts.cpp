#include "tools/artwork/parts.h"

#include <cmath>

TFonts::TFonts(const std::string& folder) {
    const std::string condensed = folder + "/DejaVuSansCondensed-Bold.ttf";
    Label = std::make_unique<TFont>(condensed, 7);
    Title = std::make_unique<TFont>(condensed, 8);
    Title->Tracking = 1;
    Display = std::make_unique<TFont>(condensed, 7);
    Logo = std::make_unique<TFont>(folder + "/DejaVuSans-Bold.ttf", 17);
    Small = std::make_unique<TFont>(condensed, 7);
    Small->Tracking = 1;
    Button = std::make_unique<TFont>(condensed, 6);
}

void DrawRecess(TRaster& r, double left, double top, double right, double bottom, double radius, const TTheme& t) {
    const int l = static_cast<int>(std::floor(left)) - 1, tp = static_cast<int>(std::floor(top)) - 1;
    const int rt = static_cast<int>(std::ceil(right)) + 1, bt = static_cast<int>(std::ceil(bottom)) + 1;
    // The lit lip below and the shadowed one above, then the hole.
    r.FillShape(RoundRectSdf(left, top + 1, right, bottom + 1, radius), Rgb(0xFFFFFF, 0.10), l, tp, rt, bt + 1);
    r.FillShape(RoundRectSdf(left, top - 1, right, bottom, radius), Rgb(0x000000, 0.35), l, tp - 1, rt, bt);
    r.FillShape(RoundRectSdf(left, top, right, bottom, radius), Rgb(t.Slot), l, tp, rt, bt);
}

void DrawSliderSlot(TRaster& r, int x, int y, const std::string& label, const TTheme& t, const TFonts& f) {
    DrawRecess(r, x + 2, y + 1, x + 182, y + 11, 3, t);
    // A fine groove the knob rides on, broken where the name is written: at the low end,
    // so that the knob hides it only near its minimum.
    const int textX = x + 10, gap0 = textX - 3, gap1 = textX + f.Label->Measure(label) + 3;
    for (int gx = x + 8; gx < x + 176; ++gx) {
        if (gx >= gap0 && gx < gap1) continue;
        r.Blend(gx, y + 6, Rgb(t.SlotText, 0.55));
    }
    // Ticks every tenth of the travel, the middle one longer.
    for (int i = 0; i <= 10; ++i) {
        const int tx = x + 14 + (155 * i + 5) / 10;
        if (tx >= gap0 && tx < gap1) continue;
        const int len = (i == 0 || i == 5 || i == 10) ? 2 : 1;
        for (int k = 0; k < len; ++k)
            r.Blend(tx, y + 3 + k, Rgb(t.SlotText, 0.8)), r.Blend(tx, y + 8 - k, Rgb(t.SlotText, 0.8));
    }
    f.Label->Draw(r, textX, y + 9, label, Rgb(t.SlotText));
}

void DrawButtonFace(TRaster& r, int w, int h, bool down, const TTheme& t) {
    const TSdf body = RoundRectSdf(0.5, 0.5, w - 0.5, h - 0.5, 2.5);
    r.FillShape(RoundRectSdf(0, 0, w, h, 3), Rgb(0x0C0A10), 0, 0, w, h);
    const TRgba top = Rgb(down ? t.ButtonLow : t.Button), low = Rgb(down ? t.Button : t.ButtonLow);
    const double hh = h;
    r.FillShape(
        body, [&](double, double y) { return Mix(down ? Shade(top, 0.8) : top, down ? Shade(low, 0.8) : low, y / hh); },
        0, 0, w, h);
    // A lit top edge when up, a shadow along the top when pressed in.
    for (int x = 2; x < w - 2; ++x) r.Blend(x, 1, down ? Rgb(0x000000, 0.35) : Rgb(0xFFFFFF, 0.18));
}
