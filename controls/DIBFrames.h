#pragma once
// Frame geometry of a bitmap strip and the glyph choice of a drawn number. Portable.
#include <vector>

struct TFrameRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TFrameRect&) const = default;
};

// A negative count gives the frame width in pixels.
int StripFrameWidth(int width, int ilCount);
int StripFrameCount(int width, int ilCount);
// A frame number ≤ 0 is a pixel offset into the strip.
TFrameRect StripFrameRect(int width, int height, int ilCount, int n);

// Frames of a digit strip (0 blank, 1..10 digits 0..9, 11 minus) for each position,
// leftmost first.
constexpr int kBlankFrame = 0, kMinusFrame = 11;
std::vector<int> NumberFrames(int positions, int value);
