#include "tools/artwork/artwork.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/artwork/image_files.h"

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

const TArtwork& Art() {
    static const TArtwork art = MakeArtwork(TTheme{}, kDefaultFontFolder);
    return art;
}

double Luma(const TRgba& p) { return (0.3 * p.R + 0.59 * p.G + 0.11 * p.B) * p.A; }

// Decodes a PNG through libpng's own reader into 8-bit RGBA.
std::vector<std::uint8_t> DecodePng(const std::vector<std::uint8_t>& bytes, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) throw std::runtime_error("bad PNG");
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) throw std::runtime_error("bad PNG");
    w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    return out;
}

}  // namespace

// The program writes what the plug-in embeds: a change to the generator must be drawn
// again into the committed files (scripts/make-artwork).
TEST(Artwork, CommittedFilesAreWhatTheGeneratorWrites) {
    char folder[] = "/tmp/artwork_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string command = std::string(VEX_ARTWORK_EXE) + " " + folder;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<TArtFile> files = EncodeArtwork(Art());
    ASSERT_EQ(files.size(), 10u);
    for (const TArtFile& f : files) {
        const std::string written = std::string(folder) + "/" + f.Name;
        const std::vector<std::uint8_t> committed = ReadAll(std::string(VEX_ARTWORK_DIR) + "/" + f.Name);
        EXPECT_FALSE(committed.empty()) << f.Name;
        EXPECT_TRUE(ReadAll(written) == committed)
            << f.Name << " differs from the generator's output: run scripts/make-artwork";
        std::remove(written.c_str());
    }
    rmdir(folder);
}

TEST(Artwork, EveryListHasTheFramesItsControlsCut) {
    struct TCase {
        const char* Name;
        int Frames, Width, Height;
        bool Alpha;
    };
    const TCase cases[] = {
        {"KbBtnIL", 8, 21, 13, true},      {"TestKbIL", 2, 119, 66, false},     {"HSliderIL", 2, 19, 12, true},
        {"SweepPhaseIL", 4, 21, 13, true}, {"MuteBtnIL", 6, 66, 9, false},      {"WaveformIL", 19, 66, 9, false},
        {"Digits11IL", 12, 7, 11, false},  {"SliderBackIL", 2, 184, 12, false}, {"ModWheelIL", 62, 8, 62, false},
    };
    ASSERT_EQ(Art().Lists.size(), std::size(cases));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint8_t> png = ReadAll(std::string(VEX_ARTWORK_DIR) + "/" + c.Name + ".png");
        ASSERT_GT(png.size(), 33u);
        const auto be32 = [&](int at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
        EXPECT_EQ(be32(16), c.Frames * c.Width);
        EXPECT_EQ(be32(20), c.Height);
        EXPECT_EQ(png[24], 8);                // bit depth
        EXPECT_EQ(png[25], c.Alpha ? 6 : 2);  // colour type: the plug-in blends only 32-bit strips
        // Every frame differs from the one before: a wheel or button shows something for each value.
        const TArtList& l = Art().List(c.Name);
        for (int n = 1; n < c.Frames; ++n) {
            bool differs = false;
            for (int y = 0; y < c.Height && !differs; ++y)
                for (int x = 0; x < c.Width && !differs; ++x) {
                    const TRgba &a = l.Image.At((n - 1) * c.Width + x, y), &b = l.Image.At(n * c.Width + x, y);
                    differs = a.R != b.R || a.G != b.G || a.B != b.B || a.A != b.A;
                }
            EXPECT_TRUE(differs) << "frame " << n << " repeats frame " << n - 1;
        }
    }
    const std::vector<std::uint8_t> bmp = ReadAll(std::string(VEX_ARTWORK_DIR) + "/Back.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[18] | bmp[19] << 8, 413);
    EXPECT_EQ(bmp[22] | bmp[23] << 8, 246);
    EXPECT_EQ(bmp[28], 24);
}

// The keyboard copies a pressed key's rectangle from the second octave picture: the keys
// must be drawn where the plug-in's layout puts them (white 17 wide, black 7 × 40 from
// 12, 31, 63, 81, 99), and look different when down.
TEST(Artwork, OctavePicturesFollowTheKeyLayout) {
    const TArtList& kb = Art().List("TestKbIL");
    const int blacks[5] = {12, 31, 63, 81, 99};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const int o = frame * 119;
        for (int b : blacks) {
            // Both edges of every black key are inside it, and the white key shows beside it.
            EXPECT_LT(Luma(kb.Image.At(o + b, 20)), Luma(kb.Image.At(o + b - 2, 20)) - 0.2) << b;
            EXPECT_LT(Luma(kb.Image.At(o + b + 6, 20)), Luma(kb.Image.At(o + b + 9, 20)) - 0.2) << b;
            // Below the black keys only white keys.
            EXPECT_GT(Luma(kb.Image.At(o + b + 1, 45)), 0.45) << b;
        }
        // The gaps between white keys are at every 17th pixel and nowhere else.
        for (int k = 0; k < 7; ++k) {
            EXPECT_LT(Luma(kb.Image.At(o + k * 17 + 16, 55)), Luma(kb.Image.At(o + k * 17 + 8, 55)) - 0.3) << k;
            EXPECT_GT(Luma(kb.Image.At(o + k * 17 + 1, 55)), 0.45) << k;
        }
    }
    for (int x : {8, 15, 100}) {
        const TRgba up = kb.Image.At(x, 50), down = kb.Image.At(119 + x, 50);
        EXPECT_GT(std::abs(up.B - down.B), 0.2) << x;
    }
}

