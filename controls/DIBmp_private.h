#pragma once
// The bitmap unit's own state, for the unit's files and its tests only.
#include "controls/DIBmp.h"

#include <utility>

class TDIBSharedImage : public TSharedImage {
public:
    TDIBSharedImage() { PixelFormat = PixelFormat888(); }
    ~TDIBSharedImage() override;

    // Raises EInvalidGraphicOperation for a refused format, EOutOfResources
    // ("DIB cannot be made") or EOutOfMemory when storage cannot be had.
    void NewImage(int width, int height, int bitCount, const TDIBPixelFormat& pixelFormat,
                  const TColorTable& colorTable, bool compressed, bool memoryImage);
    void Copy(const TDIBSharedImage& source, bool memoryImage);
    void Decompress(const TDIBSharedImage& source, bool memoryImage);
    void ReadFromStream(TStream& stream, bool memoryImage);
    // Palette handle for the current colour table; 0 without one.
    HPALETTE GetPalette();
    void SetColorTable(const TColorTable& table);

    int BitCount = 0;
    int Width = 0, Height = 0;
    int WidthBytes = 0, NextLine = 0, Size = 0;
    std::vector<std::uint8_t> BitmapInfo;
    int BitmapInfoSize = 0;
    int ColorTableOffset = 40;
    TColorTable ColorTable{};
    int ColorTableCount = 0;
    TDIBPixelFormat PixelFormat;
    std::uint8_t* Bits = nullptr;
    std::uint8_t* TopBits = nullptr;
    HDC DC = nullptr;
    HBITMAP Handle = nullptr;
    HGDIOBJ OldHandle = nullptr;
    HPALETTE Palette = nullptr;
    bool PaletteChanged = false;
    bool Compressed = false;
    bool MemoryImage = true;

private:
    void FreeStorage();
    HGLOBAL FMemory = nullptr;
    std::vector<std::uint8_t> FCompressedData;
};

namespace detail {

// The image that every empty bitmap shares.
TDIBSharedImage* EmptyImage();

// Deletes a half-built image when building it fails.
struct TNewImage {
    TDIBSharedImage* p = new TDIBSharedImage;
    ~TNewImage() { delete p; }
    TDIBSharedImage* Take() { return std::exchange(p, nullptr); }
};

// The palette manager if one was made: freeing an image never makes one.
TPaletteManager* ExistingPaletteManager();
// Freed when the unit goes: the scratch image first, as it may hold a palette.
void FreeScratchDIB();
void FreePaletteManager();

}  // namespace detail
