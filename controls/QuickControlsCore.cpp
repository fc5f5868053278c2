/*
 * Implements the portable arithmetic the controls draw with: hand-made half-to-even rounding,
 * per-channel shift and blend of colours packed with red in the low byte, and luma-scaled colour
 * sets. It also covers band and glass row weights, the stylus text parser, arrow spans, and the
 * relative mouse's cycle of HideMouse, repeated MouseDelta, then RestoreMouse.
 */
#include "controls/QuickControlsCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Independent of the floating-point rounding mode, which a host may have changed.
namespace {
double RoundedHalfEven(double v) {
    double f = std::floor(v);
    double rest = v - f;
    // 2.5 stays 2 and 3.5 becomes 4. For −2.5 the floor is −3, which is odd, giving −2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
    return f;
}
}  // namespace

int RoundHalfEven(double v) { return static_cast<int>(RoundedHalfEven(v)); }

std::int64_t RoundHalfEven64(double v) { return static_cast<std::int64_t>(RoundedHalfEven(v)); }

TColor Shift(TColor c, int n) {
    auto ch = [n](int v) { return std::clamp(v + n, 0, 255); };
    return (c & 0xFF000000u) | Rgb(ch(Red(c)), ch(Green(c)), ch(Blue(c)));
}

TColor Blend(TColor a, TColor b, int w) {
    w = std::clamp(w, 0, 256);
    auto ch = [w](int x, int y) { return (x * w + y * (256 - w)) >> 8; };
    return Rgb(ch(Red(a), Red(b)), ch(Green(a), Green(b)), ch(Blue(a), Blue(b)));
}

TColorSet MakeColorSet(TColor c, int depth) {
    TColorSet s;
    // The weights sum to 65536, so Range is depth × (a 0..255 level) / 256.
    double luma = 19595.0 * Red(c) + 38470.0 * Green(c) + 7471.0 * Blue(c);
    s.Range = depth * luma / 16777216.0;
    s.Face = c;
    int r = RoundHalfEven(s.Range);
    s.Dark = Shift(c, -r);
    s.Light = Shift(c, r);
    return s;
}

TColor TwoBandRow(TColor top, TColor bottom, int row, int h) {
    // For h = 20, a = 7 and b = 12. Row 9 gets t = 1 − 2/5 = 0.6 and a top weight of round(153.6)
    // = 154.
    int a = RoundHalfEven(0.35 * h);
    int b = RoundHalfEven(0.6 * h);
    if (row >= b) return bottom;  // the lower band wins where the two meet
    if (row <= a) return top;
    double t = 1.0 - static_cast<double>(row - a) / (b - a);
    return Blend(top, bottom, RoundHalfEven(t * 256));
}

int GlassSideWeight(int l, int h) {
    if (h < 2) return 256;
    // Row 0 gives (11 − 1) × 25.6 = 256, and row h − 1 gives 0.
    return RoundHalfEven((std::pow(11.0, 1.0 - static_cast<double>(l) / (h - 1)) - 1.0) * 25.6);
}

bool ParseStylusFlag(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    int64_t v = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + (text[i] - '0');
        // Stopping past 2³¹ keeps v from overflowing. That bound still admits −2147483648.
        if (v > int64_t{1} << 31) return false;  // no integer: keeps the setting off
    }
    while (i < n && text[i] == ' ') ++i;
    if (digits == 0 || i != n) return false;
    if (!negative && v > INT32_MAX) return false;
    return v != 0;
}

std::vector<TSpan> ArrowSpans(int x, int y, bool compact, int direction, int size) {
    std::vector<TSpan> out;
    int n = (size + 1) >> 1;
    int t0 = 2 - (size & 1);
    int emax = n - 1 - (compact ? 1 : 0);
    int half = n >> 1;
    for (int i = 0; i < n; ++i) {
        int e = std::max(0, std::min(i, emax));
        switch (direction) {
            case 0:
                out.push_back({x + i - half, y - e, x + i - half + 1, y + e + t0});
                break;
            case 1:
                out.push_back({x + half - i, y - e, x + half - i + 1, y + e + t0});
                break;
            case 2:
                out.push_back({x - e, y - half + i, x + e + t0, y - half + i + 1});
                break;
            case 3:
                out.push_back({x - e, y + half - i, x + e + t0, y + half - i + 1});
                break;
            default:
                return out;
        }
    }
    return out;
}

void TRelativeMouse::HideMouse(TPoint p) {
    if (FHidden) return;
    FDevice.Show(false);
    FRestore = p;
    FLast = p;
    FHidden = true;
}

TPoint TRelativeMouse::MouseDelta() {
    TPoint p = FDevice.GetPos();
    // Measured as last minus current, so moving right gives a negative x.
    TPoint d{FLast.x - p.x, FLast.y - p.y};
    FLast = p;
    if (UseStylus) return TPoint{d.x * 2, d.y * 2};
    if (p.x < FLeft)
        FLast.x = FRight + (p.x - FLeft);
    else if (p.x > FRight)
        FLast.x = p.x + FLeft - FRight;
    if (p.y < FTop)
        FLast.y = FBottom + (p.y - FTop);
    else if (p.y > FBottom)
        FLast.y = p.y + FTop - FBottom;
    if (!(FLast == p)) FDevice.SetPos(FLast);
    return d;
}

bool TRelativeMouse::RestoreMouse() {
    if (!FHidden) return false;
    if (!UseStylus) FDevice.SetPos(FRestore);
    FDevice.Show(true);
    FHidden = false;
    return true;
}
