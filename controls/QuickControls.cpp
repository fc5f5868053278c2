/*
 * Implements the owner-drawn control bases. The graphic control paints straight into its parent's
 * device context outside the paint cycle, optionally through an off-screen bitmap and over the
 * parent's own painting. It also lends a scratch DIB for composing: BeginCompose fills it with the
 * background, and EndCompose copies it back and returns it. The windowed control double-buffers
 * its paint message over the clip box, the custom control paints through its own canvas after its
 * parent, and the extra control hands dropped files to a handler. One lazily built relative-mouse
 * service drives the system cursor, with the stylus setting read once.
 */
#include "controls/QuickControls.h"

#include <shellapi.h>

#include <algorithm>

#include "controls/DIBmp.h"
#include "platform/module.h"
#include "platform/registry.h"

namespace {
// The cursors are installed on first need rather than by a static initialiser,
// which in a plug-in library would run inside the loader's lock.
void QuickCursorsNeeded() {
    // The flag is set before installing, so later constructions skip the call even if some cursors
    // failed to load.
    static bool done = false;
    if (done) return;
    done = true;
    InstallQuickCursors();
}
}  // namespace

// ---- TQuickGraphicControl ----

TQuickGraphicControl::TQuickGraphicControl() {
    // Opaque by default; SetTransparent clears this style.
    ControlStyle |= csOpaque;
    QuickCursorsNeeded();
}

// The client area is the whole control in its own coordinates; BoundsChanged recomputes it on
// every move or resize.
void TQuickGraphicControl::UpdateClientRect() { FClientRect = RECT{0, 0, FWidth, FHeight}; }

void TQuickGraphicControl::MouseEnter() {
    // The event fires only while enabled, but the base class is notified either way.
    if (FEnabled && OnMouseEnter) OnMouseEnter(this);
    TGraphicControl::MouseEnter();
}

void TQuickGraphicControl::MouseLeave() {
    if (FEnabled && OnMouseLeave) OnMouseLeave(this);
    TGraphicControl::MouseLeave();
}

// The rectangle is shifted by FLeft, FTop into the parent's coordinates, and FALSE keeps the
// parent from erasing it. Nothing is invalidated while hidden or before the parent has a window.
void TQuickGraphicControl::InvalidateArea(const RECT& rect) {
    if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
    RECT r = rect;
    OffsetRect(&r, FLeft, FTop);
    InvalidateRect(FParent->Handle(), &r, FALSE);
}

void TQuickGraphicControl::SetTransparent(bool on) {
    if (on) {
        // Of the old options only qpDesignHit survives, so double buffering and parent background
        // are dropped. Switching back off does not restore them.
        PaintOptions = qpInvalidateToRepaint | qpCopyBackground | (PaintOptions & qpDesignHit);
        ControlStyle &= ~csOpaque;
        // A quick windowed parent is switched to double buffering, so the invalidated area gets
        // painted off-screen there.
        if (auto* w = dynamic_cast<TQuickWinControl*>(FParent)) w->PaintOptions |= qwDoubleBuffered;
    } else {
        PaintOptions &= ~(qpInvalidateToRepaint | qpCopyBackground);
        ControlStyle |= csOpaque;
    }
}

void TQuickGraphicControl::PaintOn(HDC dc) {
    PaintOnCanvas(this, FCanvas, dc, FFont, [this] { Paint(); });
}

