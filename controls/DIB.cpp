// TDIB: copy-on-write bitmaps over a shared image, their pixels, drawing and streams.
#include "controls/DIBmp_private.h"

#include <algorithm>
#include <cstring>

#include "controls/PixelOps.h"
using detail::EmptyImage;
using detail::TNewImage;

namespace {

// Only 16-bit images honour a request, and only for 5-6-5; any other request at 16 bits gets
// 5-5-5, and every other bit count reports 8-8-8. For example, 24 bits with 5-6-5 requested gives
// 8-8-8.
const TDIBPixelFormat& EffectiveFormat(int bitCount, const TDIBPixelFormat& requested) {
    static const TDIBPixelFormat f888 = PixelFormat888(), f555 = PixelFormat555(), f565 = PixelFormat565();
    if (bitCount != 16) return f888;
    return requested == f565 ? f565 : f555;
}

// Our own conversions must copy whatever copy mode a caller left on the canvas.
void DrawCopying(TGraphic& graphic, TCanvas& canvas, const RECT& rect) {
    const DWORD mode = canvas.CopyMode();
    canvas.SetCopyMode(SRCCOPY);
    // The caller's copy mode is restored on both the normal and the throwing path.
    try {
        graphic.Draw(canvas, rect);
    } catch (...) {
        canvas.SetCopyMode(mode);
        throw;
    }
    canvas.SetCopyMode(mode);
}

}  // namespace

// Starts on the shared empty image, which SetImage references like any other image.
TDIB::TDIB() : FRequestedFormat(PixelFormat888()) { SetImage(EmptyImage()); }

// Delegates first, so FImage is set before SetImage swaps in the new image.
TDIB::TDIB(int width, int height, int bitCount, bool memoryImage) : TDIB() {
    TNewImage img;
    // 8-8-8 is refused at 16 bits; those get 5-5-5.
    img.p->NewImage(width, height, bitCount, EffectiveFormat(bitCount, FRequestedFormat), TColorTable{}, false,
                    memoryImage);
    SetImage(img.Take());
}

const TColorTable& TDIB::ColorTable() const { return FImage->ColorTable; }

bool TDIB::MemoryImage() const { return FImage->MemoryImage; }

// The canvas is detached before the release, so it never holds the DC of a freed image.
TDIB::~TDIB() {
    if (FCanvas) FCanvas->SetHandle(nullptr);
    FImage->Release();
}

// A self-assignment returns early. Otherwise the new image is referenced before the old one is
// released, so no image is freed while still needed. The canvas is rebound only if the new image
// has a DC, the cached fields are copied, and the clip is reset to the whole image.
void TDIB::SetImage(TDIBSharedImage* image) {
    if (image == FImage) return;
    image->Reference();
    if (FCanvas) FCanvas->SetHandle(nullptr);
    if (FImage) FImage->Release();
    FImage = image;
    if (FCanvas && image->DC) FCanvas->SetHandle(image->DC);
    FBitCount = image->BitCount;
    FWidth = image->Width;
    FHeight = image->Height;
    FWidthBytes = image->WidthBytes;
    FNextLine = image->NextLine;
    FSize = image->Size;
    FBits = image->Bits;
    FTopBits = image->TopBits;
    FPixelFormatCache = image->PixelFormat;
    FClipRect = TPixRect{0, 0, FWidth, FHeight};
}

void TDIB::FlushGdi() const {
    // GdiFlush finishes batched GDI drawing, so direct reads and writes of the bits see its
    // result; images without a DC skip the call.
    if (FImage->DC) GdiFlush();
}

void TDIB::Assign(const TGraphic* source) {
    if (!source) {
        Clear();
        return;
    }
    // Another TDIB's image is shared by reference count rather than copied; any later write path
    // calls MakeUnique first.
    if (auto* dib = dynamic_cast<const TDIB*>(source)) {
        SetImage(dib->FImage);
        FRequestedFormat = dib->FRequestedFormat;
    } else {
        FRequestedFormat = PixelFormat888();
        // Other graphics become 24-bit images, zeroed and then drawn in with SRCCOPY.
        SetSize(source->Width(), source->Height(), 24);
        if (!Empty()) {
            std::memset(Bits(), 0, static_cast<std::size_t>(FSize));
            DrawCopying(*const_cast<TGraphic*>(source), Canvas(), RECT{0, 0, FWidth, FHeight});
        }
    }
    Changed();
}

void TDIB::AssignPicture(const TPicture* picture) { Assign(picture ? picture->Graphic() : nullptr); }

