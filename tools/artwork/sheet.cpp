// The contact sheet: the background, the panel put together as the editor shows it at
// its defaults, and every list's frames, all at twice their size so that single pixels
// can be judged.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/artwork/artwork.h"
#include "tools/artwork/layout.h"
#include "tools/artwork/text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The factor every image on the sheet is enlarged by; each source pixel becomes a 2 × 2 block.
constexpr int kScale = 2;

// 0x00BBGGRR, the way the editor's settings give colours.
TRgba FromTColor(std::uint32_t c) { return Rgb(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); }

// Frames lie side by side in the list's image, so frame n starts at x = n × FrameWidth.
TRaster Frame(const TArtList& l, int n) { return l.Image.Crop(n * l.FrameWidth, 0, l.FrameWidth, l.FrameHeight); }

// When w is given, only the top-left w × h of the frame is drawn, clipped to the frame's own size.
void Put(TRaster& panel, const TArtList& l, int n, int x, int y, int w = 0, int h = 0) {
    TRaster f = Frame(l, n);
    if (w > 0) f = f.Crop(0, 0, std::min(w, f.Width()), std::min(h, f.Height()));
    panel.Draw(f, x, y);
}

// Draws a knob's pointer at its default value. t runs 0..1 over the range, and the angle sweeps
// from 5π/4 at the minimum to −π/4 at the maximum; t = 0.5 gives π/2, straight up. The y offset is
// negated because raster y grows downward. For Size 21, c = 10 and the centre is X + 10.5, the
// middle of a pixel. The pointer reaches c + 1 out, and the fill box ends one pixel outside the
// knob.
void Pointer(TRaster& r, const TKnobPlace& k) {
    const double t = static_cast<double>(k.Default - k.Min) / (k.Max - k.Min);
    const double a = 5 * kPi / 4 - t * 3 * kPi / 2;
    const double c = (k.Size - 1) * 0.5;
    const double cx = k.X + c + 0.5, cy = k.Y + c + 0.5;
    const double ex = (c + 1) * std::cos(a), ey = (c + 1) * std::sin(a);
    // Every knob except the main kind gets the wider pointer and the other colour.
    const bool light = k.Kind != TKnobKind::kkMain;
    const TRgba colour = light ? FromTColor(12961206) : FromTColor(2105472);
    r.FillShape(CapsuleSdf(cx, cy, cx + ex, cy - ey, light ? 2.2 : 1.6), colour, k.X - 1, k.Y - 1, k.X + k.Size + 1,
                k.Y + k.Size + 1);
}

// A combo box face: a vertical gradient from the face colour brightened by a quarter to darkened
// by 15%, then the text, then a downward triangle 6 px wide and 3 px tall near the right edge.
void Combo(TRaster& r, const TRectPlace& p, const std::string& text, const TFont& font) {
    const TRgba face = FromTColor(6776408);
    r.FillGradient(p.X, p.Y, p.X + p.W, p.Y + p.H, Shade(face, 1.25), Shade(face, 0.85));
    font.Draw(r, p.X + 4, p.Y + 10, text, FromTColor(14408396));
    r.FillPolygon({{p.X + p.W - 9.0, p.Y + 6.0}, {p.X + p.W - 3.0, p.Y + 6.0}, {p.X + p.W - 6.0, p.Y + 9.0}},
                  FromTColor(14408396));
}