// For part (5, 5)–(25, 15) a 20 × 10 bitmap is made, and its window origin is set to (5, 5) so
// painting in control coordinates lands inside it. The result is then copied to offset + (5, 5).
void TQuickGraphicControl::PaintOffscreen(HDC target, const RECT& part, POINT offset) {
    int w = part.right - part.left, h = part.bottom - part.top;
    if (w <= 0 || h <= 0) return;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HDC mem = CreateCompatibleDC(screen);
    // The screen context is only needed to make the bitmap and context compatible with the
    // display, so it is released at once.
    ReleaseDC(nullptr, screen);
    // If either allocation failed, whichever succeeded is freed and nothing is drawn.
    if (!bmp || !mem) {
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    SetWindowOrgEx(mem, part.left, part.top, nullptr);
    if ((PaintOptions & qpParentBackground) && FParent) {
        int saved = SaveDC(mem);
        // The parent is painted with its origin moved by the control's position, so the part under
        // the control falls on control coordinates. SaveDC and RestoreDC keep that shift from
        // reaching PaintOn.
        OffsetWindowOrgEx(mem, FLeft, FTop, nullptr);
        FParent->PaintWindow(mem);
        RestoreDC(mem, saved);
    }
    PaintOn(mem);
    BitBlt(target, offset.x + part.left, offset.y + part.top, w, h, mem, part.left, part.top, SRCCOPY);
    // The original bitmap goes back into the context first, since GDI will not delete a bitmap
    // still selected into a context.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

void TQuickGraphicControl::QuickRepaint() {
    // In transparent mode the parent must repaint the background too, so only an invalidation is
    // issued.
    if (PaintOptions & qpInvalidateToRepaint) {
        Invalidate();
        return;
    }
    if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
    HWND pw = FParent->Handle();
    HDC dc = GetDC(pw);
    if (!dc) return;
    RECT clip;
    // An empty clip box means nothing of the parent is visible, so nothing is painted.
    if (GetClipBox(dc, &clip) == NULLREGION || IsRectEmpty(&clip)) {
        ReleaseDC(pw, dc);
        return;
    }
    if (PaintOptions & qpDoubleBuffered) {
        // Example: a 50 × 20 control at (30, 40) with parent clip (0, 0)–(60, 50) gives (−30,
        // −40)–(30, 10). Intersected with its bounds that is (0, 0)–(30, 10), which is copied back
        // at (30, 40).
        OffsetRect(&clip, -FLeft, -FTop);
        RECT own{0, 0, FWidth, FHeight}, part;
        if (IntersectRect(&part, &clip, &own)) PaintOffscreen(dc, part, POINT{FLeft, FTop});
    } else {
        int saved = SaveDC(dc);
        // The origin shift maps control coordinates onto the parent, and the clip keeps painting
        // inside the control. Painting is skipped if the clip leaves nothing, and RestoreDC undoes
        // both.
        OffsetWindowOrgEx(dc, -FLeft, -FTop, nullptr);
        IntersectClipRect(dc, 0, 0, FWidth, FHeight);
        RECT rest;
        if (GetClipBox(dc, &rest) != NULLREGION) PaintOn(dc);
        RestoreDC(dc, saved);
    }
    ReleaseDC(pw, dc);
}

// The context here is already in control coordinates, hence the zero offset.
void TQuickGraphicControl::PaintMessage(HDC dc) {
    if (!dc) return;
    if (PaintOptions & qpDoubleBuffered) {
        RECT clip;
        if (GetClipBox(dc, &clip) == NULLREGION) return;
        RECT own{0, 0, FWidth, FHeight}, part;
        if (IntersectRect(&part, &clip, &own)) PaintOffscreen(dc, part, POINT{0, 0});
        return;
    }
    PaintOn(dc);
}

// The scratch image is the control's full size; the caller draws over rect and must pass the image
// to EndCompose, which releases it.
TDIB* TQuickGraphicControl::BeginCompose(const RECT& rect) {
    TDIB* dib = GetScratchDIB(FWidth, FHeight);
    PaintBackgroundTo(rect, dib);
    return dib;
}

void TQuickGraphicControl::PaintBackgroundTo(const RECT& rect, TDIB* dib) {
    if (!dib) return;
    TCanvas& image = dib->Canvas();
    image.Changing();
    HDC d = image.Handle();
    if (!d) return;
    // The painted context already holds the background, so only rect is copied from the control's
    // canvas. Without a canvas handle the image is left as it is.
    if (PaintOptions & qpCopyBackground) {
        if (HDC src = FCanvas.Handle())
            BitBlt(d, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, src, rect.left, rect.top,
                   SRCCOPY);
        return;
    }
    if (!FParent) return;
    int saved = image.SaveState();
    IntersectClipRect(d, 0, 0, FWidth, FHeight);
    // Otherwise the parent paints into the image, clipped to the control's size and shifted so
    // that its content under the control lands at the origin.
    OffsetWindowOrgEx(d, FLeft, FTop, nullptr);
    FParent->PaintWindow(d);
    image.RestoreState(saved);
}

void TQuickGraphicControl::EndCompose(const RECT& rect, TDIB* dib) {
    if (!dib) return;
    HDC src = dib->Canvas().Handle();
    HDC dst = FCanvas.Handle();
    if (src && dst) {
        // With a copied background only rect is fresh, while a parent-painted background covers
        // the whole image.
        if (PaintOptions & qpCopyBackground)
            BitBlt(dst, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, src, rect.left, rect.top,
                   SRCCOPY);
        else
            BitBlt(dst, 0, 0, FWidth, FHeight, src, 0, 0, SRCCOPY);
    }
    // The image is given back even when a handle was missing.
    ReleaseScratchDIB(dib);
}

// ---- TQuickWinControl ----

TQuickWinControl::TQuickWinControl() { QuickCursorsNeeded(); }

void TQuickWinControl::MouseEnter() {
    if (FEnabled && OnMouseEnter) OnMouseEnter(this);
    TWinControl::MouseEnter();
}

void TQuickWinControl::MouseLeave() {
    if (FEnabled && OnMouseLeave) OnMouseLeave(this);
    TWinControl::MouseLeave();
}

// A windowed control invalidates in its own client coordinates, so no offset is needed.
void TQuickWinControl::InvalidateArea(const RECT& rect) {
    if (FHandle) InvalidateRect(FHandle, &rect, FALSE);
}

LRESULT TQuickWinControl::WMPaint(HDC given) {
    PAINTSTRUCT ps;
    HDC dc = given;
    // A supplied context is used as it is; only a self-begun paint is ended at the close.
    if (!dc) dc = BeginPaint(FHandle, &ps);
    if (PaintOptions & qwDoubleBuffered) {
        RECT clip;
        GetClipBox(dc, &clip);
        int w = clip.right - clip.left, h = clip.bottom - clip.top;
        HDC mem = w > 0 && h > 0 ? CreateCompatibleDC(dc) : nullptr;
        HBITMAP bmp = mem ? CreateCompatibleBitmap(dc, w, h) : nullptr;
        if (bmp) {
            HGDIOBJ old = SelectObject(mem, bmp);
            // The bitmap covers just the clip box, and its origin is moved so the handler paints
            // in window coordinates.
            SetWindowOrgEx(mem, clip.left, clip.top, nullptr);
            PaintHandler(mem);
            BitBlt(dc, clip.left, clip.top, w, h, mem, clip.left, clip.top, SRCCOPY);
            SelectObject(mem, old);
            DeleteObject(bmp);
        }
        if (mem) DeleteDC(mem);
    } else {
        PaintHandler(dc);
    }
    if (!given) EndPaint(FHandle, &ps);
    return 0;
}

LRESULT TQuickWinControl::WMEraseBkgnd(HDC dc) {
    // Every path reports the erase as done. The platform's own erase happens only with
    // qwEraseBackground, and qwUpdateOnErase repaints at once instead.
    if (PaintOptions & qwEraseBackground) {
        FillBackground(dc);
        return 1;
    }
    if (PaintOptions & qwUpdateOnErase) UpdateWindow(FHandle);
    return 1;
}

// ---- TQuickCustomControl ----

void TQuickCustomControl::PaintWindow(HDC dc) {
    // The canvas stays locked while it borrows dc and is detached afterwards, so it never keeps a
    // context it does not own.
    FCanvas.Lock();
    // The parent paints first, so that its canvas never meets ours on one context.
    if ((PaintOptions & qwParentBackground) && FParent) {
        int saved = SaveDC(dc);
        OffsetWindowOrgEx(dc, FLeft, FTop, nullptr);
        FParent->PaintWindow(dc);
        RestoreDC(dc, saved);
    }
    FCanvas.SetHandle(dc);
    GuardedPaint(this, [this] {
        // The font is assigned again on every paint, so changes to FFont show on the next paint.
        FCanvas.Font().Assign(FFont);
        if (!(PaintOptions & qwNoPaint)) Paint();
    });
    FCanvas.SetHandle(nullptr);
    FCanvas.Unlock();
}

// ---- TExtraQuickCustomControl ----

void TExtraQuickCustomControl::SetOnDropFiles(TOnDropFilesEvent handler) {
    FOnDropFiles = std::move(handler);
    // The window accepts drops only while a handler is set. Before the window exists,
    // HandleCreated applies the same rule.
    if (FHandle) DragAcceptFiles(FHandle, FOnDropFiles ? TRUE : FALSE);
}

void TExtraQuickCustomControl::HandleCreated() {
    TQuickCustomControl::HandleCreated();
    DragAcceptFiles(FHandle, FOnDropFiles ? TRUE : FALSE);
}

LRESULT TExtraQuickCustomControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_DROPFILES) return TQuickCustomControl::WndProc(msg, wp, lp);
    HDROP drop = reinterpret_cast<HDROP>(wp);
    // Index 0xFFFFFFFF makes DragQueryFileA return the number of files.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > 0 && FOnDropFiles) {
        TStringList files;
        char path[MAX_PATH + 1];
        for (UINT i = 0; i < count; ++i) {
            UINT n = DragQueryFileA(drop, i, path, sizeof path);
            // The returned length excludes the terminator, and capping it at MAX_PATH keeps the
            // string within the buffer.
            files.Add(std::string(path, std::min<UINT>(n, MAX_PATH)));
        }
        POINT p{0, 0};
        DragQueryPoint(drop, &p);
        // Copied: the handler may replace itself.
        TOnDropFilesEvent handler = FOnDropFiles;
        try {
            handler(this, files, p);
        } catch (...) {
            Application().HandleException(this);  // the drop is finished all the same
        }
    }
    // The drop handle is released whether or not there were files or a handler.
    DragFinish(drop);
    DefaultHandler(msg, wp, lp);
    return 0;
}

