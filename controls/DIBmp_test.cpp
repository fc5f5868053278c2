/*
 * Exercises TDIB images and TDIBmp frame strips through their public calls, checking raw bytes
 * against the shared image's fields. Two helpers write and read pixels in the top-first row order
 * of Bits, while GetPixel counts rows from the bottom and returns platform colours, so
 * expectations switch between the two orders. Groups cover layout and sizing, streams and
 * run-length data, sharing on assignment, depth conversion, drawing with copy modes, the
 * clipboard, the palette manager, file loading, strip composition and the scratch image pool.
 */
#include "controls/DIBmp.h"
#include "controls/DIBmp_private.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/png_fixtures_test.h"
#include "platform/test_errors.h"
#include "platform/test_files.h"
#include "platform/test_streams.h"

namespace {

// Distinct colours so a pixel names the row and column it came from.
void FillPattern(TDIB& d) {
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) {
            // Steps by BitCount/8 but writes only three bytes, so on 32-bit images the fourth byte
            // is left as it was; every caller here uses 24 or 32 bits.
            std::uint8_t* p = d.Bits() + y * d.WidthBytes() + x * (d.BitCount() / 8);
            // For x 2, y 1 the bytes are 33, 101, 202, so each channel encodes a coordinate.
            p[0] = static_cast<std::uint8_t>(x * 16 + y);
            p[1] = static_cast<std::uint8_t>(100 + y);
            p[2] = static_cast<std::uint8_t>(200 + x);
        }
}

// B, G, R of a 24-bit top-based pixel.
std::uint32_t Bgr(TDIB& d, int x, int y) {
    const std::uint8_t* p = d.Bits() + y * d.WidthBytes() + 3 * x;
    // Blue lands in the low byte, so results read as 0x00RRGGBB, the reverse of a platform colour.
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

}  // namespace

TEST(DIB, NewImagesDescribeATopDownBitmap) {
    TDIB d(5, 3, 16, false);
    const TDIBSharedImage& img = d.Image();
    EXPECT_EQ(d.PixelFormat(), PixelFormat555());
    EXPECT_FALSE(img.MemoryImage);
    EXPECT_NE(img.DC, nullptr);
    // Five 16-bit pixels take 10 bytes, rounded up to a 4-byte multiple: 12; three rows give Size
    // 36.
    EXPECT_EQ(d.WidthBytes(), 12);
    EXPECT_EQ(d.NextLine(), -12);
    EXPECT_EQ(d.Size(), 36);
    // Rows are stored top first (biHeight -3), so the bottom row starts at 2 × 12 = 24 and
    // ScanLine(0) is that bottom row; NextLine -12 steps upward from it.
    EXPECT_EQ(img.TopBits, img.Bits + 24);
    EXPECT_EQ(d.ScanLine(0), d.Bits() + 24);
    // 40 header bytes plus three 4-byte colour masks for BI_BITFIELDS.
    ASSERT_EQ(img.BitmapInfoSize, 52);
    BITMAPINFOHEADER h;
    std::memcpy(&h, img.BitmapInfo.data(), 40);
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    EXPECT_EQ(h.biSizeImage, 36u);

    TDIB m(3, 2, 8, true);
    EXPECT_TRUE(m.MemoryImage());
    EXPECT_EQ(m.Image().DC, nullptr);
    // An 8-bit image carries a full 256-entry table of 4 bytes each after the 40-byte header.
    EXPECT_EQ(m.Image().BitmapInfoSize, 40 + 1024);
    EXPECT_EQ(m.Image().ColorTableCount, 256);
}

TEST(DIB, SizeChangesFollowTheirRules) {
    TDIB d;
    EXPECT_TRUE(d.Empty());
    d.SetWidth(7);  // an empty image fills in 1 and 8 bits
    EXPECT_EQ(d.Height(), 1);
    EXPECT_EQ(d.BitCount(), 8);
    d.SetSize(7, 4, 24);
    const TDIBSharedImage* img = &d.Image();
    d.SetSize(7, 4, 24);
    EXPECT_EQ(&d.Image(), img);  // nothing changed, nothing made
    // Changing one dimension keeps the others.
    d.SetHeight(2);
    EXPECT_EQ(d.Width(), 7);
    EXPECT_EQ(d.BitCount(), 24);
    // A pixel format set first is used by the next 16-bit size.
    d.SetPixelFormat(PixelFormat565());
    d.SetSize(7, 2, 16);
    EXPECT_EQ(d.PixelFormat(), PixelFormat565());
    d.SetWidth(0);
    EXPECT_TRUE(d.Empty());
    // Setting a depth on an empty image fills in a width of 1.
    d.SetBitCount(4);
    EXPECT_EQ(d.Width(), 1);
    EXPECT_EQ(d.BitCount(), 4);
    d.SetBitCount(0);
    EXPECT_TRUE(d.Empty());
}

