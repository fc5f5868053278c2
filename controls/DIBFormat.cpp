/*
 * Converts between stored device-independent bitmap bytes and pixel values. ReadDIBHeader parses a
 * 12- or 40-byte header, optional masks and the colour entries into a TDIBStreamHeader, validating
 * the pixel format before the table is read. ReadDIBPixels or ReadDIBCompressed then takes the
 * pixel data that follows, and DecodeRLE expands a compressed block into the same top-down row
 * buffer. BuildBitmapInfo writes the matching header for output. The per-pixel readers and writers
 * address a row by pixel x and use the bit count to pick the layout, with TDIBPixelFormat masks
 * and shifts for 16 and 32 bits.
 */
#include "controls/DIBFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Each malformed-header failure in this file goes through here, so they all raise the same
// EInvalidGraphic text.
[[noreturn]] void InvalidDIB() { throw EInvalidGraphic("DIB is invalid"); }

// Assembles the value byte by byte, so the result does not depend on host byte order or alignment.
// The top byte is widened first so that shifting it by 24 stays within an unsigned type.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Turns a short read into the invalid-DIB error, so a header cut off mid-field is refused rather
// than parsed from bytes that were never read.
void ReadHeaderBytes(TStream& s, void* dst, std::int64_t n) {
    if (s.Read(dst, n) != n) InvalidDIB();
}

// Gives the width of the run of one bits starting at the lowest set bit, ignoring bits above a
// gap. For example, 0x07E0 shifts down to 0x3F and gives 6, 0x0101 gives 1, and zero gives 0.
int RunLength(std::uint32_t mask) {
    if (mask == 0) return 0;
    while (!(mask & 1)) mask >>= 1;
    int n = 0;
    while (mask & 1) {
        ++n;
        mask >>= 1;
    }
    return n;
}

}  // namespace

// Builds contiguous masks with red above green above blue, and blue in the low bits. The shifts
// move an 8-bit channel to its field: for 5-6-5, red shifts left by 5+6+5-8 = 8 into 0xF800, green
// left by 3 into 0x07E0, and blue right by 8-5 = 3. Each fill is the number of bits the field
// lacks against 8; UnpackPixel uses it to copy the top bits down.
TDIBPixelFormat MakeDIBPixelFormat(int r, int g, int b) {
    // Widths past 8 are never valid; the cap only keeps the shifts defined.
    r = std::clamp(r, 0, 9);
    g = std::clamp(g, 0, 9);
    b = std::clamp(b, 0, 9);
    TDIBPixelFormat f;
    f.RMask = static_cast<std::uint32_t>(((1ull << r) - 1) << (g + b));
    f.GMask = static_cast<std::uint32_t>(((1ull << g) - 1) << b);
    f.BMask = static_cast<std::uint32_t>((1ull << b) - 1);
    f.RBits = r;
    f.GBits = g;
    f.BBits = b;
    f.RShift = r + g + b - 8;
    f.GShift = g + b - 8;
    f.BShift = 8 - b;
    f.RFill = 8 - r;
    f.GFill = 8 - g;
    f.BFill = 8 - b;
    return f;
}

// Derives widths from the masks and rebuilds the standard layout from them. When the input masks
// already sit in that layout, the result compares equal to a named format: 0xF800, 0x07E0, 0x001F
// gives PixelFormat565().
TDIBPixelFormat MakeDIBPixelFormatMask(std::uint32_t rMask, std::uint32_t gMask, std::uint32_t bMask) {
    TDIBPixelFormat f = MakeDIBPixelFormat(RunLength(rMask), RunLength(gMask), RunLength(bMask));
    // Masks elsewhere than the derived format puts them would give wrong colours:
    // keep them so that validation refuses them.
    if (f.RMask != rMask || f.GMask != gMask || f.BMask != bMask) {
        f.RMask = rMask;
        f.GMask = gMask;
        f.BMask = bMask;
    }
    return f;
}