// The editor as it opens: patch 48, every control at its default, E4 held on the keyboard.
TRaster Preview(const TArtwork& art, const TFont& small) {
    // Starts from a copy of the background; everything below is composited over it, so the order
    // of calls decides what lies on top.
    TRaster r = art.Back;
    for (const TKnobPlace& k : kKnobs) Pointer(r, k);
    Put(r, art.List("WaveformIL"), 9, kWaveDisplay.X, kWaveDisplay.Y);
    Put(r, art.List("MuteBtnIL"), 0, kVoiceDisplay.X, kVoiceDisplay.Y);
    Put(r, art.List("Digits11IL"), 0, kSendDigits.X, kSendDigits.Y);
    Put(r, art.List("Digits11IL"), 1, kSendDigits.X + 7, kSendDigits.Y);
    Put(r, art.List("SliderBackIL"), 0, kSliders[1].At.X, kSliders[1].At.Y);
    // Each row holds the default, minimum and maximum of one slider, in kSliders order.
    const int defaults[4][3] = {{500, 0, 1000}, {64, 0, 127}, {500, 0, 1000}, {64, 0, 127}};
    for (int i = 0; i < 4; ++i) {
        // Rounds the default's position along the 155-pixel travel, adds 14 (where DrawSliderSlot
        // starts its ticks) and subtracts 9. 500 of 0..1000 gives (77500 + 500) / 1000 = 78, and
        // 64 of 0..127 gives 9983 / 127 = 78, so both land at x + 83.
        const int left = (155 * (defaults[i][0] - defaults[i][1]) + (defaults[i][2] - defaults[i][1]) / 2) /
                             (defaults[i][2] - defaults[i][1]) +
                         14 - 9;
        Put(r, art.List("HSliderIL"), 0, kSliders[i].At.X + left, kSliders[i].At.Y);
    }
    Put(r, art.List("SweepPhaseIL"), 0, kOsc1ModeBtn.X, kOsc1ModeBtn.Y);
    Put(r, art.List("SweepPhaseIL"), 2, kPhaseBtn.X, kPhaseBtn.Y);
    // These buttons are drawn only as large as their placed rectangles.
    Put(r, art.List("KbBtnIL"), 1, kKbBtn.X, kKbBtn.Y, kKbBtn.W, kKbBtn.H);
    Put(r, art.List("KbBtnIL"), 2, kDecBankBtn.X, kDecBankBtn.Y, kDecBankBtn.W, kDecBankBtn.H);
    Put(r, art.List("KbBtnIL"), 4, kIncBankBtn.X, kIncBankBtn.Y, kIncBankBtn.W, kIncBankBtn.H);
    Put(r, art.List("KbBtnIL"), 6, kAutoPatchBtn.X, kAutoPatchBtn.Y, kAutoPatchBtn.W, kAutoPatchBtn.H);
    Combo(r, kPatchCombo, "C4", small);
    Combo(r, kMorphCombo, "C4", small);
    Put(r, art.List("ModWheelIL"), 31, kModWheel.X, kModWheel.Y);

    // The keyboard: its gutter with octave labels and the middle note, then two octaves.
    const TArtList& kb = art.List("TestKbIL");
    const int kx = kKeyboard.X, ky = kKeyboard.Y, g = kKeyboardGutter;
    // The gutter strip across the keyboard, then a black-framed cell of another colour over the
    // first white key, then a black line along the gutter's bottom.
    r.FillRect(kx, ky, kx + kKeyboard.W, ky + g - 1, FromTColor(11577761));
    r.FillRect(kx, ky - 1, kx + kWhiteKeyWidth, ky + g, Rgb(0x000000));
    r.FillRect(kx + 1, ky, kx + kWhiteKeyWidth - 1, ky + g - 1, FromTColor(0x3D98FF));
    r.FillRect(kx, ky + g - 1, kx + kKeyboard.W, ky + g, Rgb(0x000000));
    for (int k = 0; k < 2; ++k) {
        // One keyboard frame is drawn per octave. The second is cut at the keyboard's right edge
        // so it does not spill past kKeyboard.W.
        const int ox = kx + k * kb.FrameWidth;
        r.FillRect(ox - 1, ky, ox, ky + g - 1, Rgb(0x000000));
        small.Draw(r, ox + 1, ky + 7, k == 0 ? "C4" : "C5", Rgb(0x000000));
        r.Draw(Frame(kb, 0).Crop(0, 0, std::min(kb.FrameWidth, kx + kKeyboard.W - ox), kb.FrameHeight), ox, ky + g);
    }
    // E4 (white, semitone 4) and G#4 (black, left edge 81) held.
    r.Draw(Frame(kb, 1).Crop(2 * kWhiteKeyWidth, 0, kWhiteKeyWidth, 66).Crop(0, 0, kWhiteKeyWidth, 66),
           kx + 2 * kWhiteKeyWidth, ky + g);
    // The black key at kBlackKeyLeft[1] is redrawn from frame 0, so any part of it covered by the
    // held white key's rectangle shows unpressed again. The one at kBlackKeyLeft[3] comes from
    // frame 1 to show G#4 held.
    r.Draw(Frame(kb, 0).Crop(kBlackKeyLeft[1], 0, kBlackKeyWidth, kBlackKeyHeight), kx + kBlackKeyLeft[1], ky + g);
    r.Draw(Frame(kb, 1).Crop(kBlackKeyLeft[3], 0, kBlackKeyWidth, kBlackKeyHeight), kx + kBlackKeyLeft[3], ky + g);
    return r;
}