TEST(DIB, RefusedFormatsKeepThePreviousImage) {
    TDIB d(2, 2, 24, true);
    FillPattern(d);
    const std::uint32_t before = d.GetPixel(1, 1);
    // A refused depth raises before anything is freed, so the 24-bit pixels below survive; the
    // message text is checked exactly as the code produces it.
    EXPECT_EQ(ErrorOf([&] { d.SetSize(2, 2, 12); }), "Bitcount in invalid (12)");
    EXPECT_EQ(ErrorOf([&] { d.SetBitCount(3); }), "Bitcount in invalid (3)");
    EXPECT_EQ(d.BitCount(), 24);
    EXPECT_EQ(d.GetPixel(1, 1), before);
    // Two to the 20th squared, times 4 bytes, cannot be had; the drawing-layer storage and the
    // memory storage report it with different errors.
    EXPECT_EQ(ErrorOf([&] { TDIB huge(1 << 20, 1 << 20, 32, false); }), "DIB cannot be made");
    EXPECT_EQ(ErrorOf([&] { TDIB huge(1 << 20, 1 << 20, 32, true); }), "Out of memory");
}

TEST(DIB, GetPixelReadsBottomBasedRowsAsPlatformColours) {
    TDIB d(3, 2, 24, true);
    FillPattern(d);
    // (0, 0) is the bottom-left pixel: top-based row 1.
    EXPECT_EQ(d.GetPixel(0, 0), 0x000165C8u);
    EXPECT_EQ(d.GetPixel(2, 1), 0x002064CAu);
    // Every out-of-range coordinate yields the same marker value rather than raising.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}}) EXPECT_EQ(d.GetPixel(x, y), 0x1FFFFFFFu);

    TDIB p(9, 1, 1, true);
    TColorTable t{};
    t[1] = TRGBQuad{0x30, 0x20, 0x10, 0};
    p.SetColorTable(t);
    // Nine 1-bit pixels fill one byte plus the high bit of the next, so 0x80 in byte 1 is pixel 8;
    // table entries are blue, green, red, so {0x30, 0x20, 0x10} reads back as 0x302010.
    p.Bits()[1] = 0x80;  // pixel 8
    EXPECT_EQ(p.GetPixel(8, 0), 0x302010u);
    EXPECT_EQ(p.GetPixel(7, 0), 0u);
}

TEST(DIB, StreamRoundTripForEveryBitCountWritesTopDown) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        // Only depths that are whole bytes use memory storage here, so 1 and 4 bits also cover the
        // drawing-layer storage.
        TDIB d(11, 3, bits, bits % 8 == 0);
        TColorTable t{};
        for (int i = 0; i < 256; ++i)
            t[i] = TRGBQuad{std::uint8_t(i), std::uint8_t(i ^ 0x55), std::uint8_t(255 - i), 0};
        if (bits <= 8) d.SetColorTable(t);
        for (int i = 0; i < d.Size(); ++i) d.Bits()[i] = static_cast<std::uint8_t>(i * 7 + bits);
        TMemoryStream s;
        d.SaveToStream(s);
        const int infoSize = d.Image().BitmapInfoSize;
        // A stream is the 14-byte file header, the info block and the pixel bytes, with nothing
        // between.
        ASSERT_EQ(s.Size(), 14 + infoSize + d.Size()) << bits;
        const auto* bytes = static_cast<const std::uint8_t*>(s.Memory());
        TDIBFileHeader fh;
        std::memcpy(&fh, bytes, 14);
        EXPECT_EQ(fh.bfType, 0x4D42);
        EXPECT_EQ(fh.bfSize, static_cast<std::uint32_t>(s.Size()));
        EXPECT_EQ(fh.bfOffBits, static_cast<std::uint32_t>(14 + infoSize));
        // Bytes 22 to 25 are biHeight (14 header bytes plus 8 into the info header); -3 marks the
        // top-down rows written.
        EXPECT_EQ(static_cast<std::int32_t>(bytes[22] | (bytes[23] << 8) | (bytes[24] << 16) | (bytes[25] << 24)), -3);

        s.SetPosition(0);
        TDIB r;
        r.LoadFromStream(s);
        ASSERT_EQ(r.BitCount(), bits);
        EXPECT_EQ(r.Width(), 11);
        EXPECT_EQ(std::memcmp(r.Bits(), d.Bits(), d.Size()), 0) << bits;
        if (bits <= 8) {
            // Checks the last entry the depth can index, e.g. 15 for 4 bits.
            EXPECT_EQ(r.ColorTable()[(1 << bits) - 1], t[(1 << bits) - 1]);
        }
        for (int x = 0; x < 11; ++x) EXPECT_EQ(r.GetPixel(x, 0), d.GetPixel(x, 0));
    }
}

TEST(DIB, EmptyAndRefusedStreams) {
    TDIB d(2, 2, 24, false);
    TMemoryStream empty;
    d.LoadFromStream(empty);  // exhausted: unchanged
    EXPECT_EQ(d.Width(), 2);
    d.ReadData(empty);  // no bytes: an empty image
    EXPECT_TRUE(d.Empty());

    TDIB k(2, 2, 24, false);
    // The signature is not "BM", so the header is refused even with enough bytes.
    TTestStream notBm("XM012345678901234567890", 20);
    EXPECT_EQ(ErrorOf([&] { k.LoadFromStream(notBm); }), "DIB is invalid");
    // Six bytes fall short of the 14-byte file header.
    TTestStream shortHeader("BM0123", 6);
    EXPECT_EQ(ErrorOf([&] { k.LoadFromStream(shortHeader); }), "DIB is invalid");
    EXPECT_EQ(k.Width(), 2);
}

