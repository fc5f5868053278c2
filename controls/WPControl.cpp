/*
 * Paints and sizes borderless windows whose frame and client area are covered by a tiled wallpaper
 * bitmap. TWallPaper::PaintTiled draws the pieces TilePieces computes inside the DC's clip, and
 * PaintNonClient uses it, or a flat bevel when there is no bitmap, for the border around the
 * client area. TWPControl adds a settable non-client border to a quick control. TCustomWPForm
 * handles frame sizing, hit testing, position clamping and a collapsed "captionized" state through
 * FSizing, and TWPForm shifts its wallpaper so the client area continues the border's picture. The
 * borders take effect only in WM_NCCALCSIZE, so each border setter forces a frame change.
 */
#include "controls/WPControl.h"

#include <algorithm>

#include "controls/BtnFrames.h"
#include "controls/NewCaption.h"

namespace {

// TBox and RECT share field order, so this is a field-by-field copy.
RECT ToRect(const TBox& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

void Fill(HDC dc, const RECT& r, TColor c) { FillSolid(dc, r, ColorToRGB(c)); }

}  // namespace

// ---- TWallPaper ----

void TWallPaper::PaintTiled(HDC dc, int width, int height) {
    RECT clip;
    // Nothing is drawn when the DC's clip is empty.
    if (GetClipBox(dc, &clip) == NULLREGION) return;
    // Without a usable bitmap the clip box is filled with the owner's colour; without an owner
    // nothing is drawn.
    if (!Bitmap || Bitmap->Empty()) {
        if (Owner) Fill(dc, clip, Owner->Color());
        return;
    }
    // Pieces are computed only up to the clip's right and bottom, and those wholly left of or
    // above it are skipped, so only tiles that can show are drawn.
    const auto pieces = TilePieces(Bitmap->Width(), Bitmap->Height(), EdgeMargins, Origin.x, Origin.y, width, height,
                                   clip.right, clip.bottom);
    for (const TTilePiece& p : pieces) {
        if (p.X + p.Width <= clip.left || p.Y + p.Height <= clip.top) continue;
        Bitmap->DrawRect(dc, p.X, p.Y, TFrameRect{p.SrcLeft, p.SrcTop, p.Width, p.Height});
    }
}

// Draws a control's border into its window DC, outside the client area.
void PaintNonClient(TWinControl* control, TWallPaper& wallpaper) {
    HWND h = control->Handle();
    if (!h) return;
    HDC dc = GetWindowDC(h);
    if (!dc) return;
    RECT window, client;
    GetWindowRect(h, &window);
    GetClientRect(h, &client);
    // The client rect goes to screen coordinates, then both rects shift by the window's origin, so
    // they share window-DC coordinates: a window at 100,50 with its client at screen 104,80 gives
    // client left 4, top 30.
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -window.left, -window.top);
    OffsetRect(&window, -window.left, -window.top);
    // The client area is never drawn on here, whatever the border's width.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    if (wallpaper.Bitmap) {
        // The border tiles from the window's 0,0 whatever origin the client painting uses, and the
        // stored origin is put back after.
        const POINT origin = wallpaper.Origin;
        wallpaper.Origin = POINT{0, 0};
        wallpaper.PaintTiled(dc, window.right, window.bottom);
        wallpaper.Origin = origin;
    } else {
        FrameFill(dc, window, RGB(0, 0, 0), RGB(0, 0, 0));
        // Without a bitmap there is a black outer line, plus a bevel only when the border is at
        // least two pixels wide, since the bevel's lines sit one and two pixels in.
        if (client.left >= 2) {
            TColor face = control->Color();
            // A form's caption-bar colour, when it has a caption bar, is used instead of the
            // control's own colour.
            if (auto* form = dynamic_cast<TWPForm*>(control); form && form->CaptionBar())
                face = form->CaptionBar()->ActiveColor();
            const TColorSet set = MakeColorSet(ColorToRGB(face), 86);
            const int l = window.left, t = window.top, r = window.right, b = window.bottom;
            FillSolid(dc, RECT{l + 1, t + 1, r - 2, t + 2}, set.Light);
            FillSolid(dc, RECT{l + 1, t + 1, l + 2, b - 2}, set.Light);
            FillSolid(dc, RECT{l + 1, b - 2, r - 1, b - 1}, set.Dark);
            FillSolid(dc, RECT{r - 2, t + 1, r - 1, b - 2}, set.Dark);
            FillSolid(dc, RECT{l + 2, t + 2, r - 2, b - 2}, set.Face);
        }
    }
    // A DC from GetWindowDC must be released to its window.
    ReleaseDC(h, dc);
}

