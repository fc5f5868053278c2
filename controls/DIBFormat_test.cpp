/*
 * Exercises the DIB helpers: building and packing pixel formats, format validation, header parsing
 * through ReadDIBHeader and ReadWholeDIB, and the header BuildBitmapInfo writes. It also covers
 * RLE decoding, the per-pixel readers and writers, and the fixed palettes. Input streams are
 * assembled byte by byte with InfoStream or BuildBitmapInfo, so each case states the exact stored
 * layout it checks. Error cases compare the text given by ErrorOf, which makes the messages raised
 * in DIBFormat.cpp part of what is tested.
 */
#include "controls/DIBFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/test_dib.h"
#include "platform/test_errors.h"
#include "platform/test_streams.h"

namespace {

// Appends x little-endian, the stored byte order.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// A 40-byte header, optional masks, colour entries and raw pixel bytes.
std::vector<std::uint8_t> InfoStream(int w, int h, int bits, std::uint32_t compression, std::uint32_t clrUsed,
                                     std::vector<std::uint32_t> masks, int entries,
                                     const std::vector<std::uint8_t>& pixels, std::uint32_t sizeImage = 0) {
    // A positive h stores the rows bottom-up and a negative one top-down. biSizeImage stays 0
    // unless a compressed case passes its block length.
    TDIBInfoHeader hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<std::uint16_t>(bits);
    hd.biCompression = compression;
    hd.biSizeImage = sizeImage;
    hd.biClrUsed = clrUsed;
    std::vector<std::uint8_t> v(40);
    std::memcpy(v.data(), &hd, 40);
    for (auto m : masks) Put32(v, m);
    // Entry i stores blue 3k, green 2k and red k with k = i % 85, so no byte carries into the next
    // and the red byte identifies the entry modulo 85.
    for (int i = 0; i < entries; ++i) Put32(v, 0x00010203u * static_cast<std::uint32_t>(i % 85));
    v.insert(v.end(), pixels.begin(), pixels.end());
    return v;
}

}  // namespace

// For 5-6-5, red shifts 5+6+5-8 = 8, green 6+5-8 = 3, blue 8-5 = 3, and green lacks 2 bits of a
// byte. Building the format from the three masks must give the same format, field for field.
TEST(DIBPixelFormat, MasksShiftsAndFillsFollowTheChannelWidths) {
    const TDIBPixelFormat f = PixelFormat565();
    EXPECT_EQ(f.RMask, 0xF800u);
    EXPECT_EQ(f.GMask, 0x07E0u);
    EXPECT_EQ(f.BMask, 0x001Fu);
    EXPECT_EQ(f.RShift, 8);
    EXPECT_EQ(f.GShift, 3);
    EXPECT_EQ(f.BShift, 3);
    EXPECT_EQ(f.GFill, 2);
    EXPECT_EQ(PixelFormat555().RMask, 0x7C00u);
    EXPECT_EQ(PixelFormat888().RMask, 0xFF0000u);
    EXPECT_EQ(MakeDIBPixelFormatMask(0xF800, 0x07E0, 0x001F), f);
}

// In the second case, 5-5-5 packs 0x80 << 7 = 0x4000, 0x40 << 2 = 0x100 and 0x08 >> 3 = 1 into
// 0x4101. Unpacking returns the values with their top bits copied down: 0x90, 0x48, 0x09. At 5-6-5
// green keeps one more bit, so 0x40 unpacks to 0x50.
TEST(DIBPixelFormat, PackAndUnpackFillLowBitsFromTheChannelTop) {
    struct Case {
        TDIBPixelFormat pf;
        std::uint8_t r, g, b;
        std::uint32_t packed;
        std::uint8_t ur, ug, ub;
    } cases[] = {
        {PixelFormat555(), 255, 255, 255, 0x7FFF, 255, 255, 255},
        {PixelFormat555(), 0x80, 0x40, 0x08, 0x4101, 0x90, 0x48, 0x09},
        {PixelFormat565(), 0x80, 0x40, 0x08, 0x8201, 0x90, 0x50, 0x09},
        {PixelFormat888(), 0x12, 0x34, 0x56, 0x123456, 0x12, 0x34, 0x56},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackPixel(c.pf, c.r, c.g, c.b), c.packed);
        std::uint8_t r, g, b;
        UnpackPixel(c.pf, c.packed, r, g, b);
        EXPECT_EQ(r, c.ur);
        EXPECT_EQ(g, c.ug);
        EXPECT_EQ(b, c.ub);
    }
}