// The slider knob is blended over the slot: see-through at its corners, solid inside.
TEST(Artwork, AlphaStripsAreClearAroundTheirShapes) {
    const TArtList& knob = Art().List("HSliderIL");
    for (int f = 0; f < 2; ++f) {
        EXPECT_LT(knob.Image.At(f * 19, 0).A, 0.3);
        EXPECT_DOUBLE_EQ(knob.Image.At(f * 19 + 9, 6).A, 1.0);
    }
    // The bank arrows are 13 × 11 buttons in 21 × 13 frames: the rest of the frame is clear.
    const TArtList& kb = Art().List("KbBtnIL");
    for (int f = 2; f < 6; ++f) {
        EXPECT_DOUBLE_EQ(kb.Image.At(f * 21 + 17, 5).A, 0.0) << f;
        EXPECT_DOUBLE_EQ(kb.Image.At(f * 21 + 5, 12).A, 0.0) << f;
        EXPECT_DOUBLE_EQ(kb.Image.At(f * 21 + 6, 5).A, 1.0) << f;
    }
}

TEST(ArtworkFiles, PngAndBmpKeepEveryPixel) {
    TRaster r(5, 3, Rgb(0x102030));
    r.At(0, 0) = Rgb(0xFF0000);
    r.At(4, 2) = Rgb(0x00FF00, 0.5);
    r.At(2, 1) = TRgba{0, 0, 0, 0};
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rgba = DecodePng(EncodePng(r, TPngKind::pkRgba), w, h);
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 3);
    EXPECT_EQ(rgba, r.Rgba8());
    const std::vector<std::uint8_t> rgb = DecodePng(EncodePng(r, TPngKind::pkRgb), w, h);
    const std::vector<std::uint8_t> want = r.Rgb8();
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(rgb[i * 4], want[i * 3]) << i;
        EXPECT_EQ(rgb[i * 4 + 1], want[i * 3 + 1]) << i;
        EXPECT_EQ(rgb[i * 4 + 3], 255) << i;
    }
    // BMP rows run bottom-up, blue first, each padded to 4 bytes (5 × 3 = 15 → 16).
    const std::vector<std::uint8_t> bmp = EncodeBmp(r);
    ASSERT_EQ(bmp.size(), 54u + 3 * 16);
    EXPECT_EQ(bmp[2] | bmp[3] << 8, static_cast<int>(bmp.size()));
    const std::size_t topRow = 54 + 2 * 16;
    EXPECT_EQ(bmp[topRow + 0], 0x00);
    EXPECT_EQ(bmp[topRow + 2], 0xFF);
    EXPECT_EQ(bmp[54 + 4 * 3 + 1], 0x80);  // half-covered green over nothing shows half as bright
}

TEST(Artwork, AMissingFontIsNamed) {
    try {
        MakeArtwork(TTheme{}, "/nonexistent-fonts");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-fonts/DejaVuSansCondensed-Bold.ttf"), std::string::npos)
            << e.what();
    }
}