// ---- TWPControl ----

TWPControl::TWPControl() {
    // The wallpaper bitmap belongs to the control, and any change to it invalidates the control.
    SetColor(clBlack);
    ShowHint = true;
    FPaper.Bitmap = &FWallPaperBmp;
    FPaper.Owner = this;
    FWallPaperBmp.OnChange = [this](TGraphic*) { Invalidate(); };
}

// SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so a new border takes effect at once
// on a live window.
void TWPControl::SetNonClientBorder(const RECT& r) {
    FNonClientBorder = r;
    if (FHandle)
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWPControl::PaintWindow(HDC dc) {
    // An OnPaint handler replaces the wallpaper painting entirely.
    if (OnPaint) {
        PaintOnCanvas(this, FCanvas, dc, FFont, [this] { OnPaint(this); });
        return;
    }
    RECT r;
    ::GetClientRect(FHandle, &r);
    FPaper.PaintTiled(dc, r.right, r.bottom);
}

LRESULT TWPControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // Shrinks the proposed client rect by the border on each side; returning 0 keeps that rect
        // as the client area.
        case WM_NCCALCSIZE: {
            RECT& r = *reinterpret_cast<RECT*>(lp);
            r.left += FNonClientBorder.left;
            r.top += FNonClientBorder.top;
            r.right -= FNonClientBorder.right;
            r.bottom -= FNonClientBorder.bottom;
            return 0;
        }
        // The whole window, border included, reports as client, so the system offers no sizing or
        // moving from the border.
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_NCPAINT:
            PaintNonClient(this, FPaper);
            return 0;
        case WM_MOVE: {
            // OnMove fires after the base handler has processed the move.
            const LRESULT result = TExtraQuickCustomControl::WndProc(msg, wp, lp);
            if (OnMove) OnMove(this);
            return result;
        }
    }
    return TExtraQuickCustomControl::WndProc(msg, wp, lp);
}

// ---- TCustomWPForm ----

TBox DesktopLimits() {
    // Computed once, on the first call, from the primary screen and each monitor, and cached
    // after.
    static const TBox limits = [] {
        std::vector<TBox> screens{TBox{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
        for (int i = 0; i < Screen().MonitorCount(); ++i) {
            const RECT r = Screen().MonitorRect(i);
            screens.push_back(TBox{r.left, r.top, r.right, r.bottom});
        }
        return DesktopLimitsOf(screens);
    }();
    return limits;
}

TCustomWPForm::TCustomWPForm() = default;

// WS_THICKFRAME gives the window the system's sizing behaviour; the frame's width itself comes
// from FSizing.Border in WM_NCCALCSIZE.
void TCustomWPForm::CreateParams(TCreateParams& p) {
    TForm::CreateParams(p);
    p.Style |= WS_THICKFRAME;
}

void TCustomWPForm::SetClientLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    FSizing.MinClientWidth = minWidth;
    FSizing.MinClientHeight = minHeight;
    FSizing.MaxClientWidth = maxWidth;
    FSizing.MaxClientHeight = maxHeight;
}

void TCustomWPForm::SetSizeSteps(int x, int y) {
    FSizing.SizeStepX = x;
    FSizing.SizeStepY = y;
}

void TCustomWPForm::SetCollapsedSize(int width, int height) {
    FSizing.CollapsedWidth = width;
    FSizing.CollapsedHeight = height;
}

// With a handle the real client rect is read; before that it is derived from the stored bounds
// less the border.
SIZE TCustomWPForm::ClientSizeNow() {
    if (FHandle) {
        RECT r;
        ::GetClientRect(FHandle, &r);
        return SIZE{r.right, r.bottom};
    }
    const TEdges& b = FSizing.Border;
    return SIZE{FWidth - b.left - b.right, FHeight - b.top - b.bottom};
}

// Keeps the client size when the border changes, growing or shrinking the window by the difference
// split across both sides: a border going from 2 to 5 shrinks the client by 6, so a is 6, the
// window moves 3 left and grows 6 wider.
void TCustomWPForm::SetBorderRect(const RECT& r) {
    const SIZE before = ClientSizeNow();
    FSizing.Border = TEdges{r.left, r.top, r.right, r.bottom};
    if (FHandle)
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE after = ClientSizeNow();
    const int a = before.cx - after.cx, b = before.cy - after.cy;
    // A maximized window keeps its size; its maximized position is set to 1 less the frame width
    // on both axes instead.
    if (FHandle && IsZoomed(FHandle)) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(FHandle, &wp);
        const int f = GetSystemMetrics(SM_CXFRAME);
        wp.ptMaxPosition = POINT{1 - f, 1 - f};
        SetWindowPlacement(FHandle, &wp);
        return;
    }
    SetBounds(FLeft - a / 2, FTop - b / 2, FWidth + a, FHeight + b);
}

