/*
 * Writes an RGB image as a plain PNG file. Each row gets a leading filter byte of 0, then all rows
 * are compressed together at zlib level 9 into one IDAT chunk. That chunk sits between IHDR and
 * IEND, after the PNG signature. The whole file is built in memory and written in one go; error
 * receives the reason when it fails.
 */
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "tools/wav_picture/wav_picture.h"

namespace {

// Writes the value big-endian, as PNG requires: 0x0102 gives 00 00 01 02.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts only the data. The CRC covers the type and the data but not the length, which
// is why it starts at start, just past the length.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

bool WritePng(const TImage& image, const std::string& path, std::string& error) {
    std::vector<uint8_t> raw;
    const size_t stride = static_cast<size_t>(image.Width) * 3;
    for (int y = 0; y < image.Height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), image.Rgb.begin() + y * stride, image.Rgb.begin() + (y + 1) * stride);
    }
    // compressBound gives the worst case for this input, so the buffer is always large enough. It
    // is then shrunk to the real compressed size.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        error = "compression failed";
        return false;
    }
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(image.Width));
    Put32(header, static_cast<uint32_t>(image.Height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write all of " + path;
        return false;
    }
    return true;
}
