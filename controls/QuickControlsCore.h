// Portable core of the quick controls: colour-set arithmetic, arrow and band
// geometry and the relative-mouse state machine. The selector's value protocol
// lives in SelectorModel, the arithmetic of dragging in DragModel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"

constexpr int Red(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int Green(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int Blue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

// Rounds half to even, as the original appearance was computed; the one rounding
// rule of the control library, pixel tables and fixed-point steps included.
int RoundHalfEven(double v);
std::int64_t RoundHalfEven64(double v);

// Adds n to each channel, clamped to 0..255; the top byte is kept.
TColor Shift(TColor c, int n);
// Per channel (a * w + b * (256 - w)) >> 8, w in 0..256.
TColor Blend(TColor a, TColor b, int w);

struct TColorSet {
    TColor Face = 0;
    TColor Dark = 0;
    TColor Light = 0;
    double Range = 0;
    TColor Tint(double f) const { return Shift(Face, RoundHalfEven(Range * f)); }
};

TColorSet MakeColorSet(TColor c, int depth);

// Row colour of the two-band fill over h rows: top colour down to round(0.35 h),
// bottom colour from round(0.6 h), blended in between.
TColor TwoBandRow(TColor top, TColor bottom, int row, int h);
// Blend weight of the glass fill's side pixels on row l of h rows.
int GlassSideWeight(int l, int h);

// The stored "UseStylus" text as a decimal integer; anything else is off.
bool ParseStylusFlag(const std::string& text);

struct TSpan {
    int left, top, right, bottom;  // right and bottom exclusive
    bool operator==(const TSpan&) const = default;
};
// One span per column (directions 0 left, 1 right) or row (2 up, 3 down).
std::vector<TSpan> ArrowSpans(int x, int y, bool compact, int direction, int size);

struct TPoint {
    int x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};

// What the relative-mouse service needs of the system cursor.
class TMouseDevice {
public:
    virtual ~TMouseDevice() = default;
    virtual TPoint GetPos() = 0;
    virtual void SetPos(TPoint p) = 0;
    virtual void Show(bool visible) = 0;
};

// Dragging with a hidden cursor: deltas are measured against the last position,
// and the cursor is wrapped inside a rectangle so that a drag never hits the
// screen edge. A stylus reports absolute positions, so it is neither wrapped nor
// moved back; its deltas are doubled instead.
class TRelativeMouse {
public:
    TRelativeMouse(TMouseDevice& device, int left, int top, int right, int bottom)
        : FDevice(device), FLeft(left), FTop(top), FRight(right), FBottom(bottom) {}

    bool UseStylus = false;
    bool Hidden() const { return FHidden; }
    void HideMouse(TPoint p);
    TPoint MouseDelta();
    bool RestoreMouse();
    void SetWrapRect(int left, int top, int right, int bottom) {
        FLeft = left;
        FTop = top;
        FRight = right;
        FBottom = bottom;
    }

private:
    TMouseDevice& FDevice;
    int FLeft, FTop, FRight, FBottom;
    bool FHidden = false;
    TPoint FRestore, FLast;
};
