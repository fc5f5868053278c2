#include "controls/DIBmp.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "controls/PixelOps.h"

using namespace controls;
using platform::EInvalidGraphic;
using platform::EOutOfMemory;
using platform::EOutOfResources;

namespace {

TDIBSharedImage* EmptyImage() {
    // Holds a reference of its own, so that no TDIB ever frees it.
    static TDIBSharedImage* empty = [] {
        auto* e = new TDIBSharedImage;
        e->Reference();
        return e;
    }();
    return empty;
}

TPaletteManager* gPaletteManager = nullptr;
TDIB* gScratch = nullptr;
bool gScratchBusy = false;

// Deletes a half-built image when building it fails.
struct TNewImage {
    TDIBSharedImage* p = new TDIBSharedImage;
    ~TNewImage() { delete p; }
    TDIBSharedImage* Take() { return std::exchange(p, nullptr); }
};

const TDIBPixelFormat& EffectiveFormat(int bitCount, const TDIBPixelFormat& requested) {
    static const TDIBPixelFormat f888 = PixelFormat888(), f555 = PixelFormat555(), f565 = PixelFormat565();
    if (bitCount != 16) return f888;
    return requested == f565 ? f565 : f555;
}

// Our own conversions must copy whatever copy mode a caller left on the canvas.
void DrawCopying(TGraphic& graphic, TCanvas& canvas, const RECT& rect) {
    const DWORD mode = canvas.CopyMode();
    canvas.SetCopyMode(SRCCOPY);
    try {
        graphic.Draw(canvas, rect);
    } catch (...) {
        canvas.SetCopyMode(mode);
        throw;
    }
    canvas.SetCopyMode(mode);
}

}  // namespace

// ---------------------------------------------------------------- shared image

TDIBSharedImage::~TDIBSharedImage() { FreeStorage(); }

void TDIBSharedImage::FreeStorage() {
    if (Palette && gPaletteManager) gPaletteManager->Release(Palette);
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
    const std::int64_t size = static_cast<std::int64_t>(DIBWidthBytes(width, bitCount)) * height;
    const bool tooLarge = width <= 0 || height <= 0 || size > kMaxDIBBytes ||
                          static_cast<std::int64_t>(width) * bitCount > 0x7FFFFFFF;
    memoryImage = memoryImage || compressed;
    if (tooLarge) {
        if (memoryImage) throw EOutOfMemory();
        throw EOutOfResources("DIB cannot be made");
    }
    FreeStorage();
    BitCount = bitCount;
    Width = width;
    Height = height;
    WidthBytes = DIBWidthBytes(width, bitCount);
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
    if (compressed) return;
    if (MemoryImage) {
        FMemory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(Size));
        if (!FMemory) throw EOutOfMemory();
        Bits = static_cast<std::uint8_t*>(FMemory);
    } else {
        DC = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        Handle = DC ? CreateDIBSection(DC, reinterpret_cast<const BITMAPINFO*>(BitmapInfo.data()), DIB_RGB_COLORS, &bits,
                                       nullptr, 0)
                    : nullptr;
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
    TopBits = Bits + static_cast<std::size_t>(Height - 1) * WidthBytes;
}

void TDIBSharedImage::Copy(const TDIBSharedImage& source, bool memoryImage) {
    if (source.Size == 0) return;
    NewImage(source.Width, source.Height, source.BitCount, source.PixelFormat, source.ColorTable, false, memoryImage);
    if (source.DC) GdiFlush();
    std::memcpy(Bits, source.Bits, static_cast<std::size_t>(Size));
}

void TDIBSharedImage::Decompress(const TDIBSharedImage& source, bool memoryImage) {
    if (!source.Compressed) {
        Copy(source, memoryImage);
        return;
    }
    NewImage(source.Width, source.Height, source.BitCount, source.PixelFormat, source.ColorTable, false, memoryImage);
    DecodeRLE(source.Bits, static_cast<std::size_t>(source.Size), source.BitCount, Width, Height, Bits, WidthBytes);
}

void TDIBSharedImage::ReadFromStream(platform::TStream& stream, bool memoryImage) {
    TDIBStreamHeader h;
    if (!ReadDIBHeader(stream, h)) return;
    // Refuse a short stream before reserving room for its pixels.
    const std::int64_t need =
        h.Compressed() ? h.SizeImage : static_cast<std::int64_t>(DIBWidthBytes(h.Width, h.BitCount)) * h.Height;
    if (stream.Remaining() < need) throw platform::EReadError();
    NewImage(h.Width, h.Height, h.BitCount, h.PixelFormat, h.ColorTable, h.Compressed(), memoryImage);
    if (h.Compressed()) {
        FCompressedData = ReadDIBCompressed(stream, h);
        Bits = FCompressedData.data();
        Size = static_cast<int>(FCompressedData.size());
        TopBits = nullptr;
        BitmapInfo = BuildBitmapInfo(Width, Height, BitCount, PixelFormat, ColorTable, true, Size);
    } else {
        ReadDIBPixels(stream, h, Bits);
    }
}

