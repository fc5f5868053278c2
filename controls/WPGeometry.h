// Portable arithmetic of the wallpaper forms: how a bitmap with edge margins is
// tiled over an area, which part of a form's own border the mouse is on, how a
// dragged border snaps to size steps, and where a form may be placed.
#pragma once

#include <vector>

struct TEdges {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TEdges&) const = default;
};

// One piece of the bitmap copied 1:1: source (SrcLeft, SrcTop, Width, Height) to (X, Y).
struct TTilePiece {
    int X, Y, SrcLeft, SrcTop, Width, Height;
    bool operator==(const TTilePiece&) const = default;
};

// The pieces that tile a width x height area up to (maxX, maxY), rows from the top:
// the bitmap's first columns and rows once at the start (from the origin on), its
// last margins.right columns and margins.bottom rows once at the right and bottom
// edges, and its middle repeated in between.
//
// Cases in which the tiling could not advance are made to advance: an empty bitmap
// or area gives no pieces; margins are limited so that at least one bitmap pixel lies
// between them and at least one area pixel before the right (bottom) margin; an origin
// beyond the bitmap is taken modulo its size and one that leaves no first piece is
// moved to leave one pixel.
std::vector<TTilePiece> TilePieces(int bitmapWidth, int bitmapHeight, TEdges margins, int originX, int originY,
                                   int width, int height, int maxX, int maxY);

// Parts of a window as the system's hit test names them.
enum TWindowPart {
    wpClient = 1,
    wpLeft = 10,
    wpRight = 11,
    wpTop = 12,
    wpTopLeft = 13,
    wpTopRight = 14,
    wpBottom = 15,
    wpBottomLeft = 16,
    wpBottomRight = 17,
};

// Sizes of a form with a border of its own.
struct TFormSizing {
    TEdges Border;
    int MinClientWidth = 0, MinClientHeight = 0;
    int MaxClientWidth = 30000, MaxClientHeight = 30000;
    int SizeStepX = 1, SizeStepY = 1;
    int CollapsedWidth = 0, CollapsedHeight = 0;
};

// x, y in window coordinates of a width x height window; the corners reach 10 pixels
// along each edge. A size that is locked in one direction offers no edge across it.
TWindowPart BorderHitTest(const TFormSizing& s, bool canSize, int x, int y, int width, int height);

// The edge being dragged, as the system's sizing message names it.
enum TSizingEdge {
    seLeft = 1,
    seRight = 2,
    seTop = 3,
    seTopLeft = 4,
    seTopRight = 5,
    seBottom = 6,
    seBottomLeft = 7,
    seBottomRight = 8,
};

struct TBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TBox&) const = default;
};

// The proposed window rectangle snapped: the client size beyond the minimum grows in
// whole steps (halves up), or collapses when dragged below halfway to the minimum;
// the dragged side moves. When the height is not being sized, the width stays within
// the client limits.
TBox SizeBorder(const TFormSizing& s, TBox proposed, TSizingEdge edge, int width, int height);

// At least 32 pixels of a form stay visible sideways: within a parent's client
// area (parentWidth x parentHeight), or else within the desktop limits.
struct TPlacementLimits {
    bool InParent = false;
    int ParentWidth = 0, ParentHeight = 0;
    TBox Desktop;
};
void ClampPosition(const TPlacementLimits& limits, int& x, int& y, int width);

// The union of the screens grown by what ClampPosition needs: 32 in from each side,
// 16 up at top and bottom.
TBox DesktopLimitsOf(const std::vector<TBox>& screens);