// Shifts each 8-bit channel into its field and masks off the bits that fall below it; a negative
// shift means right. BShift is stored with the opposite sign to the other two, hence the negation.
// For 5-5-5, r = 0x80 becomes 0x80 << 7 = 0x4000, and b = 0x08 becomes 0x08 >> 3 = 1.
std::uint32_t PackPixel(const TDIBPixelFormat& pf, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto sh = [](std::uint32_t v, int s) { return s >= 0 ? v << s : v >> -s; };
    return (sh(r, pf.RShift) & pf.RMask) | (sh(g, pf.GShift) & pf.GMask) | (sh(b, -pf.BShift) & pf.BMask);
}

// Masks a field out and shifts it back to the top of a byte. It then ORs in a copy shifted right
// by the fill, so the low bits repeat the high ones and a full field maps to 255. For a 5-5-5 red
// of 0x4000: 0x4000 >> 7 = 0x80, then 0x80 | 0x10 = 0x90. For 8-8-8 the fills are 0 and nothing is
// added.
void UnpackPixel(const TDIBPixelFormat& pf, std::uint32_t p, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    auto shr = [](std::uint32_t v, int s) { return s >= 0 ? v >> s : v << -s; };
    std::uint32_t cr = shr(p & pf.RMask, pf.RShift) & 0xFF;
    std::uint32_t cg = shr(p & pf.GMask, pf.GShift) & 0xFF;
    std::uint32_t cb = shr(p & pf.BMask, -pf.BShift) & 0xFF;
    if (pf.RFill > 0) cr |= cr >> pf.RFill;
    if (pf.GFill > 0) cg |= cg >> pf.GFill;
    if (pf.BFill > 0) cb |= cb >> pf.BFill;
    r = static_cast<std::uint8_t>(cr);
    g = static_cast<std::uint8_t>(cg);
    b = static_cast<std::uint8_t>(cb);
}

// Indexed counts and 24 or 32 bits accept only 8-8-8, and 16 bits accepts 5-5-5 or 5-6-5. Any
// other count throws with the count in the text before the format is looked at. The comparison
// covers the whole TDIBPixelFormat, so masks kept out of place never match.
void ValidatePixelFormat(int bitCount, const TDIBPixelFormat& pf) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 24:
        case 32:
            if (pf == PixelFormat888()) return;
            break;
        case 16:
            if (pf == PixelFormat555() || pf == PixelFormat565()) return;
            break;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Bitcount in invalid (%d)", bitCount);
            throw EInvalidGraphicOperation(text);
        }
    }
    throw EInvalidGraphicOperation("PixelFormat in invalid");
}

// Lays out 40 header bytes, then three masks for 16 and 32 bits, then 4 bytes per colour entry for
// counts up to 8 (2, 16 or 256 entries). The height is stored negated so the rows read back
// top-down. biClrUsed stays 0, so ReadDIBHeader reads back the full 1 << bitCount entries.
std::vector<std::uint8_t> BuildBitmapInfo(int width, int height, int bitCount, const TDIBPixelFormat& pf,
                                          const TColorTable& table, bool compressed, std::int64_t size) {
    const bool masks = bitCount == 16 || bitCount == 32;
    const int colors = ColorTableCountFor(bitCount);
    std::vector<std::uint8_t> info(40 + (masks ? 12 : 0) + colors * 4);
    TDIBInfoHeader h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bitCount);
    // Masked counts get BI_BITFIELDS whatever compressed says. Otherwise a compressed 4-bit image
    // gets RLE4 and every other compressed count gets RLE8.
    h.biCompression = masks ? kBI_BITFIELDS : compressed ? (bitCount == 4 ? kBI_RLE4 : kBI_RLE8) : kBI_RGB;
    h.biSizeImage = static_cast<std::uint32_t>(size);
    // Copies the struct's bytes as they are, which relies on the 40-byte layout the header's
    // static_asserts check and on a little-endian host.
    std::memcpy(info.data(), &h, 40);
    std::size_t at = 40;
    if (masks) {
        const std::uint32_t m[3] = {pf.RMask, pf.GMask, pf.BMask};
        std::memcpy(info.data() + at, m, 12);
        at += 12;
    }
    if (colors) std::memcpy(info.data() + at, table.data(), colors * 4);
    return info;
}

