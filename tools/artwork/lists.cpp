// The picture strips the editor's controls draw from.
#include <cmath>
#include <string>

#include "tools/artwork/lists.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One raster holds every frame side by side. KbBtnIL becomes 8 × 21 = 168 pixels wide and 13 high.
TArtList NewList(const char* name, int frames, int w, int h, bool alpha) {
    return TArtList{name, frames, w, h, alpha, TRaster(frames * w, h)};
}

// Frame n goes at x = n × FrameWidth, so frame 3 of a 21-wide list starts at 63. The frame's size
// is not checked against the list's.
void PutFrame(TArtList& list, int n, const TRaster& frame) { list.Image.Draw(frame, n * list.FrameWidth, 0); }

// ---- keyboard ----

TRaster Octave(bool down, const TTheme& t) {
    // Seven white keys of 17 give 119 pixels, the TestKbIL frame width.
    TRaster r(7 * kWhiteKeyWidth, 66, Rgb(0x141118));
    const TRgba top = down ? Rgb(0xFFD08A) : Rgb(t.Ivory), low = down ? Rgb(0xF08C2E) : Rgb(t.IvoryLow);
    for (int k = 0; k < 7; ++k) {
        const int x0 = k * kWhiteKeyWidth, x1 = x0 + kWhiteKeyWidth - 1;
        // A pressed key sinks: its front lip is thinner.
        const int lip = down ? 2 : 4;
        // The key face stops lip rows above the bottom: 4 when up, 2 when down.
        r.FillGradient(x0, 0, x1, 66 - lip, top, low);
        r.FillGradient(x0, 66 - lip, x1, 66, Shade(low, 0.78), Shade(low, 0.62));
        r.FillShape(RoundRectSdf(x0 - 2, 40, x1, 66, 2), Rgb(0x000000, 0.0), x0, 40, x1, 66);
        // The left edge catches the light, the gap to the next key is dark.
        for (int y = 0; y < 66 - lip; ++y) r.Blend(x0, y, Rgb(0xFFFFFF, down ? 0.15 : 0.45));
        // Painting every key's last column dark puts the gaps at x = 16, 33, 50 and so on, every
        // 17th pixel.
        for (int y = 0; y < 66; ++y) r.At(x1, y) = Rgb(0x3A3444);
        // Rounded lower corners.
        r.At(x0, 65) = Mix(r.At(x0, 65), Rgb(0x141118), 0.7);
        r.At(x1 - 1, 65) = Mix(r.At(x1 - 1, 65), Rgb(0x141118), 0.7);
    }
    // The shadow of the gutter above.
    for (int x = 0; x < r.Width(); ++x) r.Blend(x, 0, Rgb(0x000000, 0.45)), r.Blend(x, 1, Rgb(0x000000, 0.18));
    for (int b = 0; b < 5; ++b) {
        // x1 is one past the key. The key at 12 covers columns 12..18, and its shadow falls on 19
        // and 20.
        const int x0 = kBlackKeyLeft[b], x1 = x0 + kBlackKeyWidth;
        // A soft shadow falls to the right onto the white key.
        for (int y = 0; y < kBlackKeyHeight + 2; ++y) {
            // The shadow runs two rows below the black key's 40.
            r.Blend(x1, y, Rgb(0x000000, 0.35));
            r.Blend(x1 + 1, y, Rgb(0x000000, 0.12));
        }
        for (int x = x0; x < x1; ++x) r.Blend(x, kBlackKeyHeight, Rgb(0x000000, 0.3));
        const TRgba body = down ? Rgb(0x5E3212) : Rgb(0x15121A);
        const TRgba face = down ? Rgb(0xC46A22) : Rgb(0x3C3647);
        const TRgba faceLow = down ? Rgb(0x9A4E16) : Rgb(0x25212D);
        r.FillRect(x0, 0, x1, kBlackKeyHeight, body);
        // The top face is shorter when up: the front bevel shows below it.
        const int faceEnd = down ? kBlackKeyHeight - 3 : kBlackKeyHeight - 6;
        r.FillGradient(x0 + 1, 0, x1 - 1, faceEnd, face, faceLow);
        r.FillGradient(x0 + 1, faceEnd, x1 - 1, kBlackKeyHeight - 1, Shade(face, 1.25), Shade(faceLow, 1.1));
        for (int y = 2; y < faceEnd - 2; ++y) r.Blend(x0 + 2, y, Rgb(0xFFFFFF, down ? 0.25 : 0.16));
    }
    return r;
}

