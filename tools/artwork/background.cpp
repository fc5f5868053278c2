// The panel's background: the sections with their titles, and under every control the
// part of it that the control does not draw itself: knob caps and scales, slider slots,
// display bezels, and every label.
#include <cmath>

#include "tools/artwork/lists.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct TSection {
    int Left, Top, Right, Bottom;
    const char* Title;
    int TitleX, TitleBaseline;
};

// Titles sit where the controls leave room.
constexpr TSection kSections[] = {
    {2, 2, 106, 59, "WAVE", 5, 13},       {2, 62, 106, 121, "VOICE", 5, 77},       {2, 124, 106, 169, "TONE", 5, 132},
    {109, 2, 332, 82, "OSC 1", 142, 11},  {109, 85, 332, 169, "OSC 2", 142, 97},   {335, 2, 411, 52, "OUTPUT", 338, 12},
    {335, 55, 411, 106, "SEND", 338, 66}, {335, 109, 411, 169, "PATCH", 338, 121}, {2, 173, 174, 244, "MORPH", 5, 183},
};

void DrawSection(TRaster& r, const TSection& s, const TTheme& t, const TFonts& f) {
    const TSdf box = RoundRectSdf(s.Left, s.Top, s.Right, s.Bottom, 4);
    r.FillShape(RoundRectSdf(s.Left, s.Top + 1, s.Right, s.Bottom + 1, 4), Rgb(0x000000, 0.45), s.Left - 1, s.Top,
                s.Right + 1, s.Bottom + 2);
    r.FillShape(box, Rgb(t.SectionEdge), s.Left, s.Top, s.Right, s.Bottom);
    r.FillShape(RoundRectSdf(s.Left, s.Top + 1, s.Right, s.Bottom, 4), Rgb(t.Section), s.Left, s.Top, s.Right,
                s.Bottom);
    f.Title->Draw(r, s.TitleX, s.TitleBaseline, s.Title, Rgb(t.Title));
}

// The cap of a line wheel: the control draws only its pointer, from the centre to the rim.
void DrawKnob(TRaster& r, const TKnobPlace& k, const TTheme& t, const TFonts& f) {
    const double cx = k.X + k.Size / 2.0, cy = k.Y + k.Size / 2.0;
    const double radius = k.Size / 2.0 - 0.2;
    const int l = k.X - 6, tp = k.Y - 6, rt = k.X + k.Size + 6, bt = k.Y + k.Size + 6;
    const bool light = k.Kind == TKnobKind::kkMain;

    // The scale: a dot every tenth of the travel, 225 degrees round to -45, the ends and,
    // for a bipolar knob, the middle stronger.
    const double scaleR = radius + (k.Size > 13 ? 3.0 : 2.8);
    for (int i = 0; i <= 10; ++i) {
        const double a = (225.0 - i * 27.0) * kPi / 180.0;
        const double x = cx + scaleR * std::cos(a), y = cy - scaleR * std::sin(a);
        const bool strong = i == 0 || i == 10 || (k.Bipolar && i == 5);
        r.FillShape(CircleSdf(x, y, strong ? 0.85 : 0.6), Rgb(strong ? t.Title : t.Scale), l, tp, rt, bt);
    }
    // Shadow, rim, then the cap lit from above.
    r.FillShape(CircleSdf(cx + 0.3, cy + 1.0, radius + 0.4), Rgb(0x000000, 0.55), l, tp, rt, bt);
    r.FillShape(CircleSdf(cx, cy, radius), Rgb(light ? 0x5E5648 : 0x0E0C12), l, tp, rt, bt);
    const TRgba top = Rgb(light ? t.CapLight : t.CapDark), low = Rgb(light ? t.CapLightLow : t.CapDarkLow);
    r.FillShape(
        CircleSdf(cx, cy, radius - 0.9),
        [&](double x, double y) {
            const double u = ((x - cx) * -0.35 + (y - cy) * 0.94) / radius;
            return Mix(top, low, std::max(0.0, std::min(1.0, 0.5 + 0.55 * u)));
        },
        l, tp, rt, bt);
    // A soft highlight up and to the left.
    r.FillShape(CircleSdf(cx - radius * 0.3, cy - radius * 0.38, radius * 0.38), Rgb(0xFFFFFF, light ? 0.25 : 0.08), l,
                tp, rt, bt);
    f.Label->DrawCentred(r, k.X + k.Size / 2, k.Y + k.Size + (k.Size > 13 ? 9 : 10), k.Label, Rgb(t.Label));
}