void TDIB::AssignBitmap(HBITMAP bitmap) {
    DIBSECTION ds{};
    // GetObject returns the size of a DIBSECTION for a DIB section and of a BITMAP for a device
    // bitmap, and anything shorter counts as no bitmap.
    const int got = bitmap ? GetObject(bitmap, sizeof ds, &ds) : 0;
    if (got < static_cast<int>(sizeof(BITMAP))) {
        Clear();
        return;
    }
    const bool isSection = got == static_cast<int>(sizeof(DIBSECTION));
    const int bits = ds.dsBm.bmBitsPixel;
    TDIBPixelFormat pf = bits == 16 ? PixelFormat555() : PixelFormat888();
    // Masks are used only for 9 to 23 bits and only when at least one of them is nonzero.
    if (isSection && bits > 8 && bits < 24 && (ds.dsBitfields[0] | ds.dsBitfields[1] | ds.dsBitfields[2]))
        pf = MakeDIBPixelFormatMask(ds.dsBitfields[0], ds.dsBitfields[1], ds.dsBitfields[2]);

    TColorTable table{};
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // Only images of 8 bits or fewer have a colour table to read.
    if (bits <= 8) GetDIBColorTable(mem, 0, 256, reinterpret_cast<RGBQUAD*>(table.data()));
    try {
        FRequestedFormat = pf;
        SetSize(ds.dsBm.bmWidth, ds.dsBm.bmHeight, bits);
        if (!Empty()) {
            SetColorTable(table);
            std::memset(Bits(), 0, static_cast<std::size_t>(FSize));
            // The copy goes through Canvas, whose binding makes the image unique and gives it a
            // DC; GdiFlush then makes the pixels readable.
            BitBlt(Canvas().Handle(), 0, 0, FWidth, FHeight, mem, 0, 0, SRCCOPY);
            GdiFlush();
        }
    } catch (...) {
        SelectObject(mem, old);
        DeleteDC(mem);
        throw;
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    Changed();
}

void TDIB::Clear() {
    SetImage(EmptyImage());
    Changed();
}

void TDIB::SetSize(int width, int height, int bitCount) {
    const TDIBPixelFormat& pf = EffectiveFormat(bitCount, FRequestedFormat);
    // Nothing happens when the size, depth and effective format all match. A changed 5-6-5 request
    // at 16 bits still builds a new image.
    if (width == FWidth && height == FHeight && bitCount == FBitCount && pf == FPixelFormatCache) return;
    if (width <= 0 || height <= 0) {
        Clear();
        return;
    }
    TNewImage img;
    // The new image keeps the old colour table and memory form, but its pixels are not copied.
    img.p->NewImage(width, height, bitCount, pf, FImage->ColorTable, false, FImage->MemoryImage);
    SetImage(img.Take());
    Changed();
}

void TDIB::SetWidth(int width) {
    // An empty image grows at 8 bits with at least 1 row; for example, SetWidth(10) on an empty
    // image gives 10x1.
    if (Empty())
        SetSize(width, std::max(FHeight, 1), 8);
    else
        SetSize(width, FHeight, FBitCount);
}

void TDIB::SetHeight(int height) {
    if (Empty())
        SetSize(std::max(FWidth, 1), height, 8);
    else
        SetSize(FWidth, height, FBitCount);
}

void TDIB::SetBitCount(int n) {
    if (n <= 0) {
        Clear();
        return;
    }
    if (Empty()) {
        SetSize(std::max(FWidth, 1), std::max(FHeight, 1), n);
        return;
    }
    // A compressed image is expanded first, so the pixels read below are plain.
    if (FImage->Compressed) MakeUnique(true);
    TDIB old;
    // Holds a reference to the current image, so its pixels stay readable after SetSize replaces
    // FImage.
    old.SetImage(FImage);
    const int oldBits = FBitCount;
    SetSize(FWidth, FHeight, n);
    // SetSize returned early, so the format did not change and nothing needs converting.
    if (FImage == old.FImage) return;
    const TDIBSharedImage& o = *old.FImage;
    if (o.DC) GdiFlush();
    // Widening an index depth (for example 4 to 8 bits) copies each index and keeps the old table.
    if (oldBits <= 8 && n <= 8 && n >= oldBits) {
        for (int y = 0; y < FHeight; ++y) {
            const std::uint8_t* src = o.Bits + static_cast<std::size_t>(y) * o.WidthBytes;
            std::uint8_t* dst = FImage->Bits + static_cast<std::size_t>(y) * FWidthBytes;
            for (int x = 0; x < FWidth; ++x) WritePixelIndex(dst, x, n, ReadPixelIndex(src, x, oldBits));
        }
        SetColorTable(o.ColorTable);
    } else if (n <= 8) {
        // The drawing layer matches the colours to the fixed palette.
        SetColorTable(FixedPalette(n));
        DrawCopying(old, Canvas(), RECT{0, 0, FWidth, FHeight});
        GdiFlush();
    } else {
        // Above 8 bits, each pixel goes through BGR and is written in the new format.
        for (int y = 0; y < FHeight; ++y) {
            const std::uint8_t* src = o.Bits + static_cast<std::size_t>(y) * o.WidthBytes;
            std::uint8_t* dst = FImage->Bits + static_cast<std::size_t>(y) * FWidthBytes;
            for (int x = 0; x < FWidth; ++x) {
                std::uint8_t b, g, r;
                ReadPixelBGR(src, x, oldBits, o.PixelFormat, o.ColorTable, b, g, r);
                WritePixelBGR(dst, x, n, FImage->PixelFormat, b, g, r);
            }
        }
    }
    Changed();
}

TCanvas& TDIB::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>();
        // A caller may keep the canvas while the image becomes shared again.
        FCanvas->OnChanging = [this] { BindCanvas(); };
    }
    BindCanvas();
    return *FCanvas;
}