TEST(DIB, RleImagesStayCompressedUntilFirstRead) {
    // 4 × 2 at 8 bits: bottom row 5 5 5 5, top row 1 2 then the end of the bitmap.
    const std::uint8_t rle[] = {4, 5, 0, 0, 1, 1, 1, 2, 0, 1};
    TDIBInfoHeader h{};
    h.biSize = 40, h.biWidth = 4, h.biHeight = 2, h.biPlanes = 1, h.biBitCount = 8;
    // Three used colours mean the table written next holds 12 bytes.
    h.biCompression = kBI_RLE8, h.biSizeImage = sizeof rle, h.biClrUsed = 3;
    const std::uint8_t table[] = {0, 0, 0, 0, 1, 1, 1, 0, 2, 2, 2, 0};
    TMemoryStream s;
    s.WriteBuffer(&h, 40);
    s.WriteBuffer(table, 12);
    s.WriteBuffer(rle, sizeof rle);
    s.SetPosition(0);
    TDIB d;
    d.ReadData(s);
    EXPECT_TRUE(d.Image().Compressed);
    // While compressed, Size counts the run-length bytes, not the decoded rows.
    EXPECT_EQ(d.Size(), static_cast<int>(sizeof rle));
    // Top row, pixel 1 holds index 2, whose table entry is 2, 2, 2.
    EXPECT_EQ(d.GetPixel(1, 1), 0x020202u);
    EXPECT_EQ(d.GetPixel(0, 0), 0u);  // entry 5 is past the three stored: zero
    // Pixel 3 of the top row is never written before the end code, so it stays index 0.
    EXPECT_EQ(d.GetPixel(3, 1), 0u);
    // The first read decoded it: 4 bytes per row times 2 rows gives Size 8.
    EXPECT_FALSE(d.Image().Compressed);
    EXPECT_EQ(d.Size(), 8);
    EXPECT_EQ(d.Bits()[4], 5);  // bottom row

    // No compressed bytes at all: every pixel reads as entry 0.
    h.biSizeImage = 0;
    s.Clear();
    s.WriteBuffer(&h, 40);
    s.WriteBuffer(table, 12);
    s.SetPosition(0);
    TDIB z;
    z.ReadData(s);
    // With no run-length bytes, decoding yields the all-zero rows.
    EXPECT_EQ(z.GetPixel(1, 1), 0u);
    EXPECT_EQ(z.Size(), 8);
}

TEST(DIB, DamagedDataIsRefusedAndThePreviousImageKept) {
    TDIB src(5, 3, 8, true);
    for (int i = 0; i < src.Size(); ++i) src.Bits()[i] = static_cast<std::uint8_t>(i);
    TMemoryStream good;
    src.WriteData(good);
    const auto* bytes = static_cast<const std::uint8_t*>(good.Memory());
    const std::size_t n = static_cast<std::size_t>(good.Size());
    TDIB d(2, 2, 24, false);
    int refused = 0;
    // Cuts every 7 bytes from the first to the last but one; each must raise one of the two read
    // errors and leave the 2 × 2 image untouched.
    for (std::size_t cut = 1; cut < n; cut += 7) {
        TTestStream s(bytes, cut);
        try {
            d.ReadData(s);
            ADD_FAILURE() << "a stream cut at " << cut << " was read";
        } catch (const EInvalidGraphic&) {
            ++refused;
        } catch (const EReadError&) {
            ++refused;
        }
        EXPECT_EQ(d.Width(), 2);
        EXPECT_EQ(d.BitCount(), 24);
    }
    // Counting refusals proves the loop visited many cut points rather than passing on few.
    EXPECT_GT(refused, 100);
}

TEST(DIB, AssignedImagesShareUntilOneIsDrawnOn) {
    TDIB a(4, 4, 24, false), b;
    FillPattern(a);
    b.Assign(&a);
    EXPECT_EQ(&a.Image(), &b.Image());
    // Assignment shares one image with a count of two instead of copying pixels.
    EXPECT_EQ(a.Image().RefCount(), 2);
    TCanvas& c = b.Canvas();
    c.FillSolid(RECT{0, 0, 4, 4}, RGB(1, 2, 3));
    // Drawing through b's canvas gave b its own copy, so a's pattern stays.
    EXPECT_NE(&a.Image(), &b.Image());
    EXPECT_EQ(b.GetPixel(0, 0), static_cast<std::uint32_t>(RGB(1, 2, 3)));
    EXPECT_NE(a.GetPixel(0, 0), static_cast<std::uint32_t>(RGB(1, 2, 3)));

    TDIB m(2, 2, 24, true), n;
    n.Assign(&m);
    n.Bits()[0] = 9;  // a pixel writer copies too, keeping memory storage
    EXPECT_NE(&m.Image(), &n.Image());
    EXPECT_TRUE(n.MemoryImage());
    EXPECT_EQ(m.Bits()[0], 0);
    // Assigning nothing empties the bitmap.
    n.Assign(nullptr);
    EXPECT_TRUE(n.Empty());
}

