/*
 * Computes, with no window calls, the geometry behind the skinned forms: the bitmap pieces that
 * tile an area, the border part under the mouse, the snapped rectangle of a dragged border and a
 * clamped position. TilePieces first limits margins and origin through the helpers so that every
 * step advances at least one pixel. SizeBorder snaps each axis with SnapClient, and
 * DesktopLimitsOf prepares the box that ClampPosition uses.
 */
#include "controls/WPGeometry.h"

#include <algorithm>

namespace {

// Gives a remainder from 0 to b - 1 for a positive b even when a is negative: Mod(-35, 16) is 13,
// where -35 % 16 is -3.
int Mod(int a, int b) { return ((a % b) + b) % b; }

// Limits margins to leave one bitmap pixel between them and one area pixel before
// the far margin; the near one gives way.
void LimitMargins(int& nearMargin, int& farMargin, int bitmapSize, int areaSize) {
    // The far margin goes first, at most one less than both the bitmap and the area; the near
    // margin then gets what remains less one pixel. For bitmap 8 with margins 6 and 6, far stays 6
    // and near drops to 8 - 1 - 6 = 1. The max(0, ...) keeps std::clamp's upper bound from going
    // negative.
    farMargin = std::clamp(farMargin, 0, std::max(0, std::min(bitmapSize - 1, areaSize - 1)));
    nearMargin = std::clamp(nearMargin, 0, bitmapSize - 1 - farMargin);
}

// The origin within the bitmap, leaving a first piece of at least one pixel.
int LimitOrigin(int origin, int bitmapSize, int farMargin) {
    // This brings the origin into -(bitmapSize - 1) to 0: with size 16, 35 gives -13 and -40 gives
    // -8. The max then keeps the first piece's width, bitmapSize + origin - farMargin, at 1 or
    // more: size 16, far 4 and origin -14 become -11.
    origin = -Mod(-origin, bitmapSize);
    return std::max(origin, farMargin + 1 - bitmapSize);
}

bool Vertical(TWindowPart p) { return p == wpTop || p == wpBottom; }

// The client size that a dragged window size snaps to along one axis.
int SnapClient(int proposedSize, int base, int minClient, int collapsed, int step) {
    // A step below 1 would divide by zero further down.
    if (step < 1) step = 1;
    // Below halfway between the collapsed and the minimum client size the axis collapses; base 10,
    // minimum 100 and collapsed 0 give a threshold of 60.
    if (proposedSize < base + collapsed + (minClient - collapsed) / 2) return collapsed;
    // Adding one step to twice the excess rounds to the nearest step: excess 25 with step 10 gives
    // 60 / 20 = 3 steps. A negative excess, above the threshold but below the minimum, gives 0
    // steps and so the minimum.
    const int beyond = proposedSize - base - minClient;
    const int steps = (2 * beyond + step) / (2 * step);  // halves up
    return minClient + std::max(0, steps) * step;
}

}  // namespace

std::vector<TTilePiece> TilePieces(int bw, int bh, TEdges m, int ox, int oy, int W, int H, int maxX, int maxY) {
    std::vector<TTilePiece> pieces;
    if (bw <= 0 || bh <= 0 || W <= 0 || H <= 0) return pieces;
    LimitMargins(m.left, m.right, bw, W);
    LimitMargins(m.top, m.bottom, bh, H);
    ox = LimitOrigin(ox, bw, m.right);
    oy = LimitOrigin(oy, bh, m.bottom);
    // The clip is cut to the area so that both loops stop on reaching it, where a right or bottom
    // margin piece may be 0 wide.
    maxX = std::min(maxX, W);
    maxY = std::min(maxY, H);
    // The first row shows the bitmap from the origin down and ends where the bottom margin begins
    // when the area ends within the bitmap.
    int srcTop = -oy, rowHeight = std::min(bh + oy, H) - m.bottom;
    for (int y = 0; y < maxY;) {
        int srcLeft = -ox, colWidth = std::min(bw + ox, W) - m.right;
        for (int x = 0; x < maxX;) {
            pieces.push_back(TTilePiece{x, y, srcLeft, srcTop, colWidth, rowHeight});
            x += colWidth;
            // Middle pieces repeat the bitmap between its margins, cut short at the area's right
            // margin; once x reaches that margin, one right-margin piece ends the row.
            if (x < W - m.right) {
                srcLeft = m.left;
                colWidth = std::min(bw - m.right - m.left, W - m.right - x);
            } else {
                srcLeft = bw - m.right;
                colWidth = m.right;
            }
        }
        y += rowHeight;
        if (y < H - m.bottom) {
            srcTop = m.top;
            rowHeight = std::min(bh - m.bottom - m.top, H - m.bottom - y);
        } else {
            srcTop = bh - m.bottom;
            rowHeight = m.bottom;
        }
    }
    return pieces;
}

