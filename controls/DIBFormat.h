#pragma once
// Device-independent bitmap layouts: pixel formats, the stored header, reading the
// header and the pixel data from a stream, RLE decoding and pixel unpacking.
// Portable: no Windows headers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphic_errors.h"
#include "platform/streams.h"

struct TRGBQuad {
    std::uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
    bool operator==(const TRGBQuad&) const = default;
};
static_assert(sizeof(TRGBQuad) == 4);

using TColorTable = std::array<TRGBQuad, 256>;

struct TDIBPixelFormat {
    std::uint32_t RMask = 0, GMask = 0, BMask = 0;
    int RBits = 0, GBits = 0, BBits = 0;
    int RShift = 0, GShift = 0, BShift = 0;
    int RFill = 0, GFill = 0, BFill = 0;
    bool operator==(const TDIBPixelFormat&) const = default;
};

TDIBPixelFormat MakeDIBPixelFormat(int r, int g, int b);
// Channel widths are the runs of one bits starting at each mask's lowest set bit.
TDIBPixelFormat MakeDIBPixelFormatMask(std::uint32_t rMask, std::uint32_t gMask, std::uint32_t bMask);
inline TDIBPixelFormat PixelFormat888() { return MakeDIBPixelFormat(8, 8, 8); }
inline TDIBPixelFormat PixelFormat555() { return MakeDIBPixelFormat(5, 5, 5); }
inline TDIBPixelFormat PixelFormat565() { return MakeDIBPixelFormat(5, 6, 5); }

std::uint32_t PackPixel(const TDIBPixelFormat& pf, std::uint8_t r, std::uint8_t g, std::uint8_t b);
void UnpackPixel(const TDIBPixelFormat& pf, std::uint32_t p, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);

// Raises EInvalidGraphicOperation with the bit count or mask set that is not allowed.
void ValidatePixelFormat(int bitCount, const TDIBPixelFormat& pf);

inline int DIBWidthBytes(int width, int bitCount) {
    return static_cast<int>(((static_cast<std::int64_t>(width) * bitCount + 31) >> 5) * 4);
}
inline int ColorTableCountFor(int bitCount) { return bitCount <= 8 && bitCount > 0 ? 1 << bitCount : 0; }

// Stored layouts (little-endian on disk and in memory on both targets).
#pragma pack(push, 1)
struct TDIBFileHeader {
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1, bfReserved2;
    std::uint32_t bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(TDIBFileHeader) == 14);
static_assert(offsetof(TDIBFileHeader, bfOffBits) == 10);

struct TDIBInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth, biHeight;
    std::uint16_t biPlanes, biBitCount;
    std::uint32_t biCompression, biSizeImage;
    std::int32_t biXPelsPerMeter, biYPelsPerMeter;
    std::uint32_t biClrUsed, biClrImportant;
};
static_assert(sizeof(TDIBInfoHeader) == 40);
static_assert(offsetof(TDIBInfoHeader, biBitCount) == 14);
static_assert(offsetof(TDIBInfoHeader, biSizeImage) == 20);
static_assert(offsetof(TDIBInfoHeader, biClrUsed) == 32);

constexpr std::uint32_t kBI_RGB = 0, kBI_RLE8 = 1, kBI_RLE4 = 2, kBI_BITFIELDS = 3;
constexpr std::uint16_t kBitmapFileType = 0x4D42;

// The largest pixel block a stream may ask for; keeps a forged header from
// reserving memory the process cannot have.
constexpr std::int64_t kMaxDIBBytes = 256ll * 1024 * 1024;

// The header block this library writes: info header, masks for 16 and 32 bits,
// then the colour entries.
std::vector<std::uint8_t> BuildBitmapInfo(int width, int height, int bitCount, const TDIBPixelFormat& pf,
                                          const TColorTable& table, bool compressed, std::int64_t size);

// What the stored header says about an image.
struct TDIBStreamHeader {
    int Width = 0;
    int Height = 0;        // always positive
    bool TopDown = false;  // stored height was negative
    int BitCount = 0;
    std::uint32_t Compression = 0;
    std::uint32_t SizeImage = 0;
    TDIBPixelFormat PixelFormat;
    TColorTable ColorTable{};
    bool Compressed() const { return Compression == kBI_RLE8 || Compression == kBI_RLE4; }
};

// Reads the header, masks and colour entries. Returns false when the stream has no
// bytes left; raises EInvalidGraphic("DIB is invalid") for a malformed header and
// EInvalidGraphicOperation for a refused format.
bool ReadDIBHeader(TStream& stream, TDIBStreamHeader& header, std::int64_t maxBytes = kMaxDIBBytes);

// Reads uncompressed rows into a top-down buffer of WidthBytes × Height bytes.
void ReadDIBPixels(TStream& stream, const TDIBStreamHeader& header, std::uint8_t* topDown);
// Reads the compressed block (biSizeImage bytes) as it is.
std::vector<std::uint8_t> ReadDIBCompressed(TStream& stream, const TDIBStreamHeader& header);

// BMP RLE8 / RLE4: the first coded line is the bottom row. Never writes outside the
// image nor reads past the block; bits the data does not reach stay as they are.
void DecodeRLE(const std::uint8_t* src, std::size_t srcLen, int bitCount, int width, int height, std::uint8_t* topDown,
               int widthBytes);

// B, G, R of pixel x in a row of the given format; paletted pixels go through the table.
void ReadPixelBGR(const std::uint8_t* row, int x, int bitCount, const TDIBPixelFormat& pf, const TColorTable& table,
                  std::uint8_t& b, std::uint8_t& g, std::uint8_t& r);
// The palette index of pixel x in a 1-, 4- or 8-bit row.
int ReadPixelIndex(const std::uint8_t* row, int x, int bitCount);
void WritePixelIndex(std::uint8_t* row, int x, int bitCount, int index);
void WritePixelBGR(std::uint8_t* row, int x, int bitCount, const TDIBPixelFormat& pf, std::uint8_t b, std::uint8_t g,
                   std::uint8_t r);
// The colour value of pixel x as the platform reads it: 0x00BBGGRR; a 16-bit pixel
// gives its raw word, a 32-bit one its low 24 bits, both with bytes swapped.
std::uint32_t ReadPixelColor(const std::uint8_t* row, int x, int bitCount, const TColorTable& table);

// The fixed palettes installed when colours are reduced to 1, 4 or 8 bits.
TColorTable FixedPalette(int bitCount);
// Sum identifying a colour table of n entries.
int PaletteChecksum(const TRGBQuad* entries, int n);