TEST(DIB, AKeptCanvasDrawsOnlyOnItsOwnImageAfterTheImageIsShared) {
    const std::uint32_t mark = 0x010203;  // RGB(1, 2, 3) as Bgr reads it
    TDIB ink(1, 1, 24, false);
    // On little-endian memory the low three bytes are 03, 02, 01, i.e. blue 3, green 2, red 1,
    // which Bgr reads back as mark.
    std::memcpy(ink.Bits(), &mark, 3);
    // Both a direct fill and drawing another graphic must take the same copy-before-write path.
    const std::function<void(TCanvas&)> draws[] = {
        [](TCanvas& c) {
            c.FillSolid(RECT{0, 0, 4, 4}, RGB(1, 2, 3));
        },
        [&](TCanvas& c) {
            ink.Draw(c, RECT{0, 0, 4, 4});
        },  // a graphic drawn onto it
    };
    for (const auto& draw : draws) {
        // The kept canvas's image is taken by another.
        TDIB a(4, 4, 24, false), b;
        FillPattern(a);
        TCanvas& kept = a.Canvas();
        b.Assign(&a);
        draw(kept);
        EXPECT_EQ(Bgr(a, 1, 1), mark);
        EXPECT_NE(Bgr(b, 1, 1), mark);
        // The kept canvas is now bound to a's own copy, not the image b still holds.
        EXPECT_EQ(kept.Handle(), a.Image().DC);

        // The kept canvas's owner takes a memory image from another.
        TDIB m(4, 4, 24, true), k(2, 2, 24, false);
        FillPattern(m);
        TCanvas& kept2 = k.Canvas();
        k.Assign(&m);
        draw(kept2);
        EXPECT_EQ(Bgr(k, 1, 1), mark);
        EXPECT_NE(Bgr(m, 1, 1), mark);
        EXPECT_TRUE(m.MemoryImage());
        // After k's canvas drew, k holds drawing-layer storage while m keeps its memory image.
        EXPECT_FALSE(k.MemoryImage());
    }
}

TEST(DIB, SetBitCountConvertsByTheThreeRules) {
    // Up from paletted indices: indices and table are kept.
    TDIB p(10, 1, 1, true);
    TColorTable t{};
    t[1] = TRGBQuad{1, 2, 3, 0};
    p.SetColorTable(t);
    p.Bits()[0] = 0xA0;  // pixels 0 and 2
    p.SetBitCount(8);
    EXPECT_EQ(p.Bits()[0], 1);
    EXPECT_EQ(p.Bits()[1], 0);
    EXPECT_EQ(p.Bits()[2], 1);
    EXPECT_EQ(p.ColorTable()[1], t[1]);

    // To more than 8 bits: every pixel through the table or the old pixel format.
    p.SetBitCount(24);
    // Pixel 2 was index 1, whose entry {1, 2, 3} becomes blue 1, green 2, red 3.
    EXPECT_EQ(Bgr(p, 2, 0), 0x030201u);
    p.SetPixelFormat(PixelFormat565());
    p.SetBitCount(16);
    EXPECT_EQ(p.PixelFormat(), PixelFormat565());
    p.SetBitCount(32);
    EXPECT_EQ(p.GetPixel(2, 0), 0x000000u);  // 1, 2, 3 fall below 5-6-5 precision
    // Pixel 9 was index 0, an all-zero entry.
    EXPECT_EQ(p.GetPixel(9, 0), 0u);

    // Down to 8 bits: the fixed palette, colours matched by the drawing layer.
    TDIB c(2, 1, 24, true);
    std::uint8_t* px = c.Bits();
    px[0] = 0, px[1] = 0, px[2] = 255;      // red
    px[3] = 255, px[4] = 255, px[5] = 255;  // white
    c.SetBitCount(8);
    // Red maps to index 0b11100000, whose entry is pure red; white maps to 0xFF.
    EXPECT_EQ(c.Bits()[0], 0b11100000);
    EXPECT_EQ(c.Bits()[1], 0xFF);
    EXPECT_EQ(c.ColorTable()[0b11100000], (TRGBQuad{0, 0, 255, 0}));
    c.SetBitCount(1);
    // Two 1-bit pixels fill the top two bits: 0 for red, 1 for white.
    EXPECT_EQ(c.Bits()[0] & 0xC0, 0x40);  // red goes to black, white to white
}

TEST(DIB, DrawAndDrawRectCopyBothStorageKinds) {
    for (bool memory : {true, false}) {
        TDIB src(4, 3, 24, memory);
        FillPattern(src);
        TDIB dst(8, 8, 24, false);
        // Copies the 2 × 2 block at source (1, 1) to destination (5, 2) unscaled.
        src.DrawRect(dst.Canvas().Handle(), 5, 2, TFrameRect{1, 1, 2, 2});
        EXPECT_EQ(Bgr(dst, 5, 2), Bgr(src, 1, 1)) << memory;
        EXPECT_EQ(Bgr(dst, 6, 3), Bgr(src, 2, 2)) << memory;
        // Pixels outside the copied block keep the new image's zero bytes.
        EXPECT_EQ(Bgr(dst, 4, 2), 0u);
        TDIB big(8, 6, 24, false);
        src.Draw(big.Canvas(), RECT{0, 0, 8, 6});  // stretched 2 ×
        // The bottom-right output pixel comes from the bottom-right source pixel (3, 2).
        EXPECT_EQ(Bgr(big, 7, 5), Bgr(src, 3, 2)) << memory;
        EXPECT_EQ(Bgr(big, 0, 0), Bgr(src, 0, 0)) << memory;
        EXPECT_EQ(src.MemoryImage(), memory);

        TDIB idx(2, 1, 8, memory);  // paletted: drawn through its colour table
        TColorTable t{};
        t[3] = TRGBQuad{9, 8, 7, 0};
        idx.SetColorTable(t);
        idx.Bits()[1] = 3;
        TDIB out(2, 1, 24, false);
        idx.Draw(out.Canvas(), RECT{0, 0, 2, 1});
        EXPECT_EQ(Bgr(out, 1, 0), 0x070809u) << memory;
        EXPECT_EQ(Bgr(out, 0, 0), 0u) << memory;
    }
}

