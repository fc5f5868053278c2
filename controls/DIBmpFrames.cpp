// TDIBmp: a bitmap cut into equal frames, composed onto 24-bit images by draw mode.
#include "controls/DIBmp_private.h"

#include <algorithm>
#include <vector>

#include "controls/PixelOps.h"

// Only a TDIBmp source carries strip settings; from any other graphic the frame count and draw
// mode keep their current values.
void TDIBmp::Assign(const TGraphic* source) {
    // Before the base assignment, whose change notification must see the new frames.
    if (auto* strip = dynamic_cast<const TDIBmp*>(source)) {
        FILCount = strip->FILCount;
        FDrawMode = strip->FDrawMode;
    }
    TDIB::Assign(source);
}

void TDIBmp::SetILCount(int n) {
    // The value is stored as given, negative included; the tests show a negative count read as a
    // frame width, so -21 on a 168-pixel strip gives 8 frames.
    FILCount = n;
    Changed();
}

void TDIBmp::DrawTo(TDIB& target, int x, int y, const TFrameRect& s) {
    if (Empty() || target.Empty() || target.BitCount() != 24) return;
    // Never touch memory outside either image, whatever the caller passed.
    // In 64 bits so that no int the caller passes can overflow the clipping.
    std::int64_t SX = s.Left, SY = s.Top, W = s.Width, H = s.Height, X = x, Y = y;
    // A source rectangle starting left of the image loses its hidden part and the draw point moves
    // right: Left -2, Width 5, x 0 becomes Left 0, Width 3, x 2.
    if (SX < 0) {
        W += SX;
        X -= SX;
        SX = 0;
    }
    if (SY < 0) {
        H += SY;
        Y -= SY;
        SY = 0;
    }
    if (X < 0) {
        W += X;
        SX -= X;
        X = 0;
    }
    if (Y < 0) {
        H += Y;
        SY -= Y;
        Y = 0;
    }
    // Width is cut to what both images still have past their starts: a 2-wide frame drawn at x 3
    // on a 4-wide target gets W = min(2, 2, 1) = 1.
    W = std::min({W, Width() - SX, target.Width() - X});
    H = std::min({H, Height() - SY, target.Height() - Y});
    if (W <= 0 || H <= 0) return;
    // After clipping, each value lies within one image's dimensions, so narrowing back to int
    // loses nothing.
    const int sx = static_cast<int>(SX), sy = static_cast<int>(SY), w = static_cast<int>(W), h = static_cast<int>(H);
    x = static_cast<int>(X);
    y = static_cast<int>(Y);

    if (DrawMode() == dmTransparent || DrawMode() == dmAlphaBlend) {
        const bool transparent = DrawMode() == dmTransparent;
        // A source depth that does not match the mode, such as alpha blending an 8-bit strip,
        // draws nothing rather than falling back to a copy.
        if (BitCount() != (transparent ? 8 : 32)) return;
        // A still-compressed image holds run-length bytes rather than rows, so it is made plain
        // before rows are indexed.
        if (Image().Compressed) MakeUnique(true);
        FlushGdi();
        const std::uint8_t* src = Image().Bits;
        std::uint8_t* dst = target.Bits();
        const auto* table = reinterpret_cast<const std::uint8_t*>(Image().ColorTable.data());
        for (int r = 0; r < h; ++r) {
            // Offsets are computed in size_t so height times stride cannot overflow int; 8-bit
            // sources step one byte per pixel, 32-bit ones four, and the 24-bit target three.
            const std::uint8_t* srow = src + static_cast<std::size_t>(sy + r) * WidthBytes();
            std::uint8_t* drow = dst + static_cast<std::size_t>(y + r) * target.WidthBytes() + 3 * x;
            if (transparent)
                TransparentRow(srow + sx, drow, w, TransparentIndex(), table);
            else
                AlphaRow(srow + 4 * sx, drow, w);
        }
        return;
    }
    // Every other mode copies through the drawing layer onto the target's canvas, using the
    // rectangle already clipped above.
    DrawRect(target.Canvas().Handle(), x, y, TFrameRect{sx, sy, w, h});
}

void TDIBmp::DrawNumber(HDC dc, int x, int y, int positions, int value) {
    const std::vector<int> frames = NumberFrames(positions, value);
    const int fw = FrameWidth();
    // Glyphs are placed one frame width apart from x, one per frame index that NumberFrames
    // returns.
    for (std::size_t i = 0; i < frames.size(); ++i) DrawFrame(dc, x + static_cast<int>(i) * fw, y, frames[i]);
}
