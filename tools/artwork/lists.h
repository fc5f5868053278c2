#pragma once
#include <vector>

#include "tools/artwork/parts.h"

// Every picture list, in the order the plug-in declares them.
std::vector<TArtList> MakeLists(const TTheme& theme, const TFonts& fonts);
// The panel's background: sections, knob caps and scales, slots, bezels and labels.
TRaster MakeBackground(const TTheme& theme, const TFonts& fonts);