// ---- relative mouse service ----

namespace {

// Maps the device interface onto the Windows cursor calls. ShowCursor raises or lowers the
// system's display count rather than setting visibility outright.
class SystemMouse : public TMouseDevice {
public:
    TPoint GetPos() override {
        POINT p{0, 0};
        GetCursorPos(&p);
        return TPoint{p.x, p.y};
    }
    void SetPos(TPoint p) override { SetCursorPos(p.x, p.y); }
    void Show(bool visible) override { ShowCursor(visible ? TRUE : FALSE); }
};

RECT StartupWrapRect() {
    // The primary screen is the fallback, replaced by the current cursor clip where that can be
    // read. Both are then shrunk by 32 on each side, so 1920 × 1080 gives (32, 32)–(1888, 1048).
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetClipCursor(&r);
    InflateRect(&r, -32, -32);
    return r;
}

struct MouseService {
    SystemMouse device;
    TRelativeMouse mouse;
    MouseService() : mouse(device, 0, 0, 0, 0) {
        RECT r = StartupWrapRect();
        mouse.SetWrapRect(r.left, r.top, r.right, r.bottom);
    }
    // A cursor still hidden at exit is shown and moved back.
    ~MouseService() { mouse.RestoreMouse(); }
};

MouseService& Service() {
    // Built on first use, so the wrap rectangle reflects the cursor clip at that moment.
    static MouseService s;
    return s;
}

const char kGeneralKey[] = "Software\\Quorvane\\Shared\\General";

struct StylusSetting {
    bool known = false;
    bool on = false;
};

StylusSetting& Stylus() {
    static StylusSetting s;
    return s;
}

}  // namespace