void TCustomWPForm::LockSize() {
    const SIZE c = ClientSizeNow();
    SetClientLimits(c.cx, c.cy, c.cx, c.cy);
}

void TCustomWPForm::SetClientBounds(int left, int top, int clientWidth, int clientHeight) {
    const TEdges& b = FSizing.Border;
    SetBounds(left, top, clientWidth + b.left + b.right, clientHeight + b.top + b.bottom);
}

void TCustomWPForm::ClampPosition(int& x, int& y, int width) {
    TPlacementLimits limits;
    // A child form is limited to its parent's client size and a top-level one to the desktop
    // limits; ::ClampPosition applies them.
    HWND parent = FParent ? FParent->Handle() : FParentWindow;
    if (parent) {
        RECT r;
        ::GetClientRect(parent, &r);
        limits.InParent = true;
        limits.ParentWidth = r.right;
        limits.ParentHeight = r.bottom;
    } else {
        limits.Desktop = DesktopLimits();
    }
    ::ClampPosition(limits, x, y, width);
}

// An axis counts only when its collapsed size is below the minimum client size and the client is
// no larger than the collapsed size: with collapsed height 20 and min 100, a client 18 high is
// captionized and one 120 high is not.
bool TCustomWPForm::Captionized() const {
    const SIZE c = const_cast<TCustomWPForm*>(this)->ClientSizeNow();
    const TFormSizing& s = FSizing;
    return (s.CollapsedWidth < s.MinClientWidth && c.cx <= s.CollapsedWidth) ||
           (s.CollapsedHeight < s.MinClientHeight && c.cy <= s.CollapsedHeight);
}

// Collapsing saves the current client size so turning it off restores it; the position stays where
// it is.
void TCustomWPForm::SetCaptionized(bool on) {
    if (on == Captionized()) return;
    if (on) {
        const SIZE c = ClientSizeNow();
        FRestoreWidth = c.cx;
        FRestoreHeight = c.cy;
        SetClientBounds(FLeft, FTop, FSizing.CollapsedWidth, FSizing.CollapsedHeight);
    } else {
        SetClientBounds(FLeft, FTop, FRestoreWidth, FRestoreHeight);
    }
}

void TCustomWPForm::SetMaximized(bool on) {
    if (on == Maximized()) return;
    // Nothing of the parent is drawn while the form changes size in it.
    HWND parent = FParent ? FParent->Handle() : nullptr;
    // An empty window region hides the parent until the region is removed; once SetWindowRgn
    // succeeds the system owns the region.
    if (parent) SetWindowRgn(parent, CreateRectRgn(0, 0, 0, 0), FALSE);
    ANIMATIONINFO ai{};
    ai.cbSize = sizeof ai;
    // The system's minimize and maximize animation is turned off around the change, and back on
    // after only if it was on before.
    const bool animated = SystemParametersInfoA(SPI_GETANIMATION, sizeof ai, &ai, 0) && ai.iMinAnimate;
    if (animated) {
        ai.iMinAnimate = 0;
        SystemParametersInfoA(SPI_SETANIMATION, sizeof ai, &ai, 0);
    }
    SetWindowState(on ? TWindowState::wsMaximized : TWindowState::wsNormal);
    if (animated) {
        ai.iMinAnimate = 1;
        SystemParametersInfoA(SPI_SETANIMATION, sizeof ai, &ai, 0);
    }
    if (parent) {
        SetWindowRgn(parent, nullptr, TRUE);
        UpdateWindow(parent);
    }
}