// ---- knobs of the track sliders ----

TRaster SliderKnob(bool pressed, const TTheme& t) {
    // 19 × 12 matches the HSliderIL frame size.
    TRaster r(19, 12);
    // The shadow shape sits half a pixel lower than the face, so it shows along the bottom edge.
    r.FillShape(RoundRectSdf(0.5, 1.0, 18.5, 12.0, 2.5), Rgb(0x000000, 0.55), 0, 0, 19, 12);
    const TRgba top = pressed ? Rgb(0xFFE2B8) : Rgb(t.CapLight), low = pressed ? Rgb(0xE0A060) : Rgb(t.CapLightLow);
    r.FillShape(
        RoundRectSdf(0.5, 0.5, 18.5, 11.0, 2.5), [&](double, double y) { return Mix(top, low, y / 11.0); }, 0, 0, 19,
        12);
    r.FillShape(RoundRectSdf(0.5, 0.5, 18.5, 11.0, 2.5), Rgb(0xFFFFFF, 0.0), 0, 0, 19, 12);
    // Grip ridges each side of the pointer line.
    for (int gx : {4, 6, 12, 14}) {
        for (int y = 3; y < 9; ++y) r.Blend(gx, y, Rgb(0x000000, 0.22)), r.Blend(gx + 1, y, Rgb(0xFFFFFF, 0.35));
    }
    const TRgba line = pressed ? Rgb(0xB00000) : Rgb(0x802020);
    // The pointer line sits in column 9, the middle of 19 columns.
    for (int y = 1; y < 11; ++y) r.Blend(9, y, line);
    return r;
}

// ---- buttons ----

TRaster KeyboardButton(bool down, const TTheme& t) {
    // The face is 20 wide inside a 21-wide frame, so column 20 gets only the icon's pixels.
    TRaster r(21, 13);
    TRaster face(20, 13);
    DrawButtonFace(face, 20, 13, down, t);
    r.Draw(face, 0, 0);
    const TRgba white = down ? Rgb(t.Accent) : Rgb(0xD8D2E0), black = Rgb(0x16131B);
    // The icon drops one pixel when pressed.
    const int y0 = down ? 4 : 3;
    r.FillRect(4, y0, 16, y0 + 6, white);
    for (int x : {7, 10, 13}) r.FillRect(x, y0, x + 1, y0 + 6, black);
    for (int x : {6, 9, 12}) r.FillRect(x, y0, x + 2, y0 + 3, black);
    return r;
}

TRaster ArrowButton(bool right, bool down, const TTheme& t) {
    // The face fills only 13 × 11 of the 21 × 13 frame. The alpha test expects the rest, such as x
    // = 17 or y = 12, to stay clear.
    TRaster r(21, 13);
    TRaster face(13, 11);
    DrawButtonFace(face, 13, 11, down, t);
    r.Draw(face, 0, 0);
    // 6.5 is the middle of the 13-wide face. The arrow moves half a pixel down when pressed.
    const double cx = 6.5, cy = down ? 6.0 : 5.5;
    const TRgba c = down ? Rgb(t.Accent) : Rgb(0xD8D2E0);
    if (right)
        r.FillPolygon({{cx - 1.5, cy - 3}, {cx + 2.5, cy}, {cx - 1.5, cy + 3}}, c);
    else
        r.FillPolygon({{cx + 1.5, cy - 3}, {cx - 2.5, cy}, {cx + 1.5, cy + 3}}, c);
    return r;
}

TRaster AutoButton(bool down, const TTheme& t, const TFonts& f) {
    TRaster r(21, 13);
    // The face is 11 high, leaving the frame's bottom two rows outside it.
    TRaster face(21, 11);
    DrawButtonFace(face, 21, 11, down, t);
    r.Draw(face, 0, 0);
    // The text is centred on x = 11, with a baseline of 8, or 9 when pressed.
    f.Button->DrawCentred(r, 11, down ? 9 : 8, "AUTO", down ? Rgb(t.Accent) : Rgb(0xD8D2E0));
    return r;
}