bool UseStylus() {
    StylusSetting& s = Stylus();
    // The registry is read at most once; after SetUseStylus marks the setting known, it is never
    // read.
    if (!s.known) {
        s.on = ReadUseStylus(kGeneralKey);
        s.known = true;
    }
    return s.on;
}

void SetUseStylus(bool on) { Stylus() = StylusSetting{true, on}; }

void HideMouse(POINT p) {
    // Each entry point copies the current setting into the mouse first, so SetUseStylus takes
    // effect on the next call.
    Service().mouse.UseStylus = UseStylus();
    Service().mouse.HideMouse(TPoint{p.x, p.y});
}

POINT MouseDelta() {
    Service().mouse.UseStylus = UseStylus();
    TPoint d = Service().mouse.MouseDelta();
    return POINT{d.x, d.y};
}

bool RestoreMouse() {
    Service().mouse.UseStylus = UseStylus();
    return Service().mouse.RestoreMouse();
}

bool MouseHidden() { return Service().mouse.Hidden(); }

void SetMouseWrapRect(const RECT& r) { Service().mouse.SetWrapRect(r.left, r.top, r.right, r.bottom); }

bool ReadUseStylus(const char* path) {
    TRegistry reg(HKEY_CURRENT_USER);
    std::string text;
    // A missing key or value counts as off.
    if (!reg.OpenKeyReadOnly(path) || !reg.ReadString("UseStylus", text)) return false;
    return ParseStylusFlag(text);
}

// ---- cursors ----

void InstallQuickCursors() {
    static const char* const names[] = {"SELDOWN", "SELUPDOWN", "SELUP"};
    HMODULE m = CodeModule();
    for (int i = 0; i < 3; ++i) {
        // The three names map to consecutive ids from crSelDown. A cursor missing from the
        // resources leaves its id unchanged.
        if (HCURSOR c = LoadCursorA(m, names[i])) Screen().SetCursors(crSelDown + i, c);
    }
}

// For up and down the step is written even when the result is false, so callers must test the
// result first. Other keys leave step untouched.
bool StepKeyOf(WORD key, bool upDownArrows, TStepKey& step) {
    switch (key) {
        case VK_PRIOR:
            step = TStepKey::PageBack;
            return true;
        case VK_NEXT:
            step = TStepKey::PageForward;
            return true;
        case VK_END:
            step = TStepKey::End;
            return true;
        case VK_HOME:
            step = TStepKey::Home;
            return true;
        case VK_LEFT:
            step = TStepKey::LineBack;
            return true;
        case VK_RIGHT:
            step = TStepKey::LineForward;
            return true;
        case VK_UP:
            step = TStepKey::LineBack;
            return upDownArrows;
        case VK_DOWN:
            step = TStepKey::LineForward;
            return upDownArrows;
        case VK_INSERT:
            step = TStepKey::Middle;
            return true;
    }
    return false;
}
