/*
 * Tests the picture loader registry with a probe graphic that records what it was asked to load.
 * It also covers PNG decoding of header fields, colour rows and alpha rows, the rejection of
 * truncated or oversized PNG files, the shared image's release counting, and drawing through a
 * canvas copy mode. The registry is process-wide, so the first test unregisters its probe before
 * it ends.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include "platform/png_fixtures_test.h"
#include "platform/test_streams.h"
#include "platform/test_surface.h"

namespace {

// A graphic that decodes nothing and only stores the name it was given, or "clipboard", in a
// static, so tests can see which path the picture took.
class TProbe : public TGraphic {
public:
    static inline std::string LastFile;
    void Draw(TCanvas&, const RECT&) override {}
    bool Empty() const override { return true; }
    int Height() const override { return 0; }
    int Width() const override { return 0; }
    void SetHeight(int) override {}
    void SetWidth(int) override {}
    void LoadFromFile(const std::string& name) override { LastFile = name; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    void LoadFromClipboardFormat(UINT, HANDLE, HPALETTE) override { LastFile = "clipboard"; }
    void SaveToClipboardFormat(UINT&, HANDLE&, HPALETTE&) override {}
    const char* ClassName() const override { return "TProbe"; }
};

// Bitwise CRC with no table: each byte is XORed into a register that starts all ones, eight shift
// steps each XOR in the polynomial when the low bit was set, and the result is inverted.
std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

}  // namespace

TEST(PictureLoader, ExtensionsAndClipboardFormatsSelectTheRegisteredClass) {
    TPicture::RegisterFileFormat("prb", "Probe picture", "TProbe", [] { return std::make_unique<TProbe>(); });
    TPicture::RegisterClipboardFormat(0xC123, "TProbe", [] { return std::make_unique<TProbe>(); });
    EXPECT_EQ(TPicture::FileFormatDescription("PRB"), "Probe picture");
    EXPECT_NE(TPicture::GraphicFilter().find("Probe picture (*.prb)|*.prb"), std::string::npos);

    TPicture p;
    // Mixed case and a dot in the folder name check that only the last part is used and that case
    // is ignored.
    p.LoadFromFile("C:\\some.dir\\Name.Prb");
    ASSERT_NE(p.Graphic(), nullptr);
    EXPECT_STREQ(p.Graphic()->ClassName(), "TProbe");
    EXPECT_EQ(TProbe::LastFile, "C:\\some.dir\\Name.Prb");
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(0xC123));
    TPicture c;
    c.LoadFromClipboardFormat(0xC123, nullptr, nullptr);
    EXPECT_EQ(TProbe::LastFile, "clipboard");

    TPicture::UnregisterGraphicClass("TProbe");
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(0xC123));
    try {
        // After unregistering, the same extension must fail with the lower-case message.
        p.LoadFromFile("x.prb");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.prb)");
    }
    EXPECT_THROW(p.LoadFromFile("no_extension.d/file"), EInvalidGraphic);
}

TEST(PngImage, ExposesHeaderColourRowsAndAlphaRows) {
    TTestStream s(kPngRgba3x2, sizeof kPngRgba3x2);
    TPngImage png;
    png.LoadFromStream(s);
    EXPECT_EQ(png.Width(), 3);
    EXPECT_EQ(png.Height(), 2);
    EXPECT_EQ(png.BitDepth(), 8);
    EXPECT_EQ(png.ColorType(), 6);
    const std::uint8_t* row1 = png.Scanline(1);
    // Scanline gives B, G, R per pixel, so the last pixel of row 1, bytes 0, 0, 255, is pure red.
    EXPECT_EQ(std::vector<int>(row1, row1 + 9), (std::vector<int>{200, 150, 100, 0, 0, 0, 0, 0, 255}));
    ASSERT_NE(png.AlphaScanline(0), nullptr);
    EXPECT_EQ(std::vector<int>(png.AlphaScanline(0), png.AlphaScanline(0) + 3), (std::vector<int>{255, 0, 128}));

    TTestStream s2(kPngRgb2x2, sizeof kPngRgb2x2);
    TPngImage rgb;
    rgb.LoadFromStream(s2);
    EXPECT_EQ(rgb.ColorType(), 2);
    EXPECT_EQ(rgb.AlphaScanline(0), nullptr);
    EXPECT_EQ(std::vector<int>(rgb.Scanline(1), rgb.Scanline(1) + 6), (std::vector<int>{255, 0, 0, 30, 20, 10}));
}

TEST(PngImage, DamagedFilesAreRefused) {
    std::vector<unsigned char> bad(kPngRgba3x2, kPngRgba3x2 + sizeof kPngRgba3x2);
    // Cuts of 0 and 20 bytes fall below the 33-byte minimum; cutting 20 bytes off the end keeps
    // the header, so the failure must come from decoding.
    for (std::size_t cut : {std::size_t(0), std::size_t(20), bad.size() - 20}) {
        TTestStream s(bad.data(), cut);
        TPngImage png;
        EXPECT_THROW(png.LoadFromStream(s), EInvalidGraphic) << cut;
        EXPECT_TRUE(png.Empty());
    }
    // A forged header must not make the decoder reserve gigabytes first.
    bad.assign(kPngRgba3x2, kPngRgba3x2 + sizeof kPngRgba3x2);
    bad[18] = bad[22] = 0x4E;  // 20000 × 20000
    bad[19] = bad[23] = 0x20;
    // Covers the chunk type and its 13 data bytes, offsets 12 to 28; the big-endian CRC is then
    // written at 29 to 32.
    const std::uint32_t crc = Crc32(&bad[12], 17);  // keeps the header chunk valid
    for (int i = 0; i < 4; ++i) bad[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    TTestStream s(bad.data(), bad.size());
    TPngImage png;
    // 20000 × 20000 × 4 bytes is 1.6 billion, above the 256 MiB cap, so the load is refused before
    // the pixel buffer is sized.
    EXPECT_THROW(png.LoadFromStream(s), EInvalidGraphic);
    EXPECT_TRUE(png.Empty());
}

TEST(SharedImage, LastReleaseFreesTheImage) {
    static int freed = 0;
    struct TImg : TSharedImage {
        ~TImg() override { ++freed; }
    };
    auto* img = new TImg;
    img->Reference();
    img->Reference();
    img->Release();
    EXPECT_EQ(freed, 0);
    // Two references and one release leave a count of one and the image alive.
    EXPECT_EQ(img->RefCount(), 1);
    img->Release();
    EXPECT_EQ(freed, 1);
}

TEST(PngImage, DrawFollowsTheCanvasCopyModeAndNotifiesFirst) {
    TTestStream s(kPngRgb2x2, sizeof kPngRgb2x2);
    TPngImage png;
    png.LoadFromStream(s);

    TTestSurface surface(2, 2, RGB(255, 255, 255));
    HDC dc = surface.dc;
    {
        TCanvas canvas(dc);
        int notified = 0;
        canvas.OnChanging = [&] { ++notified; };
        struct Case {
            DWORD mode;
            COLORREF blue, dark;
        };
        // Row 1 of the image is blue and (10, 20, 30), drawn over white.
        for (const Case& c :
             {Case{SRCCOPY, RGB(0, 0, 255), RGB(10, 20, 30)}, Case{SRCINVERT, RGB(255, 255, 0), RGB(245, 235, 225)}}) {
            // Under SRCINVERT each colour is XORed with white, so blue becomes (255, 255, 0) and
            // (10, 20, 30) becomes (245, 235, 225).
            surface.Fill(2, 2, RGB(255, 255, 255));
            canvas.SetCopyMode(c.mode);
            png.Draw(canvas, RECT{0, 0, 2, 2});
            EXPECT_EQ(GetPixel(dc, 0, 1), c.blue) << c.mode;
            EXPECT_EQ(GetPixel(dc, 1, 1), c.dark) << c.mode;
        }
        // Each Draw calls the canvas's Changing first, so two draws notify twice.
        EXPECT_EQ(notified, 2);
    }
}
