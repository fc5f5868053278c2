/*
 * Computes a popup menu's rules without any windows. It derives a colour set from two base
 * colours, classifies captions and finds their accelerators, lays a level's measured items into
 * columns and places the window inside the work area. It also maps mouse points, scroll offsets
 * and keys onto items. LayoutMenu fills a TMenuLayout whose per-item rectangles, column indices
 * and column list are what MenuItemAt, ScrollToShow and ColumnSelection read, so those calls need
 * a layout built from the same item list as their item vectors. The other helpers split path
 * entries, build combo captions and place the name dialog, and no function keeps state between
 * calls.
 */
#include "controls/QuickPopupModel.h"

#include <algorithm>
#include <cctype>

#include "controls/QuickControlsCore.h"

// Every mode other than 1 takes the else branch, not only 0. TextColor is 0 in both modes.
// SelectedTextColor always comes from the selected colour alone. Only the disabled and header
// colours depend on the mode.
TMenuColors MenuColorsOf(TColor back, TColor selected, int mode) {
    TMenuColors c;
    c.BackColor = back;
    c.SelectedBackColor = selected;
    c.TextColor = 0;
    c.SelectedTextColor = Shift(selected, 136);
    if (mode == 1) {
        const TColor e = Blend(selected, back, 110);
        c.DisabledTextColor = c.HeaderBackColor = e;
        c.HeaderTextColor = Shift(e, 68);
    } else {
        c.DisabledTextColor = Blend(0, back, 58);
        c.HeaderBackColor = 0;
        c.HeaderTextColor = Blend(back, 0, 192);
    }
    return c;
}

namespace {

// Hue, lightness and saturation as doubles. The zero defaults are what ToHls leaves in H and S for
// a grey input.
struct THls {
    double H = 0, L = 0, S = 0;
};

// The hue's sector value 0..6 is scaled by this rather than by 1/6.
constexpr double kHueScale = 0.16705882352941176;

// Lightness is the mean of the largest and smallest channel on 0..1. Saturation uses the lower or
// upper formula depending on L < 0.5. The hue sector 0..6 comes from which channel is largest.
THls ToHls(TColor c) {
    const double r = Red(c) / 255.0, g = Green(c) / 255.0, b = Blue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THls out;
    out.L = (mx + mn) / 2;
    // Equal channels mean grey: H and S stay 0, and FromHls turns S == 0 straight back into grey.
    if (mx == mn) return out;
    const double d = mx - mn;
    out.S = out.L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    // When red is largest and blue exceeds green the sector is negative; adding 6 brings it into
    // 0..6.
    if (h < 0) h += 6;
    // Because the scale is slightly above 1/6, a sector just under 6 gives H slightly above 1;
    // HueToChannel's single wrap of t brings it back.
    out.H = h * kHueScale;
    return out;
}

// t is wrapped only once into 0..1. That is enough because callers pass H and H plus or minus 1/3,
// with H within about 0..1.
double HueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Clamping after rounding turns values slightly outside 0..1 into valid bytes.
int ToByte(double v) { return std::clamp(RoundHalfEven(v * 255), 0, 255); }

TColor FromHls(const THls& c) {
    if (c.S == 0) {
        const int v = ToByte(c.L);
        return Rgb(v, v, v);
    }
    // q is the channel maximum and p the minimum, placed symmetrically around L: p + q == 2L.
    const double q = c.L < 0.5 ? c.L * (1 + c.S) : c.L + c.S - c.L * c.S;
    const double p = 2 * c.L - q;
    return Rgb(ToByte(HueToChannel(p, q, c.H + 1.0 / 3)), ToByte(HueToChannel(p, q, c.H)),
               ToByte(HueToChannel(p, q, c.H - 1.0 / 3)));
}

// Casting to unsigned char keeps negative char values out of std::toupper, whose argument must be
// representable as unsigned char.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

// Only the tint's H and S survive. For example, a grey tint has S 0, so Rgb(10, 200, 30) has L =
// (200 + 10) / 2 / 255 and becomes Rgb(105, 105, 105).
TColor Colorize(TColor c, TColor tint) {
    THls out = ToHls(tint);
    out.L = ToHls(c).L;
    return FromHls(out);
}

// qmfNormalCaption or an empty caption forces Normal. Otherwise "-" alone is a Separator and
// "-Drums" is a TitledSeparator.
TMenuItemKind MenuItemKindOf(const std::string& caption, TQuickMenuItemFlags flags) {
    if ((flags & qmfNormalCaption) || caption.empty() || caption[0] != '-') return TMenuItemKind::Normal;
    return caption.size() == 1 ? TMenuItemKind::Separator : TMenuItemKind::TitledSeparator;
}

char AcceleratorOf(const std::string& caption) {
    // Stopping one short of the end means a trailing "&" yields nothing. For "&&", the ++i skips
    // both characters, so "R&&B &Soul" yields 'S'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return caption[i + 1];
        ++i;
    }
    return 0;
}

