/*
 * Builds and queries the piano keyboard's octave geometry. Twelve key boxes are stored in picture
 * coordinates, and are turned for vertical layouts when set. They are then shifted per octave and
 * offset to place notes, hit-test points and choose which octave pictures to draw. DefaultWidth,
 * DefaultHeight and Orientation must be set before SetKeyRect or BuildLayout, since the vertical
 * turn and a bottom of -1 read them.
 */
#include "controls/KbLayout.h"

namespace {

// Floor division, also for negative numerators.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Black keys first: where they overlap the white ones they win.
constexpr int kHitOrder[12] = {1, 3, 6, 8, 10, 0, 2, 4, 5, 7, 9, 11};

}  // namespace

void TKbLayout::SetKeyRect(int semitone, TKeyBox r) {
    // Semitones outside 0..11 are ignored.
    if (semitone < 0 || semitone > 11) return;
    if (Orientation == trHorizontal) {
        if (r.bottom == -1) r.bottom = DefaultHeight;
        FKeys[semitone] = r;
    } else {
        // Turning it makes a horizontal x a distance up from the bottom. With DefaultHeight 100, a
        // key at x 0..14 lands on rows 86..100.
        FKeys[semitone] =
            TKeyBox{r.top, DefaultHeight - r.right, r.bottom == -1 ? DefaultWidth : r.bottom, DefaultHeight - r.left};
    }
}

void TKbLayout::BuildLayout(int whiteWidth, int blackWidth, const int blackPositions[5], int blackHeight) {
    // x advances only on white keys. Black keys take blackPositions in order C#, D#, F#, G#, A#.
    int x = 0, black = 0;
    for (int s = 0; s < 12; ++s) {
        if (IsBlackKey(s)) {
            const int p = blackPositions[black++];
            SetKeyRect(s, TKeyBox{p, 0, p + blackWidth, blackHeight});
        } else {
            SetKeyRect(s, TKeyBox{x, 0, x + whiteWidth, -1});
            x += whiteWidth;
        }
    }
}

void TKbLayout::BuildStandardLayout(int w, int b, int shift, int blackHeight) {
    // For white 14, black 9 and shift 0, c is 6 and the black keys start at 7, 23, 49, 64 and 79.
    const int c = ((b + 3) >> 1) - shift;
    const int positions[5] = {w - c - 1, 2 * w - c + 1, 4 * w - c - 1, 5 * w - c, 6 * w - c + 1};
    BuildLayout(w, b, positions, blackHeight);
}

TKeyBox TKbLayout::KeyRect(int note, int offset, int gutter) const {
    // Negative notes work too: note -1 is octave -1, semitone 11.
    TKeyBox r = FKeys[SemitoneOf(note)];
    const int octave = OctaveOf(note);
    int dx, dy;
    if (Orientation == trHorizontal) {
        dx = octave * DefaultWidth - offset;
        dy = gutter;
    } else {
        dx = gutter;
        // Octave 0's picture ends at offset, and each higher octave lies one picture height
        // further up.
        dy = offset - (octave + 1) * DefaultHeight;
    }
    return TKeyBox{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

int TKbLayout::HitTest(int x, int y, int& velocity) const {
    // Guards the divisions and remainders below against a zero size.
    if (DefaultWidth <= 0 || DefaultHeight <= 0) return -1;
    int octave, along, across, depthOfBlack, depthOfWhite;
    if (Orientation == trHorizontal) {
        if (x < 0) return -1;
        octave = x / DefaultWidth;
        along = x % DefaultWidth;
        // The clamp lets a point above or below the picture still hit a key, at edge velocity.
        across = Clamp(y, 0, DefaultHeight - 1);
        // C# and C give the depths used for all black and all white keys.
        depthOfBlack = FKeys[1].bottom - FKeys[1].top;
        depthOfWhite = FKeys[0].bottom - FKeys[0].top;
    } else {
        // Row -1 is the first octave's bottom row, as drawn.
        if (y >= 0) return -1;
        // With height 100, y -1 is octave 0 at row 99, and y -101 is octave 1 at row 99.
        const int up = -y - 1;
        octave = up / DefaultHeight;
        along = DefaultHeight - 1 - up % DefaultHeight;
        across = Clamp(x, 0, DefaultWidth - 1);
        depthOfBlack = FKeys[1].right - FKeys[1].left;
        depthOfWhite = FKeys[0].right - FKeys[0].left;
    }
    // Black keys come first in the order, so where they overlap a white key they win.
    for (int s : kHitOrder) {
        const bool hit =
            Orientation == trHorizontal ? FKeys[s].Contains(along, across) : FKeys[s].Contains(across, along);
        if (!hit) continue;
        const int depth = IsBlackKey(s) ? depthOfBlack : depthOfWhite;
        // For example, depth 60 and across 30 give 64. A zero depth leaves velocity unchanged.
        if (depth > 0) velocity = across * 128 / depth;
        return octave * 12 + s;
    }
    // A point inside the picture but in no key answers the octave's C.
    return octave * 12;
}

void TKbLayout::PicturesFor(int from, int to, int offset, int& first, int& last) const {
    const int size = Orientation == trHorizontal ? DefaultWidth : DefaultHeight;
    if (size <= 0) {
        first = 0;
        last = -1;
        return;
    }
    if (Orientation == trHorizontal) {
        // FloorDiv takes a span reaching below zero into the octave before. With size 98 and
        // offset 0, from -10 to 200 gives pictures -1 through 2.
        first = FloorDiv(from + offset, size);
        last = FloorDiv(to - 1 + offset, size);
    } else {
        first = FloorDiv(from - offset, size);
        last = FloorDiv(to - 1 - offset, size);
    }
}

int TKbLayout::PicturePos(int k, int offset) const {
    // A growing offset moves horizontal pictures left and vertical pictures down.
    return Orientation == trHorizontal ? k * DefaultWidth - offset : k * DefaultHeight + offset;
}
