#pragma once
// The plug-in editor's artwork, drawn by code: the panel's background with the label of
// every control, and one picture strip per list the controls draw from.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artwork/raster.h"

// Colours of the whole panel; change one and every picture follows.
struct TTheme {
    std::uint32_t Panel = 0x1E1A26;        // between the sections
    std::uint32_t Section = 0x2C2637;      // a section's face
    std::uint32_t SectionEdge = 0x443B55;  // its lit upper edge
    std::uint32_t Title = 0xB7A6DC;        // section titles
    std::uint32_t Label = 0xD2CCDD;        // control labels
    std::uint32_t Accent = 0xFFA53C;       // lit things: LEDs, pressed keys, the name's end
    std::uint32_t AccentDim = 0x2C1D10;    // unlit LED segments
    std::uint32_t Display = 0x120D0A;      // LED and LCD faces
    std::uint32_t Slot = 0x110E16;         // slider slots and recesses
    std::uint32_t SlotText = 0x786D8E;     // names written inside a slot
    std::uint32_t Scale = 0x7D7391;        // the dots around a knob
    std::uint32_t CapLight = 0xF1ECE0;     // knobs with a dark pointer
    std::uint32_t CapLightLow = 0xB3AB9C;
    std::uint32_t CapDark = 0x4A4358;  // knobs with a light pointer
    std::uint32_t CapDarkLow = 0x1D1924;
    std::uint32_t Button = 0x4A4359;
    std::uint32_t ButtonLow = 0x2D2837;
    std::uint32_t Ivory = 0xF4F0E8;  // white keys
    std::uint32_t IvoryLow = 0xD3CCC0;
};

// Where the fonts are read from (fonts-dejavu-core and fonts-dejavu-extra).
constexpr const char* kDefaultFontFolder = "/usr/share/fonts/truetype/dejavu";

// One picture list: frames side by side, with alpha where the control composes it.
struct TArtList {
    std::string Name;
    int Frames, FrameWidth, FrameHeight;
    bool Alpha;
    TRaster Image;
};

struct TArtwork {
    TRaster Back;  // 413 × 246
    std::vector<TArtList> Lists;
    const TArtList& List(const std::string& name) const;
};

TArtwork MakeArtwork(const TTheme& theme, const std::string& fontFolder);

// The files as they ship: "Back.bmp" and "<list>.png", in a fixed order.
struct TArtFile {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
};
std::vector<TArtFile> EncodeArtwork(const TArtwork& art);

// Every list's frames and the background at twice their size, and the panel put
// together with its controls at their defaults, on one page.
TRaster MakeContactSheet(const TArtwork& art, const TTheme& theme, const std::string& fontFolder);