TMenuRect MenuWorkArea(const TMenuRect& r) { return TMenuRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 12}; }

// Works in three passes. The first assigns items to columns and vertical positions, the second
// gives the columns their lefts and widths, and the third copies those into the item rectangles.
// After that it sizes the window, decides on the scroll bar and places the window.
TMenuLayout LayoutMenu(const TMenuLayoutInput& in) {
    const TMenuMetrics& m = in.Metrics;
    const int leftGutter = in.ShowGutter ? m.CheckGutter : m.NoCheckGutter;
    const int rightGutter = in.ShowArrows ? m.ArrowGutter : m.NoArrowGutter;
    const int top = m.BorderWidth + m.MarginTop;
    // The scroll bar's height is always reserved here, even when no scroll bar results. For a
    // 1280x600 monitor, the work area is 587 high, so items may reach 570.
    const int limit = in.WorkArea.Height() - in.ScrollBarHeight;

    TMenuLayout out;
    const size_t n = in.Items.size();
    out.Items.resize(n);
    out.Column.resize(n);
    // Both lists start with one column, so item 0 always has a column, and an empty item list
    // still yields one column.
    std::vector<int> widest{0};
    out.Columns.push_back(TMenuColumn{0, 0, 0});
    int y = top, tallest = 0;
    bool columnUsed = false;
    for (size_t i = 0; i < n; ++i) {
        const TMenuItemSize& it = in.Items[i];
        // A new column needs a visible item and a column already holding one. So a Break on the
        // first item, or on hidden items, never opens an empty column. With 18-pixel items from y
        // 2, 31 fit (the last ends at 560), and the 32nd would end at 578 > 570, so it starts
        // column 2.
        if (it.Visible && columnUsed && (it.Break || y + it.Height > limit)) {
            out.Columns.push_back(TMenuColumn{static_cast<int>(i), 0, 0});
            widest.push_back(0);
            y = top;
            columnUsed = false;
        }
        const int col = static_cast<int>(out.Columns.size()) - 1;
        out.Column[i] = col;
        // A hidden item gets a zero-height rectangle at the current y. It adds nothing to height
        // or width.
        if (!it.Visible) {
            out.Items[i] = TMenuRect{0, y, 0, y};
            continue;
        }
        out.Items[i] = TMenuRect{0, y, 0, y + it.Height};
        y += it.Height;
        // tallest is measured from top, across all columns, so the window is as tall as its
        // longest column.
        tallest = std::max(tallest, y - top);
        widest.back() = std::max(widest.back(), it.Width);
        columnUsed = true;
    }

    int x = m.BorderWidth + m.MarginLeft, widestColumn = 0;
    for (size_t c = 0; c < out.Columns.size(); ++c) {
        out.Columns[c].Left = x;
        // Both gutters widen every column. For example, 50 + 16 + 17 = 83.
        out.Columns[c].Width = widest[c] + leftGutter + rightGutter;
        widestColumn = std::max(widestColumn, out.Columns[c].Width);
        x += out.Columns[c].Width + m.ColumnGap;
    }
    const int frame = 2 * m.BorderWidth + m.MarginLeft + m.MarginRight;
    // Drops the trailing gap and swaps the left offset for the full frame. Two 83-wide columns end
    // x at 170, giving 170 - 1 - 2 + 4 = 171.
    out.TotalWidth = x - m.ColumnGap - (m.BorderWidth + m.MarginLeft) + frame;
    // The whole shortfall below MinWidth goes to the last column.
    if (out.TotalWidth < m.MinWidth) {
        out.Columns.back().Width += m.MinWidth - out.TotalWidth;
        widestColumn = std::max(widestColumn, out.Columns.back().Width);
        out.TotalWidth = m.MinWidth;
    }
    for (size_t i = 0; i < n; ++i) {
        const TMenuColumn& c = out.Columns[static_cast<size_t>(out.Column[i])];
        out.Items[i].Left = c.Left;
        // Hidden items keep Left == Right, so they have zero width as well as zero height.
        out.Items[i].Right = in.Items[i].Visible ? c.Left + c.Width : c.Left;
    }

    const int workWidth = in.WorkArea.Width();
    // A single-column window is one column wide (the widest one plus the frame) whatever the work
    // area. Otherwise the window is the total width, capped at the work area's width.
    out.Width = in.SingleColumn ? frame + widestColumn : std::min(out.TotalWidth, workWidth);
    out.Height = tallest + m.MarginTop + m.MarginBottom + m.BorderWidth;
    const bool many = out.Columns.size() > 1;
    // A scroll bar needs more than one column. ScrollMax is the hidden width, and the window grows
    // by the bar's height less one.
    out.ScrollBar = many && (in.SingleColumn || out.Width < out.TotalWidth);
    if (out.ScrollBar) {
        out.ScrollMax = std::max(0, out.TotalWidth - out.Width);
        out.Height += in.ScrollBarHeight - 1;
        out.LineSize = 50;
        out.PageSize = 4 * out.LineSize;
    }
    // Computed whether or not ScrollBar is set.
    out.ScrollBarRect = TMenuRect{m.BorderWidth - 1, out.Height - m.BorderWidth + 1 - in.ScrollBarHeight,
                                  out.Width - m.BorderWidth + 1, out.Height - m.BorderWidth + 1};

    int left = in.X, topY = in.Y;
    // Only the first level honours the alignment. Popup_Left puts the right edge at X and
    // Popup_Top puts the bottom edge at Y.
    if (in.FirstLevel && in.Align == Popup_Left) left -= out.Width;
    if (in.FirstLevel && in.Align == Popup_Top) topY -= out.Height;
    const TMenuRect& wa = in.WorkArea;
    // The max is applied last, so a window larger than the work area keeps its left or top edge on
    // the work area's. For example, X 790 with width 91 and work area right 799 gives 708.
    left = std::max(std::min(left, wa.Right - out.Width), wa.Left);
    topY = std::max(std::min(topY, wa.Bottom - out.Height), wa.Top);
    out.Left = left;
    out.Top = topY;
    return out;
}