// The sweep (a falling tone) or the noise band, the two ways oscillator 1 sounds.
TRaster ModeButton(bool noise, const TTheme& t) {
    TRaster r(21, 13);
    // The face is drawn straight into the frame, and the noise state draws it pressed.
    DrawButtonFace(r, 21, 13, noise, t);
    const TRgba c = noise ? Rgb(t.Accent) : Rgb(0xD8D2E0);
    const double dy = noise ? 0.5 : 0.0;
    if (!noise) {
        // A tone whose pitch falls: a wave whose cycles widen.
        double px = 4, py = 6.5;
        // There are 26 capsule segments from x = 4 to 17. sqrt(u) makes the phase advance fast at
        // first and slowly later, so cycles widen to the right. The amplitude falls to 65% at the
        // end.
        for (int i = 1; i <= 26; ++i) {
            const double u = i / 26.0;
            const double x = 4 + 13 * u;
            const double y = 6.5 - 3.0 * std::sin(2 * kPi * 3.2 * std::sqrt(u)) * (1 - 0.35 * u);
            r.FillShape(CapsuleSdf(px, py + dy, x, y + dy, 1.1), c, 0, 0, 21, 13);
            px = x, py = y;
        }
    } else {
        // 13 fixed heights joined by 12 segments, each 13/12 wide, spanning x = 4..17.
        static const double ys[] = {6.5, 3.5, 8.5, 4.5, 9.5, 2.5, 7.5, 5.0, 10.0, 3.5, 8.0, 5.5, 6.5};
        for (int i = 0; i + 1 < 13; ++i)
            r.FillShape(CapsuleSdf(4 + i * 13.0 / 12, ys[i] + dy, 4 + (i + 1) * 13.0 / 12, ys[i + 1] + dy, 1.0), c, 0,
                        0, 21, 13);
    }
    return r;
}

// The phase sign: a circle struck through.
TRaster PhaseButton(bool inverted, const TTheme& t) {
    TRaster r(21, 13);
    DrawButtonFace(r, 21, 13, inverted, t);
    const TRgba c = inverted ? Rgb(t.Accent) : Rgb(0xD8D2E0);
    const double cx = 10.5, cy = inverted ? 7.0 : 6.5;
    // The distance is zero on a circle of radius 3.2 and negative within 0.6 of it, which fills a
    // ring 1.2 thick.
    const TSdf ring = [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - 3.2) - 0.6; };
    r.FillShape(ring, c, 0, 0, 21, 13);
    // The strike runs from lower left to upper right through the centre, reaching past the ring.
    r.FillShape(CapsuleSdf(cx - 3.6, cy + 4.2, cx + 3.6, cy - 4.2, 1.2), c, 0, 0, 21, 13);
    return r;
}

// ---- displays ----

// An LCD line: dim frame index at the left, the words, and a dot per choice at the right.
TRaster DisplayFrame(int w, int h, const std::string& text, int index, int count, bool dots, const TTheme& t,
                     const TFonts& f) {
    TRaster r(w, h, Rgb(t.Display));
    // The top row is darkened as an inset shadow.
    for (int x = 0; x < w; ++x) r.Blend(x, 0, Rgb(0x000000, 0.6));
    int x = 3;
    // Baseline 7 in a 9-high frame. The returned end position is not used.
    x = f.Display->Draw(r, x, 7, text, Rgb(t.Accent));
    (void)x;
    if (dots) {
        for (int i = 0; i < count; ++i) {
            // Dots are 2 wide at a 3-pixel pitch, ending near the right edge. With w = 66 and
            // count = 6, dot 5 starts at 61 and dot 0 at 46.
            const int dx = w - 3 - (count - i) * 3 + 1;
            // Only the entry at index is lit. WaveformIL passes dots = false and gets none.
            r.FillRect(dx, 3, dx + 2, 6, i == index ? Rgb(t.Accent) : Rgb(t.AccentDim));
        }
    }
    return r;
}

// ---- LED digits ----