void TCustomWPForm::PositionChanging(WINDOWPOS& pos) {
    const bool moving = !(pos.flags & SWP_NOMOVE), sizing = !(pos.flags & SWP_NOSIZE);
    // Fields the WINDOWPOS leaves unchanged come from the current bounds, so the clamp sees the
    // whole result.
    int x = moving ? pos.x : FLeft, y = moving ? pos.y : FTop;
    int w = sizing ? pos.cx : FWidth, h = sizing ? pos.cy : FHeight;
    ClampPosition(x, y, w);
    // A maximized window that is both moved and sized fills its parent's client area or the
    // monitor, with the border pushed outside so only the client area covers it.
    if (moving && sizing && IsZoomed(FHandle)) {
        RECT target{0, 0, 0, 0};
        if (FParent) {
            ::GetClientRect(FParent->Handle(), &target);
        } else {
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            GetMonitorInfoA(MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST), &mi);
            target = mi.rcMonitor;
            RECT work;
            // The work area is used when it overlaps the monitor; otherwise the whole monitor is
            // used.
            if (IntersectRect(&work, &mi.rcMonitor, &mi.rcWork)) target = work;
        }
        const TEdges& b = FSizing.Border;
        x = target.left - b.left;
        y = target.top - b.top;
        w = target.right - target.left + b.left + b.right;
        h = target.bottom - target.top + b.top + b.bottom;
    }
    // Clamping can move a window that was not moving; SWP_NOMOVE is then cleared so the new
    // position is applied.
    if (moving || x != FLeft || y != FTop) {
        pos.x = x;
        pos.y = y;
        pos.flags &= ~SWP_NOMOVE;
    }
    if (sizing) {
        pos.cx = w;
        pos.cy = h;
    }
}

LRESULT TCustomWPForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // The background is left to PaintWindow; returning 1 tells the system it is already
        // erased.
        case WM_ERASEBKGND:
            return 1;
        case WM_NCCALCSIZE: {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            GetWindowPlacement(FHandle, &placement);
            // Sizing from the border is allowed only when not maximized; BorderHitTest reads
            // FCanSize.
            FCanSize = placement.showCmd != SW_SHOWMAXIMIZED;
            RECT& r = *reinterpret_cast<RECT*>(lp);
            const TEdges& b = FSizing.Border;
            r.left += b.left;
            r.top += b.top;
            r.right -= b.right;
            r.bottom -= b.bottom;
            // OnCalcBorder can adjust the client rect further, knowing the show state.
            if (OnCalcBorder) OnCalcBorder(this, placement.showCmd, r);
            return 0;
        }
        case WM_NCHITTEST: {
            RECT w;
            GetWindowRect(FHandle, &w);
            // Screen coordinates are signed 16-bit each, negative on a monitor left of or above
            // the primary; they are made window-relative for BorderHitTest.
            const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            return BorderHitTest(FSizing, FCanSize, p.x - w.left, p.y - w.top, w.right - w.left, w.bottom - w.top);
        }
        case WM_WINDOWPOSCHANGING:
            // The WINDOWPOS is adjusted before the base class sees it.
            PositionChanging(*reinterpret_cast<WINDOWPOS*>(lp));
            TForm::WndProc(msg, wp, lp);
            return 0;
        case WM_WINDOWPOSCHANGED:
            // The restore size follows every size change except to the collapsed size, so
            // uncollapsing returns to the last full size.
            if (!Captionized()) {
                const SIZE c = ClientSizeNow();
                FRestoreWidth = c.cx;
                FRestoreHeight = c.cy;
            }
            break;
        case WM_SIZING: {
            RECT& r = *reinterpret_cast<RECT*>(lp);
            // SizeBorder fits the dragged rect to FSizing's limits and steps; changes is set when
            // the fitted size differs from the current one.
            const TBox sized = SizeBorder(FSizing, TBox{r.left, r.top, r.right, r.bottom}, static_cast<TSizingEdge>(wp),
                                          FWidth, FHeight);
            const bool changes = sized.right - sized.left != FWidth || sized.bottom - sized.top != FHeight;
            r = ToRect(sized);
            // With wpNoFlickerSizing the parent's redraw is switched off for the resize; the
            // posted kUnlockParent switches it on and repaints once the sent sizing messages have
            // been handled.
            if ((Options & wpNoFlickerSizing) && FParent && changes) {
                SendMessageA(FParent->Handle(), WM_SETREDRAW, FALSE, 0);
                PostMessageA(FHandle, kUnlockParent, 0, 0);
            }
            TForm::WndProc(msg, wp, lp);
            // TRUE tells the system the rect may have been changed.
            return TRUE;
        }
        case WM_GETMINMAXINFO: {
            TForm::WndProc(msg, wp, lp);
            auto& mm = *reinterpret_cast<MINMAXINFO*>(lp);
            const TFormSizing& s = FSizing;
            const int bx = s.Border.left + s.Border.right, by = s.Border.top + s.Border.bottom;
            // The minimum track size uses the collapsed size, so the user can size down to it; the
            // maximum uses the maximum client size.
            mm.ptMinTrackSize = POINT{bx + s.CollapsedWidth, by + s.CollapsedHeight};
            mm.ptMaxTrackSize = POINT{bx + s.MaxClientWidth, by + s.MaxClientHeight};
            return 0;
        }
        case kUnlockParent:
            // The parent may be gone, or have no handle, by the time the posted message arrives.
            if (FParent && FParent->HandleAllocated()) {
                SendMessageA(FParent->Handle(), WM_SETREDRAW, TRUE, 0);
                RedrawWindow(FParent->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }
            return 0;
    }
    return TForm::WndProc(msg, wp, lp);
}