// Pairs every allowed count with a format it refuses, and also refuses 8-8-8 at 16 bits.
TEST(DIBPixelFormat, OnlyTheAllowedCombinationsPass) {
    for (int bits : {1, 4, 8, 24, 32}) {
        EXPECT_NO_THROW(ValidatePixelFormat(bits, PixelFormat888()));
        EXPECT_EQ(ErrorOf([&] { ValidatePixelFormat(bits, PixelFormat565()); }), "PixelFormat in invalid");
    }
    EXPECT_NO_THROW(ValidatePixelFormat(16, PixelFormat555()));
    EXPECT_NO_THROW(ValidatePixelFormat(16, PixelFormat565()));
    EXPECT_EQ(ErrorOf([] { ValidatePixelFormat(16, PixelFormat888()); }), "PixelFormat in invalid");
    for (int bits : {0, 2, 7, 15, 64, -1}) {
        // the bit count is checked before the masks
        EXPECT_EQ(ErrorOf([&] { ValidatePixelFormat(bits, PixelFormat565()); }),
                  "Bitcount in invalid (" + std::to_string(bits) + ")");
    }
}

TEST(DIBStream, RefusedHeadersNameTheirFault) {
    // Sixteen bytes are exactly the pixels of a 2 × 2 image at 24 or 32 bits, but short of the 48
    // that 4 × 4 at 24 bits needs and of the 100 that the compressed case declares.
    const std::vector<std::uint8_t> px(16, 0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"short size", {40, 0, 0}, "DIB is invalid"},
        {"unknown size", {20, 0, 0, 0, 0, 0, 0, 0}, "DIB is invalid"},
        {"short info header", {40, 0, 0, 0, 1, 0, 0, 0}, "DIB is invalid"},
        {"unknown compression", InfoStream(2, 2, 24, 5, 0, {}, 0, px), "DIB is invalid"},
        {"rle8 on 4 bits", InfoStream(2, 2, 4, kBI_RLE8, 0, {}, 16, px), "DIB is invalid"},
        {"zero width", InfoStream(0, 2, 24, 0, 0, {}, 0, px), "DIB is invalid"},
        {"negative width", InfoStream(-2, 2, 24, 0, 0, {}, 0, px), "DIB is invalid"},
        {"zero height", InfoStream(2, 0, 24, 0, 0, {}, 0, px), "DIB is invalid"},
        {"beyond the size limit",
         InfoStream(0x7FFFFFFF, 0x7FFFFFFF, 32, kBI_BITFIELDS, 0, {0xFF0000, 0xFF00, 0xFF}, 0, px), "DIB is invalid"},
        {"masks cut short", InfoStream(2, 2, 16, kBI_BITFIELDS, 0, {0xF800}, 0, {}), "DIB is invalid"},
        {"8-8-8 masks on 16 bits", InfoStream(2, 2, 16, kBI_BITFIELDS, 0, {0xFF0000, 0xFF00, 0xFF}, 0, px),
         "PixelFormat in invalid"},
        {"masks out of place", InfoStream(2, 2, 32, kBI_BITFIELDS, 0, {0xFF000000, 0xFF0000, 0xFF00}, 0, px),
         "PixelFormat in invalid"},
        {"odd bit count", InfoStream(2, 2, 7, 0, 0, {}, 0, px), "Bitcount in invalid (7)"},
        {"colour entries cut short", InfoStream(2, 2, 8, 0, 0, {}, 3, {}), "DIB is invalid"},
        {"pixels cut short", InfoStream(4, 4, 24, 0, 0, {}, 0, px), "Stream read error"},
        {"compressed block cut short", InfoStream(4, 4, 8, kBI_RLE8, 0, {}, 256, px, 100), "Stream read error"},
    };
    // The "masks out of place" case has 8-bit runs, so its widths match 8-8-8, but its masks
    // differ from the derived ones, are kept, and fail validation. "Colour entries cut short"
    // gives 3 of the 256 entries an 8-bit header implies.
    for (const auto& c : cases) {
        TTestStream s(c.bytes);
        TDIBStreamHeader h;
        EXPECT_EQ(ErrorOf([&] { ReadWholeDIB(s, h); }), c.error) << c.what;
    }
}

