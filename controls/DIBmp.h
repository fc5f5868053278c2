#pragma once
// Device-independent bitmaps with directly addressable pixels, bitmap strips cut
// into frames, the shared palette set and the process-wide scratch image.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/DIBFormat.h"
#include "controls/DIBFrames.h"
#include "controls/PixelOps.h"
#include "platform/canvas.h"
#include "platform/graphics.h"

// What a failing file read in the TGA loader does: leave the image as far as it got,
// or raise the platform's I/O error (as the download manager asks).
enum class TTgaReadErrors { teIgnore, teRaise };

// The shared image behind a bitmap; the unit and its tests see it (DIBmp_private.h).
class TDIBSharedImage;

class TDIB : public TGraphic {
public:
    TDIB();
    TDIB(int width, int height, int bitCount, bool memoryImage);
    ~TDIB() override;

    void Assign(const TGraphic* source) override;
    // Takes the picture's graphic; a picture without one clears.
    void AssignPicture(const TPicture* picture);
    // Converts a GDI bitmap: its palette, pixel format and pixels.
    void AssignBitmap(HBITMAP bitmap);
    void Draw(TCanvas& canvas, const RECT& rect) override;
    bool Empty() const override { return FSize == 0; }
    int Height() const override { return FHeight; }
    int Width() const override { return FWidth; }
    HPALETTE Palette() override;
    void SetPalette(HPALETTE palette) override;
    void SetHeight(int height) override;
    void SetWidth(int width) override;
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;
    // TGA read errors are ignored.
    void LoadFromFile(const std::string& name) override;
    void LoadFromFile(const std::string& name, TTgaReadErrors tgaReadErrors);
    void LoadFromStream(TStream& stream) override;
    // A PNG held in memory (a resource, say), read as a ".png" file would be.
    void LoadPngFromStream(TStream& stream);
    void SaveToStream(TStream& stream) override;
    void LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette) override;
    void SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette) override;
    const char* ClassName() const override { return "TDIB"; }

    void Clear();
    void SetSize(int width, int height, int bitCount);
    void SetBitCount(int bitCount);
    // Binds to the image's DC; the image is made private and GDI-backed first.
    TCanvas& Canvas();
    void MakeUnique(bool keepMemory);

    int BitCount() const { return FBitCount; }
    int WidthBytes() const { return FWidthBytes; }
    int NextLine() const { return FNextLine; }
    int Size() const { return FSize; }
    const TDIBPixelFormat& PixelFormat() const { return FPixelFormatCache; }
    const TColorTable& ColorTable() const;
    void SetColorTable(const TColorTable& table);
    // Requested format for the next image SetSize makes (16 bits only).
    void SetPixelFormat(const TDIBPixelFormat& pf) { FRequestedFormat = pf; }
    TDIBSharedImage& Image() const { return *FImage; }
    bool MemoryImage() const;

    // Row 0 is the top row. Both flush pending GDI drawing first.
    std::uint8_t* Bits();
    // Row y counted from the bottom.
    std::uint8_t* ScanLine(int y);
    // Address of (x, y) counted from the top, for 8-, 16-, 24- and 32-bit images.
    std::uint8_t* PixelPtr(int x, int y);
    // 0x00BBGGRR of the pixel at x and bottom-based row y; 0x1FFFFFFF outside.
    std::uint32_t GetPixel(int x, int y);

    // Copies (left, top, width, height) of the image 1:1 to (x, y) of dc.
    void DrawRect(HDC dc, int x, int y, const TFrameRect& source);
    // Anti-aliased line on a 24-bit image; colour is 0x00RRGGBB; mode 2 is wide.
    void DrawLineAA(int mode, std::uint32_t colour, double x1, double y1, double x2, double y2);
    const TPixRect& ClipRect() const { return FClipRect; }
    void SetClipRect(const TPixRect& r) { FClipRect = r; }
    TPixelView View();

protected:
    void SetImage(TDIBSharedImage* image);
    void FlushGdi() const;

private:
    void LoadTga(const std::string& name, TTgaReadErrors readErrors);
    void BindCanvas();

    TDIBSharedImage* FImage = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
    int FBitCount = 0, FWidth = 0, FHeight = 0, FWidthBytes = 0, FNextLine = 0, FSize = 0;
    std::uint8_t* FBits = nullptr;
    std::uint8_t* FTopBits = nullptr;
    TDIBPixelFormat FPixelFormatCache;
    TDIBPixelFormat FRequestedFormat;
    TPixRect FClipRect;
};

enum TDIBmpDrawMode { dmNormal, dmTransparent, dmBlend, dmAlphaBlend };

class TDIBmp : public TDIB {
public:
    using TDIB::TDIB;
    void Assign(const TGraphic* source) override;
    const char* ClassName() const override { return "TDIBmp"; }

    int ILCount() const { return FILCount; }
    void SetILCount(int n);
    TDIBmpDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDIBmpDrawMode m) { FDrawMode = m; }
    std::uint8_t TransparentIndex() const { return FTransparentIndex; }

    int FrameWidth() const { return StripFrameWidth(Width(), FILCount); }
    int FrameCount() const { return StripFrameCount(Width(), FILCount); }
    TFrameRect FrameRect(int n) const { return StripFrameRect(Width(), Height(), FILCount, n); }
    void DrawFrame(HDC dc, int x, int y, int n) { DrawRect(dc, x, y, FrameRect(n)); }
    // Composes sourceRect onto a 24-bit target at (x, y) by DrawMode; the caller clips.
    void DrawTo(TDIB& target, int x, int y, const TFrameRect& source);
    // Digit strip: frame 0 blank, 1..10 digits, 11 minus.
    void DrawNumber(HDC dc, int x, int y, int positions, int value);

private:
    int FILCount = 1;
    TDIBmpDrawMode FDrawMode = dmNormal;
    std::uint8_t FTransparentIndex = 0;
};

// One palette per distinct colour table, shared by every image that uses it.
class TPaletteManager {
public:
    ~TPaletteManager();
    HPALETTE Acquire(const TRGBQuad* entries, int n);
    // Ignores 0; sets the caller's handle to 0.
    void Release(HPALETTE& handle);
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    struct TPaletteItem {
        int Checksum;
        HPALETTE Handle;
        int RefCount;
        TRGBQuad Entries[256];
        int Count;
    };
    std::vector<std::unique_ptr<TPaletteItem>> FItems;
};

TPaletteManager& PaletteManager();

// A 24-bit GDI-backed image at least width × height: the shared one when free,
// else a private one that ReleaseScratchDIB frees.
TDIB* GetScratchDIB(int width, int height);
void ReleaseScratchDIB(TDIB* dib);
