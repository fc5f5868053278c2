// Loading bitmaps from files: BMP and DIB, PNG with straight alpha, TGA, and the rest
// through the picture loader.
#include "controls/DIBmp_private.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
using detail::TNewImage;

// The one-argument form loads a TGA with read errors ignored.
void TDIB::LoadFromFile(const std::string& name) { LoadFromFile(name, TTgaReadErrors::teIgnore); }

// The loader is chosen by the upper-cased file extension; a PNG is opened as a file stream and
// handed to LoadPngFromStream.
void TDIB::LoadFromFile(const std::string& name, TTgaReadErrors tgaReadErrors) {
    const std::string ext = UpperFileExt(name);
    // ".DIB" is this class's own registered format: reading it through the picture
    // loader would come straight back here.
    if (ext == ".BMP" || ext == ".DIB") {
        TGraphic::LoadFromFile(name);
    } else if (ext == ".PNG") {
        TFileStream file(name, fmOpenRead);
        LoadPngFromStream(file);
    } else if (ext == ".TGA") {
        LoadTga(name, tgaReadErrors);
    } else {
        TPicture picture;
        picture.LoadFromFile(name);
        AssignPicture(&picture);
    }
    // Whatever loader ran, a non-empty image that is not a plain memory image is replaced by a
    // memory copy, so a loaded bitmap ends up without its own DC or DIB section.
    if (!Empty() && !FImage->MemoryImage) {
        TNewImage img;
        img.p->Copy(*FImage, true);
        SetImage(img.Take());
    }
}

void TDIB::LoadPngFromStream(TStream& stream) {
    TPngImage png;
    png.LoadFromStream(stream);
    // Only 8-bit PNGs of colour type 6 that have an alpha scanline take the premultiplied path;
    // every other PNG goes through Assign.
    if (png.BitDepth() != 8 || png.ColorType() != 6 || !png.AlphaScanline(0)) {
        Assign(&png);
        return;
    }
    // The copy below writes 4 bytes per pixel, so the target is made 32 bits with the 888 format.
    FRequestedFormat = PixelFormat888();
    SetSize(png.Width(), png.Height(), 32);
    std::uint8_t* bits = Bits();
    for (int y = 0; y < FHeight; ++y) {
        const std::uint8_t* c = png.Scanline(y);
        const std::uint8_t* a = png.AlphaScanline(y);
        // Rows are written top row first, because Bits() addresses the top row as row 0.
        std::uint8_t* d = bits + static_cast<std::size_t>(y) * FWidthBytes;
        for (int x = 0; x < FWidth; ++x, c += 3, d += 4) {
            // Each colour channel is multiplied by alpha and shifted right by 8 rather than
            // divided by 255, so a full alpha darkens slightly: 255 × 255 = 65025, and 65025 >> 8
            // = 254.
            d[0] = static_cast<std::uint8_t>((c[0] * a[x]) >> 8);
            d[1] = static_cast<std::uint8_t>((c[1] * a[x]) >> 8);
            d[2] = static_cast<std::uint8_t>((c[2] * a[x]) >> 8);
            d[3] = a[x];
        }
    }
    Changed();
}

void TDIB::LoadTga(const std::string& name, TTgaReadErrors readErrors) {
    const bool raise = readErrors == TTgaReadErrors::teRaise;
    // The image is cleared first, so an early return with errors ignored leaves it empty.
    Clear();
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(name, fmOpenRead);
    } catch (const EStreamError&) {
        if (raise) throw;
        return;
    }
    std::uint8_t h[18];
    if (file->Read(h, 18) != 18) {
        if (raise) throw EReadError();
        return;
    }
    // In the 18-byte header, width and height are little-endian 16-bit words at offsets 12 and 14,
    // and the pixel depth is the byte at 16.
    const int type = h[2], width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8), bits = h[16];
    // 15-bit true colour is stored as 16-bit 5-5-5 words.
    FRequestedFormat = PixelFormat555();
    SetSize(width, height, bits == 15 ? 16 : bits);
    // The image is sized before the type is checked, so a type other than 2 leaves a sized image
    // whose pixels are not read.
    if (type != 2 || Empty()) return;
    // Any depth other than 15, 16, 24 or 32 is read as 1 byte per pixel.
    const int bpp = (bits == 15 || bits == 16) ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 1;
    const std::size_t stored = static_cast<std::size_t>(width) * bpp;
    // A row of fewer bits than bytes per pixel keeps only what fits in it.
    const std::size_t keep = std::min<std::size_t>(stored, static_cast<std::size_t>(FWidthBytes));
    // A whole stored row is read on every pass, even when only keep bytes of it are copied, so
    // each row starts at the right place in the file.
    std::vector<std::uint8_t> row(stored);
    std::uint8_t* bits0 = Bits();
    for (int i = 0; i < height; ++i) {
        if (file->Read(row.data(), static_cast<std::int64_t>(stored)) != static_cast<std::int64_t>(stored)) {
            if (raise) throw EReadError();
            // With errors ignored, the rows read so far stay in the image.
            break;
        }
        // The first row in the file goes to the bottom row of the image, and later rows go upward
        // from there.
        std::memcpy(bits0 + static_cast<std::size_t>(height - 1 - i) * FWidthBytes, row.data(), keep);
    }
    Changed();
}