// Reading zero bytes of the size word is the no-image case; it differs from reading 1 to 3 bytes,
// which is refused.
TEST(DIBStream, EmptyStreamGivesNoImageAndNoError) {
    TMemoryStream s;
    TDIBStreamHeader h;
    EXPECT_FALSE(ReadDIBHeader(s, h));
}

// The stream position after the header shows how many 4-byte entries were consumed. 300 colours
// used stop at 256, 0 at 8 bits means 256, and a 24-bit header honours 3.
TEST(DIBStream, ColourEntriesFollowColoursUsedUpTo256) {
    struct Case {
        int bits;
        std::uint32_t clrUsed;
        int stored, expectRead;
    } cases[] = {{8, 0, 256, 256}, {8, 300, 300, 256}, {8, 2, 2, 2}, {4, 0, 16, 16},
                 {1, 0, 2, 2},     {24, 0, 0, 0},      {24, 3, 3, 3}};
    for (const auto& c : cases) {
        // One row of pixels follows so the stream is complete; ReadDIBHeader itself stops before
        // it.
        const int wb = DIBWidthBytes(1, c.bits);
        auto bytes = InfoStream(1, 1, c.bits, 0, c.clrUsed, {}, c.stored, std::vector<std::uint8_t>(wb, 0));
        TTestStream s(bytes);
        TDIBStreamHeader h;
        ASSERT_TRUE(ReadDIBHeader(s, h)) << c.bits;
        EXPECT_EQ(s.Position(), 40 + 4 * c.expectRead) << c.bits << " " << c.clrUsed;
        if (c.expectRead > 1) {
            // InfoStream wrote the red byte of entry i as i % 85.
            EXPECT_EQ(h.ColorTable[c.expectRead - 1].rgbRed, (c.expectRead - 1) % 85);
        }
        if (c.expectRead < 256) {
            // The slot after the last entry read keeps the zero from the header reset.
            EXPECT_EQ(h.ColorTable[c.expectRead], TRGBQuad{});
        }
    }
}

TEST(DIBStream, CoreHeaderReadsTripletsAndSixteenBitsDefaultTo555) {
    // The core header gives size 12, width 3, height 1, planes 1 and bit count 8. It is followed
    // by 256 triplets of blue i, green i / 2 and red 7, so entry 9 reads 9, 4, 7.
    std::vector<std::uint8_t> core = {12, 0, 0, 0, 3, 0, 1, 0, 1, 0, 8, 0};
    for (int i = 0; i < 256; ++i) core.insert(core.end(), {std::uint8_t(i), std::uint8_t(i / 2), 7});
    // One row: 3 index bytes padded to 4.
    core.insert(core.end(), {9, 8, 7, 0});
    TTestStream s(core);
    TDIBStreamHeader h;
    const auto pixels = ReadWholeDIB(s, h);
    EXPECT_EQ(h.Width, 3);
    EXPECT_EQ(h.Height, 1);
    EXPECT_EQ(h.ColorTable[9], (TRGBQuad{9, 4, 7, 0}));
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{9, 8, 7, 0}));

    // At 16 bits, a header without BI_BITFIELDS gets the 5-5-5 default; with 5-6-5 masks, the
    // masks decide.
    TTestStream s16(InfoStream(1, 1, 16, 0, 0, {}, 0, {0, 0, 0, 0}));
    ASSERT_TRUE(ReadDIBHeader(s16, h));
    EXPECT_EQ(h.PixelFormat, PixelFormat555());
    TTestStream s565(InfoStream(1, 1, 16, kBI_BITFIELDS, 0, {0xF800, 0x07E0, 0x001F}, 0, {0, 0, 0, 0}));
    ASSERT_TRUE(ReadDIBHeader(s565, h));
    EXPECT_EQ(h.PixelFormat, PixelFormat565());
}