// Reads the size word first: an empty stream returns false and a partial one is invalid. The
// 36-byte buffer holds the rest of a 40-byte header and is reused for the 12 mask bytes.
bool ReadDIBHeader(TStream& stream, TDIBStreamHeader& h, std::int64_t maxBytes) {
    std::uint8_t b[36];
    const std::int64_t got = stream.Read(b, 4);
    if (got == 0) return false;
    if (got != 4) InvalidDIB();
    const std::uint32_t headerSize = Le32(b);
    std::int64_t width, height;
    std::uint32_t colorsUsed = 0;
    bool core = false;
    // The reset leaves Compression and SizeImage at 0 for a core header and keeps every unread
    // colour slot zero.
    h = TDIBStreamHeader{};
    // A core header holds 16-bit unsigned width and height, then planes, then bit count. Its width
    // and height cannot be negative, so a core image is never top-down.
    if (headerSize == 12) {
        ReadHeaderBytes(stream, b, 8);
        width = Le16(b);
        height = Le16(b + 2);
        h.BitCount = Le16(b + 6);
        core = true;
    } else if (headerSize == 40) {
        // Offsets are counted from after the size word: width 0, height 4, bit count 10,
        // compression 12, image size 16, colours used 28.
        ReadHeaderBytes(stream, b, 36);
        width = static_cast<std::int32_t>(Le32(b));
        height = static_cast<std::int32_t>(Le32(b + 4));
        h.BitCount = Le16(b + 10);
        h.Compression = Le32(b + 12);
        h.SizeImage = Le32(b + 16);
        colorsUsed = Le32(b + 28);
    } else {
        InvalidDIB();
    }
    // Masks are read only when the header asks for them. Otherwise 16 bits defaults to 5-5-5 and
    // every other count to 8-8-8.
    if (h.Compression == kBI_BITFIELDS) {
        ReadHeaderBytes(stream, b, 12);
        h.PixelFormat = MakeDIBPixelFormatMask(Le32(b), Le32(b + 4), Le32(b + 8));
    } else {
        h.PixelFormat = h.BitCount == 16 ? PixelFormat555() : PixelFormat888();
    }
    // Validating first keeps BitCount among 1, 4, 8, 16, 24 and 32, so the shift below stays
    // small.
    ValidatePixelFormat(h.BitCount, h.PixelFormat);
    // A nonzero colours-used count wins even above 8 bits: a 24-bit header with 3 reads 3 entries.
    // Otherwise indexed counts take 1 << BitCount. The cap of 256 also bounds the raw buffer, so a
    // count of 300 reads 256 entries and leaves the rest in the stream.
    std::uint32_t colors = colorsUsed;
    if (colors == 0 && h.BitCount <= 8) colors = 1u << h.BitCount;
    colors = std::min<std::uint32_t>(colors, 256);
    // Core entries are 3 bytes and info entries 4. Both start with blue, green, red, and the
    // fourth byte is dropped.
    const int entry = core ? 3 : 4;
    std::uint8_t raw[256 * 4];
    ReadHeaderBytes(stream, raw, static_cast<std::int64_t>(colors) * entry);
    for (std::uint32_t i = 0; i < colors; ++i)
        h.ColorTable[i] = TRGBQuad{raw[i * entry], raw[i * entry + 1], raw[i * entry + 2], 0};

    // These checks run after the table is read, so a bad compression or size is noticed only once
    // the entries have been consumed.
    if (h.Compression > kBI_BITFIELDS) InvalidDIB();
    if ((h.Compression == kBI_RLE8 && h.BitCount != 8) || (h.Compression == kBI_RLE4 && h.BitCount != 4)) InvalidDIB();
    if (width <= 0 || height == 0) InvalidDIB();
    h.TopDown = height < 0;
    if (height < 0) height = -height;
    // Compares the row bytes with maxBytes / height instead of multiplying. With width 0x7FFFFFFF
    // at 32 bits, one row alone, about 8 GiB, exceeds the 256 MiB default.
    if ((width * h.BitCount + 31) / 32 * 4 > maxBytes / height) InvalidDIB();
    h.Width = static_cast<int>(width);
    h.Height = static_cast<int>(height);
    return true;
}

