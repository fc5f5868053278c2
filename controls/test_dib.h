// Test and fuzzing helper: reads a whole stored image in one go, decoding compressed pixels at once
// (the bitmap class itself keeps them compressed until first drawn).
#pragma once

#include <cstdint>
#include <vector>

#include "controls/DIBFormat.h"

// Empty when the stream held no image.
inline std::vector<std::uint8_t> ReadWholeDIB(TStream& s, TDIBStreamHeader& h, std::int64_t maxBytes = kMaxDIBBytes) {
    if (!ReadDIBHeader(s, h, maxBytes)) return {};
    const int wb = DIBWidthBytes(h.Width, h.BitCount);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(wb) * h.Height);
    if (h.Compressed()) {
        const auto block = ReadDIBCompressed(s, h);
        DecodeRLE(block.data(), block.size(), h.BitCount, h.Width, h.Height, pixels.data(), wb);
    } else {
        ReadDIBPixels(s, h, pixels.data());
    }
    return pixels;
}
