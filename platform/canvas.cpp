/*
 * Wraps GDI drawing for a device context that may be absent. Fonts, brushes and pens build their
 * handle lazily from their properties. Each change bumps a version and moves the old handle to a
 * retired list, which is swept whenever a new handle is made or the object is destroyed. The
 * canvas selects each tool into its context on demand, comparing the tool's version with the one
 * it last selected. It keeps the context's original objects and puts them back on Deselect or a
 * new handle. Drawing calls report Changing first and then do nothing without a context.
 */
#include "platform/canvas.h"

TColor ColorToRGB(TColor c) {
    // A colour with the clSystemBase bit set carries a system colour index in its low byte; any
    // other colour is masked to 24 bits.
    if (c & clSystemBase) return GetSysColor(static_cast<int>(c & 0xFF));
    return c & 0xFFFFFF;
}

namespace {

// The system refuses to delete an object that is selected into a context, so a
// replaced handle waits until it can go; the canvas deselects it before it asks
// for the new one.
void Retire(std::vector<HGDIOBJ>& retired, HGDIOBJ h) {
    if (!h) return;
    try {
        // If the list cannot grow, the handle is deleted at once rather than leaked.
        retired.push_back(h);
    } catch (...) {
        DeleteObject(h);
    }
}

void Sweep(std::vector<HGDIOBJ>& retired) {
    size_t kept = 0;
    for (HGDIOBJ h : retired)
        if (!DeleteObject(h)) retired[kept++] = h;
    retired.resize(kept);
}

}  // namespace

// ---- TFont ----

TFont::TFont() = default;

TFont::~TFont() {
    if (FHandle) DeleteObject(FHandle);
    Sweep(FRetired);
}

void TFont::Changed() {
    ++FVersion;
    // The version bump makes each canvas reselect, and the old handle is retired rather than
    // deleted because a context may still hold it.
    Retire(FRetired, FHandle);
    FHandle = nullptr;
}

void TFont::Assign(const TFont& o) {
    // Paints assign the control's font every time; unchanged fonts keep their handle.
    if (&o == this) return;
    // The colour never goes into the handle, since canvases set the text colour separately, so a
    // colour-only change keeps the handle.
    FColor = o.FColor;
    if (FName == o.FName && FHeight == o.FHeight && FStyle == o.FStyle) return;
    FName = o.FName;
    FHeight = o.FHeight;
    FStyle = o.FStyle;
    FColor = o.FColor;
    Changed();
}

void TFont::SetName(const std::string& name) {
    if (name != FName) {
        FName = name;
        Changed();
    }
}
void TFont::SetHeight(int h) {
    if (h != FHeight) {
        FHeight = h;
        Changed();
    }
}
void TFont::SetStyle(unsigned s) {
    if (s != FStyle) {
        FStyle = s;
        Changed();
    }
}

