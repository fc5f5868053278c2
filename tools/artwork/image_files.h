#pragma once
// The artwork's file formats, written byte for byte the same on every run: PNG (no time
// or text chunks) and 24-bit BMP.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artwork/raster.h"

enum class TPngKind { pkRgb, pkRgba };

std::vector<std::uint8_t> EncodePng(const TRaster& image, TPngKind kind);
// A bottom-up 24-bit BMP with a 40-byte header, as every reader takes it.
std::vector<std::uint8_t> EncodeBmp(const TRaster& image);
// Throws std::runtime_error naming the file when it cannot be written.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
