// One open level of a popup menu: its layout, painting, selection and scroll bar.
#include <windowsx.h>

#include <algorithm>
#include <cctype>

#include "controls/BtnFrames.h"
#include "controls/QuickPopup.h"

// Items that are not TQuickMenuItem carry no quick flags, so a plain TMenuItem reads as 0 and is
// classified by its caption alone.
TQuickMenuItemFlags MenuItemFlags(const TMenuItem* item) {
    const auto* quick = dynamic_cast<const TQuickMenuItem*>(item);
    return quick ? quick->Flags : 0;
}

// The kind depends on both caption and flags: the tests show a "-" caption with qmfNormalCaption
// counting as selectable, so the flag overrides the separator reading of the caption.
TMenuItemKind MenuItemKind(const TMenuItem* item) { return MenuItemKindOf(item->Caption, MenuItemFlags(item)); }

// The null check comes first, so callers may pass Item(i) for an out-of-range index and simply get
// false.
bool MenuItemSelectable(const TMenuItem* item) {
    return item && item->Visible && item->Enabled && MenuItemKind(item) == TMenuItemKind::Normal;
}

namespace {

// Also passed to LayoutMenu, which reserves this strip at the bottom when the items need
// horizontal scrolling.
constexpr int kScrollBarHeight = 17;
constexpr TColor kMenuBlack = 0;

void Fill(HDC dc, const RECT& r, TColor c) { FillSolid(dc, r, c); }

// A device context for measuring text in a font.
class TMeasure {
public:
    // A memory DC compatible with the screen is enough for measuring. The destructor detaches the
    // canvas before deleting the DC, so the canvas never holds a deleted handle.
    TMeasure() : FDc(CreateCompatibleDC(nullptr)) { FCanvas.SetHandle(FDc); }
    ~TMeasure() {
        FCanvas.SetHandle(nullptr);
        DeleteDC(FDc);
    }
    TCanvas& Canvas() { return FCanvas; }
    // tfCalcRect makes TextRect grow r to the text's extent instead of drawing. When prefix is
    // false, tfNoPrefix makes an ampersand count as an ordinary character.
    int Width(const std::string& s, bool prefix) {
        RECT r{0, 0, 0, 0};
        FCanvas.TextRect(r, s, tfSingleLine | tfCalcRect | (prefix ? 0u : tfNoPrefix));
        return r.right - r.left;
    }

private:
    HDC FDc;
    TCanvas FCanvas;
};

// Compares face names without regard to case, to tell whether the DC really selected the symbol
// font. The unsigned char casts keep tolower defined for bytes above 127.
bool SameFace(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The tick and the dot where the symbol font is missing (the font mapper would give
// letters instead).
void DrawOwnGlyph(HDC dc, const RECT& g, bool radio, TColor colour) {
    // Both marks are centred in the gutter cell. The radio dot has five rows: the top and bottom
    // rows are 3 pixels wide (half 1 gives cx-1 to cx+1) and the three middle rows are 5 wide,
    // which rounds the corners.
    const int cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2;
    if (radio) {
        for (int dy = -2; dy <= 2; ++dy) {
            const int half = (dy == -2 || dy == 2) ? 1 : 2;
            Fill(dc, RECT{cx - half, cy + dy, cx + half + 1, cy + dy + 1}, colour);
        }
        return;
    }
    // Each point fills a cell 1 pixel wide and 2 tall, so the stroke is two pixels thick. y falls
    // to +2 at x=-1 and then rises to -2 at x=3.
    static const POINT tick[] = {{-3, 0}, {-2, 1}, {-1, 2}, {0, 1}, {1, 0}, {2, -1}, {3, -2}};
    for (const POINT& p : tick) Fill(dc, RECT{cx + p.x, cy + p.y, cx + p.x + 1, cy + p.y + 2}, colour);
}

}  // namespace

// The window starts at 171x320 with the scroll bar parked on its bottom strip. LayoutAt resizes
// the window and, when it needs one, rebounds the scroll bar.
TQuickPopupMenuWindow::TQuickPopupMenuWindow(TQuickPopupMenu* menu, int level, TMenuItem* parentItem)
    : FMenu(menu), FLevel(level), FParentItem(parentItem) {
    Popup = true;
    Options = 0;
    SetBounds(0, 0, 171, 320);
    SetColor(Prop.BackColor);
    Font().SetName("Tahoma");
    // The scroll bar is a hidden child. LayoutAt overwrites its range, line and page sizes
    // whenever the layout needs horizontal scrolling.
    FScrollBar = new TNumBar;
    FScrollBar->SetVisible(false);
    FScrollBar->SetParent(this);
    FScrollBar->SetBorderStyle(bsNone);
    FScrollBar->Font().SetName("Tahoma");
    FScrollBar->Font().SetStyle(fsBold);
    FScrollBar->FontChanged();
    FScrollBar->LineSize = 50;
    FScrollBar->PageSize = 100;
    FScrollBar->SetRange(0, 100);
    FScrollBar->SetMoveMin(0);
    FScrollBar->SetMoveMax(5);
    FScrollBar->MoveSpeed = 32;
    FScrollBar->SetOptions(nbSlideKnob | nbUpdateOnChange);
    FScrollBar->SmoothingTime = 350;
    FScrollBar->SetArrowsWidth(23);
    FScrollBar->SetBounds(0, 320 - kScrollBarHeight, 171, kScrollBarHeight);
    // Each change of the bar scrolls the items (see ScrollBarChange).
    FScrollBar->OnChange = [this](TObject* s) { ScrollBarChange(s); };
    // The knob is a quarter of the track plus 2, capped at 128. A 400-pixel track gives 102; a
    // 600-pixel track would give 152, so it gets 128.
    FScrollBar->OnSetKnobWidth = [this](TObject*, int& w) { w = std::min(FScrollBar->TrackLength() / 4 + 2, 128); };
    // Without a DC nothing is drawn. A true state brightens the face by Shift(face, 36). A
    // non-negative what also draws an arrow in black; a negative one draws only the framed face.
    FScrollBar->OnPaintKnob = [this](TObject*, TCanvas& canvas, const RECT& r, int what, bool state) {
        HDC dc = canvas.Handle();
        if (!dc) return;
        const TColor face = ColorToRGB(FScrollBar->Color());
        FrameFill(dc, r, kMenuBlack, state ? Shift(face, 36) : face);
        if (what >= 0) DrawArrow(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2, false, kMenuBlack, what, 7);
    };
}

// Releases any mouse capture the scroll bar still holds, so destroying the window in mid-drag does
// not leave the mouse captured.
TQuickPopupMenuWindow::~TQuickPopupMenuWindow() {
    if (FScrollBar->MouseCapture()) FScrollBar->SetMouseCapture(false);
}

// WS_CLIPCHILDREN keeps painting of the items off the scroll bar child. The window has no owner
// and stays topmost.
void TQuickPopupMenuWindow::CreateParams(TCreateParams& p) {
    TCustomWPForm::CreateParams(p);
    p.Style = WS_POPUP | WS_CLIPCHILDREN;
    p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
    p.Owner = nullptr;
}

// Clicks do not activate the popup, so activation stays where it was. The whole window hit-tests
// as client area. Erasing is skipped because PaintWindow covers the window from an off-screen
// bitmap.
LRESULT TQuickPopupMenuWindow::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_ERASEBKGND:
            return 1;
        default:
            return TCustomWPForm::WndProc(msg, wp, lp);
    }
}