TEST(DIBStream, BottomUpAndTopDownRowsLoadToTheSamePixels) {
    // 2 × 3 pixels at 24 bits: rows of 6 bytes padded to 8.
    const std::vector<std::uint8_t> top = {1,  2,  3, 4, 5,  6,  0,  0,  11, 12, 13, 14,
                                           15, 16, 0, 0, 21, 22, 23, 24, 25, 26, 0,  0};
    // The same rows in reverse order, as a positive height stores them.
    std::vector<std::uint8_t> bottom(top.begin() + 16, top.end());
    bottom.insert(bottom.end(), top.begin() + 8, top.begin() + 16);
    bottom.insert(bottom.end(), top.begin(), top.begin() + 8);
    TTestStream a(InfoStream(2, -3, 24, 0, 0, {}, 0, top));
    TTestStream b(InfoStream(2, 3, 24, 0, 0, {}, 0, bottom));
    TDIBStreamHeader ha, hb;
    EXPECT_EQ(ReadWholeDIB(a, ha), top);
    EXPECT_EQ(ReadWholeDIB(b, hb), top);
    EXPECT_TRUE(ha.TopDown);
    EXPECT_FALSE(hb.TopDown);
}

// The expected sizes are 40 header bytes, plus 4 per entry for indexed counts (2, 16 or 256
// entries), plus 12 mask bytes for 16 and 32 bits; 24 bits adds nothing. Compressed 4 bits expects
// RLE4 (2) and compressed 8 bits RLE8 (1).
TEST(DIBStream, WrittenHeaderIsTopDownWithMasksAndTable) {
    TColorTable t{};
    t[1] = TRGBQuad{1, 2, 3, 0};
    struct Case {
        int bits;
        bool compressed;
        std::size_t size;
        std::uint32_t compression;
    } cases[] = {{1, false, 40 + 8, 0},   {4, false, 40 + 64, 0}, {8, false, 40 + 1024, 0}, {4, true, 40 + 64, 2},
                 {8, true, 40 + 1024, 1}, {16, false, 52, 3},     {24, false, 40, 0},       {32, false, 52, 3}};
    for (const auto& c : cases) {
        const auto info =
            BuildBitmapInfo(5, 7, c.bits, c.bits == 16 ? PixelFormat565() : PixelFormat888(), t, c.compressed, 1234);
        ASSERT_EQ(info.size(), c.size) << c.bits;
        TDIBInfoHeader h;
        std::memcpy(&h, info.data(), 40);
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, -7);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biCompression, c.compression);
        EXPECT_EQ(h.biSizeImage, 1234u);
        EXPECT_EQ(h.biClrUsed, 0u);
        if (c.bits == 16) {
            // Bytes 40 and 41 are the low half of the first mask word, the 5-6-5 red mask.
            EXPECT_EQ(info[40] | (info[41] << 8), 0xF800);
        }
        if (c.bits <= 8) {
            // Without masks the table starts at byte 40, so byte 44 is the blue of entry 1.
            EXPECT_EQ(info[44], 1);
        }
    }
}

// Each count written by BuildBitmapInfo must read back to the same pixel bytes, padding included,
// and the same format. A Remaining of 0 shows that the header and pixels were consumed exactly.
TEST(DIBStream, RoundTripForEveryBitCount) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        TColorTable t{};
        for (int i = 0; i < 256; ++i) t[i] = TRGBQuad{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3), 0};
        const TDIBPixelFormat pf = bits == 16 ? PixelFormat565() : PixelFormat888();
        const int w = 13, h = 5, wb = DIBWidthBytes(w, bits);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(wb) * h);
        // Every byte, padding included, gets a varying value, so a misplaced row or byte shows up.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
        auto bytes = BuildBitmapInfo(w, h, bits, pf, t, false, static_cast<std::int64_t>(pixels.size()));
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        TTestStream s(bytes);
        TDIBStreamHeader hd;
        EXPECT_EQ(ReadWholeDIB(s, hd), pixels) << bits;
        EXPECT_EQ(hd.PixelFormat, pf);
        EXPECT_EQ(s.Remaining(), 0);
        if (bits <= 8) {
            EXPECT_EQ(hd.ColorTable[(1 << bits) - 1], t[(1 << bits) - 1]);
        }
    }
}

