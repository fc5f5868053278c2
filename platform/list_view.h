// The system's list view in report mode: columns, rows of texts with a user pointer
// each, single whole-row selection, and the text colour of each row and cell chosen
// by handlers while it paints. Read-only: no label editing, no column clicks.
#pragma once

#include <string>
#include <vector>

#include "platform/std_controls.h"

struct TListColumn {
    std::string Caption;
    int Width = 50;
    TAlignment Alignment = TAlignment::taLeftJustify;
    // Takes the client width that the other columns leave (at most one column).
    bool AutoSize = false;
};

struct TListItem {
    std::string Caption;
    std::vector<std::string> SubItems;
    void* Data = nullptr;  // the caller's; never freed here
};

class TListView : public TStdControl {
public:
    TListView();

    int AddColumn(const std::string& caption, int width, TAlignment alignment = TAlignment::taLeftJustify,
                  bool autoSize = false);
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const TListColumn& Column(int i) const { return FColumns.at(static_cast<size_t>(i)); }
    // The width on screen (an auto-sized column's present width).
    int ColumnWidth(int i) const;

    // Rows. Indexes out of range are ignored by setters and read as empty.
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    int AddItem(const std::string& caption, const std::vector<std::string>& subItems = {}, void* data = nullptr);
    void DeleteItem(int index);
    void Clear();
    const TListItem& Item(int index) const;
    // subItem 0 is the caption.
    void SetItemText(int index, int subItem, const std::string& text);
    void* ItemData(int index) const { return Item(index).Data; }
    int IndexOfData(const void* data) const;

    // Between these the window does not repaint; pairs nest.
    void BeginUpdate();
    void EndUpdate();

    // The selected row, or -1.
    int Selected() const;
    void SetSelected(int index);

    // Fires when a row becomes selected or unselected, by the user or by SetSelected.
    TNotifyEvent OnChange;
    // textColor starts as the list's text colour; OnCustomDrawSubItem's starts as the
    // colour OnCustomDrawItem chose for the row. subItem 0 is the caption's column.
    std::function<void(TObject* sender, int item, TColor& textColor)> OnCustomDrawItem;
    std::function<void(TObject* sender, int item, int subItem, TColor& textColor)> OnCustomDrawSubItem;

    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    const char* WindowClassName() const override { return WC_LISTVIEWA; }
    void CreateParams(TCreateParams& p) override;
    void HandleCreated() override;
    void BoundsChanged() override;
    bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void InsertColumnWindow(int i);
    void InsertItemWindow(int index);
    void FitAutoSizeColumn();
    LRESULT CustomDraw(NMLVCUSTOMDRAW* cd);
    std::vector<TListColumn> FColumns;
    std::vector<TListItem> FItems;
    int FUpdateCount = 0;
    bool FFitting = false;
    TColor FRowColor = clNone;
};