void TDIB::BindCanvas() {
    // MakeUnique(false) gives a memory image a DC-backed copy too, so the canvas always draws on a
    // private image that has a DC.
    MakeUnique(false);
    if (FCanvas->Handle() != FImage->DC) FCanvas->SetHandle(FImage->DC);
}

void TDIB::MakeUnique(bool keepMemory) {
    TDIBSharedImage& img = *FImage;
    // The empty uncompressed image is never copied, so it stays shared.
    if (img.Size == 0 && !img.Compressed) return;
    // A copy is made if the image is shared or compressed, or if it is a memory image and
    // keepMemory is false.
    if (img.RefCount() == 1 && !img.Compressed && (!img.MemoryImage || keepMemory)) return;
    TNewImage fresh;
    fresh.p->Decompress(img, keepMemory && img.MemoryImage);
    SetImage(fresh.Take());
}

std::uint8_t* TDIB::Bits() {
    // Writable pixels need a private image, but the memory form is kept.
    MakeUnique(true);
    FlushGdi();
    return FBits;
}

std::uint8_t* TDIB::ScanLine(int y) {
    MakeUnique(true);
    FlushGdi();
    // y is not checked, so it must lie in 0..Height-1.
    return FTopBits + static_cast<std::intptr_t>(y) * FNextLine;
}

std::uint8_t* TDIB::PixelPtr(int x, int y) {
    // Bytes per x are BitCount/8 but at least 1: 24 bits gives 3, and any depth under 8 gives 1.
    const int bytes = std::max(FBitCount / 8, 1);
    return Bits() + static_cast<std::intptr_t>(y) * FWidthBytes + static_cast<std::intptr_t>(x) * bytes;
}

std::uint32_t TDIB::GetPixel(int x, int y) {
    // Reading only needs plain pixels, not a private image.
    if (FImage->Compressed) MakeUnique(true);
    // Out-of-range coordinates return the fixed value 0x1FFFFFFF without reading.
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) return 0x1FFFFFFF;
    FlushGdi();
    const std::uint8_t* row = FTopBits + static_cast<std::intptr_t>(y) * FNextLine;
    return ReadPixelColor(row, x, FBitCount, FImage->ColorTable);
}

TPixelView TDIB::View() {
    std::uint8_t* bits = Bits();
    return TPixelView{bits, FWidth, FHeight, FWidthBytes};
}

void TDIB::Draw(TCanvas& canvas, const RECT& rect) {
    if (FSize == 0) return;
    if (FImage->Compressed) MakeUnique(true);
    // Announces the change before taking the handle, so the canvas owner can rebind first.
    canvas.Changing();
    HDC dc = canvas.Handle();
    HPALETTE oldPalette = nullptr;
    if (FImage->ColorTableCount > 0) {
        oldPalette = SelectPalette(dc, Palette(), FALSE);
        RealizePalette(dc);
    }
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    FlushGdi();
    // Memory images are sent from their bits and DC images by StretchBlt; both use the canvas's
    // copy mode, which DrawCopying forces to SRCCOPY.
    if (FImage->MemoryImage)
        StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, FWidth, FHeight,
                      FBits, reinterpret_cast<const BITMAPINFO*>(FImage->BitmapInfo.data()), DIB_RGB_COLORS,
                      canvas.CopyMode());
    else
        StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FImage->DC, 0, 0, FWidth,
                   FHeight, canvas.CopyMode());
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
    SetStretchBltMode(dc, oldMode);
}