int MenuItemAt(const TMenuLayout& layout, const TMenuMetrics& m, int x, int y, int offset) {
    // Points in the left or right border, or above the top border, miss. y is not scrolled, only
    // x.
    if (x < m.BorderWidth || x >= layout.Width - m.BorderWidth || y < m.BorderWidth) return -1;
    const int cx = x + offset;
    int column = -1;
    for (size_t c = 0; c < layout.Columns.size(); ++c) {
        // The first column whose right edge plus ColumnGap lies past the scrolled x wins, so each
        // gap belongs to the column on its left.
        if (cx < layout.Columns[c].Left + layout.Columns[c].Width + m.ColumnGap) {
            column = static_cast<int>(c);
            break;
        }
    }
    if (column < 0) return -1;
    for (size_t i = 0; i < layout.Items.size(); ++i) {
        // Zero-height (hidden) items are skipped. Within the column, the first item ending below y
        // is hit, and a point below the last item finds none.
        if (layout.Column[i] != column || layout.Items[i].Height() == 0) continue;
        if (layout.Items[i].Bottom > y) return static_cast<int>(i);
    }
    return -1;
}

int ScrollToShow(const TMenuLayout& layout, const TMenuMetrics& m, int item, int offset) {
    if (item < 0 || item >= static_cast<int>(layout.Items.size())) return offset;
    const TMenuColumn& c = layout.Columns[static_cast<size_t>(layout.Column[static_cast<size_t>(item)])];
    const int viewLeft = m.BorderWidth + m.MarginLeft;
    const int viewRight = layout.Width - m.BorderWidth - m.MarginRight;
    // First brings the column's right edge into view, then its left edge, so the left edge wins
    // for a column wider than the view. The result is clamped to 0..ScrollMax.
    if (c.Left + c.Width - offset > viewRight) offset = c.Left + c.Width - viewRight;
    if (c.Left - offset < viewLeft) offset = c.Left - viewLeft;
    return std::clamp(offset, 0, layout.ScrollMax);
}

