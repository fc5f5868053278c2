// The popup menu's rules without windows: the colours of a property record, what an
// item's caption makes of it, how a menu level is laid out into columns inside the
// work area, how keys move the selection, where the accelerators lead, how opaque
// each open level is, and how the combo box and the name dialog read their texts and
// places. Portable.
#pragma once

#include <string>
#include <vector>

#include "controls/QuickBtnModel.h"
#include "platform/color.h"

// Colours of a menu property record that SetColors decides.
struct TMenuColors {
    TColor BackColor = 0, TextColor = 0, SelectedBackColor = 0, SelectedTextColor = 0, DisabledTextColor = 0,
           HeaderBackColor = 0, HeaderTextColor = 0;
    bool operator==(const TMenuColors&) const = default;
};
// mode 1: disabled text and headers in a blend of the two; mode 0: black headers.
TMenuColors MenuColorsOf(TColor back, TColor selected, int mode);
// The colour with the hue and saturation of tint and the lightness of c (HLS).
TColor Colorize(TColor c, TColor tint);

enum TQuickMenuItemFlag : unsigned {
    qmfNormalCaption = 1,     // "-" is text, "&" is shown literally
    qmfStartEllipsis = 2,     // a titled separator shortens its text in the middle
    qmfEndEllipsis = 4,       // ... or at the end, instead of widening the column
    qmfClickIfInvisible = 8,  // counts as present for clicks while invisible
};
using TQuickMenuItemFlags = unsigned;

enum class TMenuItemKind { Normal, Separator, TitledSeparator };
TMenuItemKind MenuItemKindOf(const std::string& caption, TQuickMenuItemFlags flags);
// The character after the caption's single "&" (none for "&&" or without one), as is.
char AcceleratorOf(const std::string& caption);

// A menu level's rectangle in window coordinates; right and bottom exclusive.
struct TMenuRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TMenuRect&) const = default;
};

// What the layout needs of the property record.
struct TMenuMetrics {
    int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 2;
    int MinWidth = 0;
    int BorderWidth = 2;
    int ColumnGap = 1;
    int CheckGutter = 16, NoCheckGutter = 3;
    int ArrowGutter = 17, NoArrowGutter = 8;
};

// One child item as measured: invisible items take no space.
struct TMenuItemSize {
    bool Visible = true;
    int Width = 0, Height = 0;
    bool Break = false;  // starts a new column
};

struct TMenuLayoutInput {
    TMenuMetrics Metrics;
    bool ShowGutter = true, ShowArrows = true;
    TMenuRect WorkArea;  // already reduced
    int ScrollBarHeight = 17;
    bool SingleColumn = false;
    int X = 0, Y = 0;  // the requested point (screen)
    bool FirstLevel = true;
    TPopupAlign Align = Popup_Normal;
    std::vector<TMenuItemSize> Items;
};

struct TMenuColumn {
    int First = 0;  // index of its first item
    int Left = 0, Width = 0;
};

struct TMenuLayout {
    std::vector<TMenuRect> Items;  // unscrolled client coordinates; invisible: empty, at its column
    std::vector<int> Column;       // per item
    std::vector<TMenuColumn> Columns;
    int TotalWidth = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // the window, screen
    bool ScrollBar = false;
    int ScrollMax = 0, LineSize = 50, PageSize = 200;
    // Across the bottom, inside the border; client coordinates.
    TMenuRect ScrollBarRect;
};

// The work area of a monitor as the menu uses it: 1 pixel in at the left, top and
// right, 12 at the bottom.
TMenuRect MenuWorkArea(const TMenuRect& monitorWorkArea);
TMenuLayout LayoutMenu(const TMenuLayoutInput& in);

// The child under (x, y), client coordinates, with the view scrolled by offset; -1 for none.
int MenuItemAt(const TMenuLayout& layout, const TMenuMetrics& m, int x, int y, int offset);
// The scroll offset that shows the item's whole column, from the current one.
int ScrollToShow(const TMenuLayout& layout, const TMenuMetrics& m, int item, int offset);

// What the selection keys know of an item.
struct TMenuKeyItem {
    bool Selectable = false;
    bool Enabled = false;
    bool Visible = true;
    bool Separator = false;  // of either kind
    bool NormalCaption = false;
    std::string Caption;
};

// The previous (step -1) or next (+1) selectable item, wrapping; -1 when none.
int StepSelection(const std::vector<TMenuKeyItem>& items, int selected, int step);
// The item in the column before (step -1) or after (+1), wrapping, nearest the middle
// of the selected one; -1 when that gives no other item.
int ColumnSelection(const TMenuLayout& layout, const std::vector<TMenuKeyItem>& items, int selected, int step);

// The character a key stands for in the accelerator search: letters and digits as
// they are, keypad digits as digits; 0 for anything else.
char AcceleratorKeyChar(unsigned virtualKey);

struct TAcceleratorMatch {
    int Item = -1;
    bool Activate = false;
};
// "&" accelerators of items without qmfNormalCaption first, else first characters of
// captions without one; from after the selection, wrapping.
TAcceleratorMatch FindAccelerator(const std::vector<TMenuKeyItem>& items, int selected, char ch);

// Opacity of each open level (index 0 = first) from each level's own AlphaValue and
// AlphaStep: the active level and those opened after it keep their own; with multi,
// each level below the active one is a step less than the one above, but not less
// than its step.
std::vector<int> LevelAlphas(const std::vector<int>& own, const std::vector<int>& steps, int active, bool multi);

// The process-wide path separator splits an entry into its path elements and the
// final caption; an empty separator splits nothing.
struct TMenuPath {
    std::string Path;  // up to and including the last separator
    std::vector<std::string> Elements;
    std::string Caption;
};
TMenuPath SplitMenuPath(const std::string& entry, const std::string& separator);

// The combo's caption for an item text: every "&" doubled, the first "|" removed.
std::string ComboCaptionOf(const std::string& text);
// The combo's Max: the items that do not begin with "-", less one.
int ComboMaxOf(const std::vector<std::string>& items);

struct TDialogPlace {
    int X = 0, Y = 0;
};
// x = -1 centres on the screen; else x is kept left of the limits' right edge and y
// above their bottom less the dialog's height.
TDialogPlace NameEditorPlace(int x, int y, int width, int height, int screenWidth, int screenHeight, int limitRight,
                             int limitBottom);