void TDIB::DrawRect(HDC dc, int x, int y, const TFrameRect& s) {
    if (FSize == 0) return;
    if (FImage->Compressed) MakeUnique(true);
    FlushGdi();
    // The device transfer counts source rows from the bottom, even for top-down images.
    if (FImage->MemoryImage)
        StretchDIBits(dc, x, y, s.Width, s.Height, s.Left, FHeight - s.Top - s.Height, s.Width, s.Height, FBits,
                      reinterpret_cast<const BITMAPINFO*>(FImage->BitmapInfo.data()), DIB_RGB_COLORS, SRCCOPY);
    else
        BitBlt(dc, x, y, s.Width, s.Height, FImage->DC, s.Left, s.Top, SRCCOPY);
}

void TDIB::DrawLineAA(int mode, std::uint32_t colour, double x1, double y1, double x2, double y2) {
    // Only 24-bit images are drawn on, clipped to FClipRect, and View makes the pixels private
    // first.
    if (FBitCount != 24 || FSize == 0) return;
    ::DrawLineAA(View(), FClipRect, mode, colour, x1, y1, x2, y2);
}

HPALETTE TDIB::Palette() { return FImage->GetPalette(); }

void TDIB::SetPalette(HPALETTE palette) {
    if (!palette) return;
    PALETTEENTRY entries[256] = {};
    const UINT n = GetPaletteEntries(palette, 0, 256, entries);
    TColorTable table{};
    // Reads at most 256 entries; the colour table stores blue first and sets the fourth byte to 0.
    for (UINT i = 0; i < n && i < 256; ++i)
        table[i] = TRGBQuad{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    // The passed palette is deleted here, so the caller must not use it afterwards.
    DeleteObject(palette);
    SetColorTable(table);
}

void TDIB::SetColorTable(const TColorTable& table) {
    // An empty image may be the one every empty bitmap shares: take a private one.
    if (FSize == 0 && !FImage->Compressed && FImage->RefCount() > 1) SetImage(new TDIBSharedImage);
    // Passing the image's own memory flag keeps its current form while making it private.
    MakeUnique(FImage->MemoryImage);
    FImage->SetColorTable(table);
    Changed();
}

void TDIB::ReadData(TStream& stream) {
    TNewImage img;
    img.p->ReadFromStream(stream, FImage->MemoryImage);
    // A read that yields no pixels switches back to the shared empty image.
    if (img.p->Size == 0 && !img.p->Compressed)
        SetImage(EmptyImage());
    else
        SetImage(img.Take());
    Changed();
}

void TDIB::WriteData(TStream& stream) {
    if (Empty()) return;
    FlushGdi();
    // Writes only the info block and the bits, with no file header; an empty image writes nothing.
    stream.WriteBuffer(FImage->BitmapInfo.data(), FImage->BitmapInfoSize);
    stream.WriteBuffer(FBits, FSize);
}

void TDIB::LoadFromStream(TStream& stream) {
    std::uint8_t header[14];
    const std::int64_t got = stream.Read(header, 14);
    // An empty stream loads nothing and leaves the image as it was.
    if (got == 0) return;
    // The type is read little-endian from the first two bytes.
    if (got < 14 || (header[0] | (header[1] << 8)) != kBitmapFileType) throw EInvalidGraphic("DIB is invalid");
    ReadData(stream);
}

void TDIB::SaveToStream(TStream& stream) {
    if (Empty()) return;
    TDIBFileHeader fh{};
    fh.bfType = kBitmapFileType;
    // The size counts the bits, the info block and a 14-byte file header: for example, 300 bytes
    // of bits and a 40-byte info block give 354, with the bits at offset 54.
    fh.bfSize = static_cast<std::uint32_t>(FSize + FImage->BitmapInfoSize + 14);
    fh.bfOffBits = static_cast<std::uint32_t>(FImage->BitmapInfoSize + 14);
    stream.WriteBuffer(&fh, sizeof fh);
    WriteData(stream);
}

// The format and palette arguments are ignored, and the block is read as a DIB.
void TDIB::LoadFromClipboardFormat(UINT, HANDLE data, HPALETTE) {
    TGlobalMemoryStream stream(static_cast<HGLOBAL>(data));
    ReadData(stream);
}

void TDIB::SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette) {
    format = CF_DIB;
    palette = nullptr;
    TMemoryStream bytes;
    WriteData(bytes);
    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(std::max<std::int64_t>(bytes.Size(), 1)));
    if (!block) throw EOutOfMemory();
    void* p = GlobalLock(block);
    if (bytes.Size() > 0) std::memcpy(p, bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
    GlobalUnlock(block);
    // The block handle is returned to the caller.
    data = block;
}