TEST(DIBRle, DecodesRunsAbsoluteRunsEscapesBottomRowFirst) {
    // RLE8, 6 × 3: bottom row "7 7 7 1 2 3", then end of line, a delta of
    // (2 right, 1 up) to the top row, a run of two 9s, end of bitmap.
    const std::vector<std::uint8_t> rle8 = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 1};
    // 0xEE marks the bytes the data never reaches; they must survive, including the row padding.
    std::vector<std::uint8_t> out(8 * 3, 0xEE);
    DecodeRLE(rle8.data(), rle8.size(), 8, 6, 3, out.data(), 8);
    const std::vector<std::uint8_t> want8 = {0xEE, 0xEE, 9,    9,    0xEE, 0xEE, 0xEE, 0xEE,  // top
                                             0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                             7,    7,    7,    1,    2,    3,    0xEE, 0xEE};
    EXPECT_EQ(out, want8);

    // RLE4, 5 × 1: a run of 3 alternating nibbles 1,2,1 then 3 absolute nibbles
    // 3,4,5 of which the last falls outside the row.
    const std::vector<std::uint8_t> rle4 = {3, 0x12, 0, 3, 0x34, 0x50, 0, 1};
    std::vector<std::uint8_t> out4(4, 0);
    DecodeRLE(rle4.data(), rle4.size(), 4, 5, 1, out4.data(), 4);
    // Nibbles 1, 2, 1 fill x 0 to 2 and the absolute nibbles 3 and 4 fill x 3 and 4, while 5 at x
    // 5 is dropped. The absolute run uses 2 bytes, already even.
    EXPECT_EQ(out4, (std::vector<std::uint8_t>{0x12, 0x13, 0x40, 0}));
}

TEST(DIBRle, RunsPastTheImageAreClippedAndTruncatedDataStops) {
    // The 255-pixel run fills only the 4 pixels of the bottom row, which is stored last. The delta
    // of 255 clamps x to width, so the run of 200 writes nothing. The absolute run of 255 finds
    // one byte left, drops it as off the row, and stops at the block end.
    const std::vector<std::uint8_t> rle = {255, 1, 0, 2, 255, 0, 200, 2, 0, 255, 5};
    std::vector<std::uint8_t> out(4 * 2, 0);
    DecodeRLE(rle.data(), rle.size(), 8, 4, 2, out.data(), 4);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 1, 1, 1}));
}

// Truncated and bit-flipped copies of valid streams are read to the end or refused
// with one of the stream errors; nothing else may happen (the native build checks
// memory access).
TEST(DIBStream, DamagedStreamsAreRefusedCleanly) {
    // The seeds are valid streams at every bit count, plus one RLE8 and one RLE4 image whose
    // biSizeImage equals their block length.
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        TColorTable t{};
        const int w = 7, h = 3, wb = DIBWidthBytes(w, bits);
        auto bytes = BuildBitmapInfo(w, h, bits, bits == 16 ? PixelFormat555() : PixelFormat888(), t, false, wb * h);
        bytes.resize(bytes.size() + wb * h, 0x5A);
        seeds.push_back(bytes);
    }
    const std::vector<std::uint8_t> rle = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 1};
    seeds.push_back(InfoStream(6, 3, 8, kBI_RLE8, 0, {}, 4, rle, static_cast<std::uint32_t>(rle.size())));
    const std::vector<std::uint8_t> rle4 = {3, 0x12, 0, 3, 0x34, 0x50, 0, 0, 4, 0x77, 0, 1};
    seeds.push_back(InfoStream(5, 2, 4, kBI_RLE4, 0, {}, 16, rle4, static_cast<std::uint32_t>(rle4.size())));

    // Counts a completed read or one of the three refusals; any other exception leaves the test
    // and fails it.
    int refused = 0, read = 0;
    auto attempt = [&](const std::vector<std::uint8_t>& bytes) {
        TTestStream s(bytes);
        TDIBStreamHeader h;
        try {
            // The 1 MiB limit, below the default, makes enlarged widths and heights reach the size
            // check sooner.
            ReadWholeDIB(s, h, 1 << 20);
            ++read;
        } catch (const EInvalidGraphic&) {
            ++refused;
        } catch (const EInvalidGraphicOperation&) {
            ++refused;
        } catch (const EReadError&) {
            ++refused;
        }
    };
    // A fixed-seed linear congruential generator, so every run flips the same bits.
    std::uint32_t rng = 12345;
    for (const auto& seed : seeds) {
        // Tries every truncation, from the empty stream up to one byte short.
        for (std::size_t n = 0; n < seed.size(); ++n) attempt({seed.begin(), seed.begin() + n});
        for (int k = 0; k < 400; ++k) {
            auto bytes = seed;
            // Each copy gets one to four single-bit flips, cycling with k, all within the first 80
            // bytes, where the header and the start of the following data lie.
            for (int flips = 0; flips < 1 + k % 4; ++flips) {
                rng = rng * 1664525u + 1013904223u;
                const std::size_t at = (rng >> 8) % std::min<std::size_t>(bytes.size(), 80);
                bytes[at] ^= static_cast<std::uint8_t>(1u << ((rng >> 4) & 7));
            }
            attempt(bytes);
        }
    }
    // Both outcomes must occur: the damage has to reach the checks, and some damaged streams must
    // still read.
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

