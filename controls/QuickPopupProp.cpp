// The menu's property record, which the download manager links on its own.
#include "controls/QuickPopup.h"

// Sets the default fonts, then derives the colours in mode 1, so the derived fields start
// consistent with SetColors.
TQuickMenuProp::TQuickMenuProp() {
    ItemFont.SetName("Tahoma");
    ItemFont.SetHeight(-11);
    SymbolFont.SetName("Webdings");
    SymbolFont.SetHeight(-11);
    SetColors(0xC7C2B9, 0x756C5E, 1);
}

void TQuickMenuProp::Assign(const TQuickMenuProp& o) {
    // Self-assignment returns early. Fonts go through their own Assign; the colour, alpha and
    // metric fields are copied by value.
    if (&o == this) return;
    ItemFont.Assign(o.ItemFont);
    SymbolFont.Assign(o.SymbolFont);
    BorderColor = o.BorderColor;
    BackColor = o.BackColor;
    TextColor = o.TextColor;
    SelectedBackColor = o.SelectedBackColor;
    SelectedTextColor = o.SelectedTextColor;
    DisabledTextColor = o.DisabledTextColor;
    HeaderBackColor = o.HeaderBackColor;
    HeaderTextColor = o.HeaderTextColor;
    AlphaValue = o.AlphaValue;
    AlphaStep = o.AlphaStep;
    Margins = o.Margins;
    MinWidth = o.MinWidth;
    ItemExtraHeight = o.ItemExtraHeight;
    TextIndent = o.TextIndent;
    BorderWidth = o.BorderWidth;
    ColumnGap = o.ColumnGap;
    CheckGutter = o.CheckGutter;
    NoCheckGutter = o.NoCheckGutter;
    ArrowGutter = o.ArrowGutter;
    NoArrowGutter = o.NoArrowGutter;
    HeaderIndent = o.HeaderIndent;
    HeaderExtraHeight = o.HeaderExtraHeight;
    SeparatorHeight = o.SeparatorHeight;
    ShortcutGap = o.ShortcutGap;
}

// Writes only the seven colours MenuColorsOf returns; BorderColor and the metrics are untouched.
void TQuickMenuProp::SetColors(TColor back, TColor selected, int mode) {
    const TMenuColors c = MenuColorsOf(back, selected, mode);
    BackColor = c.BackColor;
    TextColor = c.TextColor;
    SelectedBackColor = c.SelectedBackColor;
    SelectedTextColor = c.SelectedTextColor;
    DisabledTextColor = c.DisabledTextColor;
    HeaderBackColor = c.HeaderBackColor;
    HeaderTextColor = c.HeaderTextColor;
}

void TQuickMenuProp::Recolor(TColor tint) {
    // Both arguments read the current colours before SetColors overwrites them. The mode here is 1
    // whatever mode was used before.
    SetColors(Colorize(BackColor, tint), Colorize(SelectedBackColor, tint), 1);
}

// Copies only what LayoutMenu reads, not the fonts, indents or extra heights.
TMenuMetrics TQuickMenuProp::Metrics() const {
    TMenuMetrics m;
    m.MarginLeft = Margins.left;
    m.MarginTop = Margins.top;
    m.MarginRight = Margins.right;
    m.MarginBottom = Margins.bottom;
    m.MinWidth = MinWidth;
    m.BorderWidth = BorderWidth;
    m.ColumnGap = ColumnGap;
    m.CheckGutter = CheckGutter;
    m.NoCheckGutter = NoCheckGutter;
    m.ArrowGutter = ArrowGutter;
    m.NoArrowGutter = NoArrowGutter;
    return m;
}

// Function-local static: built on the first call and shared after.
TQuickMenuProp& DefaultMenuProp() {
    static TQuickMenuProp prop;
    return prop;
}
