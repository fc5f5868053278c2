// artwork: draws the plug-in editor's background and picture lists.
//   artwork <folder>                 writes Back.bmp and one <list>.png per list there
//   artwork --sheet <file.png>       writes the contact sheet instead
//   --fonts <folder>                 where the DejaVu fonts are (default: Debian's folder)
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/artwork/artwork.h"
#include "tools/artwork/image_files.h"

int main(int argc, char** argv) {
    std::string folder, sheet, fonts = kDefaultFontFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sheet" && i + 1 < argc) {
            sheet = argv[++i];
        } else if (a == "--fonts" && i + 1 < argc) {
            fonts = argv[++i];
        } else if (!a.empty() && a[0] != '-' && folder.empty()) {
            folder = a;
        } else {
            std::fprintf(stderr, "usage: artwork <folder> | --sheet <file.png> [--fonts <folder>]\n");
            return 2;
        }
    }
    if (folder.empty() == sheet.empty()) {
        std::fprintf(stderr, "usage: artwork <folder> | --sheet <file.png> [--fonts <folder>]\n");
        return 2;
    }
    try {
        const TTheme theme;
        const TArtwork art = MakeArtwork(theme, fonts);
        if (!sheet.empty()) {
            WriteFile(sheet, EncodePng(MakeContactSheet(art, theme, fonts), TPngKind::pkRgb));
            return 0;
        }
        for (const TArtFile& f : EncodeArtwork(art)) WriteFile(folder + "/" + f.Name, f.Bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artwork: %s\n", e.what());
        return 1;
    }
    return 0;
}