TRaster Enlarge(const TRaster& src) {
    TRaster r(src.Width() * kScale, src.Height() * kScale);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) r.At(x, y) = src.At(x / kScale, y / kScale);
    return r;
}

// Alpha frames are shown over a checkerboard so that their edges can be judged.
TRaster OverChecks(const TRaster& src) {
    // The 4-pixel checks are opaque, so after the source is composited every pixel of the result
    // is opaque, with the frame's transparency showing as a mix with grey.
    TRaster r(src.Width(), src.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) r.At(x, y) = ((x / 4 + y / 4) & 1) ? Rgb(0x3A3A3A) : Rgb(0x6A6A6A);
    r.Draw(src, 0, 0);
    return r;
}

}  // namespace

TRaster MakeContactSheet(const TArtwork& art, const TTheme& theme, const std::string& fontFolder) {
    (void)theme;
    const TFont heading(fontFolder + "/DejaVuSans-Bold.ttf", 13);
    const TFont note(fontFolder + "/DejaVuSans.ttf", 11);
    const TFont small(fontFolder + "/DejaVuSansCondensed-Bold.ttf", 8);
    // The left column holds the background and the preview at twice the panel's size. The list
    // column starts one margin to its right and is 820 px wide.
    const int margin = 16, colWidth = kPanelWidth * kScale, rightX = margin * 2 + colWidth, rightWidth = 820;

    // Lay the lists out first to know the page's height.
    struct TPlaced {
        const TArtList* List;
        int PerRow, Y;
    };
    std::vector<TPlaced> placed;
    int y = margin;
    for (const TArtList& l : art.Lists) {
        const int cell = l.FrameWidth * kScale + 6;
        // A cell is the doubled frame plus a 6 px gap; adding 6 to the width lets the last cell
        // drop its gap. A 20 px frame gives cells of 46 and 826 / 46 = 17 per row. There is at
        // least one per row even when a frame is wider than the column.
        const int perRow = std::max(1, (rightWidth + 6) / cell);
        const int rows = (l.Frames + perRow - 1) / perRow;
        placed.push_back({&l, perRow, y});
        // Each list takes a 20 px heading band, then rows of doubled frames with 16 px under each
        // for its number, then 8 px before the next list.
        y += 20 + rows * (l.FrameHeight * kScale + 16) + 8;
    }
    // The page is as tall as the longer column: the lists, or the two enlarged panels with their
    // headings.
    const int height = std::max(y, margin + 2 * (kPanelHeight * kScale + 28) + 4);
    TRaster page(rightX + rightWidth + margin, height, Rgb(0x101014));

    heading.Draw(page, margin, margin + 12, "Back.bmp (413 x 246)", Rgb(0xE0E0E0));
    page.Draw(Enlarge(art.Back), margin, margin + 20);
    // The preview sits below the enlarged background, 10 px lower.
    const int py = margin + 20 + kPanelHeight * kScale + 10;
    heading.Draw(page, margin, py + 12, "The panel with its controls at their defaults (E4 and G#4 held)",
                 Rgb(0xE0E0E0));
    page.Draw(Enlarge(Preview(art, small)), margin, py + 20);

    for (const TPlaced& p : placed) {
        const TArtList& l = *p.List;
        heading.Draw(page, rightX, p.Y + 12,
                     l.Name + "  " + std::to_string(l.Frames) + " x " + std::to_string(l.FrameWidth) + " x " +
                         std::to_string(l.FrameHeight) + (l.Alpha ? "  alpha" : ""),
                     Rgb(0xE0E0E0));
        for (int n = 0; n < l.Frames; ++n) {
            const int col = n % p.PerRow, row = n / p.PerRow;
            const int fx = rightX + col * (l.FrameWidth * kScale + 6);
            // Uses the same cell arithmetic as the layout pass, so frames fall in the rows it
            // counted.
            const int fy = p.Y + 20 + row * (l.FrameHeight * kScale + 16);
            TRaster f = Frame(l, n);
            // Alpha frames are put over checks before enlarging, so the check squares double along
            // with them.
            page.Draw(Enlarge(l.Alpha ? OverChecks(f) : f), fx, fy);
            // Writes the frame index in the 16 px band below each frame.
            note.Draw(page, fx, fy + l.FrameHeight * kScale + 11, std::to_string(n), Rgb(0x909090));
        }
    }
    return page;
}