HFONT TFont::Handle() {
    if (!FHandle) {
        LOGFONTA lf{};
        lf.lfHeight = FHeight;
        lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (FStyle & fsItalic) ? 1 : 0;
        lf.lfUnderline = (FStyle & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (FStyle & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = DEFAULT_QUALITY;
        // A longer face name is cut to fit, leaving room for the terminating null.
        lstrcpynA(lf.lfFaceName, FName.c_str(), LF_FACESIZE);
        FHandle = CreateFontIndirectA(&lf);
        // Canvases restore their original object before asking for a new handle, so retired
        // handles are normally free to delete by now.
        Sweep(FRetired);
    }
    return FHandle;
}

// ---- TBrush ----

TBrush::~TBrush() {
    if (FHandle) DeleteObject(FHandle);
    Sweep(FRetired);
}
void TBrush::Changed() {
    ++FVersion;
    Retire(FRetired, FHandle);
    FHandle = nullptr;
}
void TBrush::SetColor(TColor c) {
    if (c != FColor) {
        FColor = c;
        Changed();
    }
}
void TBrush::SetStyle(TBrushStyle s) {
    if (s != FStyle) {
        FStyle = s;
        Changed();
    }
}
HBRUSH TBrush::Handle() {
    if (!FHandle) {
        // A clear brush is a null brush: shapes drawn with it leave their interior untouched.
        if (FStyle == TBrushStyle::bsClear) {
            LOGBRUSH lb{BS_NULL, 0, 0};
            FHandle = CreateBrushIndirect(&lb);
        } else {
            FHandle = CreateSolidBrush(ColorToRGB(FColor));
        }
        Sweep(FRetired);
    }
    return FHandle;
}

// ---- TPen ----

TPen::~TPen() {
    if (FHandle) DeleteObject(FHandle);
    Sweep(FRetired);
}
void TPen::Changed() {
    ++FVersion;
    Retire(FRetired, FHandle);
    FHandle = nullptr;
}
void TPen::SetColor(TColor c) {
    if (c != FColor) {
        FColor = c;
        Changed();
    }
}
void TPen::SetWidth(int w) {
    if (w != FWidth) {
        FWidth = w;
        Changed();
    }
}
void TPen::SetStyle(int s) {
    if (s != FStyle) {
        FStyle = s;
        Changed();
    }
}
HPEN TPen::Handle() {
    if (!FHandle) {
        FHandle = CreatePen(FStyle, FWidth, ColorToRGB(FColor));
        Sweep(FRetired);
    }
    return FHandle;
}

// ---- TCanvas ----

TCanvas::~TCanvas() { Deselect(); }

void TCanvas::Deselect() {
    if (!FHandle) return;
    if (FOldFont) SelectObject(FHandle, FOldFont);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
    if (FOldPen) SelectObject(FHandle, FOldPen);
    // The versions are reset to -1, and the null originals force the next Require call to select
    // again.
    FOldFont = FOldBrush = FOldPen = nullptr;
    FFontVersion = FBrushVersion = FPenVersion = -1;
}

void TCanvas::SetHandle(HDC dc) {
    if (dc == FHandle) return;
    Deselect();
    FHandle = dc;
}

// Each Require* puts the original object back before the owner may delete the
// stale one, so that no object is deleted while selected.
void TCanvas::RequireFont() {
    if (!FHandle) return;
    // The first selection records the context's original object. Later ones first put that
    // original back so the stale handle leaves the context before the new one is fetched.
    if (FFontVersion != FFont.FVersion || !FOldFont) {
        if (FOldFont) SelectObject(FHandle, FOldFont);
        HGDIOBJ old = SelectObject(FHandle, FFont.Handle());
        if (!FOldFont) FOldFont = old;
        FFontVersion = FFont.FVersion;
    }
    // The text colour is set on every call because a font colour change does not bump the version.
    SetTextColor(FHandle, ColorToRGB(FFont.Color()));
}

void TCanvas::RequireBrush() {
    if (!FHandle) return;
    if (FBrushVersion != FBrush.FVersion || !FOldBrush) {
        if (FOldBrush) SelectObject(FHandle, FOldBrush);
        HGDIOBJ old = SelectObject(FHandle, FBrush.Handle());
        if (!FOldBrush) FOldBrush = old;
        FBrushVersion = FBrush.FVersion;
    }
    SetBkColor(FHandle, ColorToRGB(FBrush.Color()));
    // Text over a clear brush draws without filling its cell background.
    SetBkMode(FHandle, FBrush.Style() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
}

void TCanvas::RequirePen() {
    if (!FHandle) return;
    if (FPenVersion != FPen.FVersion || !FOldPen) {
        if (FOldPen) SelectObject(FHandle, FOldPen);
        HGDIOBJ old = SelectObject(FHandle, FPen.Handle());
        if (!FOldPen) FOldPen = old;
        FPenVersion = FPen.FVersion;
    }
}

void TCanvas::MoveTo(int x, int y) {
    Changing();  // the pen position lives in the context
    if (FHandle) MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    Changing();
    if (!FHandle) return;
    RequirePen();
    ::LineTo(FHandle, x, y);
}

POINT TCanvas::PenPos() const {
    POINT p{0, 0};
    if (FHandle) GetCurrentPositionEx(FHandle, &p);
    return p;
}

void TCanvas::Polyline(const POINT* pts, int count) {
    Changing();
    // A zero or negative point count draws nothing.
    if (!FHandle || count <= 0) return;
    RequirePen();
    ::Polyline(FHandle, pts, count);
}

void TCanvas::Polygon(const POINT* pts, int count) {
    Changing();
    if (!FHandle || count <= 0) return;
    RequirePen();
    RequireBrush();
    ::Polygon(FHandle, pts, count);
}

void TCanvas::Rectangle(const RECT& r) {
    Changing();
    if (!FHandle) return;
    RequirePen();
    RequireBrush();
    ::Rectangle(FHandle, r.left, r.top, r.right, r.bottom);
}

void TCanvas::Ellipse(const RECT& r) {
    Changing();
    if (!FHandle) return;
    RequirePen();
    RequireBrush();
    ::Ellipse(FHandle, r.left, r.top, r.right, r.bottom);
}

void TCanvas::FillRect(const RECT& r) {
    Changing();
    if (!FHandle) return;
    RequireBrush();
    ::FillRect(FHandle, &r, FBrush.Handle());
}

void TCanvas::FrameRect(const RECT& r) {
    Changing();
    if (!FHandle) return;
    RequireBrush();
    ::FrameRect(FHandle, &r, FBrush.Handle());
}

void TCanvas::FillSolid(const RECT& r, TColor c) {
    Changing();
    if (!FHandle) return;
    // ExtTextOut with ETO_OPAQUE fills without creating a brush.
    COLORREF old = SetBkColor(FHandle, ColorToRGB(c));
    ExtTextOutA(FHandle, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    // The background colour is restored so later text keeps the brush's colour.
    SetBkColor(FHandle, old);
}

// Without a context this gives CLR_INVALID.
TColor TCanvas::Pixel(int x, int y) const { return FHandle ? ::GetPixel(FHandle, x, y) : CLR_INVALID; }

void TCanvas::SetPixel(int x, int y, TColor c) {
    Changing();
    if (FHandle) SetPixelV(FHandle, x, y, ColorToRGB(c));
}

void TCanvas::TextOut(int x, int y, const std::string& s) {
    Changing();
    if (!FHandle) return;
    RequireFont();
    RequireBrush();
    ::TextOutA(FHandle, x, y, s.data(), static_cast<int>(s.size()));
}

SIZE TCanvas::TextExtent(const std::string& s) {
    SIZE sz{0, 0};
    if (!FHandle) return sz;
    RequireFont();
    GetTextExtentPoint32A(FHandle, s.data(), static_cast<int>(s.size()), &sz);
    return sz;
}

int TCanvas::TextRect(RECT& r, const std::string& s, unsigned flags) {
    // A DT_CALCRECT call only measures, so it does not report a change.
    if (!(flags & DT_CALCRECT)) Changing();
    if (!FHandle) return 0;
    RequireFont();
    RequireBrush();
    // DrawText may write the shortened text back (DT_MODIFYSTRING is never passed),
    // so a const buffer is safe.
    return DrawTextA(FHandle, s.data(), static_cast<int>(s.size()), &r, flags & ~DT_MODIFYSTRING);
}

void TCanvas::CopyRect(const RECT& d, const TCanvas& src, const RECT& s, DWORD rop) {
    Changing();
    if (!FHandle || !src.FHandle) return;
    int dw = d.right - d.left, dh = d.bottom - d.top;
    int sw = s.right - s.left, sh = s.bottom - s.top;
    // Equal sizes copy one to one; otherwise the source is scaled, so a 10x10 source into a 20x20
    // target doubles in both directions.
    if (dw == sw && dh == sh)
        BitBlt(FHandle, d.left, d.top, dw, dh, src.FHandle, s.left, s.top, rop);
    else
        StretchBlt(FHandle, d.left, d.top, dw, dh, src.FHandle, s.left, s.top, sw, sh, rop);
}

RECT TCanvas::ClipRect() const {
    RECT r{0, 0, 0, 0};
    if (FHandle) GetClipBox(FHandle, &r);
    return r;
}

bool TCanvas::ClipIsEmpty() const {
    // No context counts as an empty clip.
    if (!FHandle) return true;
    RECT r;
    return GetClipBox(FHandle, &r) == NULLREGION;
}

void TCanvas::IntersectClip(const RECT& r) {
    if (FHandle) IntersectClipRect(FHandle, r.left, r.top, r.right, r.bottom);
}

void TCanvas::ExcludeClip(const RECT& r) {
    if (FHandle) ExcludeClipRect(FHandle, r.left, r.top, r.right, r.bottom);
}

int TCanvas::SaveState() { return FHandle ? SaveDC(FHandle) : 0; }

void TCanvas::RestoreState(int state) {
    if (!FHandle || !state) return;
    RestoreDC(FHandle, state);
    // The saved state may name objects that were replaced (and deleted) since.
    if (FOldFont) SelectObject(FHandle, FFont.Handle());
    if (FOldBrush) SelectObject(FHandle, FBrush.Handle());
    if (FOldPen) SelectObject(FHandle, FPen.Handle());
}

void TCanvas::MoveOrigin(int dx, int dy) {
    // The window origin moves by the negated offset, so drawing at (0,0) lands at (dx,dy); from a
    // zero origin, MoveOrigin(5,3) makes Origin() report (5,3).
    if (FHandle) OffsetWindowOrgEx(FHandle, -dx, -dy, nullptr);
}

POINT TCanvas::Origin() const {
    POINT p{0, 0};
    if (FHandle) GetWindowOrgEx(FHandle, &p);
    p.x = -p.x;
    p.y = -p.y;
    return p;
}
