// Shared drawing routines of the quick controls: solid fills, edges, gradients,
// arrows and the button frame styles.
#pragma once

#include <windows.h>

#include "controls/QuickControlsCore.h"
#include "platform/canvas.h"

enum TBtnFrameStyle {
    FS_Bitmap,
    FS_Transparent,
    FS_Gol3D,
    FS_Gol3D2,
    FS_GolFlat,
    FS_GolFlat2,
    FS_GolGradient,
    FS_Raised,
    FS_Engraved,
    FS_Plain,
    FS_FlatBorder,
    FS_Glass,
    FS_Glass2,
};
constexpr int kBtnFrameStyleCount = FS_Glass2 + 1;
const char* BtnFrameStyleName(TBtnFrameStyle s);

// Keeps the background colour of the context as it is.
constexpr TColor kKeepBackground = static_cast<TColor>(-1);

void FillSolid(HDC dc, const RECT& r, TColor c);
// Top and left lines in c1, bottom and right lines (with both right corners and
// the bottom-left corner) in c2.
void Edge(HDC dc, const RECT& r, TColor c1, TColor c2);
void FrameFill(HDC dc, const RECT& r, TColor frame, TColor fill);
// Top row gets top, bottom row bottom; fewer than two rows draw nothing.
void VerticalGradient(TCanvas& canvas, const RECT& r, TColor bottom, TColor top);
void VerticalGradient(HDC dc, const RECT& r, TColor bottom, TColor top);
// Rows from top to bottom through the two-band fill of the given colours.
void TwoBandFill(HDC dc, const RECT& r, TColor top, TColor bottom);
// Directions: 0 left, 1 right, 2 up, 3 down.
void DrawArrow(HDC dc, int x, int y, bool compact, TColor colour, int direction, int size);
// state 1 is the pressed look.
void DrawFrameStyle(TBtnFrameStyle style, TCanvas& canvas, const RECT& r, int state, const TColorSet& set);
void DrawFrameStyle(TBtnFrameStyle style, HDC dc, const RECT& r, int state, const TColorSet& set);