TEST(DIBPixels, ReadersFollowTheBitLayoutOfEachCount) {
    TColorTable t{};
    t[1] = TRGBQuad{0x10, 0x20, 0x30, 0};
    t[0xA] = TRGBQuad{0xA0, 0xB0, 0xC0, 0};
    const std::uint8_t row1[] = {0x40};  // pixel 1 set
    const std::uint8_t row4[] = {0x1A};  // even x is the high nibble
    const std::uint8_t row16[] = {0x1F, 0x00};
    const std::uint8_t row24[] = {1, 2, 3};
    const std::uint8_t row32[] = {1, 2, 3, 4};
    // Pixel 1 is bit 6, 0x40. Entry 1, stored as blue 0x10, green 0x20, red 0x30, comes back as
    // 0x102030.
    EXPECT_EQ(ReadPixelColor(row1, 1, 1, t), 0x102030u);
    EXPECT_EQ(ReadPixelColor(row1, 0, 1, t), 0u);
    // The high nibble 1 is x 0 and the low nibble 0xA is x 1.
    EXPECT_EQ(ReadPixelColor(row4, 0, 4, t), 0x102030u);
    EXPECT_EQ(ReadPixelColor(row4, 1, 4, t), 0xA0B0C0u);
    EXPECT_EQ(ReadPixelColor(row16, 0, 16, t), 0x1F0000u);  // the raw word, bytes swapped
    EXPECT_EQ(ReadPixelColor(row24, 0, 24, t), 0x010203u);
    // The fourth byte of a 32-bit pixel is dropped.
    EXPECT_EQ(ReadPixelColor(row32, 0, 32, t), 0x010203u);

    std::uint8_t row[4] = {};
    // Pixel 9 lives in byte 1 at bit 7 - 1 = 6, and nibble 5 is the low half of byte 2.
    WritePixelIndex(row, 9, 1, 1);
    WritePixelIndex(row, 5, 4, 0xC);
    EXPECT_EQ(row[1], 0x40);
    EXPECT_EQ(row[2], 0x0C);
    EXPECT_EQ(ReadPixelIndex(row, 9, 1), 1);
    EXPECT_EQ(ReadPixelIndex(row, 5, 4), 0xC);
}

TEST(DIBPixels, FixedPalettesPackRedHighBlueLow) {
    const TColorTable p1 = FixedPalette(1), p4 = FixedPalette(4), p8 = FixedPalette(8);
    EXPECT_EQ(p1[0], (TRGBQuad{0, 0, 0, 0}));
    EXPECT_EQ(p1[1], (TRGBQuad{255, 255, 255, 0}));
    // 0b1011 gives blue bit 1 as 255, green field 01 as 85 and red bit 1 as 255.
    EXPECT_EQ(p4[0b1011], (TRGBQuad{255, 85, 255, 0}));
    EXPECT_EQ(p4[0b0100], (TRGBQuad{0, 170, 0, 0}));
    // 0b11100011 gives blue 11 as 255, green 000 as 0 and red 111 as 255.
    EXPECT_EQ(p8[0b11100011], (TRGBQuad{255, 0, 255, 0}));
    // 0b00101001 gives blue 01 as 85, green 010 as 2*255/7 = 72 and red 001 as 36.
    EXPECT_EQ(p8[0b00101001], (TRGBQuad{85, 72, 36, 0}));
    // Two entries plus the 255 × 3 of white.
    EXPECT_EQ(PaletteChecksum(p1.data(), 2), 2 + 765);
}
