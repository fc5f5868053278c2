// What a wheel shows for its value, without drawing: the pointer of a line wheel
// and the frames of a wave wheel. A wheel without range (Max = Min) shows as at
// Min; a strip of no frames shows nothing.
#pragma once

struct TWheelPointer {
    double Angle;           // radians: 5π/4 at Min, through π/2, to −π/4 at Max
    double StartX, StartY;  // where the line starts, at StartOffset of the radius
    double TipX, TipY;      // on the rim
};

TWheelPointer LineWheelPointer(int value, int min, int max, int width, int height, double startOffset);

// The two side strokes of a big line: each half a pixel beside the main stroke and
// pulled in 0.3 pixel at both ends. x1, y1, x2, y2 per stroke.
struct TStroke {
    double X1, Y1, X2, Y2;
};
void BigLineSideStrokes(const TWheelPointer& p, TStroke out[2]);

// First is shown with weight Amount (0..256) over Second (−1: none).
// First is −1 when there is nothing to show.
struct TWavFrames {
    int First = -1;
    int Second = -1;
    int Amount = 256;
};
enum class TWavSmoothing { Blend, WholeFrames };
TWavFrames WavFrames(int value, int min, int max, int frameCount, TWavSmoothing smoothing);