HPALETTE TDIBSharedImage::GetPalette() {
    if (ColorTableCount == 0) return nullptr;
    if (PaletteChanged || !Palette) {
        PaletteManager().Release(Palette);
        Palette = PaletteManager().Acquire(ColorTable.data(), ColorTableCount);
        PaletteChanged = false;
    }
    return Palette;
}

void TDIBSharedImage::SetColorTable(const TColorTable& table) {
    ColorTable = table;
    PaletteChanged = true;
    if (ColorTableCount > 0 && Size > 0) {
        if (DC) SetDIBColorTable(DC, 0, ColorTableCount, reinterpret_cast<const RGBQUAD*>(table.data()));
        std::memcpy(BitmapInfo.data() + ColorTableOffset, table.data(), static_cast<std::size_t>(ColorTableCount) * 4);
    }
}

// ---------------------------------------------------------------- TDIB

TDIB::TDIB() : FRequestedFormat(PixelFormat888()) { SetImage(EmptyImage()); }

TDIB::TDIB(int width, int height, int bitCount, bool memoryImage) : TDIB() {
    TNewImage img;
    // 8-8-8 is refused at 16 bits; those get 5-5-5.
    img.p->NewImage(width, height, bitCount, EffectiveFormat(bitCount, FRequestedFormat), TColorTable{}, false,
                    memoryImage);
    SetImage(img.Take());
}

TDIB::~TDIB() {
    if (FCanvas) FCanvas->SetHandle(nullptr);
    FImage->Release();
}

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
    if (FImage->DC) GdiFlush();
}

