/*
 * Works out, without drawing, what a wheel shows for its value: the angle and end points of a line
 * wheel's pointer, the two side strokes of its big line, and which strip frames a wave wheel
 * blends and by how much. Every result starts from the value's fraction of the range. An empty
 * range gives a fraction of 0.
 */
#include "controls/WheelGeometry.h"

#include <cmath>

#include "controls/QuickControlsCore.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// (value − min) / (max − min) in 0..1, taken in double so that no range overflows.
double Fraction(int value, int min, int max) {
    // An empty or inverted range gives a fraction of 0 instead of dividing by zero or by a
    // negative span.
    if (max <= min) return 0;
    return (static_cast<double>(value) - min) / (static_cast<double>(max) - min);
}

}  // namespace

TWheelPointer LineWheelPointer(int value, int min, int max, int width, int height, double startOffset) {
    TWheelPointer p{};
    // Fraction 0, 0.5 and 1 give 5π/4, π/2 and −π/4. The pointer sweeps 270° clockwise through the
    // top.
    p.Angle = 5 * kPi / 4 - Fraction(value, min, max) * 3 * kPi / 2;
    const double cx = (width - 1) * 0.5, cy = (height - 1) * 0.5;
    // The radius reaches one pixel past the centre's distance from the edge, so it is 15 on a
    // 29-pixel wheel. Non-square sizes give an ellipse.
    const double ex = (cx + 1) * std::cos(p.Angle), ey = (cy + 1) * std::sin(p.Angle);
    p.TipX = cx + ex;
    // Screen y grows downward, so the sine is subtracted.
    p.TipY = cy - ey;
    p.StartX = cx + ex * startOffset;
    p.StartY = cy - ey * startOffset;
    return p;
}

void BigLineSideStrokes(const TWheelPointer& p, TStroke out[2]) {
    const double s = std::sin(p.Angle), c = std::cos(p.Angle);
    for (int i = 0; i < 2; ++i) {
        const double side = i == 0 ? 1 : -1;
        // (sin, cos) is perpendicular to the pointer's screen direction (cos, −sin). The 0.3 terms
        // move each end 0.3 pixel along that direction toward the other end.
        const double ox = side * 0.5 * s, oy = side * 0.5 * c;
        out[i] =
            TStroke{p.StartX + ox + 0.3 * c, p.StartY + oy - 0.3 * s, p.TipX + ox - 0.3 * c, p.TipY + oy + 0.3 * s};
    }
}

TWavFrames WavFrames(int value, int min, int max, int frameCount, TWavSmoothing smoothing) {
    TWavFrames f;
    if (frameCount <= 0) return f;
    const double x = (frameCount - 1) * Fraction(value, min, max);
    if (smoothing == TWavSmoothing::WholeFrames) {
        f.First = RoundHalfEven(x);
        return f;
    }
    f.First = static_cast<int>(x);
    if (f.First + 1 < frameCount) {
        f.Second = f.First + 1;
        // For x = 0.25, First is 0 and Amount is 256 − 64 = 192. On an exact frame Amount stays
        // 256 even though Second is set.
        f.Amount = 256 - RoundHalfEven((x - f.First) * 256);
    }
    return f;
}