TEST(DIB, DrawUsesTheTargetCanvasCopyMode) {
    // bg is red 0x3C, green 0xFF, blue 0x55, matching the fill below.
    const std::uint32_t bg = 0x3CFF55, px = 0xF00F33;  // 0x00RRGGBB, as Bgr reads them
    struct Case {
        DWORD rop;
        std::uint32_t want;
    } cases[] = {
        {SRCCOPY, px},
        {SRCINVERT, px ^ bg},
        {SRCAND, px & bg},
        {SRCPAINT, px | bg},
    };
    for (bool memory : {true, false})
        for (const Case& c : cases) {
            TDIB src(1, 1, 24, memory);
            std::memcpy(src.Bits(), &px, 3);
            TDIB out(2, 2, 24, false);
            TCanvas& canvas = out.Canvas();
            canvas.FillSolid(RECT{0, 0, 2, 2}, RGB(0x3C, 0xFF, 0x55));
            canvas.SetCopyMode(c.rop);
            src.Draw(canvas, RECT{0, 0, 2, 1});  // stretched, so both transfers see the mode
            EXPECT_EQ(Bgr(out, 0, 0), c.want) << memory << std::hex << " " << c.rop;
            EXPECT_EQ(Bgr(out, 1, 0), c.want) << memory << std::hex << " " << c.rop;
            // The second row lies outside the destination rectangle and keeps the background.
            EXPECT_EQ(Bgr(out, 0, 1), bg) << memory;
        }
}

TEST(DIB, ConversionsCopyWhateverCopyModeTheCanvasHas) {
    TDIB c(2, 1, 24, true);
    std::uint8_t* px = c.Bits();
    px[0] = 0, px[1] = 0, px[2] = 255;  // red
    c.Canvas().SetCopyMode(SRCAND);     // would leave the zeroed new image black
    c.SetBitCount(8);
    EXPECT_EQ(c.Bits()[0], 0b11100000);
    // The conversion leaves the canvas's copy mode as the caller set it.
    EXPECT_EQ(c.Canvas().CopyMode(), DWORD(SRCAND));
}

TEST(DIB, LinesDrawOnlyOn24Bits) {
    TDIB d(6, 4, 24, false);
    d.DrawLineAA(0, 0xFF0000, 0, 1, 6, 1);
    EXPECT_EQ(Bgr(d, 3, 1), 0xFF0000u);
    // The clip rectangle stops at x 2, so the next line reaches pixel 1 but not pixel 2.
    d.SetClipRect(TPixRect{0, 0, 2, 4});
    d.DrawLineAA(0, 0x00FF00, 0, 2, 6, 2);
    EXPECT_EQ(Bgr(d, 1, 2), 0x00FF00u);
    EXPECT_EQ(Bgr(d, 2, 2), 0u);
    TDIB w(6, 4, 32, true);
    w.DrawLineAA(0, 0xFF0000, 0, 1, 6, 1);
    // On a 32-bit image the line call draws nothing at all.
    EXPECT_EQ(w.GetPixel(3, 2), 0u);
}

TEST(DIB, ClipboardBlockHoldsTheDataAndLoadsThroughThePictureLoader) {
    TDIB d(3, 2, 32, true);
    FillPattern(d);
    UINT format = 0;
    HANDLE data = nullptr;
    HPALETTE pal = reinterpret_cast<HPALETTE>(1);
    d.SaveToClipboardFormat(format, data, pal);
    EXPECT_EQ(format, static_cast<UINT>(CF_DIB));
    // A non-paletted image clears the palette argument, replacing the dummy 1.
    EXPECT_EQ(pal, nullptr);
    ASSERT_NE(data, nullptr);
    // 52 info bytes (header and three masks) plus 3 × 2 × 4 pixel bytes.
    EXPECT_EQ(GlobalSize(data), static_cast<SIZE_T>(52 + 24));
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_DIB));
    TPicture pic;
    pic.LoadFromClipboardFormat(CF_DIB, data, nullptr);
    ASSERT_NE(pic.Graphic(), nullptr);
    EXPECT_STREQ(pic.Graphic()->ClassName(), "TDIBmp");
    auto* back = static_cast<TDIB*>(pic.Graphic());
    EXPECT_EQ(back->BitCount(), 32);
    EXPECT_EQ(std::memcmp(back->Bits(), d.Bits(), 24), 0);
    // Loading leaves the block unlocked; the caller still owns and frees it.
    EXPECT_EQ(GlobalFlags(data) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(data);
    EXPECT_EQ(TPicture::FileFormatDescription("dib"), "Device Independent Bitmap");
}

