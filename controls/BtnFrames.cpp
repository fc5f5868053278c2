/*
 * Draws solid fills, edges, gradients, arrows and the thirteen button frame styles with GDI on a
 * device context. Fills go through FillSolid, which paints an opaque, textless ExtTextOut over the
 * rectangle in a temporary background colour and then restores the old one; DrawArrow uses the
 * same call for each span. DrawFrameStyle builds each look from nested Edge rings, shrinking the
 * rectangle by one pixel per ring, and then fills the face. The canvas overloads call Changing
 * first and draw only when the canvas then has a handle.
 */
#include "controls/BtnFrames.h"

namespace {

constexpr TColor kBlack = 0;

// Only the low 24 bits of the colour are passed to SetPixelV.
void Pixel(HDC dc, int x, int y, TColor c) { SetPixelV(dc, x, y, c & 0xFFFFFF); }

void Fill(HDC dc, int l, int t, int r, int b, TColor c) {
    // Empty or inverted rectangles are skipped rather than passed to FillSolid.
    if (r <= l || b <= t) return;
    FillSolid(dc, RECT{l, t, r, b}, c);
}

// There is no size check, so a tiny rectangle may come out inverted; Fill and Edge then draw
// nothing for it.
RECT Shrink(const RECT& r) { return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

void BlackFrame(HDC dc, const RECT& r) { Edge(dc, r, kBlack, kBlack); }

// Line from (l+1, b-2) up to (l+1, t+1) and on to (r-1, t+1), last point excluded.
void InnerTopLeft(HDC dc, const RECT& r, TColor c) {
    Fill(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 1, c);
    Fill(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 2, c);
}

void TopLeftLines(HDC dc, const RECT& r, TColor c) {
    // Top row and left column on the rectangle's own border, both including the top-left corner
    // pixel.
    Fill(dc, r.left, r.top, r.right, r.top + 1, c);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom, c);
}

// Black bottom and right lines; returns the rectangle reduced at both.
RECT Shadow(HDC dc, const RECT& r) {
    // For 0,0,10,8 this turns row 7 and column 9 black and returns 0,0,9,7.
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, kBlack);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, kBlack);
    return RECT{r.left, r.top, r.right - 1, r.bottom - 1};
}

// The raised face of the Gol styles: bevel, inner bevel, face, and a tinted corner.
void GolFace(HDC dc, RECT r, const TColorSet& s, double cornerTint) {
    // Outer ring with a brighter top-left pixel, then the inner ring, then the face; after two
    // shrinks the pixel at (right, bottom) is the inner ring's bottom-right corner, e.g. (8,6) for
    // 0,0,10,8.
    Edge(dc, r, s.Light, s.Dark);
    Pixel(dc, r.left, r.top, s.Tint(1.75));
    r = Shrink(r);
    Edge(dc, r, s.Tint(-0.3), s.Tint(0.25));
    r = Shrink(r);
    FillSolid(dc, r, s.Face);
    Pixel(dc, r.right, r.bottom, s.Tint(cornerTint));
}

// The shadow takes the bottom row and right column, so the bevel sits in what is left: for
// 0,0,10,8 the tinted corner ends at (7,5).
void Gol3D(HDC dc, const RECT& r, const TColorSet& s) { GolFace(dc, Shadow(dc, r), s, 0.5); }

void GlassFill(HDC dc, const RECT& r, const TColorSet& s) {
    // A is the face darkened by 3 and B the dark colour darkened by 7; for face 128 with dark 85
    // that gives 125 and 78.
    TColor a = Shift(s.Face, -3), b = Shift(s.Dark, -7);
    int h = r.bottom - r.top;
    // An empty height draws nothing, and a one-row rectangle gets only the A row.
    if (h <= 0) return;
    Fill(dc, r.left, r.top, r.right, r.top + 1, a);
    if (h > 1) Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, b);
    // Side pixels between the top and bottom rows get a blend of A and B weighted by
    // GlassSideWeight for their row.
    for (int l = 1; l <= h - 2; ++l) {
        TColor c = Blend(a, b, GlassSideWeight(l, h));
        Pixel(dc, r.left, r.top + l, c);
        Pixel(dc, r.right - 1, r.top + l, c);
    }
    // The bands lie where they would over the whole height; only the top and
    // bottom rows keep A and B.
    const TColor a2 = Shift(a, -30), b2 = Shift(b, -30);
    // Interior rows run one pixel in from both sides, so the side pixels stay, and TwoBandRow is
    // given the full height h rather than the interior's.
    for (int row = 1; row <= h - 2; ++row)
        Fill(dc, r.left + 1, r.top + row, r.right - 1, r.top + row + 1, TwoBandRow(a2, b2, row, h));
}

}  // namespace