void TDIB::Assign(const TGraphic* source) {
    if (!source) {
        Clear();
        return;
    }
    if (auto* dib = dynamic_cast<const TDIB*>(source)) {
        SetImage(dib->FImage);
        FRequestedFormat = dib->FRequestedFormat;
    } else {
        FRequestedFormat = PixelFormat888();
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
    const int got = bitmap ? GetObject(bitmap, sizeof ds, &ds) : 0;
    if (got < static_cast<int>(sizeof(BITMAP))) {
        Clear();
        return;
    }
    const bool isSection = got == static_cast<int>(sizeof(DIBSECTION));
    const int bits = ds.dsBm.bmBitsPixel;
    TDIBPixelFormat pf = bits == 16 ? PixelFormat555() : PixelFormat888();
    if (isSection && bits > 8 && bits < 24 && (ds.dsBitfields[0] | ds.dsBitfields[1] | ds.dsBitfields[2]))
        pf = MakeDIBPixelFormatMask(ds.dsBitfields[0], ds.dsBitfields[1], ds.dsBitfields[2]);

    TColorTable table{};
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    if (bits <= 8) GetDIBColorTable(mem, 0, 256, reinterpret_cast<RGBQUAD*>(table.data()));
    try {
        FRequestedFormat = pf;
        SetSize(ds.dsBm.bmWidth, ds.dsBm.bmHeight, bits);
        if (!Empty()) {
            SetColorTable(table);
            std::memset(Bits(), 0, static_cast<std::size_t>(FSize));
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
    if (width == FWidth && height == FHeight && bitCount == FBitCount && pf == FPixelFormatCache) return;
    if (width <= 0 || height <= 0) {
        Clear();
        return;
    }
    TNewImage img;
    img.p->NewImage(width, height, bitCount, pf, FImage->ColorTable, false, FImage->MemoryImage);
    SetImage(img.Take());
    Changed();
}

void TDIB::SetWidth(int width) {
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
    if (FImage->Compressed) MakeUnique(true);
    TDIB old;
    old.SetImage(FImage);
    const int oldBits = FBitCount;
    SetSize(FWidth, FHeight, n);
    if (FImage == old.FImage) return;
    const TDIBSharedImage& o = *old.FImage;
    if (o.DC) GdiFlush();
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
    MakeUnique(false);
    if (FCanvas->Handle() != FImage->DC) FCanvas->SetHandle(FImage->DC);
}

void TDIB::MakeUnique(bool keepMemory) {
    TDIBSharedImage& img = *FImage;
    if (img.Size == 0 && !img.Compressed) return;
    if (img.RefCount() == 1 && !img.Compressed && (!img.MemoryImage || keepMemory)) return;
    TNewImage fresh;
    fresh.p->Decompress(img, keepMemory && img.MemoryImage);
    SetImage(fresh.Take());
}

std::uint8_t* TDIB::Bits() {
    MakeUnique(true);
    FlushGdi();
    return FBits;
}

std::uint8_t* TDIB::ScanLine(int y) {
    MakeUnique(true);
    FlushGdi();
    return FTopBits + static_cast<std::intptr_t>(y) * FNextLine;
}

std::uint8_t* TDIB::PixelPtr(int x, int y) {
    const int bytes = std::max(FBitCount / 8, 1);
    return Bits() + static_cast<std::intptr_t>(y) * FWidthBytes + static_cast<std::intptr_t>(x) * bytes;
}

std::uint32_t TDIB::GetPixel(int x, int y) {
    if (FImage->Compressed) MakeUnique(true);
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
    canvas.Changing();
    HDC dc = canvas.Handle();
    HPALETTE oldPalette = nullptr;
    if (FImage->ColorTableCount > 0) {
        oldPalette = SelectPalette(dc, Palette(), FALSE);
        RealizePalette(dc);
    }
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    FlushGdi();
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
    if (FBitCount != 24 || FSize == 0) return;
    controls::DrawLineAA(View(), FClipRect, mode, colour, x1, y1, x2, y2);
}

HPALETTE TDIB::Palette() { return FImage->GetPalette(); }

void TDIB::SetPalette(HPALETTE palette) {
    if (!palette) return;
    PALETTEENTRY entries[256] = {};
    const UINT n = GetPaletteEntries(palette, 0, 256, entries);
    TColorTable table{};
    for (UINT i = 0; i < n && i < 256; ++i)
        table[i] = TRGBQuad{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    DeleteObject(palette);
    SetColorTable(table);
}

void TDIB::SetColorTable(const TColorTable& table) {
    // An empty image may be the one every empty bitmap shares: take a private one.
    if (FSize == 0 && !FImage->Compressed && FImage->RefCount() > 1) SetImage(new TDIBSharedImage);
    MakeUnique(FImage->MemoryImage);
    FImage->SetColorTable(table);
    Changed();
}

void TDIB::ReadData(platform::TStream& stream) {
    TNewImage img;
    img.p->ReadFromStream(stream, FImage->MemoryImage);
    if (img.p->Size == 0 && !img.p->Compressed)
        SetImage(EmptyImage());
    else
        SetImage(img.Take());
    Changed();
}

void TDIB::WriteData(platform::TStream& stream) {
    if (Empty()) return;
    FlushGdi();
    stream.WriteBuffer(FImage->BitmapInfo.data(), FImage->BitmapInfoSize);
    stream.WriteBuffer(FBits, FSize);
}

void TDIB::LoadFromStream(platform::TStream& stream) {
    std::uint8_t header[14];
    const std::int64_t got = stream.Read(header, 14);
    if (got == 0) return;
    if (got < 14 || (header[0] | (header[1] << 8)) != kBitmapFileType) throw EInvalidGraphic("DIB is invalid");
    ReadData(stream);
}

void TDIB::SaveToStream(platform::TStream& stream) {
    if (Empty()) return;
    TDIBFileHeader fh{};
    fh.bfType = kBitmapFileType;
    fh.bfSize = static_cast<std::uint32_t>(FSize + FImage->BitmapInfoSize + 14);
    fh.bfOffBits = static_cast<std::uint32_t>(FImage->BitmapInfoSize + 14);
    stream.WriteBuffer(&fh, sizeof fh);
    WriteData(stream);
}

void TDIB::LoadFromClipboardFormat(UINT, HANDLE data, HPALETTE) {
    platform::TGlobalMemoryStream stream(static_cast<HGLOBAL>(data));
    ReadData(stream);
}

void TDIB::SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette) {
    format = CF_DIB;
    palette = nullptr;
    platform::TMemoryStream bytes;
    WriteData(bytes);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(std::max<std::int64_t>(bytes.Size(), 1)));
    if (!block) throw EOutOfMemory();
    void* p = GlobalLock(block);
    if (bytes.Size() > 0) std::memcpy(p, bytes.Memory(), static_cast<std::size_t>(bytes.Size()));
    GlobalUnlock(block);
    data = block;
}

void TDIB::LoadFromFile(const std::string& name) {
    const std::string ext = UpperFileExt(name);
    // ".DIB" is this class's own registered format: reading it through the picture
    // loader would come straight back here.
    if (ext == ".BMP" || ext == ".DIB") {
        TGraphic::LoadFromFile(name);
    } else if (ext == ".PNG") {
        LoadPng(name);
    } else if (ext == ".TGA") {
        LoadTga(name);
    } else {
        TPicture picture;
        picture.LoadFromFile(name);
        AssignPicture(&picture);
    }
    if (!Empty() && !FImage->MemoryImage) {
        TNewImage img;
        img.p->Copy(*FImage, true);
        SetImage(img.Take());
    }
}

void TDIB::LoadPng(const std::string& name) {
    TPngImage png;
    png.LoadFromFile(name);
    if (png.BitDepth() != 8 || png.ColorType() != 6 || !png.AlphaScanline(0)) {
        Assign(&png);
        return;
    }
    FRequestedFormat = PixelFormat888();
    SetSize(png.Width(), png.Height(), 32);
    std::uint8_t* bits = Bits();
    for (int y = 0; y < FHeight; ++y) {
        const std::uint8_t* c = png.Scanline(y);
        const std::uint8_t* a = png.AlphaScanline(y);
        std::uint8_t* d = bits + static_cast<std::size_t>(y) * FWidthBytes;
        for (int x = 0; x < FWidth; ++x, c += 3, d += 4) {
            d[0] = static_cast<std::uint8_t>((c[0] * a[x]) >> 8);
            d[1] = static_cast<std::uint8_t>((c[1] * a[x]) >> 8);
            d[2] = static_cast<std::uint8_t>((c[2] * a[x]) >> 8);
            d[3] = a[x];
        }
    }
    Changed();
}

void TDIB::LoadTga(const std::string& name) {
    Clear();
    std::unique_ptr<platform::TFileStream> file;
    try {
        file = std::make_unique<platform::TFileStream>(name, platform::fmOpenRead);
    } catch (const platform::EStreamError&) {
        if (TgaReadErrorsRaise) throw;
        return;
    }
    std::uint8_t h[18];
    if (file->Read(h, 18) != 18) {
        if (TgaReadErrorsRaise) throw platform::EReadError();
        return;
    }
    const int type = h[2], width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8), bits = h[16];
    // 15-bit true colour is stored as 16-bit 5-5-5 words.
    FRequestedFormat = PixelFormat555();
    SetSize(width, height, bits == 15 ? 16 : bits);
    if (type != 2 || Empty()) return;
    const int bpp = (bits == 15 || bits == 16) ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 1;
    const std::size_t stored = static_cast<std::size_t>(width) * bpp;
    // A row of fewer bits than bytes per pixel keeps only what fits in it.
    const std::size_t keep = std::min<std::size_t>(stored, static_cast<std::size_t>(FWidthBytes));
    std::vector<std::uint8_t> row(stored);
    std::uint8_t* bits0 = Bits();
    for (int i = 0; i < height; ++i) {
        if (file->Read(row.data(), static_cast<std::int64_t>(stored)) != static_cast<std::int64_t>(stored)) {
            if (TgaReadErrorsRaise) throw platform::EReadError();
            break;
        }
        std::memcpy(bits0 + static_cast<std::size_t>(height - 1 - i) * FWidthBytes, row.data(), keep);
    }
    Changed();
}

// ---------------------------------------------------------------- TDIBmp

void TDIBmp::Assign(const TGraphic* source) {
    // Before the base assignment, whose change notification must see the new frames.
    if (auto* strip = dynamic_cast<const TDIBmp*>(source)) {
        FILCount = strip->FILCount;
        FDrawMode = strip->FDrawMode;
    }
    TDIB::Assign(source);
}

void TDIBmp::SetILCount(int n) {
    FILCount = n;
    Changed();
}

void TDIBmp::DrawTo(TDIB& target, int x, int y, const TFrameRect& s) {
    if (Empty() || target.Empty() || target.BitCount() != 24) return;
    // Never touch memory outside either image, whatever the caller passed.
    // In 64 bits so that no int the caller passes can overflow the clipping.
    std::int64_t SX = s.Left, SY = s.Top, W = s.Width, H = s.Height, X = x, Y = y;
    if (SX < 0) { W += SX; X -= SX; SX = 0; }
    if (SY < 0) { H += SY; Y -= SY; SY = 0; }
    if (X < 0) { W += X; SX -= X; X = 0; }
    if (Y < 0) { H += Y; SY -= Y; Y = 0; }
    W = std::min({W, Width() - SX, target.Width() - X});
    H = std::min({H, Height() - SY, target.Height() - Y});
    if (W <= 0 || H <= 0) return;
    const int sx = static_cast<int>(SX), sy = static_cast<int>(SY), w = static_cast<int>(W), h = static_cast<int>(H);
    x = static_cast<int>(X);
    y = static_cast<int>(Y);

    if (DrawMode() == dmTransparent || DrawMode() == dmAlphaBlend) {
        const bool transparent = DrawMode() == dmTransparent;
        if (BitCount() != (transparent ? 8 : 32)) return;
        if (Image().Compressed) MakeUnique(true);
        FlushGdi();
        const std::uint8_t* src = Image().Bits;
        std::uint8_t* dst = target.Bits();
        const auto* table = reinterpret_cast<const std::uint8_t*>(Image().ColorTable.data());
        for (int r = 0; r < h; ++r) {
            const std::uint8_t* srow = src + static_cast<std::size_t>(sy + r) * WidthBytes();
            std::uint8_t* drow = dst + static_cast<std::size_t>(y + r) * target.WidthBytes() + 3 * x;
            if (transparent)
                TransparentRow(srow + sx, drow, w, TransparentIndex(), table);
            else
                AlphaRow(srow + 4 * sx, drow, w);
        }
        return;
    }
    DrawRect(target.Canvas().Handle(), x, y, TFrameRect{sx, sy, w, h});
}

void TDIBmp::DrawNumber(HDC dc, int x, int y, int positions, int value) {
    const std::vector<int> frames = NumberFrames(positions, value);
    const int fw = FrameWidth();
    for (std::size_t i = 0; i < frames.size(); ++i) DrawFrame(dc, x + static_cast<int>(i) * fw, y, frames[i]);
}

// ---------------------------------------------------------------- palettes

TPaletteManager::~TPaletteManager() {
    for (auto& item : FItems) DeleteObject(item->Handle);
}

HPALETTE TPaletteManager::Acquire(const TRGBQuad* entries, int n) {
    n = std::clamp(n, 0, 256);
    const int sum = PaletteChecksum(entries, n);
    for (auto& item : FItems) {
        if (item->Checksum == sum && item->Count == n && std::memcmp(item->Entries, entries, n * 4u) == 0) {
            ++item->RefCount;
            return item->Handle;
        }
    }
    auto item = std::make_unique<TPaletteItem>();
    item->Checksum = sum;
    item->Count = n;
    std::memcpy(item->Entries, entries, n * 4u);
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    for (int i = 0; i < n; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue, 0};
    item->Handle = CreatePalette(lp);
    if (!item->Handle) throw EOutOfResources("Palette cannot be made");
    item->RefCount = 1;
    FItems.push_back(std::move(item));
    return FItems.back()->Handle;
}

void TPaletteManager::Release(HPALETTE& handle) {
    if (!handle) return;
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if ((*it)->Handle != handle) continue;
        handle = nullptr;
        if (--(*it)->RefCount == 0) {
            DeleteObject((*it)->Handle);
            FItems.erase(it);
        }
        return;
    }
    handle = nullptr;
}