// Segments a..g of a seven-segment digit, lit by the bits of mask.
TRaster SevenSegment(unsigned mask, const TTheme& t) {
    TRaster r(7, 11, Rgb(t.Display));
    // Segment ends sit on columns 1.5 and 5.5 and rows 1.5, 5.5 and 9.5. Each segment is shortened
    // 0.9 at both ends so neighbours do not merge.
    const double l = 1.5, rt = 5.5, tp = 1.5, mid = 5.5, bt = 9.5, w = 1.3;
    struct TSeg {
        double x1, y1, x2, y2;
    };
    // The order is top, upper right, lower right, bottom, lower left, upper left, middle. This is
    // segment a + i for i = 0..6.
    const TSeg seg[7] = {
        {l + 0.9, tp, rt - 0.9, tp},   {rt, tp + 0.9, rt, mid - 0.9}, {rt, mid + 0.9, rt, bt - 0.9},
        {l + 0.9, bt, rt - 0.9, bt},   {l, mid + 0.9, l, bt - 0.9},   {l, tp + 0.9, l, mid - 0.9},
        {l + 0.9, mid, rt - 0.9, mid},
    };
    for (int i = 0; i < 7; ++i) {
        // Bit i lights segment i, so mask 0x03 would light the top and upper right segments.
        const bool lit = (mask >> i) & 1;
        r.FillShape(CapsuleSdf(seg[i].x1, seg[i].y1, seg[i].x2, seg[i].y2, w), lit ? Rgb(t.Accent) : Rgb(t.AccentDim),
                    0, 0, 7, 11);
    }
    return r;
}

// ---- the modulation wheel ----

// A ribbed wheel seen edge-on, turned so that its marker stands at position p (0 the
// bottom, 1 the top).
TRaster ModWheelFrame(double p, const TTheme& t) {
    const int w = 8, h = 62;
    TRaster r(w, h, Rgb(0x000000));
    // A radius of half the height, 31, makes the wheel's curve span the whole frame.
    const double radius = h / 2.0;
    // p = 0 gives +1.1 rad and p = 1 gives -1.1. Negative angles are near the top because phi =
    // asin(sy) and sy is negative for small y. At p = 1, phi = -1.1 falls about y = 3.
    const double marker = (0.5 - p) * 2.2;  // the marker's angle, 0 facing us
    // 44 ribs around the wheel.
    const double rib = 2 * kPi / 44;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum[3] = {0, 0, 0};
            // Four vertical subsamples per pixel are averaged to smooth rib and marker edges.
            for (int s = 0; s < 4; ++s) {
                const double sy = (y + (s + 0.5) / 4 - radius) / radius;
                // The clamp keeps asin's argument inside [-1, 1].
                const double phi = std::asin(std::max(-1.0, std::min(1.0, sy)));
                const double light = 0.25 + 0.75 * std::cos(phi);
                // Adding 1000.5 keeps fmod's argument positive, since the quotient stays within
                // about ±19. Ridges then centre where (phi − marker) / rib is a whole number, so
                // the ribs turn with the marker.
                double ribPhase = std::fmod((phi - marker) / rib + 1000.5, 1.0);
                const double ridge = std::fabs(ribPhase - 0.5) < 0.18 ? 0.55 : 1.0;
                TRgba c = Shade(Rgb(0x4C4558), light * ridge);
                // The marker is a band 0.07 rad either side of its angle.
                if (std::fabs(phi - marker) < 0.07) c = Shade(Rgb(t.Accent), 0.35 + 0.65 * std::cos(phi));
                sum[0] += c.R, sum[1] += c.G, sum[2] += c.B;
            }
            // The wheel is round across its width too.
            const double edge = 1.0 - 0.45 * std::pow(std::fabs((x + 0.5) / w - 0.5) * 2, 2);
            r.At(x, y) = TRgba{sum[0] / 4 * edge, sum[1] / 4 * edge, sum[2] / 4 * edge, 1};
        }
    }
    return r;
}

}  // namespace

