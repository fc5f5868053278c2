/*
 * Checks the popup menu model against hand-worked numbers. It covers colour derivation in both
 * modes, HLS tinting, caption kinds and accelerators, column layout, first-level placement, hit
 * testing and scrolling, keyboard selection, accelerator search, level opacity, path and combo
 * strings, and name dialog placement. Items builds uniform visible items on a work area reduced by
 * MenuWorkArea. KeyItems builds enabled key items whose separators are unselectable. Most
 * expectations trace by hand from the default metrics: border 2, margins 0 except 2 at the bottom,
 * gutters 16 and 17, and column gap 1.
 */
#include "controls/QuickPopupModel.h"

#include <gtest/gtest.h>

#include "controls/QuickControlsCore.h"

namespace {

// Restates the formulas, so it catches a branch using the wrong inputs, not a change inside Shift
// or Blend.
TEST(MenuColors, BothModesOfSetColors) {
    const TColor back = 0xC7C2B9, sel = 0x756C5E;
    const TMenuColors one = MenuColorsOf(back, sel, 1);
    EXPECT_EQ(one.TextColor, 0u);
    EXPECT_EQ(one.SelectedTextColor, Shift(sel, 136));
    EXPECT_EQ(one.DisabledTextColor, Blend(sel, back, 110));
    EXPECT_EQ(one.HeaderBackColor, one.DisabledTextColor);
    EXPECT_EQ(one.HeaderTextColor, Shift(one.HeaderBackColor, 68));
    const TMenuColors zero = MenuColorsOf(back, sel, 0);
    EXPECT_EQ(zero.DisabledTextColor, Blend(0, back, 58));
    EXPECT_EQ(zero.HeaderBackColor, 0u);
    EXPECT_EQ(zero.HeaderTextColor, Blend(back, 0, 192));
}

TEST(MenuColors, ColorizeTakesHueAndSaturationAndKeepsLightness) {
    // Worked by hand from the HLS rules: mid grey tinted red and green. The green one
    // shows the hue scale (slightly above 1/6): blue comes out 2, not 1.
    EXPECT_EQ(Colorize(Rgb(128, 128, 128), Rgb(255, 0, 0)), Rgb(255, 1, 1));
    EXPECT_EQ(Colorize(Rgb(128, 128, 128), Rgb(0, 255, 0)), Rgb(1, 255, 2));
    // A grey tint has no saturation: only the lightness is left.
    EXPECT_EQ(Colorize(Rgb(10, 200, 30), Rgb(90, 90, 90)), Rgb(105, 105, 105));
    // Black has lightness 0, so any tint gives black.
    EXPECT_EQ(Colorize(0, Rgb(0, 0, 255)), 0u);
}

TEST(MenuItems, KindsAndAccelerators) {
    struct Case {
        const char* caption;
        unsigned flags;
        TMenuItemKind kind;
    } cases[] = {{"-", 0, TMenuItemKind::Separator},
                 {"-Drums", 0, TMenuItemKind::TitledSeparator},
                 {"-", qmfNormalCaption, TMenuItemKind::Normal},
                 {"-Drums", qmfNormalCaption, TMenuItemKind::Normal},
                 {"", 0, TMenuItemKind::Normal},
                 {"Copy", 0, TMenuItemKind::Normal}};
    for (const Case& c : cases) EXPECT_EQ(MenuItemKindOf(c.caption, c.flags), c.kind) << c.caption;
    EXPECT_EQ(AcceleratorOf("&Reset"), 'R');
    EXPECT_EQ(AcceleratorOf("Co&py"), 'p');
    // "&&" is a literal ampersand and yields no accelerator.
    EXPECT_EQ(AcceleratorOf("R&&B"), 0);
    EXPECT_EQ(AcceleratorOf("R&&B &Soul"), 'S');
    EXPECT_EQ(AcceleratorOf("Trailing&"), 0);
}

// A 1280x600 monitor gives the work area {1, 1, 1279, 588}, which is 587 high.
TMenuLayoutInput Items(int count, int width, int height) {
    TMenuLayoutInput in;
    in.WorkArea = MenuWorkArea(TMenuRect{0, 0, 1280, 600});
    in.Items.assign(static_cast<size_t>(count), TMenuItemSize{true, width, height, false});
    return in;
}

TEST(MenuLayout, SixtyItemsWrapIntoColumnsOnASixHundredPixelWorkArea) {
    TMenuLayoutInput in = Items(60, 50, 18);
    in.X = 100;
    in.Y = 20;
    const TMenuLayout l = LayoutMenu(in);
    // 587 usable rows less the scroll bar's 17: (570 - 2) / 18 = 31 items a column.
    ASSERT_EQ(l.Columns.size(), 2u);
    EXPECT_EQ(l.Columns[1].First, 31);
    // Item 30's top is 2 + 30 * 18 = 542. Column 0 starts at the border, 2, and is 83 wide, so its
    // right edge is 85.
    EXPECT_EQ(l.Items[30], (TMenuRect{2, 542, 85, 560}));
    // Column 1 starts at 2 + 83 + 1 = 86.
    EXPECT_EQ(l.Items[31], (TMenuRect{86, 2, 169, 20}));
    // 558 pixels of items plus MarginBottom 2 plus BorderWidth 2.
    EXPECT_EQ(l.Height, 31 * 18 + 4);
    EXPECT_EQ(l.TotalWidth, 2 + 83 + 1 + 83 + 2);
    EXPECT_EQ(l.Width, l.TotalWidth);
    EXPECT_FALSE(l.ScrollBar);
    EXPECT_EQ(l.Top, 20);

    in.SingleColumn = true;
    const TMenuLayout one = LayoutMenu(in);
    // Frame 4 plus one 83-wide column gives 87.
    EXPECT_EQ(one.Width, 4 + 83);
    EXPECT_TRUE(one.ScrollBar);
    EXPECT_EQ(one.ScrollMax, 171 - 87);
    // The scroll bar adds its 17 pixels less one.
    EXPECT_EQ(one.Height, 31 * 18 + 4 + 16);
    EXPECT_EQ(one.PageSize, 200);
    // Left is 2 - 1, top is Height - 2 + 1 - 17, right is 87 - 2 + 1, and bottom is Height - 2 +
    // 1.
    EXPECT_EQ(one.ScrollBarRect, (TMenuRect{1, one.Height - 18, 86, one.Height - 1}));
}

TEST(MenuLayout, ColumnsWiderThanTheWorkAreaScroll) {
    TMenuLayoutInput in = Items(200, 300, 18);
    const TMenuLayout l = LayoutMenu(in);
    // At 31 items a column, 200 items need 7 columns of 333 each, 2341 in total, far wider than
    // 1278.
    EXPECT_EQ(l.Columns.size(), 7u);
    EXPECT_EQ(l.Width, in.WorkArea.Width());
    EXPECT_TRUE(l.ScrollBar);
    EXPECT_EQ(l.ScrollMax, l.TotalWidth - l.Width);
    // X 0 is clamped between Right - Width = 1 and Left = 1.
    EXPECT_EQ(l.Left, in.WorkArea.Left);
}

TEST(MenuLayout, BreaksHiddenItemsGuttersAndMinimumWidth) {
    TMenuLayoutInput in;
    in.WorkArea = MenuWorkArea(TMenuRect{0, 0, 800, 600});
    in.ShowGutter = false;
    in.ShowArrows = false;
    in.Metrics.MinWidth = 200;
    in.Items = {{true, 40, 18, false}, {false, 90, 18, false}, {true, 60, 7, false}, {true, 30, 18, true}};
    const TMenuLayout l = LayoutMenu(in);
    ASSERT_EQ(l.Columns.size(), 2u);
    // With both gutters off, the gutters are 3 and 8.
    EXPECT_EQ(l.Columns[0].Width, 60 + 3 + 8);  // the hidden item's width does not count
    EXPECT_EQ(l.Items[1].Height(), 0);
    // The hidden item takes no height, so the next one starts at 2 + 18.
    EXPECT_EQ(l.Items[2].Top, 20);
    EXPECT_EQ(l.Columns[1].First, 3);
    EXPECT_EQ(l.TotalWidth, 200);
    // The unwidened total is 2 + 71 + 1 + 41 + 2 = 117, so the last column grows by 83, from 41 to
    // 124.
    EXPECT_EQ(l.Columns[1].Width, 200 - 4 - 71 - 1);  // the last column takes up the rest
    // Column 0's items end at 27, so tallest is 25.
    EXPECT_EQ(l.Height, 25 + 4);
    // A break on the very first item starts no empty column.
    in.Items = {{true, 40, 18, true}};
    EXPECT_EQ(LayoutMenu(in).Columns.size(), 1u);
}

TEST(MenuLayout, FirstLevelAlignmentAndClampingIntoTheWorkArea) {
    struct Case {
        int x, y;
        TPopupAlign align;
        bool first;
        int left, top;
    } cases[] = {
        {300, 300, Popup_Normal, true, 300, 300},           {300, 300, Popup_Left, true, 300 - 91, 300},
        {300, 300, Popup_Top, true, 300, 300 - 40},         {300, 300, Popup_Left, false, 300, 300},
        {790, 580, Popup_Normal, true, 799 - 91, 588 - 40}, {-50, -5, Popup_Normal, true, 1, 1},
    };
    // Each window is 54 + 33 + 4 = 91 wide and 2 * 18 + 4 = 40 high, on the work area {1, 1, 799,
    // 588}. Case (790, 580) is pulled back to 799 - 91 and 588 - 40, and negative points are
    // raised to 1.
    for (const Case& c : cases) {
        TMenuLayoutInput in = Items(2, 54, 18);
        in.WorkArea = MenuWorkArea(TMenuRect{0, 0, 800, 600});
        in.X = c.x;
        in.Y = c.y;
        in.Align = c.align;
        in.FirstLevel = c.first;
        const TMenuLayout l = LayoutMenu(in);
        EXPECT_EQ(l.Left, c.left) << c.x << "," << c.y << " align " << c.align;
        EXPECT_EQ(l.Top, c.top) << c.x << "," << c.y << " align " << c.align;
    }
}

TEST(MenuLayout, ItemAtWalksColumnsAndTheScrollOffset) {
    TMenuLayoutInput in = Items(60, 50, 18);
    in.SingleColumn = true;
    // Single column: the window is 87 wide, column 1 spans 86..169, and ScrollMax is 84.
    const TMenuLayout l = LayoutMenu(in);
    const TMenuMetrics m;
    struct Case {
        int x, y, offset, item;
    } cases[] = {{1, 10, 0, -1},   {10, 1, 0, -1}, {10, 2, 0, 0},   {10, 19, 0, 0},
                 {10, 20, 0, 1},   {84, 20, 0, 1}, {85, 20, 0, -1},  // within the right border
                 {10, 20, 84, 32}, {1, 2, 84, -1}, {2, 2, 84, 31},  {10, 600, 0, -1}};
    // At (85, 20) x lies in the right border, since 85 >= 87 - 2. At (10, 20) with offset 84, the
    // scrolled x of 94 is in column 1, where item 31 ends at 20, so item 32 is hit. At (2, 2) with
    // offset 84, x 86 is past column 0's 85 plus the gap.
    for (const Case& c : cases) EXPECT_EQ(MenuItemAt(l, m, c.x, c.y, c.offset), c.item) << c.x << "," << c.y;
    // Column 1's right edge, 169, less the view's right edge, 85, gives 84. Column 0's left edge
    // of 2 needs offset 0.
    EXPECT_EQ(ScrollToShow(l, m, 40, 0), 84);
    EXPECT_EQ(ScrollToShow(l, m, 3, 84), 0);
    EXPECT_EQ(ScrollToShow(l, m, 3, 0), 0);
}

std::vector<TMenuKeyItem> KeyItems(std::initializer_list<const char*> captions) {
    std::vector<TMenuKeyItem> items;
    for (const char* c : captions) {
        TMenuKeyItem it;
        it.Caption = c;
        it.Separator = MenuItemKindOf(c, 0) != TMenuItemKind::Normal;
        it.Enabled = true;
        it.Selectable = !it.Separator;
        items.push_back(it);
    }
    return items;
}

TEST(MenuKeys, UpDownWrapOverWhatCannotBeSelected) {
    auto items = KeyItems({"-Title", "One", "-", "Two", "Three"});
    items[4].Selectable = false;
    EXPECT_EQ(StepSelection(items, -1, 1), 1);
    // Starting backwards from 5, item 4 is unselectable, so 3 is chosen.
    EXPECT_EQ(StepSelection(items, -1, -1), 3);
    EXPECT_EQ(StepSelection(items, 1, 1), 3);
    EXPECT_EQ(StepSelection(items, 3, 1), 1);
    EXPECT_EQ(StepSelection(items, 1, -1), 3);
    EXPECT_EQ(StepSelection(KeyItems({"-"}), -1, 1), -1);
}

TEST(MenuKeys, LeftAndRightGoToTheNearestItemOfTheNextColumn) {
    TMenuLayoutInput in = Items(7, 40, 18);
    in.Items[3].Break = true;
    in.Items[6].Break = true;
    in.Items[4].Height = 50;
    // Columns: a, b, c; then d, e (20..70), f; then g.
    const TMenuLayout l = LayoutMenu(in);
    auto items = KeyItems({"a", "b", "c", "d", "e", "f", "g"});
    EXPECT_EQ(ColumnSelection(l, items, 2, 1), 4);   // middle of c (47) lies in e (20..70)
    EXPECT_EQ(ColumnSelection(l, items, 1, 1), 4);   // middle 29: e reaches below it
    EXPECT_EQ(ColumnSelection(l, items, 5, 1), 6);   // f: only g in the last column
    EXPECT_EQ(ColumnSelection(l, items, 6, 1), 0);   // wraps to the first column
    EXPECT_EQ(ColumnSelection(l, items, 0, -1), 6);  // and back
    items[4].Selectable = false;
    items[5].Selectable = false;
    // d's top of 2 is above c's middle of 47, and e and f are excluded.
    EXPECT_EQ(ColumnSelection(l, items, 2, 1), 3);  // the last one above the middle
    EXPECT_EQ(ColumnSelection(l, items, -1, 1), -1);
    TMenuLayout single = LayoutMenu(Items(3, 40, 18));
    // A single column wraps onto itself. b's bottom, 38, reaches its own middle, 29, so the pick
    // is b itself and gives -1.
    EXPECT_EQ(ColumnSelection(single, KeyItems({"a", "b", "c"}), 1, 1), -1);
}

TEST(MenuKeys, AcceleratorSearch) {
    EXPECT_EQ(AcceleratorKeyChar('C'), 'C');
    EXPECT_EQ(AcceleratorKeyChar('7'), '7');
    EXPECT_EQ(AcceleratorKeyChar(0x63), '3');  // keypad 3
    EXPECT_EQ(AcceleratorKeyChar(0x70), 0);    // F1

    // Two items start with "C", none has "&C": the selection moves between them.
    auto two = KeyItems({"Set to default patch", "Copy", "Cut", "Paste"});
    TAcceleratorMatch m = FindAccelerator(two, 0, 'C');
    EXPECT_EQ(m.Item, 1);
    EXPECT_FALSE(m.Activate);
    m = FindAccelerator(two, 1, 'c');
    EXPECT_EQ(m.Item, 2);
    EXPECT_FALSE(m.Activate);
    // From item 2 the scan visits Paste, then "Set...", then Copy.
    EXPECT_EQ(FindAccelerator(two, 2, 'C').Item, 1);
    // One item starting with "C": chosen.
    m = FindAccelerator(KeyItems({"Set to default patch", "Copy", "Paste"}), -1, 'C');
    EXPECT_EQ(m.Item, 1);
    EXPECT_TRUE(m.Activate);
    // An "&" accelerator wins over first letters; one written as text does not count.
    auto amp = KeyItems({"Cut", "Co&py", "&Paste", "&Parse"});
    amp[3].NormalCaption = true;
    m = FindAccelerator(amp, -1, 'P');
    // Co&py is met first and &Paste second, so nothing activates. "&Parse" has no accelerator, and
    // pass 1 never runs.
    EXPECT_EQ(m.Item, 1);
    EXPECT_FALSE(m.Activate);
    EXPECT_EQ(FindAccelerator(amp, 1, 'P').Item, 2);
    // Captions with an accelerator are not matched by their first letter; disabled ones never.
    EXPECT_EQ(FindAccelerator(KeyItems({"C&ut"}), -1, 'C').Item, -1);
    auto off = KeyItems({"Copy", "Cut"});
    off[1].Enabled = false;
    // The disabled Cut is skipped, leaving one match.
    EXPECT_TRUE(FindAccelerator(off, -1, 'C').Activate);
    EXPECT_EQ(FindAccelerator(two, 0, 0).Item, -1);
}

TEST(MenuAlpha, LevelsBelowTheActiveOneFadeByTheirStep) {
    EXPECT_EQ(LevelAlphas({251, 251, 251}, {22, 22, 22}, 1, true), (std::vector<int>{229, 251, 251}));
    EXPECT_EQ(LevelAlphas({251, 251, 251}, {22, 22, 22}, 1, false), (std::vector<int>{251, 251, 251}));
    EXPECT_EQ(LevelAlphas({251, 251, 251, 251}, {22, 22, 22, 22}, 3, true), (std::vector<int>{185, 207, 229, 251}));
    // 60 - 22 = 38, then max(16, 22) = 22, then max(0, 22) = 22.
    EXPECT_EQ(LevelAlphas({60, 60, 60, 60}, {22, 22, 22, 22}, 3, true), (std::vector<int>{22, 22, 38, 60}));
    EXPECT_EQ(LevelAlphas({255, 200}, {22, 22}, -1, true), (std::vector<int>{255, 200}));
}

TEST(MenuStrings, PathsCaptionsAndComboTexts) {
    TMenuPath p = SplitMenuPath("Kits\\Rock\\DEFAULT", "\\");
    EXPECT_EQ(p.Path, "Kits\\Rock\\");
    EXPECT_EQ(p.Elements, (std::vector<std::string>{"Kits", "Rock"}));
    EXPECT_EQ(p.Caption, "DEFAULT");
    p = SplitMenuPath("Kits\\Rock", "");
    EXPECT_EQ(p.Path, "");
    EXPECT_EQ(p.Caption, "Kits\\Rock");
    p = SplitMenuPath("Plain", "\\");
    EXPECT_TRUE(p.Elements.empty());
    EXPECT_EQ(p.Caption, "Plain");
    p = SplitMenuPath("a::b::c", "::");
    EXPECT_EQ(p.Elements, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.Caption, "c");

    EXPECT_EQ(ComboCaptionOf("R&B|Soul|Jazz"), "R&&BSoul|Jazz");
    EXPECT_EQ(ComboCaptionOf("Kick"), "Kick");
    EXPECT_EQ(ComboMaxOf({"Kick", "-", "Snare"}), 1);
    // No items gives -1.
    EXPECT_EQ(ComboMaxOf({}), -1);
}

TEST(NameEditor, CentredOrPulledBackInsideTheLimits) {
    // 1280 x 1024 screen: limits right 1248, bottom 1008.
    struct Case {
        int x, y, px, py;
    } cases[] = {{-1, 0, 575, 495}, {100, 200, 100, 200}, {1270, 1020, 1248, 1008 - 33}, {1248, 975, 1248, 975}};
    for (const Case& c : cases) {
        // Centring: (1280 - 129) / 2 = 575 and (1024 - 33) / 2 = 495. 1270 is capped to 1248, and
        // 1020 is capped to 1008 - 33 = 975.
        const TDialogPlace p = NameEditorPlace(c.x, c.y, 129, 33, 1280, 1024, 1248, 1008);
        EXPECT_EQ(p.X, c.px) << c.x;
        EXPECT_EQ(p.Y, c.py) << c.y;
    }
}

}  // namespace
