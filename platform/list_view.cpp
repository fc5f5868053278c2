// The report list view: columns, rows kept beside the window, selection and the
// colours chosen while rows paint.
#include "platform/list_view.h"

namespace {

// Anything other than right or centre maps to left.
int ColumnFormat(TAlignment a) {
    switch (a) {
        case TAlignment::taRightJustify:
            return LVCFMT_RIGHT;
        case TAlignment::taCenter:
            return LVCFMT_CENTER;
        default:
            return LVCFMT_LEFT;
    }
}

// Returned by Item for an out-of-range index, so callers always get a reference, to an empty item.
const TListItem kNoItem{};

}  // namespace

TListView::TListView() {
    FWidth = 250;
    FHeight = 150;
    FParentColor = false;
    FColor = clWindow;
}

void TListView::CreateParams(TCreateParams& p) {
    TStdControl::CreateParams(p);
    // Single selection in report view, with headers that do not sort, so row indexes in the window
    // stay equal to those in FItems.
    p.Style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

// Fills a new window from the columns and rows kept in the object, so anything added before the
// handle existed, or before it was recreated, appears.
void TListView::HandleCreated() {
    SendMessageA(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < ColumnCount(); ++i) InsertColumnWindow(i);
    for (int i = 0; i < ItemCount(); ++i) InsertItemWindow(i);
    FitAutoSizeColumn();
}

void TListView::InsertColumnWindow(int i) {
    const TListColumn& c = FColumns[static_cast<size_t>(i)];
    std::string caption = c.Caption;
    LVCOLUMNA col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    // The first column is always left aligned by the system; only later ones take fmt.
    col.fmt = ColumnFormat(c.Alignment);
    col.cx = c.Width;
    // Copied because the column is read through a const reference and pszText needs a writable
    // pointer.
    col.pszText = caption.data();
    col.iSubItem = i;
    SendMessageA(FHandle, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
}

void TListView::InsertItemWindow(int index) {
    TListItem& item = FItems[static_cast<size_t>(index)];
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = index;
    it.pszText = item.Caption.data();
    // The row's user pointer travels in the item's parameter.
    it.lParam = reinterpret_cast<LPARAM>(item.Data);
    SendMessageA(FHandle, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    for (size_t s = 0; s < item.SubItems.size(); ++s) {
        LVITEMA sub{};
        // Sub-item 0 is the caption, so the first string in SubItems goes to column 1.
        sub.iSubItem = static_cast<int>(s + 1);
        sub.pszText = item.SubItems[s].data();
        SendMessageA(FHandle, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
}

int TListView::AddColumn(const std::string& caption, int width, TAlignment alignment, bool autoSize) {
    FColumns.push_back(TListColumn{caption, width, alignment, autoSize});
    int i = ColumnCount() - 1;
    // Without a window the column is only stored; HandleCreated inserts it later.
    if (FHandle) {
        InsertColumnWindow(i);
        FitAutoSizeColumn();
    }
    return i;
}

int TListView::ColumnWidth(int i) const {
    if (i < 0 || i >= ColumnCount()) return 0;
    // Once the window exists, the width is asked of the control, since the user may have dragged
    // it.
    if (!FHandle) return FColumns[static_cast<size_t>(i)].Width;
    return static_cast<int>(SendMessageA(FHandle, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
}

void TListView::FitAutoSizeColumn() {
    // Skipped while an update is open; EndUpdate calls it when the last one closes.
    if (!FHandle || FFitting || FUpdateCount > 0) return;
    int autoColumn = -1, others = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        // Only the first auto-size column stretches; later ones count as fixed. With a 400-pixel
        // client area and other columns of 150 and 100, it gets 150.
        if (FColumns[static_cast<size_t>(i)].AutoSize && autoColumn < 0)
            autoColumn = i;
        else
            others += ColumnWidth(i);
    }
    if (autoColumn < 0) return;
    RECT r;
    ::GetClientRect(FHandle, &r);
    int width = r.right - others;
    // Clamped at zero when the other columns are wider than the window.
    if (width < 0) width = 0;
    if (width == ColumnWidth(autoColumn)) return;
    // Setting the width may add or remove a scroll bar, which resizes the client area
    // and brings us back here.
    FFitting = true;
    SendMessageA(FHandle, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(autoColumn), MAKELPARAM(width, 0));
    FFitting = false;
}

void TListView::BoundsChanged() { FitAutoSizeColumn(); }

int TListView::AddItem(const std::string& caption, const std::vector<std::string>& subItems, void* data) {
    FItems.push_back(TListItem{caption, subItems, data});
    int index = ItemCount() - 1;
    if (FHandle) {
        InsertItemWindow(index);
        FitAutoSizeColumn();
    }
    return index;
}

void TListView::DeleteItem(int index) {
    if (index < 0 || index >= ItemCount()) return;
    // The stored row and the window row are removed at the same index, keeping the two lists
    // aligned.
    FItems.erase(FItems.begin() + index);
    if (FHandle) {
        SendMessageA(FHandle, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
        FitAutoSizeColumn();
    }
}

void TListView::Clear() {
    FItems.clear();
    if (FHandle) {
        SendMessageA(FHandle, LVM_DELETEALLITEMS, 0, 0);
        FitAutoSizeColumn();
    }
}

const TListItem& TListView::Item(int index) const {
    if (index < 0 || index >= ItemCount()) return kNoItem;
    return FItems[static_cast<size_t>(index)];
}

void TListView::SetItemText(int index, int subItem, const std::string& text) {
    if (index < 0 || index >= ItemCount() || subItem < 0) return;
    TListItem& item = FItems[static_cast<size_t>(index)];
    if (subItem == 0) {
        item.Caption = text;
    } else {
        // Setting sub-item 3 of a row with one sub-item grows SubItems to three, leaving the new
        // middle one empty.
        if (item.SubItems.size() < static_cast<size_t>(subItem)) item.SubItems.resize(static_cast<size_t>(subItem));
        item.SubItems[static_cast<size_t>(subItem - 1)] = text;
    }
    if (!FHandle) return;
    // Copied because text is const and pszText needs a writable pointer.
    std::string copy = text;
    LVITEMA it{};
    it.iSubItem = subItem;
    it.pszText = copy.data();
    SendMessageA(FHandle, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
}

int TListView::IndexOfData(const void* data) const {
    for (int i = 0; i < ItemCount(); ++i)
        if (FItems[static_cast<size_t>(i)].Data == data) return i;
    return -1;
}

void TListView::BeginUpdate() {
    // Counts nesting; only the outermost call turns redraw off.
    if (FUpdateCount++ == 0 && FHandle) SendMessageA(FHandle, WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
    // An unmatched EndUpdate is ignored, so the count never goes below zero.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FHandle) {
        SendMessageA(FHandle, WM_SETREDRAW, TRUE, 0);
        FitAutoSizeColumn();
        InvalidateRect(FHandle, nullptr, TRUE);
    }
}

int TListView::Selected() const {
    if (!FHandle) return -1;
    // Searching from -1 gives the first selected row, or -1 when none is selected.
    return static_cast<int>(SendMessageA(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TListView::SetSelected(int index) {
    if (!FHandle) return;
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (index < 0 || index >= ItemCount()) {
        it.state = 0;
        // Index -1 applies the state to every row, so an out-of-range index clears selection and
        // focus everywhere.
        SendMessageA(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
        return;
    }
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
    SendMessageA(FHandle, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

LRESULT TListView::CustomDraw(NMLVCUSTOMDRAW* cd) {
    const DWORD stage = cd->nmcd.dwDrawStage;
    // Per-item notifications are asked for only when a handler exists; otherwise painting stays
    // default.
    if (stage == CDDS_PREPAINT) return (OnCustomDrawItem || OnCustomDrawSubItem) ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    const int item = static_cast<int>(cd->nmcd.dwItemSpec);
    if (stage == CDDS_ITEMPREPAINT) {
        TColor color = static_cast<TColor>(cd->clrText);
        // The default marker is replaced by the window text colour, so the handler receives a real
        // colour.
        if (color == CLR_DEFAULT) color = ColorToRGB(clWindowText);
        if (OnCustomDrawItem) OnCustomDrawItem(this, item, color);
        // Kept so that each cell of the row starts from the row's colour.
        FRowColor = color;
        cd->clrText = ColorToRGB(color);
        // CDRF_NEWFONT is needed for the changed text colour to take effect.
        return CDRF_NEWFONT | (OnCustomDrawSubItem ? CDRF_NOTIFYSUBITEMDRAW : 0);
    }
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        TColor color = FRowColor;
        if (OnCustomDrawSubItem) OnCustomDrawSubItem(this, item, cd->iSubItem, color);
        // Every cell sets its colour, or the last cell's would carry over to the next.
        cd->clrText = ColorToRGB(color);
        return CDRF_NEWFONT;
    }
    return CDRF_DODEFAULT;
}

bool TListView::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_NOTIFY) return TStdControl::Reflected(msg, wp, lp, result);
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    switch (hdr->code) {
        case NM_CUSTOMDRAW:
            result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lp));
            return true;
        case LVN_ITEMCHANGED: {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
            // Only changes of the selected bit fire OnChange; moving the selection can fire it
            // once for the row that loses it and once for the row that gains it.
            if ((nm->uChanged & LVIF_STATE) && ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED) && OnChange)
                OnChange(this);
            result = 0;
            return true;
        }
    }
    return false;
}

LRESULT TListView::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The default handling runs first, so the fit measures the new client size.
    LRESULT r = TStdControl::WndProc(msg, wp, lp);
    // A scroll bar coming or going changes the client width.
    if (msg == WM_SIZE) FitAutoSizeColumn();
    return r;
}