int StepSelection(const std::vector<TMenuKeyItem>& items, int selected, int step) {
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    int i = selected;
    // An out-of-range start becomes -1 or n, so the first step lands on item 0 or item n-1.
    if (i < 0 || i >= n) i = step > 0 ? -1 : n;
    for (int k = 0; k < n; ++k) {
        // The double modulo keeps negative steps in range; for example, i 0 with step -1 and n 5
        // gives 4. At most n tries are made, so a list with nothing selectable gives -1.
        i = ((i + step) % n + n) % n;
        if (items[static_cast<size_t>(i)].Selectable) return i;
    }
    return -1;
}

int ColumnSelection(const TMenuLayout& layout, const std::vector<TMenuKeyItem>& items, int selected, int step) {
    const int n = static_cast<int>(items.size());
    if (selected < 0 || selected >= n || layout.Columns.empty()) return -1;
    const int columns = static_cast<int>(layout.Columns.size());
    const TMenuRect& r = layout.Items[static_cast<size_t>(selected)];
    const int middle = (r.Top + r.Bottom) / 2;
    // The target column wraps both ways.
    const int target = ((layout.Column[static_cast<size_t>(selected)] + step) % columns + columns) % columns;
    int below = -1, above = -1;
    for (int i = 0; i < n; ++i) {
        if (layout.Column[static_cast<size_t>(i)] != target || !items[static_cast<size_t>(i)].Selectable) continue;
        const TMenuRect& c = layout.Items[static_cast<size_t>(i)];
        // The first selectable item reaching down to the selected item's middle is preferred;
        // otherwise the last one starting at or above it. In a single column the target is the
        // selected item's own column, which usually picks the selected item itself, and that is
        // reported as -1.
        if (below < 0 && c.Bottom >= middle) below = i;
        if (c.Top <= middle) above = i;
    }
    const int pick = below >= 0 ? below : above;
    return pick == selected ? -1 : pick;
}

char AcceleratorKeyChar(unsigned vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<char>(vk);
    if (vk >= 0x60 && vk <= 0x69) return static_cast<char>('0' + (vk - 0x60));  // numeric keypad
    return 0;
}

