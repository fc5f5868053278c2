/*
 * Wraps one FreeType library and face opened at a fixed pixel size, and measures and draws byte
 * strings into a TRaster. The constructor loads the face and reads the cap height from the hinted
 * 'H'. Measure and Draw walk the string byte by byte with the same light hinting and the same
 * rounded advance plus Tracking. That shared pen arithmetic is what lets DrawCentred start the pen
 * half the measured width left of the centre.
 */
#include "tools/artwork/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace {

// Light hinting snaps only vertically: capitals and x-heights sit on whole rows while
// the glyphs keep their shapes, which reads better than full hinting at these sizes.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

}  // namespace

TFont::TFont(const std::string& file, int pixelSize) {
    if (FT_Init_FreeType(&FLibrary) != 0) throw std::runtime_error("FreeType cannot start");
    if (FT_New_Face(FLibrary, file.c_str(), 0, &FFace) != 0) {
        // The library is released here because the destructor does not run when the constructor
        // throws.
        FT_Done_FreeType(FLibrary);
        throw std::runtime_error("cannot read the font " + file);
    }
    FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(pixelSize));
    // Metrics are in 26.6 fixed point, so shifting by 6 gives whole pixels; if 'H' cannot be
    // loaded the cap height stays 0.
    if (FT_Load_Char(FFace, 'H', kLoadFlags) == 0)
        FCapHeight = static_cast<int>(FFace->glyph->metrics.horiBearingY >> 6);
}

TFont::~TFont() {
    FT_Done_Face(FFace);
    FT_Done_FreeType(FLibrary);
}

int TFont::Measure(const std::string& text) const {
    int w = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(FFace, ch, kLoadFlags) != 0) continue;
        // Adding 32 before the shift rounds the 26.6 advance to the nearest pixel: 480 (7.5 px)
        // becomes 8. A glyph that fails to load adds nothing.
        w += static_cast<int>((FFace->glyph->advance.x + 32) >> 6) + Tracking;
    }
    // Tracking follows every glyph but the last, so it is taken off once: "AB" with advances 5 and
    // 6 and Tracking 1 measures 5+1+6+1-1 = 12.
    return text.empty() ? 0 : w - Tracking;
}

int TFont::Draw(TRaster& target, int x, int baseline, const std::string& text, const TRgba& colour) const {
    for (unsigned char ch : text) {
        if (FT_Load_Char(FFace, ch, kLoadFlags | FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = FFace->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                // Rows can be padded, so each starts at row * pitch rather than row * width. Zero
                // coverage is skipped, and the rest blends with opacity v/255.
                const unsigned char v = bm.buffer[row * bm.pitch + col];
                if (v)
                    target.Blend(x + g->bitmap_left + static_cast<int>(col),
                                 baseline - g->bitmap_top + static_cast<int>(row), colour, v / 255.0);
            }
        x += static_cast<int>((g->advance.x + 32) >> 6) + Tracking;
    }
    return x;
}

void TFont::DrawCentred(TRaster& target, int cx, int baseline, const std::string& text, const TRgba& colour) const {
    Draw(target, cx - Measure(text) / 2, baseline, text, colour);
}