TWindowPart BorderHitTest(const TFormSizing& s, bool canSize, int x, int y, int width, int height) {
    if (!canSize) return wpClient;
    const TEdges& b = s.Border;
    const bool heightFixed = s.MinClientHeight == s.MaxClientHeight;
    TWindowPart part = wpClient;
    // Unless the height is locked, the rows within the top and bottom borders are the top and
    // bottom edges.
    if (!heightFixed) part = y < b.top ? wpTop : y < height - b.bottom ? wpClient : wpBottom;
    if (s.MinClientWidth == s.MaxClientWidth) return part;
    if (part == wpClient) {
        if (x < b.left)
            part = wpLeft;
        else if (x >= width - b.right)
            part = wpRight;
        // A side edge becomes a corner within 10 pixels below the top border or within the last 10
        // rows; with a locked height there are no corners.
        if (part == wpClient || heightFixed) return part;
        const bool left = part == wpLeft;
        if (y < b.top + 10) return left ? wpTopLeft : wpTopRight;
        if (y >= height - 10) return left ? wpBottomLeft : wpBottomRight;
        return part;
    }
    // On the top or bottom edge the corners likewise reach 10 pixels past the left border or into
    // the last 10 columns.
    if (Vertical(part)) {
        const bool top = part == wpTop;
        if (x < b.left + 10) return top ? wpTopLeft : wpBottomLeft;
        if (x >= width - 10) return top ? wpTopRight : wpBottomRight;
    }
    return part;
}

TBox SizeBorder(const TFormSizing& s, TBox r, TSizingEdge edge, int width, int height) {
    const bool leftEdge = edge == seLeft || edge == seTopLeft || edge == seBottomLeft;
    const bool topEdge = edge == seTop || edge == seTopLeft || edge == seTopRight;
    const int baseX = s.Border.left + s.Border.right, baseY = s.Border.top + s.Border.bottom;
    auto setWidth = [&](int w) {
        if (leftEdge)
            r.left = r.right - w;
        else
            r.right = r.left + w;
    };
    // The width is snapped only when it changed and the dragged edge is not purely vertical.
    if (r.right - r.left != width && edge != seTop && edge != seBottom)
        setWidth(baseX + SnapClient(r.right - r.left, baseX, s.MinClientWidth, s.CollapsedWidth, s.SizeStepX));
    // When the height is snapped as well, the snapped width stands as is, collapsed or above
    // MaxClientWidth. Only a drag that leaves the height unchanged clamps the width into the
    // client limits, which lifts a collapsed width back to the minimum.
    const bool sizingHeight = r.bottom - r.top != height && edge != seLeft && edge != seRight;
    if (sizingHeight) {
        const int h = baseY + SnapClient(r.bottom - r.top, baseY, s.MinClientHeight, s.CollapsedHeight, s.SizeStepY);
        if (topEdge)
            r.top = r.bottom - h;
        else
            r.bottom = r.top + h;
    } else {
        // The side being dragged gives way, so the other one stays where it is.
        const int client = r.right - r.left - baseX;
        setWidth(baseX + std::clamp(client, s.MinClientWidth, std::max(s.MinClientWidth, s.MaxClientWidth)));
    }
    return r;
}

void ClampPosition(const TPlacementLimits& l, int& x, int& y, int width) {
    if (l.InParent) {
        // Within a parent, the left edge stays between 32 - width and ParentWidth - 32, and the
        // top between -16 and ParentHeight - 16. If the bounds cross, the lower one wins.
        x = std::max(32 - width, std::min(x, l.ParentWidth - 32));
        y = std::max(-16, std::min(y, l.ParentHeight - 16));
    } else {
        // The desktop box already holds the 32 and 16 offsets from DesktopLimitsOf.
        x = std::max(l.Desktop.left - width, std::min(x, l.Desktop.right));
        y = std::max(l.Desktop.top, std::min(y, l.Desktop.bottom));
    }
}

TBox DesktopLimitsOf(const std::vector<TBox>& screens) {
    // No screens gives an all-zero box.
    if (screens.empty()) return TBox{};
    TBox u = screens.front();
    for (const TBox& s : screens) {
        u.left = std::min(u.left, s.left);
        u.top = std::min(u.top, s.top);
        u.right = std::max(u.right, s.right);
        u.bottom = std::max(u.bottom, s.bottom);
    }
    // Screens {0, 0, 1280, 1024} and {1280, 100, 2560, 1124} unite to {0, 0, 2560, 1124} and give
    // {32, -16, 2528, 1108}.
    return TBox{u.left + 32, u.top - 16, u.right - 32, u.bottom - 16};
}