void DrawBezel(TRaster& r, const TRectPlace& p, const TTheme& t) {
    DrawRecess(r, p.X - 1.5, p.Y - 1.5, p.X + p.W + 1.5, p.Y + p.H + 1.5, 2, t);
    r.FillRect(p.X, p.Y, p.X + p.W, p.Y + p.H, Rgb(t.Display));
}

void DrawLogo(TRaster& r, const TTheme& t, const TFonts& f) {
    const int x = 8, baseline = 226;
    const int end = f.Logo->Draw(r, x, baseline, "Boomforge", Rgb(0xECE6F4));
    f.Logo->Draw(r, end, baseline, "Live", Rgb(t.Accent));
    f.Small->Draw(r, x + 1, baseline + 11, "DRUM SYNTHESIZER", Rgb(t.Title));
}

}  // namespace

TRaster MakeBackground(const TTheme& t, const TFonts& f) {
    TRaster r(kPanelWidth, kPanelHeight, Rgb(t.Panel));
    for (const TSection& s : kSections) DrawSection(r, s, t, f);

    for (const TKnobPlace& k : kKnobs) DrawKnob(r, k, t, f);
    for (const TSliderPlace& s : kSliders) DrawSliderSlot(r, s.At.X, s.At.Y, s.Label, t, f);

    DrawBezel(r, kWaveDisplay, t);
    DrawBezel(r, kVoiceDisplay, t);
    DrawBezel(r, kSendDigits, t);
    f.Label->DrawCentred(r, kSendDigits.X + kSendDigits.W / 2, kSendDigits.Y + kSendDigits.H + 10, "TRACK",
                         Rgb(t.Label));

    // The voice mode and the re-trigger envelope share a section; this title sits between
    // the display and the knobs' scales, so it is a size smaller.
    f.Small->DrawCentred(r, 54, 86, "RE-TRIGGER", Rgb(t.Title));

    // The test keyboard's switch and the bank stepper.
    f.Label->DrawCentred(r, kKbBtn.X + kKbBtn.W / 2, 152, "KEYS", Rgb(t.Label));
    f.Label->DrawCentred(r, kIncBankBtn.X, 152, "BANK", Rgb(t.Label));
    DrawRecess(r, kPatchCombo.X - 1, kPatchCombo.Y - 1, kPatchCombo.X + kPatchCombo.W + 1,
               kPatchCombo.Y + kPatchCombo.H + 1, 2, t);

    // Morph: the target patch and the amount wheel.
    f.Label->Draw(r, kMorphCombo.X - 2 - f.Label->Measure("TARGET") - 2, kMorphCombo.Y + 10, "TARGET", Rgb(t.Label));
    DrawRecess(r, kMorphCombo.X - 1, kMorphCombo.Y - 1, kMorphCombo.X + kMorphCombo.W + 1,
               kMorphCombo.Y + kMorphCombo.H + 1, 2, t);
    DrawRecess(r, kModWheel.X - 2, kModWheel.Y - 2, kModWheel.X + kModWheel.W + 2, kModWheel.Y + kModWheel.H + 2, 2, t);
    f.Label->Draw(r, kModWheel.X - 4 - f.Label->Measure("AMOUNT"), kModWheel.Y + 6, "AMOUNT", Rgb(t.Label));

    DrawLogo(r, t, f);
    return r;
}