TPaletteManager& PaletteManager() {
    if (!gPaletteManager) gPaletteManager = new TPaletteManager;
    return *gPaletteManager;
}

// ---------------------------------------------------------------- scratch image

TDIB* GetScratchDIB(int width, int height) {
    if (gScratchBusy) {
        // A control of no size still gets an image to compose nothing in.
        if (width <= 0 || height <= 0) return new TDIB;
        return new TDIB(width, height, 24, false);
    }
    if (!gScratch) gScratch = new TDIB;
    if (gScratch->Width() < width || gScratch->Height() < height || gScratch->BitCount() != 24)
        gScratch->SetSize(width, height, 24);
    gScratch->MakeUnique(false);
    gScratchBusy = true;
    return gScratch;
}

void ReleaseScratchDIB(TDIB* dib) {
    if (dib == gScratch)
        gScratchBusy = false;
    else
        delete dib;
}

// ---------------------------------------------------------------- registration

namespace {

struct TDIBmpUnit {
    TDIBmpUnit() {
        auto make = [] { return std::unique_ptr<TGraphic>(new TDIBmp); };
        TPicture::RegisterClipboardFormat(CF_DIB, "TDIBmp", make);
        TPicture::RegisterFileFormat("dib", "Device Independent Bitmap", "TDIBmp", make);
    }
    ~TDIBmpUnit() {
        TPicture::UnregisterGraphicClass("TDIBmp");
        delete gScratch;
        gScratch = nullptr;
        delete gPaletteManager;  // after the scratch image, which may hold a palette
        gPaletteManager = nullptr;
        // A bitmap that outlives this unit still refers to the empty image.
        TDIBSharedImage* empty = EmptyImage();
        if (empty->RefCount() == 1) delete empty;
    }
} gDIBmpUnit;

}  // namespace