// Lists are pushed in a fixed order, which EncodeArtwork keeps for the file order.
std::vector<TArtList> MakeLists(const TTheme& t, const TFonts& f) {
    std::vector<TArtList> lists;

    // Frames 0–1 are the keys switch, 2–5 the left and right arrows (up, then down each), and 6–7
    // AUTO.
    TArtList kb = NewList("KbBtnIL", 8, 21, 13, true);
    PutFrame(kb, 0, KeyboardButton(false, t));
    PutFrame(kb, 1, KeyboardButton(true, t));
    PutFrame(kb, 2, ArrowButton(false, false, t));
    PutFrame(kb, 3, ArrowButton(false, true, t));
    PutFrame(kb, 4, ArrowButton(true, false, t));
    PutFrame(kb, 5, ArrowButton(true, true, t));
    PutFrame(kb, 6, AutoButton(false, t, f));
    PutFrame(kb, 7, AutoButton(true, t, f));
    lists.push_back(std::move(kb));

    TArtList keys = NewList("TestKbIL", 2, 119, 66, false);
    PutFrame(keys, 0, Octave(false, t));
    PutFrame(keys, 1, Octave(true, t));
    lists.push_back(std::move(keys));

    TArtList knob = NewList("HSliderIL", 2, 19, 12, true);
    PutFrame(knob, 0, SliderKnob(false, t));
    PutFrame(knob, 1, SliderKnob(true, t));
    lists.push_back(std::move(knob));

    TArtList sweep = NewList("SweepPhaseIL", 4, 21, 13, true);
    PutFrame(sweep, 0, ModeButton(false, t));
    PutFrame(sweep, 1, ModeButton(true, t));
    PutFrame(sweep, 2, PhaseButton(false, t));
    PutFrame(sweep, 3, PhaseButton(true, t));
    lists.push_back(std::move(sweep));

    TArtList mute = NewList("MuteBtnIL", 6, 66, 9, false);
    // Six voice modes, each frame lighting the dot at its own index.
    static const char* const kModes[6] = {"MONO", "POLY", "GROUP 1", "GROUP 2", "GROUP 3", "GROUP 4"};
    for (int i = 0; i < 6; ++i) PutFrame(mute, i, DisplayFrame(66, 9, kModes[i], i, 6, true, t, f));
    lists.push_back(std::move(mute));

    // Values -1..17: the kind of sound each wave holds, numbered as the host shows them.
    TArtList wave = NewList("WaveformIL", 19, 66, 9, false);
    // The index is the value + 1, so -1 maps to frame 0 and 17 to frame 18.
    static const char* const kWaves[19] = {"NO WAVE",   "0 CYMBAL",  "1 COWBELL", "2 CYMBAL", "3 CL HAT",
                                           "4 OP HAT",  "5 CRASH",   "6 RIDE",    "7 KICK",   "8 SNARE",
                                           "9 RIMSHOT", "10 HAT",    "11 TAMB",   "12 CONGA", "13 REAL 1",
                                           "14 REAL 2", "15 REAL 3", "16 REAL 4", "17 REAL 5"};
    for (int i = 0; i < 19; ++i) PutFrame(wave, i, DisplayFrame(66, 9, kWaves[i], i, 19, false, t, f));
    lists.push_back(std::move(wave));

    TArtList digits = NewList("Digits11IL", 12, 7, 11, false);
    // Frame 0 blank, 1..10 the digits 0..9, 11 the minus sign; bit i lights segment a + i.
    static const unsigned kSegments[12] = {0x00, 0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x40};
    for (int i = 0; i < 12; ++i) PutFrame(digits, i, SevenSegment(kSegments[i], t));
    lists.push_back(std::move(digits));

    TArtList back = NewList("SliderBackIL", 2, 184, 12, false);
    for (int i = 0; i < 2; ++i) {
        // Each frame is a section-coloured strip with one slot drawn at 0,0. Its label matches one
        // of kSliders' slot labels.
        TRaster frame(184, 12, Rgb(t.Section));
        DrawSliderSlot(frame, 0, 0, i == 0 ? "SWEEP START" : "BANDWIDTH", t, f);
        PutFrame(back, i, frame);
    }
    lists.push_back(std::move(back));

    TArtList wheel = NewList("ModWheelIL", 62, 8, 62, false);
    // i / 61 runs from exactly 0 at frame 0 (bottom) to 1 at frame 61 (top).
    for (int i = 0; i < 62; ++i) PutFrame(wheel, i, ModWheelFrame(i / 61.0, t));
    lists.push_back(std::move(wheel));
    return lists;
}
