/*
 * Draws the background and the picture lists from one theme and one font set, looks up a list by
 * name, and encodes everything as shipped files: Back.bmp first, then one PNG per list in list
 * order, with alpha only where the list has it.
 */
#include "tools/artwork/artwork.h"

#include <stdexcept>

#include "tools/artwork/image_files.h"
#include "tools/artwork/lists.h"

const TArtList& TArtwork::List(const std::string& name) const {
    for (const TArtList& l : Lists)
        if (l.Name == name) return l;
    // A name that matches no list throws instead of returning a default.
    throw std::out_of_range("no picture list " + name);
}

TArtwork MakeArtwork(const TTheme& theme, const std::string& fontFolder) {
    const TFonts fonts(fontFolder);
    TArtwork art;
    art.Back = MakeBackground(theme, fonts);
    art.Lists = MakeLists(theme, fonts);
    return art;
}

std::vector<TArtFile> EncodeArtwork(const TArtwork& art) {
    std::vector<TArtFile> files;
    files.push_back({"Back.bmp", EncodeBmp(art.Back)});
    for (const TArtList& l : art.Lists)
        files.push_back({l.Name + ".png", EncodePng(l.Image, l.Alpha ? TPngKind::pkRgba : TPngKind::pkRgb)});
    return files;
}