// Checks that the whole block is present before reading any row, so a short stream throws
// EReadError without filling part of the buffer. Bottom-up rows are placed in reverse order:
// stored row 0 goes to buffer row Height - 1.
void ReadDIBPixels(TStream& stream, const TDIBStreamHeader& h, std::uint8_t* topDown) {
    const int wb = DIBWidthBytes(h.Width, h.BitCount);
    const std::int64_t size = static_cast<std::int64_t>(wb) * h.Height;
    if (stream.Remaining() < size) throw EReadError();
    if (h.TopDown) {
        stream.ReadBuffer(topDown, size);
        return;
    }
    for (int i = 0; i < h.Height; ++i) stream.ReadBuffer(topDown + static_cast<std::size_t>(h.Height - 1 - i) * wb, wb);
}

// Takes exactly SizeImage bytes without looking at width or height; a SizeImage of 0 yields an
// empty block.
std::vector<std::uint8_t> ReadDIBCompressed(TStream& stream, const TDIBStreamHeader& h) {
    if (stream.Remaining() < h.SizeImage) throw EReadError();
    std::vector<std::uint8_t> block(h.SizeImage);
    stream.ReadBuffer(block.data(), h.SizeImage);
    return block;
}

// Walks (count, value) pairs with x running across and y running up from the bottom row; y maps to
// buffer row height - 1 - y. The loop ends when the data runs out, when y reaches height, or at
// the end-of-bitmap escape.
void DecodeRLE(const std::uint8_t* src, std::size_t n, int bitCount, int width, int height, std::uint8_t* topDown,
               int widthBytes) {
    const bool four = bitCount == 4;
    int x = 0, y = 0;
    // Writes only inside the image and stops advancing x at width, so an overlong run costs
    // nothing but its bytes. At 4 bits, an even x is the high nibble.
    auto put = [&](int value) {
        if (x < width && y < height) {
            std::uint8_t* row = topDown + static_cast<std::size_t>(height - 1 - y) * widthBytes;
            if (four) {
                std::uint8_t& byte = row[x >> 1];
                byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F))
                               : static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
            } else {
                row[x] = static_cast<std::uint8_t>(value);
            }
        }
        if (x < width) ++x;  // no need to count past the row end
    };
    std::size_t i = 0;
    while (i + 1 < n && y < height) {
        const int count = src[i], value = src[i + 1];
        i += 2;
        if (count > 0) {
            // An encoded run writes count pixels of value. At 4 bits its two nibbles alternate,
            // high first, so a run of 3 of 0x12 gives 1, 2, 1. The run stops at the row end.
            for (int k = 0; k < count && x < width; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            // A delta needs two more bytes. x is clamped to width, and a y moved past the top ends
            // the loop.
            if (i + 1 >= n) return;
            x = std::min(x + src[i], width);
            y += src[i + 1];
            i += 2;
        } else {
            // An absolute run: value pixels follow, packed two per byte at 4 bits, and the data is
            // padded to an even byte count. Three RLE8 pixels use 3 bytes and skip 4; three RLE4
            // nibbles use 2 bytes and skip 2. A run that reaches the end of the block stops
            // decoding.
            const std::size_t bytes = four ? (static_cast<std::size_t>(value) + 1) / 2 : value;
            for (int k = 0; k < value; ++k) {
                const std::size_t at = i + (four ? k / 2 : k);
                if (at >= n) return;
                put(four ? ((k & 1) ? src[at] & 0x0F : src[at] >> 4) : src[at]);
            }
            i += (bytes + 1) & ~static_cast<std::size_t>(1);
        }
    }
}

// 1-bit rows run from the most significant bit and 4-bit rows from the high nibble, matching
// DecodeRLE. Any other count reads one byte per pixel.
int ReadPixelIndex(const std::uint8_t* row, int x, int bitCount) {
    switch (bitCount) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        default:
            return row[x];
    }
}

// Read-modify-write keeps the neighbours sharing the byte, and the index is masked to the field
// width.
void WritePixelIndex(std::uint8_t* row, int x, int bitCount, int index) {
    switch (bitCount) {
        case 1: {
            const int bit = 7 - (x & 7);
            row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1 << bit)) | ((index & 1) << bit));
            break;
        }
        case 4:
            row[x >> 1] = (x & 1) ? static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F))
                                  : static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
            break;
        default:
            row[x] = static_cast<std::uint8_t>(index);
            break;
    }
}

