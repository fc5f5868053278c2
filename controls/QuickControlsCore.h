// Portable core of the quick controls: colour-set arithmetic, arrow and band
// geometry and the relative-mouse state machine. The selector's value protocol
// lives in SelectorModel, the arithmetic of dragging in DragModel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quick {

using Color = uint32_t;  // 0x00BBGGRR

constexpr int Red(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int Green(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int Blue(Color c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}

// Rounds half to even, as the original appearance was computed.
int RoundHalfEven(double v);

// Adds n to each channel, clamped to 0..255; the top byte is kept.
Color Shift(Color c, int n);
// Per channel (a * w + b * (256 - w)) >> 8, w in 0..256.
Color Blend(Color a, Color b, int w);

struct TColorSet {
  Color Face = 0;
  Color Dark = 0;
  Color Light = 0;
  double Range = 0;
  Color Tint(double f) const { return Shift(Face, RoundHalfEven(Range * f)); }
};

TColorSet MakeColorSet(Color c, int depth);

// Row colour of the two-band fill over h rows: top colour down to round(0.35 h),
// bottom colour from round(0.6 h), blended in between.
Color TwoBandRow(Color top, Color bottom, int row, int h);
// Blend weight of the glass fill's side pixels on row l of h rows.
int GlassSideWeight(int l, int h);

// The stored "UseStylus" text as a decimal integer; anything else is off.
bool ParseStylusFlag(const std::string& text);

struct Span {
  int left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const Span&) const = default;
};
// One span per column (directions 0 left, 1 right) or row (2 up, 3 down).
std::vector<Span> ArrowSpans(int x, int y, bool compact, int direction, int size);

struct Pt {
  int x = 0, y = 0;
  bool operator==(const Pt&) const = default;
};

// What the relative-mouse service needs of the system cursor.
class MouseDevice {
 public:
  virtual ~MouseDevice() = default;
  virtual Pt GetPos() = 0;
  virtual void SetPos(Pt p) = 0;
  virtual void Show(bool visible) = 0;
};

// Dragging with a hidden cursor: deltas are measured against the last position,
// and the cursor is wrapped inside a rectangle so that a drag never hits the
// screen edge. A stylus reports absolute positions, so it is neither wrapped nor
// moved back; its deltas are doubled instead.
class RelativeMouse {
 public:
  RelativeMouse(MouseDevice& device, int left, int top, int right, int bottom)
      : FDevice(device), FLeft(left), FTop(top), FRight(right), FBottom(bottom) {}

  bool UseStylus = false;
  bool Hidden() const { return FHidden; }
  void HideMouse(Pt p);
  Pt MouseDelta();
  bool RestoreMouse();
  void SetWrapRect(int left, int top, int right, int bottom) {
    FLeft = left; FTop = top; FRight = right; FBottom = bottom;
  }

 private:
  MouseDevice& FDevice;
  int FLeft, FTop, FRight, FBottom;
  bool FHidden = false;
  Pt FRestore, FLast;
};

}  // namespace quick