// Gives nullptr for any index outside FItems, including -1 for "nothing selected".
TMenuItem* TQuickPopupMenuWindow::Item(int i) const {
    return i >= 0 && i < static_cast<int>(FItems.size()) ? FItems[static_cast<size_t>(i)].Item : nullptr;
}

// A linear search by pointer; gives -1 when the item is not one of this level's children.
int TQuickPopupMenuWindow::IndexOf(const TMenuItem* item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Item == item) return static_cast<int>(i);
    return -1;
}

// Layout rectangles are in unscrolled client coordinates. Only the horizontal position is shifted
// by FScrollOffset. Without a window handle, client coordinates are returned as they are.
RECT TQuickPopupMenuWindow::ItemScreenRect(int i) {
    if (i < 0 || i >= ItemCount()) return RECT{0, 0, 0, 0};
    const TMenuRect& m = FLayout.Items[static_cast<size_t>(i)];
    POINT a{m.Left - FScrollOffset, m.Top}, b{m.Right - FScrollOffset, m.Bottom};
    if (FHandle) {
        ::ClientToScreen(FHandle, &a);
        ::ClientToScreen(FHandle, &b);
    }
    return RECT{a.x, a.y, b.x, b.y};
}

// Shows the window topmost without taking activation. UpdateWindow paints it at once rather than
// waiting for the next WM_PAINT.
void TQuickPopupMenuWindow::ShowNoActivate() {
    HandleNeeded();
    FVisible = true;
    SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(FHandle);
}

