/*
 * Turns a TRaster into file bytes and writes bytes to disk. EncodePng drives libpng with an
 * in-memory write callback. It first installs a setjmp handler that frees libpng's structs and
 * throws, then writes the header, every row and the end. EncodeBmp builds a 24-bit BMP by hand:
 * little-endian headers, then padded rows bottom-up. WriteFile reports any failure to open, write
 * or close as std::runtime_error.
 */
#include "tools/artwork/image_files.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Low byte first: v = 54 with bytes = 4 gives 36 00 00 00.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// libpng's write callback. The io pointer is the output vector handed to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// The output is a vector, so there is nothing to flush.
void NoFlush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TRaster& image, TPngKind kind) {
    const bool alpha = kind == TPngKind::pkRgba;
    const std::vector<std::uint8_t> pixels = alpha ? image.Rgba8() : image.Rgb8();
    const std::size_t stride = static_cast<std::size_t>(image.Width()) * (alpha ? 4 : 3);
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed png_create_write_struct also leaves info null, so this one check covers both
    // failures.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng cannot start");
    }
    // libpng reports errors by longjmp back here. setjmp then returns nonzero, and the error
    // becomes an exception after cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed to encode a picture");
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row starts stride bytes after the one before. A 21-wide RGBA image has a stride of 84.
    for (int y = 0; y < image.Height(); ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> EncodeBmp(const TRaster& image) {
    const std::vector<std::uint8_t> rgb = image.Rgb8();
    const int w = image.Width(), h = image.Height();
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, and (15 + 3) & ~3 = 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    const std::uint32_t size = rowBytes * static_cast<std::uint32_t>(h);
    std::vector<std::uint8_t> out;
    out.push_back('B'), out.push_back('M');
    // File size is the 14-byte file header plus the 40-byte info header plus pixel data. A 5 × 3
    // image gives 54 + 48 = 102.
    PutLe(out, 14 + 40 + size, 4);
    PutLe(out, 0, 4);
    // Offset of the pixel data, right after both headers.
    PutLe(out, 14 + 40, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(w), 4);
    PutLe(out, static_cast<std::uint32_t>(h), 4);
    // One plane, 24 bits per pixel.
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);  // no compression
    PutLe(out, size, 4);
    PutLe(out, 2835, 4);  // 72 dots an inch
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    // A positive height means bottom-up, so the last raster row is written first.
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x)
            out.push_back(row[x * 3 + 2]), out.push_back(row[x * 3 + 1]), out.push_back(row[x * 3]);
        for (std::uint32_t pad = static_cast<std::uint32_t>(w) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, so the file is closed before either failure throws.
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}