// Maps a style to its enumerator name for messages; the names array must follow the enum order,
// and values outside it give "?".
const char* BtnFrameStyleName(TBtnFrameStyle s) {
    static const char* const names[] = {"FS_Bitmap",     "FS_Transparent", "FS_Gol3D",  "FS_Gol3D2",   "FS_GolFlat",
                                        "FS_GolFlat2",   "FS_GolGradient", "FS_Raised", "FS_Engraved", "FS_Plain",
                                        "FS_FlatBorder", "FS_Glass",       "FS_Glass2"};
    return (s >= 0 && s < kBtnFrameStyleCount) ? names[s] : "?";
}

void FillSolid(HDC dc, const RECT& r, TColor c) {
    // ETO_OPAQUE with no text paints only the rectangle in the background colour; the previous
    // colour is put back afterwards.
    COLORREF old = SetBkColor(dc, ColorToRGB(c));
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void Edge(HDC dc, const RECT& r, TColor c1, TColor c2) {
    // Example of the corner split: for 0,0,4,3, c1 covers (0,0) to (2,0) and (0,1), while c2
    // covers column 3 and the whole of row 2.
    if (r.right <= r.left || r.bottom <= r.top) return;
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, c1);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, c1);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, c2);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, c2);
}

void FrameFill(HDC dc, const RECT& r, TColor frame, TColor fill) {
    // The frame comes first, then the inside one pixel in; a rectangle under 3 pixels across gets
    // only the frame.
    Edge(dc, r, frame, frame);
    Fill(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, fill);
}

void VerticalGradient(HDC dc, const RECT& r, TColor bottom, TColor top) {
    int n = r.bottom - r.top;
    // With fewer than two rows the divisor n-1 would be zero.
    if (n < 2) return;
    // The weight passed with bottom rises from 0 on the top row to 256 on the last; for 5 rows,
    // row 2 gets 2*256/4 = 128, halfway.
    for (int i = 0; i < n; ++i)
        Fill(dc, r.left, r.top + i, r.right, r.top + i + 1, Blend(bottom, top, i * 256 / (n - 1)));
}

void VerticalGradient(TCanvas& canvas, const RECT& r, TColor bottom, TColor top) {
    // Announced first: the owner may make shared pixels private, or rebind.
    canvas.Changing();
    // If there is still no handle after Changing, nothing is drawn.
    if (canvas.Handle()) VerticalGradient(canvas.Handle(), r, bottom, top);
}

void TwoBandFill(HDC dc, const RECT& r, TColor top, TColor bottom) {
    int h = r.bottom - r.top;
    // Each row gets the colour TwoBandRow picks for it out of h rows; an empty or inverted height
    // draws nothing.
    for (int row = 0; row < h; ++row)
        Fill(dc, r.left, r.top + row, r.right, r.top + row + 1, TwoBandRow(top, bottom, row, h));
}

void DrawArrow(HDC dc, int x, int y, bool compact, TColor colour, int direction, int size) {
    COLORREF old = 0;
    // kKeepBackground leaves the context's current background colour in place, so the spans take
    // whatever colour was set last.
    if (colour != kKeepBackground) old = SetBkColor(dc, ColorToRGB(colour));
    // Each span is painted as an opaque, textless rectangle in the background colour.
    for (const TSpan& s : ArrowSpans(x, y, compact, direction, size)) {
        RECT r{s.left, s.top, s.right, s.bottom};
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }
    if (colour != kKeepBackground) SetBkColor(dc, old);
}

