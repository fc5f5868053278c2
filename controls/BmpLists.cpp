/*
 * Keeps the default size in step with the glyph and passes on each change the glyph reports
 * through OnChange.
 */
#include "controls/BmpLists.h"

TDIBmpList::TDIBmpList() {
    FGlyph.OnChange = [this](TGraphic*) { GlyphChanged(); };
}

void TDIBmpList::GlyphChanged() {
    // An empty glyph leaves the last sizes as they were.
    if (!FGlyph.Empty()) {
        FDefaultWidth = FGlyph.FrameWidth();
        FDefaultHeight = FGlyph.Height();
    }
    if (OnChange) OnChange(this);
}