TAcceleratorMatch FindAccelerator(const std::vector<TMenuKeyItem>& items, int selected, char ch) {
    TAcceleratorMatch out;
    const int n = static_cast<int>(items.size());
    if (!ch || n == 0) return out;
    const char key = Upper(ch);
    // An out-of-range selection becomes -1, so the scan starts at item 0.
    if (selected < 0 || selected >= n) selected = -1;
    // Pass 0 matches "&" accelerators. Pass 1 runs only when pass 0 found nothing, and matches the
    // first characters of captions without an accelerator.
    for (int pass = 0; pass < 2 && out.Item < 0; ++pass) {
        int count = 0;
        for (int k = 1; k <= n; ++k) {
            // The scan starts just after the selection and wraps, so the selected item is visited
            // last and repeated presses cycle through the matches.
            const int i = (selected + k) % n;
            const TMenuKeyItem& it = items[static_cast<size_t>(i)];
            if (!it.Visible || !it.Enabled || it.Separator || it.Caption.empty()) continue;
            // For a qmfNormalCaption item the "&" is not an accelerator, so the item can only
            // match by its first character in pass 1.
            const char accel = it.NormalCaption ? 0 : AcceleratorOf(it.Caption);
            const bool match = pass == 0 ? accel && Upper(accel) == key : !accel && Upper(it.Caption[0]) == key;
            if (!match) continue;
            if (count++ == 0) out.Item = i;
        }
        // Activation needs exactly one match in the pass. With "Copy" and "Cut" both starting with
        // 'C', the key only moves the selection.
        out.Activate = out.Item >= 0 && (count == 1 || out.Item == selected);
    }
    return out;
}

// Walks down from the active level toward index 0, carrying the previous value. steps needs an
// entry for every index below active. With own 60 and step 22 at active 3, the levels become 38,
// max(16, 22) = 22, then 22.
std::vector<int> LevelAlphas(const std::vector<int>& own, const std::vector<int>& steps, int active, bool multi) {
    const int count = static_cast<int>(own.size());
    std::vector<int> out(own);
    if (active < 0 || active >= count) return out;
    int previous = own[static_cast<size_t>(active)];
    for (int i = active - 1; i >= 0; --i) {
        const size_t k = static_cast<size_t>(i);
        if (multi) {
            const int step = steps[k];
            previous = std::max(previous - step, step);
            out[k] = previous;
        }
    }
    return out;
}

TMenuPath SplitMenuPath(const std::string& entry, const std::string& separator) {
    TMenuPath out;
    out.Caption = entry;
    if (separator.empty()) return out;
    const size_t last = entry.rfind(separator);
    if (last == std::string::npos) return out;
    // Path ends with the separator, so every find inside the loop below succeeds. For example,
    // "a::b::c" with "::" gives Path "a::b::", Elements "a" and "b", and Caption "c".
    out.Path = entry.substr(0, last + separator.size());
    out.Caption = entry.substr(last + separator.size());
    size_t start = 0;
    while (start < out.Path.size()) {
        const size_t next = out.Path.find(separator, start);
        out.Elements.push_back(out.Path.substr(start, next - start));
        start = next + separator.size();
    }
    return out;
}

std::string ComboCaptionOf(const std::string& text) {
    std::string s = text;
    // Only the first "|" is removed and later ones stay. Every "&" is then doubled, so
    // "R&B|Soul|Jazz" becomes "R&&BSoul|Jazz".
    if (const size_t bar = s.find('|'); bar != std::string::npos) s.erase(bar, 1);
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

int ComboMaxOf(const std::vector<std::string>& items) {
    int titles = 0;
    for (const std::string& s : items)
        if (!s.empty() && s[0] == '-') ++titles;
    // An empty list gives -1.
    return static_cast<int>(items.size()) - titles - 1;
}

TDialogPlace NameEditorPlace(int x, int y, int width, int height, int screenWidth, int screenHeight, int limitRight,
                             int limitBottom) {
    // x == -1 centres with integer division and ignores y. For example, a 129-wide dialog on a
    // 1280-wide screen gives (1280 - 129) / 2 = 575. Otherwise positions are only capped from
    // above, never raised.
    if (x == -1) return TDialogPlace{(screenWidth - width) / 2, (screenHeight - height) / 2};
    return TDialogPlace{std::min(x, limitRight), std::min(y, limitBottom - height)};
}