void DrawFrameStyle(TBtnFrameStyle style, HDC dc, const RECT& rect, int state, const TColorSet& s) {
    // Any state other than 1 draws the normal look.
    const bool pressed = state == 1;
    RECT r = rect;
    switch (style) {
        case FS_Bitmap:
        case FS_Transparent:
            // These two styles leave the surface untouched.
            return;
        case FS_Gol3D:
            if (!pressed) return Gol3D(dc, r, s);
            // Pressed: a black frame around the face, then dark lines just inside its top and left
            // sides.
            FrameFill(dc, r, kBlack, s.Face);
            InnerTopLeft(dc, r, s.Dark);
            return;
        case FS_Gol3D2:
            if (!pressed) return Gol3D(dc, r, s);
            // Pressed: dark top and left, black bottom and right, and the face one pixel in.
            Edge(dc, r, s.Dark, kBlack);
            FillSolid(dc, Shrink(r), s.Face);
            return;
        case FS_GolFlat:
            if (pressed) {
                // Pressed: black lines on the top and left edges, then a dark frame around the
                // face in the rest, shifted one pixel right and down.
                TopLeftLines(dc, r, kBlack);
                FrameFill(dc, RECT{r.left + 1, r.top + 1, r.right, r.bottom}, s.Dark, s.Face);
                return;
            }
            GolFace(dc, r, s, 0.55);
            return;
        case FS_GolFlat2: {
            // The bands are the face lightened by 6 and darkened by 4, which gives 134 and 124 for
            // face 128.
            TColor top = Shift(s.Face, 6), bottom = Shift(s.Face, -4);
            if (pressed) {
                TopLeftLines(dc, r, s.Dark);
                TwoBandFill(dc, RECT{r.left + 1, r.top + 1, r.right, r.bottom}, top, bottom);
                return;
            }
            Edge(dc, r, s.Light, s.Dark);
            Pixel(dc, r.left, r.top, s.Tint(1.75));
            RECT inner = Shrink(r);
            // Unlike in GolFace, the inner ring's top and left lines are black here.
            Edge(dc, inner, kBlack, s.Tint(0.25));
            inner = Shrink(inner);
            Pixel(dc, inner.right, inner.bottom, s.Tint(0.55));
            // The band fill starts at (1,1), painting over the inner ring's black top and left
            // lines, and stops short of its right and bottom lines and of the tinted corner.
            TwoBandFill(dc, RECT{r.left + 1, r.top + 1, inner.right, inner.bottom}, top, bottom);
            return;
        }
        case FS_GolGradient:
            if (pressed) {
                BlackFrame(dc, r);
                InnerTopLeft(dc, r, s.Dark);
                // Pressed: a gradient from Tint(0.5) on the top row down to Tint(-0.5) on the
                // bottom row, inside the black frame and the dark inner lines.
                VerticalGradient(dc, RECT{r.left + 2, r.top + 2, r.right - 1, r.bottom - 1}, s.Tint(-0.5), s.Tint(0.5));
                return;
            }
            // Unpressed, this takes the Gol3D steps with a gradient, from Tint(0.55) at the top to
            // Tint(-0.1) at the bottom, in place of the solid face.
            r = Shadow(dc, r);
            Edge(dc, r, s.Light, s.Dark);
            r = Shrink(r);
            Edge(dc, r, s.Tint(-0.3), s.Tint(0.25));
            r = Shrink(r);
            VerticalGradient(dc, r, s.Tint(-0.1), s.Tint(0.55));
            // The corner pixel is drawn after the gradient, on the inner ring's bottom-right
            // corner.
            Pixel(dc, r.right, r.bottom, s.Tint(0.5));
            return;
        case FS_Raised:
            // Pressed swaps the bevel colours, so the same face looks sunken.
            if (pressed)
                Edge(dc, r, s.Dark, s.Light);
            else
                Edge(dc, r, s.Light, s.Dark);
            FillSolid(dc, Shrink(r), s.Face);
            return;
        case FS_Engraved:
            // A sunken outer ring, then inside it either a raised ring with the face or, when
            // pressed, black top and left lines with the face starting one pixel further in.
            Edge(dc, r, s.Dark, s.Light);
            r = Shrink(r);
            if (pressed) {
                TopLeftLines(dc, r, kBlack);
                Fill(dc, r.left + 1, r.top + 1, r.right, r.bottom, s.Face);
                return;
            }
            Edge(dc, r, s.Light, s.Dark);
            FillSolid(dc, Shrink(r), s.Face);
            return;
        case FS_Plain:
            FillSolid(dc, r, s.Face);
            return;
        case FS_FlatBorder:
            BlackFrame(dc, r);
            if (pressed) {
                // Pressed: the face is filled from (2,2), and dark lines go just inside the black
                // frame's top and left sides.
                Fill(dc, r.left + 2, r.top + 2, r.right - 1, r.bottom - 1, s.Face);
                InnerTopLeft(dc, r, s.Dark);
                return;
            }
            r = Shrink(r);
            // If the inside is 2 pixels or less across, a frame would leave no face, so it is all
            // filled with the light tint; a 4 by 4 rectangle gives a 2 by 2 inside.
            if (r.right - r.left > 2 && r.bottom - r.top > 2)
                FrameFill(dc, r, s.Tint(1.4), s.Face);
            else
                Fill(dc, r.left, r.top, r.right, r.bottom, s.Tint(1.4));
            return;
        case FS_Glass:
            // The glass style looks the same in every state.
            GlassFill(dc, r, s);
            return;
        case FS_Glass2:
            // A light-tinted outer ring with a brighter corner and a black and darker inner ring,
            // then black over the rest; the face-coloured corner pixel lies on the inner ring,
            // outside that fill.
            Edge(dc, r, s.Tint(0.7), kBlack);
            Pixel(dc, r.left, r.top, s.Tint(2));
            r = Shrink(r);
            Edge(dc, r, kBlack, s.Tint(-0.7));
            r = Shrink(r);
            Pixel(dc, r.right, r.bottom, s.Face);
            Fill(dc, r.left, r.top, r.right, r.bottom, kBlack);
            return;
    }
}

void DrawFrameStyle(TBtnFrameStyle style, TCanvas& canvas, const RECT& r, int state, const TColorSet& set) {
    // The canvas is told of the change first; drawing happens only if it has a handle.
    canvas.Changing();
    if (canvas.Handle()) DrawFrameStyle(style, canvas.Handle(), r, state, set);
}
