#pragma once
// A non-visual owner of one bitmap strip that several controls draw from.
#include <functional>

#include "controls/DIBmp.h"

class TDIBmpList {
public:
    TDIBmpList();
    TDIBmpList(const TDIBmpList&) = delete;
    TDIBmpList& operator=(const TDIBmpList&) = delete;

    TDIBmp& Glyph() { return FGlyph; }
    // Takes a copy (the pixels stay shared until either side writes).
    void SetGlyph(const TDIBmp* glyph) { FGlyph.Assign(glyph); }
    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int w) { FDefaultWidth = w; }
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int h) { FDefaultHeight = h; }

    // Fires after the glyph changed, so that controls repaint.
    std::function<void(TDIBmpList*)> OnChange;

private:
    void GlyphChanged();

    TDIBmp FGlyph;
    int FDefaultWidth = 0, FDefaultHeight = 0;
};
