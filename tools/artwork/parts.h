#pragma once
// Pieces that the background and the strips share, so that a slot, a button face or a
// display looks the same wherever it is drawn.
#include <memory>
#include <string>

#include "tools/artwork/artwork.h"
#include "tools/artwork/layout.h"
#include "tools/artwork/text.h"

struct TFonts {
    explicit TFonts(const std::string& folder);
    std::unique_ptr<TFont> Label;    // control labels, 7 px condensed bold capitals
    std::unique_ptr<TFont> Title;    // section titles
    std::unique_ptr<TFont> Display;  // LCD text
    std::unique_ptr<TFont> Logo;     // the product name
    std::unique_ptr<TFont> Small;    // the line under the name
    std::unique_ptr<TFont> Button;   // words on the smallest buttons, set tight
};

// A dark recess with a lit lower edge, as if cut into the panel.
void DrawRecess(TRaster& r, double left, double top, double right, double bottom, double radius, const TTheme& t);
// A slider's slot, the full 184 × 12 of the slider at (x, y), with its name inside.
void DrawSliderSlot(TRaster& r, int x, int y, const std::string& label, const TTheme& t, const TFonts& f);
// A raised button face filling (0, 0, w, h); down looks pressed in.
void DrawButtonFace(TRaster& r, int w, int h, bool down, const TTheme& t);