TEST(DIB, PaletteManagerSharesOneHandlePerTable) {
    TColorTable t{};
    for (int i = 0; i < 256; ++i) t[i] = TRGBQuad{std::uint8_t(i), 7, std::uint8_t(i / 3), 0};
    TPaletteManager& pm = PaletteManager();
    // The same table twice returns one shared, counted handle.
    HPALETTE a = pm.Acquire(t.data(), 256);
    HPALETTE b = pm.Acquire(t.data(), 256);
    EXPECT_EQ(a, b);
    PALETTEENTRY e;
    GetPaletteEntries(a, 3, 1, &e);
    // Entry 3 is blue 3, green 7, red 1 in the table's order.
    EXPECT_EQ(e.peRed, 1);  // red and blue swapped from the table's order
    EXPECT_EQ(e.peBlue, 3);
    HPALETTE keep = a;
    pm.Release(a);
    // Release clears the caller's variable; the handle lives until the last holder releases it.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(GetObjectType(keep), static_cast<DWORD>(OBJ_PAL));
    pm.Release(b);
    EXPECT_EQ(GetObjectType(keep), 0u);
    HPALETTE none = nullptr;
    // Releasing a null handle is accepted.
    pm.Release(none);

    TDIB d(2, 2, 8, true);
    d.SetColorTable(t);
    HPALETTE fromImage = d.Palette();
    EXPECT_NE(fromImage, nullptr);
    // Repeated calls return the same handle rather than acquiring a new one.
    EXPECT_EQ(d.Palette(), fromImage);
    TDIB rgb(2, 2, 24, true);
    EXPECT_EQ(rgb.Palette(), nullptr);

    // A table set on an empty bitmap stays with it and is used by its next image.
    TDIB own, other;
    own.SetColorTable(t);
    own.SetSize(2, 2, 8);
    other.SetSize(2, 2, 8);
    EXPECT_EQ(own.ColorTable()[200], t[200]);
    // A table stays with the bitmap it was set on; other's new image starts all zero.
    EXPECT_EQ(other.ColorTable()[200], TRGBQuad{});
}

TEST(DIBFiles, BmpPngTgaAndOtherFormatsLoadAsMemoryImages) {
    TDIB src(3, 2, 24, false);
    FillPattern(src);
    const std::string bmp = TempFileName("dibmp_test", ".bmp");
    src.SaveToFile(bmp);
    TDIB b;
    b.LoadFromFile(bmp);
    EXPECT_TRUE(b.MemoryImage());
    EXPECT_EQ(b.GetPixel(2, 1), src.GetPixel(2, 1));
    const std::string dib = TempFileName("dibmp_test", ".DIB");
    // The extension match ignores case and treats .DIB like .bmp.
    CopyFileA(bmp.c_str(), dib.c_str(), FALSE);
    TDIB c;
    c.LoadFromFile(dib);
    EXPECT_EQ(c.GetPixel(2, 1), src.GetPixel(2, 1));

    const std::string png = TempFileName("dibmp_test", ".png");
    WriteBytes(png, kPngRgba3x2, sizeof kPngRgba3x2);
    TDIB a;
    a.LoadFromFile(png);
    ASSERT_EQ(a.BitCount(), 32);
    EXPECT_TRUE(a.MemoryImage());
    const std::uint8_t* row0 = a.Bits();
    // Rows are stored blue, green, red, alpha; the expected bytes include a fully transparent and
    // a half-transparent pixel.
    EXPECT_EQ(std::vector<int>(row0, row0 + 12), (std::vector<int>{254, 254, 254, 255, 0, 0, 0, 0, 100, 0, 0, 128}));

    const std::string rgbPng = TempFileName("dibmp_test", ".PNG");
    WriteBytes(rgbPng, kPngRgb2x2, sizeof kPngRgb2x2);
    TDIB r;
    r.LoadFromFile(rgbPng);
    EXPECT_EQ(r.BitCount(), 24);
    EXPECT_EQ(r.GetPixel(1, 0), static_cast<std::uint32_t>(RGB(10, 20, 30)));

    EXPECT_EQ(ErrorOf([&] { r.LoadFromFile(TempFileName("dibmp_test", ".xyz")); }),
              "Unknown picture file extension (.xyz)");
    for (const auto& f : {bmp, dib, png, rgbPng}) DeleteFileA(f.c_str());
}

