// The shared image behind every bitmap: storage, decompression, stream reading, palette.
#include "controls/DIBmp_private.h"

#include <cstring>

TDIBSharedImage::~TDIBSharedImage() { FreeStorage(); }

void TDIBSharedImage::FreeStorage() {
    // The palette is released only while the manager exists, and the old bitmap is selected back
    // into the DC before the section is deleted.
    if (Palette) {
        if (TPaletteManager* manager = detail::ExistingPaletteManager()) manager->Release(Palette);
    }
    if (DC) {
        SelectObject(DC, OldHandle);
        DeleteObject(Handle);
        DeleteDC(DC);
        DC = nullptr;
        Handle = nullptr;
    }
    if (FMemory) GlobalFree(FMemory);
    FMemory = nullptr;
    FCompressedData.clear();
    Bits = TopBits = nullptr;
}

void TDIBSharedImage::NewImage(int width, int height, int bitCount, const TDIBPixelFormat& pixelFormat,
                               const TColorTable& colorTable, bool compressed, bool memoryImage) {
    ValidatePixelFormat(bitCount, pixelFormat);
    // The size is computed in 64 bits, so a huge width × height is caught by the check instead of
    // wrapping.
    const std::int64_t size = static_cast<std::int64_t>(DIBWidthBytes(width, bitCount)) * height;
    const bool tooLarge =
        width <= 0 || height <= 0 || size > kMaxDIBBytes || static_cast<std::int64_t>(width) * bitCount > 0x7FFFFFFF;
    // A compressed image always counts as a memory image. An oversized memory image raises
    // EOutOfMemory; an oversized GDI image raises EOutOfResources.
    memoryImage = memoryImage || compressed;
    if (tooLarge) {
        if (memoryImage) throw EOutOfMemory();
        throw EOutOfResources("DIB cannot be made");
    }
    // The old storage is freed only after the size checks pass, so a refused size leaves the
    // current image intact.
    FreeStorage();
    BitCount = bitCount;
    Width = width;
    Height = height;
    WidthBytes = DIBWidthBytes(width, bitCount);
    // Rows are stored bottom-up, so stepping from one row to the row below it subtracts
    // WidthBytes.
    NextLine = -WidthBytes;
    Size = static_cast<int>(size);
    PixelFormat = pixelFormat;
    ColorTable = colorTable;
    ColorTableCount = ColorTableCountFor(bitCount);
    ColorTableOffset = (bitCount == 16 || bitCount == 32) ? 52 : 40;
    Compressed = compressed;
    MemoryImage = memoryImage;
    PaletteChanged = true;
    BitmapInfo = BuildBitmapInfo(width, height, bitCount, pixelFormat, colorTable, compressed, Size);
    BitmapInfoSize = static_cast<int>(BitmapInfo.size());
    // A compressed image gets no pixel storage here; ReadFromStream points Bits at the compressed
    // data afterwards.
    if (compressed) return;
    if (MemoryImage) {
        FMemory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(Size));
        if (!FMemory) throw EOutOfMemory();
        Bits = static_cast<std::uint8_t*>(FMemory);
    } else {
        DC = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        Handle = DC ? CreateDIBSection(DC, reinterpret_cast<const BITMAPINFO*>(BitmapInfo.data()), DIB_RGB_COLORS,
                                       &bits, nullptr, 0)
                    : nullptr;
        // On failure, any half-made DC or section is released before the throw.
        if (!Handle || !bits) {
            if (Handle) DeleteObject(Handle);
            if (DC) DeleteDC(DC);
            DC = nullptr;
            Handle = nullptr;
            throw EOutOfResources("DIB cannot be made");
        }
        OldHandle = SelectObject(DC, Handle);
        Bits = static_cast<std::uint8_t*>(bits);
    }
    // TopBits is the address of the top row, which is the last row in memory.
    TopBits = Bits + static_cast<std::size_t>(Height - 1) * WidthBytes;
}

void TDIBSharedImage::Copy(const TDIBSharedImage& source, bool memoryImage) {
    // An empty source leaves this image as it was.
    if (source.Size == 0) return;
    NewImage(source.Width, source.Height, source.BitCount, source.PixelFormat, source.ColorTable, false, memoryImage);
    // GdiFlush makes pending GDI drawing into the source's section land before its bytes are
    // copied.
    if (source.DC) GdiFlush();
    std::memcpy(Bits, source.Bits, static_cast<std::size_t>(Size));
}

void TDIBSharedImage::Decompress(const TDIBSharedImage& source, bool memoryImage) {
    if (!source.Compressed) {
        Copy(source, memoryImage);
        return;
    }
    NewImage(source.Width, source.Height, source.BitCount, source.PixelFormat, source.ColorTable, false, memoryImage);
    // The RLE data is decoded into a freshly made uncompressed image of the same size and format.
    DecodeRLE(source.Bits, static_cast<std::size_t>(source.Size), source.BitCount, Width, Height, Bits, WidthBytes);
}

void TDIBSharedImage::ReadFromStream(TStream& stream, bool memoryImage) {
    TDIBStreamHeader h;
    // When no header can be read, the image is left unchanged.
    if (!ReadDIBHeader(stream, h)) return;
    // Refuse a short stream before reserving room for its pixels.
    const std::int64_t need =
        h.Compressed() ? h.SizeImage : static_cast<std::int64_t>(DIBWidthBytes(h.Width, h.BitCount)) * h.Height;
    // For example, a 100 × 50 image with 300-byte rows needs 15000 bytes left in the stream; a
    // compressed image needs its stated SizeImage.
    if (stream.Remaining() < need) throw EReadError();
    NewImage(h.Width, h.Height, h.BitCount, h.PixelFormat, h.ColorTable, h.Compressed(), memoryImage);
    if (h.Compressed()) {
        FCompressedData = ReadDIBCompressed(stream, h);
        // Bits now points into FCompressedData, which FreeStorage clears. Size becomes the number
        // of compressed bytes actually read, and BitmapInfo is rebuilt with that size.
        Bits = FCompressedData.data();
        Size = static_cast<int>(FCompressedData.size());
        TopBits = nullptr;
        BitmapInfo = BuildBitmapInfo(Width, Height, BitCount, PixelFormat, ColorTable, true, Size);
    } else {
        ReadDIBPixels(stream, h, Bits);
    }
}

HPALETTE TDIBSharedImage::GetPalette() {
    // An image without a colour table has no palette.
    if (ColorTableCount == 0) return nullptr;
    if (PaletteChanged || !Palette) {
        // The old reference is released before the new one is acquired. If it was the last
        // reference, an unchanged table then gets a newly made palette.
        PaletteManager().Release(Palette);
        Palette = PaletteManager().Acquire(ColorTable.data(), ColorTableCount);
        PaletteChanged = false;
    }
    return Palette;
}

void TDIBSharedImage::SetColorTable(const TColorTable& table) {
    ColorTable = table;
    PaletteChanged = true;
    // The table is written into the DIB section and into the BitmapInfo copy, but only when a
    // table exists and the image has storage.
    if (ColorTableCount > 0 && Size > 0) {
        if (DC) SetDIBColorTable(DC, 0, ColorTableCount, reinterpret_cast<const RGBQUAD*>(table.data()));
        std::memcpy(BitmapInfo.data() + ColorTableOffset, table.data(), static_cast<std::size_t>(ColorTableCount) * 4);
    }
}
