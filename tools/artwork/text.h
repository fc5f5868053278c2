#pragma once
// Text for the artwork through FreeType: one face at one pixel size, hinted so that
// strokes land on whole pixels at the 6 to 9 pixel sizes the panel uses.
#include <string>

#include "tools/artwork/raster.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

class TFont {
public:
    // Throws std::runtime_error naming the file when it cannot be read as a font.
    TFont(const std::string& file, int pixelSize);
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    // Extra pixels after each glyph.
    int Tracking = 0;

    // Advance width of the text in pixels.
    int Measure(const std::string& text) const;
    // Height of a capital letter above the baseline, in pixels.
    int CapHeight() const { return FCapHeight; }
    // Draws the text with its baseline at y starting at x; returns the pen's end.
    int Draw(TRaster& target, int x, int baseline, const std::string& text, const TRgba& colour) const;
    // Centred on cx.
    void DrawCentred(TRaster& target, int cx, int baseline, const std::string& text, const TRgba& colour) const;

private:
    FT_LibraryRec_* FLibrary = nullptr;
    FT_FaceRec_* FFace = nullptr;
    int FCapHeight = 0;
};