TEST(DIBFiles, TgaReadsTrueColourRowsBottomFirstAndOnlySizesOtherTypes) {
    std::vector<std::uint8_t> tga(18, 0);
    // Type 2 is uncompressed true colour; bytes 12 and 14 are the low bytes of width and height,
    // byte 16 the bits per pixel.
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    const std::uint8_t rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Two rows of two 3-byte pixels: 12 bytes.
    tga.insert(tga.end(), rows, rows + 12);
    const std::string name = TempFileName("dibmp_test", ".tga");
    WriteBytes(name, tga.data(), tga.size());
    TDIB d;
    d.LoadFromFile(name);
    ASSERT_EQ(d.BitCount(), 24);
    // The first stored row becomes the bottom, i.e. top-based row 1.
    EXPECT_EQ(Bgr(d, 0, 1), 0x030201u);  // first stored row is the bottom one
    // Top row pixel 1 is the last three stored bytes.
    EXPECT_EQ(Bgr(d, 1, 0), 0x0C0B0Au);

    // Type 10 is run-length true colour: only the size is taken from the header.
    tga[2] = 10;  // compressed: right size, pixels not read
    tga[12] = 5;
    WriteBytes(name, tga.data(), tga.size());
    d.LoadFromFile(name);
    EXPECT_EQ(d.Width(), 5);
    EXPECT_EQ(d.Height(), 2);

    tga.resize(20);  // cut short
    tga[2] = 2;
    WriteBytes(name, tga.data(), tga.size());
    // By default a short or missing file loads without raising; teRaise turns each into its error.
    EXPECT_NO_THROW(d.LoadFromFile(name));
    EXPECT_NO_THROW(d.LoadFromFile(name + ".missing.tga"));
    EXPECT_THROW(d.LoadFromFile(name, TTgaReadErrors::teRaise), EReadError);
    EXPECT_THROW(d.LoadFromFile(name + ".missing.tga", TTgaReadErrors::teRaise), EFOpenError);

    // 40 pixels at 1 bit are read from 40 bytes of 0xFF, more than the rows need.
    tga.assign(18, 0);  // 1 bit per pixel, true colour: rows are cut to fit
    tga[2] = 2, tga[12] = 40, tga[14] = 1, tga[16] = 1;
    tga.resize(18 + 40, 0xFF);
    WriteBytes(name, tga.data(), tga.size());
    d.LoadFromFile(name);
    EXPECT_EQ(d.BitCount(), 1);
    DeleteFileA(name.c_str());
}

TEST(DIBmp, FramesAndAssignCopyStripSettings) {
    TDIBmp s;
    s.SetSize(168, 10, 24);
    int changes = 0;
    s.OnChange = [&](TGraphic*) { ++changes; };
    s.SetILCount(4);
    EXPECT_EQ(changes, 1);
    // 168 pixels over 4 frames gives 42 per frame.
    EXPECT_EQ(s.FrameWidth(), 42);
    EXPECT_EQ(s.FrameCount(), 4);
    s.SetILCount(-21);
    // A negative count is a frame width: 168 / 21 = 8 frames.
    EXPECT_EQ(s.FrameCount(), 8);
    EXPECT_EQ(s.FrameRect(-5).Left, 5);
    s.SetDrawMode(dmAlphaBlend);
    TDIBmp t;
    t.Assign(&s);
    EXPECT_EQ(t.ILCount(), -21);
    EXPECT_EQ(t.DrawMode(), dmAlphaBlend);
    EXPECT_EQ(t.TransparentIndex(), 0);
}

TEST(DIBmp, DrawToComposesByDrawModeAndBitCount) {
    TDIB target(4, 1, 24, false);
    auto reset = [&] { std::memset(target.Bits(), 50, target.Size()); };

    TDIBmp idx(2, 1, 8, true);
    TColorTable t{};
    t[3] = TRGBQuad{9, 8, 7, 0};
    idx.SetColorTable(t);
    idx.Bits()[0] = 0;
    idx.Bits()[1] = 3;
    TDIBmp alpha(2, 1, 32, true);
    const std::uint8_t px[] = {254, 254, 254, 255, 0, 0, 0, 0};
    std::memcpy(alpha.Bits(), px, 8);

    struct Case {
        const char* what;
        TDIBmp& strip;
        TDIBmpDrawMode mode;
        std::vector<int> want;  // bytes of target pixels 1 and 2
    } cases[] = {
        {"transparent 8-bit", idx, dmTransparent, {50, 50, 50, 9, 8, 7}},
        {"alpha 32-bit", alpha, dmAlphaBlend, {254, 254, 254, 50, 50, 50}},
        {"alpha on 8 bits", idx, dmAlphaBlend, {50, 50, 50, 50, 50, 50}},
        {"transparent on 32 bits", alpha, dmTransparent, {50, 50, 50, 50, 50, 50}},
        {"normal copies", idx, dmNormal, {0, 0, 0, 9, 8, 7}},
    };
    for (const auto& c : cases) {
        reset();
        c.strip.SetDrawMode(c.mode);
        c.strip.DrawTo(target, 1, 0, TFrameRect{0, 0, 2, 1});
        const std::uint8_t* p = target.Bits() + 3;
        EXPECT_EQ(std::vector<int>(p, p + 6), c.want) << c.what;
        EXPECT_EQ(target.Bits()[0], 50) << c.what;
        EXPECT_EQ(target.Bits()[9], 50) << c.what;
    }
    reset();
    alpha.SetDrawMode(dmAlphaBlend);
    // Drawn at x 3, the 2-wide frame is clipped to 1 pixel, the target's last.
    alpha.DrawTo(target, 3, 0, TFrameRect{0, 0, 2, 1});  // hangs over the edge: clipped
    EXPECT_EQ(target.Bits()[9], 254);
    // Rectangles and positions at the ends of the int range draw nothing.
    reset();
    // Left INT_MIN adds to Width INT_MAX as -1, so the clipped width is negative and nothing is
    // drawn.
    alpha.DrawTo(target, INT_MAX, 0, TFrameRect{INT_MIN, 0, INT_MAX, 1});
    // x INT_MIN adds to Width INT_MAX as -1, so this draw is refused as well.
    alpha.DrawTo(target, INT_MIN, INT_MIN, TFrameRect{INT_MAX, INT_MAX, INT_MAX, INT_MAX});
    for (int i = 0; i < 12; ++i) EXPECT_EQ(target.Bits()[i], 50) << i;
}