// ---- TWPForm ----

TWPForm::TWPForm() { FPaper.Owner = this; }

// The caption bar is told before the form goes away.
TWPForm::~TWPForm() {
    if (FCaptionBar) FCaptionBar->FormDestroying();
}

void TWPForm::SetBmp(TDIBmp* bmp) {
    FPaper.Bitmap = bmp;
    // RDW_FRAME repaints the border too, since it shows the same bitmap.
    if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TWPForm::SetFrame(int margin, int border) {
    FPaper.SetMargins(RECT{margin, margin, margin, margin});
    SetBorderRect(RECT{border, border, border, border});
}

// The origin lines client coordinates up with the window coordinates the border is tiled in: a
// border of 4 gives an origin of -4,-4.
void TWPForm::SetBorderRect(const RECT& r) {
    // The client area continues the picture of the border.
    FPaper.Origin = POINT{-r.left, -r.top};
    TCustomWPForm::SetBorderRect(r);
}

void TWPForm::PaintWindow(HDC dc) {
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION) return;
    if (Options & wpPlainBackground) {
        // wpPlainBackground fills only the clip with FColor.
        Fill(dc, clip, FColor);
    } else {
        // The form's border is used as the edge margins for this paint only; FPaper's own margins
        // are restored after.
        const TEdges margins = FPaper.EdgeMargins;
        FPaper.EdgeMargins = FSizing.Border;
        FPaper.PaintTiled(dc, FWidth, FHeight);
        FPaper.EdgeMargins = margins;
    }
    // OnPaint draws over the background instead of replacing it.
    if (OnPaint) PaintOnCanvas(this, FCanvas, dc, FFont, [this] { OnPaint(this); });
}

LRESULT TWPForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCPAINT:
            PaintNonClient(this, FPaper);
            return 0;
        case WM_NCACTIVATE: {
            const LRESULT result = TCustomWPForm::WndProc(msg, wp, lp);
            // The caption bar follows the active state that the message carries in wp.
            if (FCaptionBar) FCaptionBar->SetActive(wp != 0);
            // The system's handling draws its own frame over ours.
            PaintNonClient(this, FPaper);
            return result;
        }
    }
    return TCustomWPForm::WndProc(msg, wp, lp);
}