// Indexed pixels go through the table. 16 and 32 bits unpack a little-endian word with pf, and 24
// bits read the B, G, R bytes directly.
void ReadPixelBGR(const std::uint8_t* row, int x, int bitCount, const TDIBPixelFormat& pf, const TColorTable& table,
                  std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8: {
            const TRGBQuad& q = table[ReadPixelIndex(row, x, bitCount)];
            b = q.rgbBlue;
            g = q.rgbGreen;
            r = q.rgbRed;
            return;
        }
        case 16:
            UnpackPixel(pf, Le16(row + 2 * x), r, g, b);
            return;
        case 24:
            b = row[3 * x];
            g = row[3 * x + 1];
            r = row[3 * x + 2];
            return;
        default:
            UnpackPixel(pf, Le32(row + 4 * x), r, g, b);
            return;
    }
}

// Only 24 bits bypass pf. 16 bits writes the packed value low byte first, and every other count
// copies four bytes in host order.
void WritePixelBGR(std::uint8_t* row, int x, int bitCount, const TDIBPixelFormat& pf, std::uint8_t b, std::uint8_t g,
                   std::uint8_t r) {
    if (bitCount == 24) {
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
        return;
    }
    const std::uint32_t p = PackPixel(pf, r, g, b);
    if (bitCount == 16) {
        row[2 * x] = static_cast<std::uint8_t>(p);
        row[2 * x + 1] = static_cast<std::uint8_t>(p >> 8);
    } else {
        std::memcpy(row + 4 * x, &p, 4);
    }
}

// Gathers blue into the low byte and red into the third, then swaps those two bytes. For example,
// 24-bit bytes 1, 2, 3 give 0x030201 and return 0x010203. A 16-bit pixel takes its raw word
// without unpacking, so 0x001F returns 0x1F0000.
std::uint32_t ReadPixelColor(const std::uint8_t* row, int x, int bitCount, const TColorTable& table) {
    std::uint32_t c;
    switch (bitCount) {
        case 1:
        case 4:
        case 8: {
            const TRGBQuad& q = table[ReadPixelIndex(row, x, bitCount)];
            c = q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16);
            break;
        }
        case 16:
            c = Le16(row + 2 * x);
            break;
        case 24:
            c = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
            break;
        default:
            c = Le32(row + 4 * x) & 0xFFFFFF;
            break;
    }
    return (c & 0x00FF00) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
}

// Splits the index bits into channels with blue lowest: 4 bits are 1 blue, 2 green and 1 red; 8
// bits are 2 blue, 3 green and 3 red. Each field scales to 0..255 as field * 255 / max, so
// 0b00101001 gives blue 85, green 2*255/7 = 72 and red 1*255/7 = 36. The 1-bit table is black then
// white; other counts return an all-zero table.
TColorTable FixedPalette(int bitCount) {
    TColorTable t{};
    auto level = [](int field, int bits) { return static_cast<std::uint8_t>(field * 255 / ((1 << bits) - 1)); };
    if (bitCount == 1) {
        t[1] = TRGBQuad{255, 255, 255, 0};
    } else if (bitCount == 4) {
        for (int i = 0; i < 16; ++i) t[i] = TRGBQuad{level(i & 1, 1), level((i >> 1) & 3, 2), level(i >> 3, 1), 0};
    } else if (bitCount == 8) {
        for (int i = 0; i < 256; ++i) t[i] = TRGBQuad{level(i & 3, 2), level((i >> 2) & 7, 3), level(i >> 5, 3), 0};
    }
    return t;
}

// Starts from the entry count and adds the red, green and blue of each entry, leaving out the
// reserved byte. Two entries of black and white give 2 + 765.
int PaletteChecksum(const TRGBQuad* entries, int n) {
    int sum = n;
    for (int i = 0; i < n; ++i) sum += entries[i].rgbRed + entries[i].rgbGreen + entries[i].rgbBlue;
    return sum;
}