TEST(DIBmp, DrawNumberPutsOneGlyphPerPosition) {
    // A 12-frame strip, 2 pixels per frame, each frame its own grey level.
    TDIBmp digits(24, 1, 24, true);
    for (int f = 0; f < 12; ++f)
        for (int k = 0; k < 6; ++k) digits.Bits()[f * 6 + k] = static_cast<std::uint8_t>(f * 20);
    digits.SetILCount(12);
    struct Case {
        int value;
        std::vector<int> frames;
    } cases[] = {{7, {0, 0, 8}}, {0, {0, 0, 1}}, {-5, {11, 0, 6}}, {-123, {2, 3, 4}}, {0x7FFFFFFF, {11, 11, 11}}};
    for (const auto& c : cases) {
        TDIB target(8, 1, 24, false);
        digits.DrawNumber(target.Canvas().Handle(), 1, 0, 3, c.value);
        for (int i = 0; i < 3; ++i) {
            // Position i covers target pixels 1 + 2i and 2 + 2i; only each pixel's blue byte is
            // checked.
            EXPECT_EQ(target.Bits()[3 * (1 + 2 * i)], c.frames[i] * 20) << c.value << " position " << i;
            EXPECT_EQ(target.Bits()[3 * (2 + 2 * i)], c.frames[i] * 20) << c.value << " position " << i;
        }
        EXPECT_EQ(target.Bits()[0], 0);
        // Byte 21 is pixel 7, just past the three drawn positions.
        EXPECT_EQ(target.Bits()[21], 0);
    }
}

TEST(DIBScratch, OneSharedImageIsReusedAndBorrowersWhileBusyGetTheirOwn) {
    TDIB* a = GetScratchDIB(40, 30);
    EXPECT_EQ(a->BitCount(), 24);
    EXPECT_FALSE(a->MemoryImage());
    // The shared image may be larger than asked, as it is reused between borrowers.
    EXPECT_GE(a->Width(), 40);
    TDIB* b = GetScratchDIB(5, 6);
    // While a is borrowed, b is a separate image made at the exact size.
    EXPECT_NE(a, b);
    EXPECT_EQ(b->Width(), 5);
    EXPECT_EQ(b->Height(), 6);
    ReleaseScratchDIB(b);
    // A control of no size painted while the shared image is busy gets an empty one.
    TDIB* none = nullptr;
    // A zero width while busy yields an empty image with no device handle rather than an error.
    EXPECT_NO_THROW(none = GetScratchDIB(0, 6));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->Empty());
    EXPECT_EQ(none->Canvas().Handle(), nullptr);
    ReleaseScratchDIB(none);
    ReleaseScratchDIB(a);
    const std::uint8_t* bits = a->Bits();
    TDIB* again = GetScratchDIB(20, 10);
    EXPECT_EQ(again, a);
    // 20 × 10 fits the existing 40 × 30 image, so its pixel memory is reused.
    EXPECT_EQ(again->Bits(), bits);  // big enough: nothing made anew
    ReleaseScratchDIB(again);
    TDIB* wider = GetScratchDIB(64, 8);  // re-made at exactly the asked size
    EXPECT_EQ(wider->Width(), 64);
    EXPECT_EQ(wider->Height(), 8);
    ReleaseScratchDIB(wider);
}

TEST(DIB, AssignFromGdiBitmapsAndOtherGraphics) {
    BITMAPINFO bi{};
    struct {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = 2;
    info.h.biHeight = -1;
    info.h.biPlanes = 1;
    info.h.biBitCount = 16;
    info.h.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
    void* bits = nullptr;
    HBITMAP hb = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(hb, nullptr);
    // Pixel 1 set to pure red in 5-6-5.
    static_cast<std::uint16_t*>(bits)[1] = 0xF800;
    TDIB d;
    d.AssignBitmap(hb);
    EXPECT_EQ(d.BitCount(), 16);
    EXPECT_EQ(d.PixelFormat(), PixelFormat565());
    EXPECT_EQ(reinterpret_cast<std::uint16_t*>(d.Bits())[1], 0xF800);
    DeleteObject(hb);
    (void)bi;

    TPngImage png;
    TTestStream s(kPngRgb2x2, sizeof kPngRgb2x2);
    png.LoadFromStream(s);
    TDIB g;
    int changes = 0;
    g.OnChange = [&](TGraphic*) { ++changes; };
    g.Assign(&png);
    EXPECT_EQ(g.BitCount(), 24);
    // GetPixel's row 1 of two is the top row.
    EXPECT_EQ(g.GetPixel(0, 1), static_cast<std::uint32_t>(RGB(255, 0, 0)));
    // Assigning from another graphic kind raises the change notification.
    EXPECT_GE(changes, 1);
}