// The value is always clamped and stored, but it is applied only once a handle exists. Below 255
// the window is made layered if needed. At 255 the layered style is removed and the whole window,
// frame and children included, is redrawn, because its content must be painted again once it is no
// longer layered.
void TQuickPopupMenuWindow::SetAlpha(int alpha) {
    FAlpha = std::clamp(alpha, 0, 255);
    if (!FHandle) return;
    const LONG ex = GetWindowLongA(FHandle, GWL_EXSTYLE);
    if (FAlpha < 255) {
        if (!(ex & WS_EX_LAYERED)) SetWindowLongA(FHandle, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(FHandle, 0, static_cast<BYTE>(FAlpha), LWA_ALPHA);
    } else if (ex & WS_EX_LAYERED) {
        SetWindowLongA(FHandle, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
        RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void TQuickPopupMenuWindow::LayoutAt(int x, int y) {
    const TQuickPopupOptions options = FMenu->Options;
    // The options set the starting point, and content can override them. Any visible checked or
    // radio item forces the check gutter; any visible item with children forces the arrow column.
    FShowGutter = !(options & poHideGutter);
    FShowArrows = !(options & poHideSubArrows);
    // FItems keeps every child, hidden ones included, so its indices match FParentItem's children
    // and FLayout.Items.
    FItems.clear();
    for (int i = 0; FParentItem && i < FParentItem->Count(); ++i) {
        TMenuItem* it = FParentItem->Items(i);
        FItems.push_back(TItemRecord{it, MenuItemKind(it), MenuItemFlags(it), MenuItemSelectable(it)});
        if (!it->Visible) continue;
        if (it->Checked || it->RadioItem) FShowGutter = true;
        if (it->Count() > 0) FShowArrows = true;
    }

    // The work area comes from the menu's popup point, not from x and y. WorkAreaAt lets a caller,
    // such as a test, fix the monitor. Otherwise the nearest monitor's work area is used, with the
    // system work area as a fallback.
    const POINT at = FMenu->PopupPoint();
    RECT monitor{};
    if (FMenu->WorkAreaAt) {
        monitor = FMenu->WorkAreaAt(at);
    } else {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        if (GetMonitorInfoA(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi))
            monitor = mi.rcWork;
        else
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &monitor, 0);
    }

    TMeasure measure;
    TCanvas& canvas = measure.Canvas();
    canvas.Font().Assign(Prop.ItemFont);
    // "Wg" covers both the ascent and the descent. Fonts other than Tahoma get one extra pixel.
    const int textHeight = canvas.TextHeight("Wg") + (Prop.ItemFont.Name() == "Tahoma" ? 0 : 1);
    const int leftGutter = FShowGutter ? Prop.CheckGutter : Prop.NoCheckGutter;
    const int rightGutter = FShowArrows ? Prop.ArrowGutter : Prop.NoArrowGutter;

    TMenuLayoutInput in;
    in.Metrics = Prop.Metrics();
    in.ShowGutter = FShowGutter;
    in.ShowArrows = FShowArrows;
    in.WorkArea = MenuWorkArea(TMenuRect{monitor.left, monitor.top, monitor.right, monitor.bottom});
    in.ScrollBarHeight = kScrollBarHeight;
    in.SingleColumn = (options & poSingleColumn) != 0;
    in.X = x;
    in.Y = y;
    in.FirstLevel = FLevel == 0;
    in.Align = FMenu->PopupAlign;
    for (const TItemRecord& rec : FItems) {
        TMenuItem* it = rec.Item;
        TMenuItemSize size;
        size.Visible = it->Visible;
        size.Break = it->Break;
        if (size.Visible) {
            switch (rec.Kind) {
                case TMenuItemKind::Separator:
                    size.Height = Prop.SeparatorHeight + 1;
                    break;
                case TMenuItemKind::TitledSeparator:
                    size.Height = textHeight + Prop.HeaderExtraHeight;
                    // The caption is measured without its first character. Its width is corrected
                    // by the header's own margins (HeaderIndent on the left, NoArrowGutter on the
                    // right) instead of the two item gutters, matching how DrawItem lays out
                    // headers. Captions with an ellipsis flag are not measured, so they are cut to
                    // fit whatever width the column gets.
                    if (!(rec.Flags & (qmfStartEllipsis | qmfEndEllipsis)))
                        size.Width = measure.Width(it->Caption.substr(1), false) + Prop.NoArrowGutter - leftGutter -
                                     rightGutter + std::max(Prop.HeaderIndent, 0);
                    break;
                case TMenuItemKind::Normal:
                    size.Height = textHeight + Prop.ItemExtraHeight;
                    // Ampersands are mnemonics unless qmfNormalCaption is set. TextIndent pads
                    // both sides, and a shortcut adds its own width plus ShortcutGap.
                    size.Width = measure.Width(it->Caption, !(rec.Flags & qmfNormalCaption)) + 2 * Prop.TextIndent;
                    if (!it->ShortCut.empty()) size.Width += measure.Width(it->ShortCut, false) + Prop.ShortcutGap;
                    break;
            }
            // OnMeasureItem can override the computed width and height.
            if (it->OnMeasureItem) it->OnMeasureItem(it, canvas, size.Width, size.Height);
        }
        // Hidden items still add a size with Visible false, so the layout's item indices stay
        // aligned with FItems.
        in.Items.push_back(size);
    }
    FLayout = LayoutMenu(in);
    // Every new layout starts unscrolled.
    FScrollOffset = 0;
    SetBounds(FLayout.Left, FLayout.Top, FLayout.Width, FLayout.Height);
    if (FLayout.ScrollBar) {
        FScrollBar->SetRange(0, FLayout.ScrollMax);
        FScrollBar->SetPosition(0);
        FScrollBar->LineSize = FLayout.LineSize;
        FScrollBar->PageSize = FLayout.PageSize;
        const TMenuRect& r = FLayout.ScrollBarRect;
        FScrollBar->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
    // The scroll bar is shown only when LayoutMenu asks for one; otherwise it stays hidden with
    // its old settings.
    FScrollBar->SetVisible(FLayout.ScrollBar);

    // The last selectable Default item wins, because the loop does not stop at the first. With
    // none, nothing is selected.
    FSelected = -1;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Item->Default && FItems[i].Selectable) FSelected = static_cast<int>(i);
}

int TQuickPopupMenuWindow::ItemAt(int x, int y) const {
    return MenuItemAt(FLayout, Prop.Metrics(), x, y, FScrollOffset);
}

// Uses scrolled coordinates, like ItemScreenRect. FALSE skips erasing, since PaintWindow repaints
// the whole area anyway.
void TQuickPopupMenuWindow::InvalidateItem(int i) {
    if (!FHandle || i < 0 || i >= ItemCount()) return;
    const TMenuRect& m = FLayout.Items[static_cast<size_t>(i)];
    RECT r{m.Left - FScrollOffset, m.Top, m.Right - FScrollOffset, m.Bottom};
    InvalidateRect(FHandle, &r, FALSE);
}

// Any index outside 0..count-1 becomes -1. Both the old and the new rows are invalidated.
// Scrolling into view happens only while the bar is visible; moving the bar scrolls the items
// through OnChange. The hint is always stored but passed to the application only while the window
// is visible.
void TQuickPopupMenuWindow::Select(int item, bool scrollIntoView, bool makeActive) {
    if (item < -1 || item >= ItemCount()) item = -1;
    if (item != FSelected) {
        InvalidateItem(FSelected);
        FSelected = item;
        InvalidateItem(item);
    }
    if (scrollIntoView && item >= 0 && FScrollBar->Visible()) {
        const int offset = ScrollToShow(FLayout, Prop.Metrics(), item, FScrollOffset);
        if (offset != FScrollBar->Position()) FScrollBar->SetPositionEx(offset, true, false);
    }
    if (makeActive) FMenu->SetActiveWindow(this);
    if (FHandle) UpdateWindow(FHandle);
    TMenuItem* it = Item(item);
    Hint = it ? GetLongHint(it->Hint) : std::string();
    if (FHandle && IsWindowVisible(FHandle)) Application().SetHint(Hint);
}

// The rectangle inside the border, stopping at the scroll bar's top when the bar is shown.
// Painting and scrolling of the items are clipped to it.
RECT TQuickPopupMenuWindow::ItemArea() const {
    const int bw = Prop.BorderWidth;
    RECT r{bw, bw, FLayout.Width - bw, FLayout.Height - bw};
    if (FLayout.ScrollBar) r.bottom = FLayout.ScrollBarRect.Top;
    return r;
}

// Any deeper levels are closed first. The smoothed position is used, so this runs repeatedly
// during a slide. Going from offset 0 to 50 gives dx = -50, which moves the content 50 pixels
// left. Translucent windows are repainted instead of blitted.
void TQuickPopupMenuWindow::ScrollBarChange(TObject*) {
    FMenu->CloseAbove(this);
    const int offset = FScrollBar->SmoothedPosition();
    const int dx = FScrollOffset - offset;
    if (dx == 0) return;
    FScrollOffset = offset;
    if (!FHandle) return;
    RECT area = ItemArea();
    if (FAlpha < 255)
        InvalidateRect(FHandle, &area, FALSE);
    else
        ScrollWindowEx(FHandle, dx, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(FHandle);
}

// Paints into a bitmap only as large as the clip box. The viewport origin is shifted so that
// drawing still uses client coordinates. If the DC or bitmap cannot be created, nothing is
// painted.
void TQuickPopupMenuWindow::PaintWindow(HDC dc) {
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION || IsRectEmpty(&clip)) return;
    const int w = clip.right - clip.left, h = clip.bottom - clip.top;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    if (!mem || !bmp) {
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
        return;
    }
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    SetViewportOrgEx(mem, -clip.left, -clip.top, nullptr);

    RECT frame{0, 0, FLayout.Width, FLayout.Height};
    // Draws one 1-pixel frame per unit of BorderWidth, shrinking inward each time.
    for (int i = 0; i < Prop.BorderWidth; ++i) {
        HBRUSH b = CreateSolidBrush(ColorToRGB(Prop.BorderColor));
        FrameRect(mem, &frame, b);
        DeleteObject(b);
        InflateRect(&frame, -1, -1);
    }
    const RECT area = ItemArea();
    // Clipping to the item area keeps scrolled items off the border and the scroll bar. RestoreDC
    // removes the clip before the blit.
    const int saved = SaveDC(mem);
    IntersectClipRect(mem, area.left, area.top, area.right, area.bottom);
    Fill(mem, area, Prop.BackColor);
    SetBkMode(mem, TRANSPARENT);
    const int dx = -FScrollOffset;
    // Once a column starts at or beyond the clip box's right edge, it and any later columns are
    // skipped. Items are matched to columns through FLayout.Column. The gap between two columns is
    // filled with the border colour, but not after the last column.
    for (size_t c = 0; c < FLayout.Columns.size(); ++c) {
        const TMenuColumn& col = FLayout.Columns[c];
        const int left = col.Left + dx;
        if (left >= clip.right) break;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FLayout.Column[i] == static_cast<int>(c)) DrawItem(mem, static_cast<int>(i), dx);
        if (c + 1 < FLayout.Columns.size())
            Fill(mem, RECT{left + col.Width, area.top, left + col.Width + Prop.ColumnGap, area.bottom},
                 Prop.BorderColor);
    }
    RestoreDC(mem, saved);
    // Source and destination both use clip coordinates, because the memory DC's viewport was
    // offset by the clip origin.
    BitBlt(dc, clip.left, clip.top, w, h, mem, clip.left, clip.top, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
}

void TQuickPopupMenuWindow::DrawItem(HDC dc, int i, int dx) {
    const TItemRecord& rec = FItems[static_cast<size_t>(i)];
    TMenuItem* it = rec.Item;
    if (!it->Visible) return;
    const TMenuRect& m = FLayout.Items[static_cast<size_t>(i)];
    const RECT r{m.Left + dx, m.Top, m.Right + dx, m.Bottom};

    // Precedence, lowest first: Default tints the background, selection overrides both colours,
    // disabled overrides the text colour, and a titled separator overrides both again. Only
    // backgrounds that differ from BackColor are filled, since PaintWindow already filled the area
    // with it.
    TColor back = Prop.BackColor, text = Prop.TextColor;
    if (it->Default) back = Blend(Prop.SelectedBackColor, Prop.BackColor, 32);
    const bool selected = i == FSelected && rec.Selectable;
    if (selected) {
        text = Prop.SelectedTextColor;
        back = Prop.SelectedBackColor;
    }
    if (!it->Enabled) text = Prop.DisabledTextColor;
    if (rec.Kind == TMenuItemKind::TitledSeparator) {
        text = Prop.HeaderTextColor;
        back = Prop.HeaderBackColor;
    }
    if (back != Prop.BackColor) Fill(dc, r, back);

    // tr excludes the check gutter and, when shown, the arrow column. Captions and shortcuts are
    // placed inside it.
    const int leftGutter = FShowGutter ? Prop.CheckGutter : Prop.NoCheckGutter;
    RECT tr = r;
    tr.left += leftGutter;
    if (FShowArrows) tr.right -= Prop.ArrowGutter;
    // An owner-drawn item receives the whole row and the font, and none of the default painting is
    // done.
    if (it->OnDrawItem) {
        TCanvas canvas(dc);
        canvas.Font().Assign(Prop.ItemFont);
        it->OnDrawItem(it, canvas, r, selected);
        return;
    }

    TCanvas canvas(dc);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().Assign(Prop.ItemFont);
    canvas.Font().SetColor(text);
    switch (rec.Kind) {
        case TMenuItemKind::Separator: {
            // A plain separator is a 1-pixel line in the header background colour across the row's
            // vertical middle.
            const int y = (r.top + r.bottom) / 2;
            Fill(dc, RECT{r.left, y, r.right, y + 1}, Prop.HeaderBackColor);
            return;
        }
        case TMenuItemKind::TitledSeparator: {
            RECT hr = r;
            // A negative HeaderIndent falls back to TextIndent. The right margin is NoArrowGutter,
            // matching the width LayoutAt measured for headers.
            hr.left += Prop.HeaderIndent >= 0 ? Prop.HeaderIndent : Prop.TextIndent;
            hr.right -= Prop.NoArrowGutter;
            unsigned flags = tfSingleLine | tfVCenter | tfNoPrefix;
            if (rec.Flags & qmfStartEllipsis)
                flags |= tfPathEllipsis;
            else if (rec.Flags & qmfEndEllipsis)
                flags |= tfEndEllipsis;
            canvas.TextRect(hr, it->Caption.substr(1), flags);
            return;
        }
        case TMenuItemKind::Normal:
            break;
    }
    // The caption is left-aligned after TextIndent. The shortcut is right-aligned in the same row,
    // TextIndent from the right edge.
    RECT cr = tr;
    cr.left += Prop.TextIndent;
    canvas.TextRect(cr, it->Caption, tfSingleLine | tfVCenter | ((rec.Flags & qmfNormalCaption) ? tfNoPrefix : 0u));
    if (!it->ShortCut.empty()) {
        RECT sr = tr;
        sr.right -= Prop.TextIndent;
        canvas.TextRect(sr, it->ShortCut, tfSingleLine | tfVCenter | tfRight | tfNoPrefix);
    }

    // A mark is drawn for any checked item, and for an unchecked AutoCheck item only while it is
    // enabled. In that second case its colour is text blended toward the background.
    if (FShowGutter && (it->Checked || it->AutoCheck) && (it->Checked || it->Enabled)) {
        const TColor glyph = it->Checked ? text : Blend(text, back, 18);
        const RECT g{r.left, r.top, r.left + leftGutter, r.bottom - 3};
        canvas.Font().Assign(Prop.SymbolFont);
        canvas.Font().SetColor(glyph);
        RECT gr = g;
        // The mark is a single character drawn in SymbolFont, chosen by whether the item is a
        // radio item.
        canvas.TextRect(gr, std::string(1, it->RadioItem ? char(52) : char(97)),
                        tfSingleLine | tfCenter | tfVCenter | tfNoPrefix);
        // GetTextFaceA reports the face the DC really selected, which differs from SymbolFont when
        // the font mapper substituted another face.
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc, LF_FACESIZE, face);
        if (!SameFace(face, Prop.SymbolFont.Name())) {
            // The letter went out in another face: cover it and draw the mark instead.
            Fill(dc, g, back);
            DrawOwnGlyph(dc, g, it->RadioItem, glyph);
        }
    }
    // The submenu arrow sits 9 pixels into the arrow gutter, one pixel below the row's centre, in
    // the row's text colour.
    if (FShowArrows && it->Count() > 0)
        DrawArrow(dc, r.right - Prop.ArrowGutter + 9, (r.top + r.bottom) / 2 + 1, false, text, 1, 6);
}
