// A drawing surface over a device context: font, brush and pen objects that are
// realised lazily and selected only while the canvas is bound to a context.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
// System colours are encoded as 0x80000000 | COLOR_xxx.
constexpr TColor clSystemBase = 0x80000000u;
constexpr TColor clBtnFace = clSystemBase | COLOR_BTNFACE;
constexpr TColor clWindow = clSystemBase | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemBase | COLOR_WINDOWTEXT;

// Resolves system colours to plain RGB.
TColor ColorToRGB(TColor c);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFont {
public:
    TFont();
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    void Assign(const TFont& other);

    const std::string& Name() const { return FName; }
    void SetName(const std::string& name);
    // Negative = character height in pixels, positive = cell height (GDI convention).
    int Height() const { return FHeight; }
    void SetHeight(int h);
    unsigned Style() const { return FStyle; }
    void SetStyle(unsigned s);
    TColor Color() const { return FColor; }
    void SetColor(TColor c) { FColor = c; }
    HFONT Handle();

private:
    void Changed();
    std::string FName = "Tahoma";
    int FHeight = -11;
    unsigned FStyle = 0;
    TColor FColor = clBlack;
    HFONT FHandle = nullptr;
    std::vector<HGDIOBJ> FRetired;  // replaced, possibly still selected somewhere
    friend class TCanvas;
    int FVersion = 0;
};

enum class TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
    ~TBrush();
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle s);
    HBRUSH Handle();

private:
    void Changed();
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    HBRUSH FHandle = nullptr;
    std::vector<HGDIOBJ> FRetired;
    friend class TCanvas;
    int FVersion = 0;
};

class TPen {
public:
    ~TPen();
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    int Width() const { return FWidth; }
    void SetWidth(int w);
    int Style() const { return FStyle; }  // PS_SOLID, PS_DOT, PS_NULL ...
    void SetStyle(int s);
    HPEN Handle();

private:
    void Changed();
    TColor FColor = clBlack;
    int FWidth = 1;
    int FStyle = PS_SOLID;
    HPEN FHandle = nullptr;
    std::vector<HGDIOBJ> FRetired;
    friend class TCanvas;
    int FVersion = 0;
};

// Text flags for TextRect, the DrawText set the controls use.
enum TTextFlag : unsigned {
    tfLeft = DT_LEFT,
    tfCenter = DT_CENTER,
    tfRight = DT_RIGHT,
    tfTop = DT_TOP,
    tfVCenter = DT_VCENTER,
    tfBottom = DT_BOTTOM,
    tfSingleLine = DT_SINGLELINE,
    tfWordBreak = DT_WORDBREAK,
    tfNoPrefix = DT_NOPREFIX,
    tfNoClip = DT_NOCLIP,
    tfEndEllipsis = DT_END_ELLIPSIS,
    tfPathEllipsis = DT_PATH_ELLIPSIS,
    tfWordEllipsis = DT_WORD_ELLIPSIS,
    tfCalcRect = DT_CALCRECT,
};

class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(HDC dc) { SetHandle(dc); }
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() const { return FHandle; }
    // Binding another context first gives the old one back its original objects.
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return FHandle != nullptr; }

    // Controls hold the lock while a paint runs on the canvas.
    void Lock() { ++FLockCount; }
    void Unlock() {
        if (FLockCount > 0) --FLockCount;
    }
    int LockCount() const { return FLockCount; }

    // Runs before anything draws on the context and may rebind the canvas, so that
    // an owner sharing its pixels can make them private first.
    std::function<void()> OnChanging;
    // Code that draws on Handle() itself calls this first.
    void Changing() {
        if (OnChanging) OnChanging();
    }

    TFont& Font() { return FFont; }
    TBrush& Brush() { return FBrush; }
    TPen& Pen() { return FPen; }

    // Lines and shapes use the pen (outline) and brush (fill).
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    POINT PenPos() const;
    void Polyline(const POINT* pts, int count);
    void Polygon(const POINT* pts, int count);
    void Rectangle(const RECT& r);
    void Ellipse(const RECT& r);

    // Fills use the brush only.
    void FillRect(const RECT& r);
    void FrameRect(const RECT& r);
    void FillSolid(const RECT& r, TColor c);

    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);

    // Text uses the font; the brush style decides whether the cell background is drawn.
    void TextOut(int x, int y, const std::string& s);
    SIZE TextExtent(const std::string& s);
    int TextWidth(const std::string& s) { return TextExtent(s).cx; }
    int TextHeight(const std::string& s) { return TextExtent(s).cy; }
    // Returns the text height (DrawText's result); with tfCalcRect r is updated.
    int TextRect(RECT& r, const std::string& s, unsigned flags);

    // Raster operation for copies onto this canvas: CopyRect without one and the
    // graphics drawn onto it.
    DWORD CopyMode() const { return FCopyMode; }
    void SetCopyMode(DWORD rop) { FCopyMode = rop; }
    void CopyRect(const RECT& dest, const TCanvas& src, const RECT& srcRect) {
        CopyRect(dest, src, srcRect, FCopyMode);
    }
    void CopyRect(const RECT& dest, const TCanvas& src, const RECT& srcRect, DWORD rop);

    // Clipping and origin; SaveState/RestoreState nest.
    RECT ClipRect() const;
    bool ClipIsEmpty() const;
    void IntersectClip(const RECT& r);
    void ExcludeClip(const RECT& r);
    int SaveState();
    void RestoreState(int state);
    void MoveOrigin(int dx, int dy);  // coordinates (0,0) move to (dx,dy) of the current space
    POINT Origin() const;

private:
    void RequireFont();
    void RequireBrush();
    void RequirePen();
    void Deselect();

    HDC FHandle = nullptr;
    DWORD FCopyMode = SRCCOPY;
    int FLockCount = 0;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    HGDIOBJ FOldFont = nullptr, FOldBrush = nullptr, FOldPen = nullptr;
    int FFontVersion = -1, FBrushVersion = -1, FPenVersion = -1;
};
