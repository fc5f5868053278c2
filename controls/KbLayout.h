// Portable geometry of the piano keyboard: the twelve key rectangles of one octave
// picture, where each note lies for a given scroll offset, which key a point hits
// and how hard, and which octave pictures a strip of the control needs.
//
// Horizontal pictures run from C at the left; vertical ones from C at the bottom.
// Offset is the unrotated x of the first shown key (horizontal) or the control's
// height minus that key's bottom (vertical).
#pragma once

#include "controls/SliderModel.h"

struct TKeyBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool operator==(const TKeyBox&) const = default;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

constexpr bool IsBlackKey(int semitone) {
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

// Octave and semitone of a note, also for negative notes.
constexpr int OctaveOf(int note) { return note >= 0 ? note / 12 : -((-note + 11) / 12); }
constexpr int SemitoneOf(int note) { return note - OctaveOf(note) * 12; }

class TKbLayout {
public:
    // One octave picture's size.
    int DefaultWidth = 0, DefaultHeight = 0;
    TTrackBarOrientation Orientation = trHorizontal;

    // r is given as in a horizontal picture; a bottom of -1 reaches the picture's
    // lower edge. A vertical layout stores it turned so that low notes lie at the
    // bottom, so the picture must be sized before the keys are set.
    void SetKeyRect(int semitone, TKeyBox r);
    // White keys side by side from x 0; black keys (C#, D#, F#, G#, A#) at the
    // given positions.
    void BuildLayout(int whiteWidth, int blackWidth, const int blackPositions[5], int blackHeight);
    // Black keys centred across the boundaries after C, D, F, G and A, shifted
    // by shift pixels, the outer ones of each group one pixel further out.
    void BuildStandardLayout(int whiteWidth, int blackWidth, int shift, int blackHeight);

    const TKeyBox& Key(int semitone) const { return FKeys[semitone]; }
    // The note's key in control coordinates.
    TKeyBox KeyRect(int note, int offset, int gutter) const;
    // x, y relative to the first octave's picture (horizontal: x from its left;
    // vertical: y from its bottom, so inside is y < 0). -1 before the first
    // octave; the octave's C when no key holds the point. velocity is 0 at the key's
    // top edge and 127 at its lower end.
    int HitTest(int x, int y, int& velocity) const;

    // The octave pictures (first..last) that cover the span from..to-1 along the
    // keyboard, and where picture k goes.
    void PicturesFor(int from, int to, int offset, int& first, int& last) const;
    int PicturePos(int k, int offset) const;

private:
    TKeyBox FKeys[12];
};
