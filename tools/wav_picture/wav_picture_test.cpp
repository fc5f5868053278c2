// The picture of a sound: a tone shows in its own row and only where it sounds; the PNG holds
// exactly the pixels drawn.
#include "tools/wav_picture/wav_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Sum of the three channels, from 0 to 765.
int Brightness(TImage& img, int x, int y) {
    const uint8_t* p = img.At(x, y);
    return p[0] + p[1] + p[2];
}

}  // namespace

TEST(WavPicture, AToneShowsInItsRowWhereItSounds) {
    const int rate = 22050;
    // The first second is silent and the second holds a 1 kHz sine at amplitude 0.5.
    std::vector<float> sound(rate * 2, 0.0f);
    for (int i = rate; i < 2 * rate; ++i) sound[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / rate));
    // With width 200, column 150 falls in the tone's second and column 50 in the silence.
    TImage img = DrawSound(sound, rate, 200, 300);
    const int row = SpectrogramRow(1000, rate, 300), far = SpectrogramRow(100, rate, 300);
    ASSERT_GT(row, 100);
    EXPECT_GT(Brightness(img, 150, row), 500) << "the tone, loud in the second half";
    EXPECT_LT(Brightness(img, 150, far), 100) << "nothing far below it";
    EXPECT_LT(Brightness(img, 50, row), 100) << "nothing before it starts";
    // The waveform reaches half way up and down in the second half only.
    EXPECT_EQ(Brightness(img, 150, 25), 120 + 210 + 255);
    // The waveform takes 100 rows, so 0.5 maps to lround(0.25 × 99) = 25, the top of the tone's
    // trace; silent columns light only row 50.
    EXPECT_NE(Brightness(img, 50, 25), 120 + 210 + 255);
}

TEST(WavPicture, PngHoldsThePixels) {
    TImage img;
    img.Width = 3;
    img.Height = 2;
    img.Rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const std::string path = ::testing::TempDir() + "wav_picture_test.png";
    std::string error;
    ASSERT_TRUE(WritePng(img, path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    // The 8-byte signature plus the 25-byte IHDR chunk come first, followed by the IDAT chunk.
    ASSERT_GT(b.size(), 57u);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 4), "PNG");
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
    // IHDR dimensions are big-endian, so a small width sits in the last byte.
    EXPECT_EQ(b[19], 3);  // width
    EXPECT_EQ(b[23], 2);  // height
    const size_t idat = 8 + 25;
    ASSERT_EQ(std::string(b.begin() + idat + 4, b.begin() + idat + 8), "IDAT");
    const uint32_t len =
        uint32_t{b[idat]} << 24 | uint32_t{b[idat + 1]} << 16 | uint32_t{b[idat + 2]} << 8 | b[idat + 3];
    // Each row holds one filter byte and then 3 pixels of 3 bytes each.
    std::vector<uint8_t> raw(2 * 10);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, b.data() + idat + 8, len), Z_OK);
    EXPECT_EQ(raw, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    // The chunk's CRC covers its 4 type bytes and its data, and is stored big-endian after the
    // data.
    EXPECT_EQ(crc32(0, b.data() + idat + 4, len + 4), uint32_t{b[idat + 8 + len]} << 24 |
                                                          uint32_t{b[idat + 9 + len]} << 16 |
                                                          uint32_t{b[idat + 10 + len]} << 8 | b[idat + 11 + len]);
}
