/*
 * Runs the combo box, a button showing the current item of a string list. TComboStrings calls
 * OnChange after every edit, and the combo binds that to UpdateRange, so the range and the caption
 * follow the list. A left press fills one process-wide popup menu with the combo's items and
 * points the button's PopupMenu at it while the base press runs, then restores the popup settings.
 * gMenuCombo records which combo's items that menu holds, so a combo being destroyed can empty it.
 * A right press with tbCanEdit renames the current item through the name dialog instead.
 */
#include "controls/CommonQuickControls2.h"

#include <memory>
#include <stdexcept>

#include "controls/NameEdit.h"

namespace {

// The static is built empty and filled on first use by ComboMenu, so the holder can stay null if
// no combo ever got a left press.
std::unique_ptr<TQuickPopupMenu>& ComboMenuHolder() {
    static std::unique_ptr<TQuickPopupMenu> menu;
    return menu;
}

// The combo whose items the shared menu holds now.
TQuickCombo* gMenuCombo = nullptr;

}  // namespace

// count is an exclusive bound, so Insert passes Count()+1 to accept index == Count, which appends.
void TComboStrings::Check(int index, int count) const {
    if (index < 0 || index >= count)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void TComboStrings::Changed() {
    // The list passes a null sender; every edit reports, including Clear on an empty list and
    // Assign of identical items.
    if (OnChange) OnChange(nullptr);
}

void TComboStrings::Add(const std::string& s) {
    FItems.push_back(s);
    Changed();
}

void TComboStrings::Insert(int index, const std::string& s) {
    Check(index, Count() + 1);
    FItems.insert(FItems.begin() + index, s);
    Changed();
}

void TComboStrings::Delete(int index) {
    Check(index, Count());
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TComboStrings::Clear() {
    FItems.clear();
    Changed();
}

void TComboStrings::Assign(const std::vector<std::string>& items) {
    FItems = items;
    Changed();
}

void TComboStrings::Put(int index, const std::string& s) {
    Check(index, Count());
    FItems[static_cast<size_t>(index)] = s;
    Changed();
}

// Builds the menu on the first call and returns the same object after that, so its options are set
// only once.
TQuickPopupMenu& ComboMenu() {
    std::unique_ptr<TQuickPopupMenu>& menu = ComboMenuHolder();
    if (!menu) {
        menu = std::make_unique<TQuickPopupMenu>();
        menu->AutoHotkeys = false;
        menu->AutoLineReduction = false;
        menu->Options |= poHideGutter | poHideSubArrows;
    }
    return *menu;
}

TQuickCombo::TQuickCombo() {
    SetOptions(Options() | tbShowPressed | tbOnOver | tbBorder | tbDownArrow);
    StayDown = false;
    SetStyle(FS_Glass);
    SetTextAlign(ttaLeft);
    // Every later edit of Items re-runs UpdateRange, which resets the range and refreshes the
    // caption.
    Items.OnChange = [this](TObject*) { UpdateRange(); };
    UpdateRange();
}

TQuickCombo::~TQuickCombo() {
    // A click still queued for one of this combo's items must find nothing.
    if (gMenuCombo == this) {
        // The holder is checked because the shared menu exists only after some combo got a left
        // press.
        if (ComboMenuHolder()) ComboMenuHolder()->Items().Clear();
        gMenuCombo = nullptr;
    }
}

void TQuickCombo::ShowCaption(int v) {
    // Any v outside [0, Count) gives an empty caption, for example Value 5 in a list of five
    // items.
    SetCaption(v >= 0 && v < Items.Count() ? ComboCaptionOf(Items[v]) : std::string());
}

void TQuickCombo::ChangeValue(int v, bool notify) {
    // A negative v is shown as item 0, which matches ConstrainValue. The caption is set before the
    // base call even when the base sees no change, so renaming the current item still shows.
    ShowCaption(v < 0 ? 0 : v);
    TCustomSelector::ChangeValue(v, notify);
}

void TQuickCombo::UpdateRange() {
    const int max = ComboMaxOf(Items.Strings());
    // Min is 0 unless max is negative, in which case Min equals max, so Min never exceeds Max.
    SetRange(max < 0 ? max : 0, max);
    // Reapplies the current value silently to refresh the caption; ConstrainValue only raises
    // negatives, so a value past the new Max stays.
    ChangeValue(Value(), false);
}

void TQuickCombo::CustomizeItem(TQuickMenuItem* item) {
    if (const size_t bar = item->Caption.find('|'); bar != std::string::npos) {
        item->Caption.erase(bar, 1);
        item->Break = true;
    }
    // Tag is the item's index in Items, so hints pair with items by position; items past the end
    // of Hints keep no hint.
    if (item->Tag < Hints.Count()) item->Hint = Hints[item->Tag];
    item->Default = item->Tag == Value();
    if (OnGetItemFlags) {
        // Flags start at 0 for each item, and the handler can only disable, hide or break items,
        // never undo the '|' break.
        TCIFlags flags = 0;
        OnGetItemFlags(this, item->Tag, flags);
        if (flags & CIDisabled) item->Enabled = false;
        if (flags & CIHidden) item->Visible = false;
        if (flags & CIBreak) item->Break = true;
    }
}

void TQuickCombo::BuildMenu(TMenuItem& parent, const TNotifyEvent& onClick) {
    SetMenuPathSeparator(PathSeparator);
    try {
        // A throw still restores the global separator to "\\" before it propagates; other menu
        // builders rely on that value.
        BuildMenuFromStrings(
            parent, Items.Strings(), 0, [this](TQuickMenuItem* it) { CustomizeItem(it); }, onClick, 0);
    } catch (...) {
        SetMenuPathSeparator("\\");
        throw;
    }
    SetMenuPathSeparator("\\");
}

void TQuickCombo::EditCurrent() {
    const POINT p = ClientToScreen(POINT{9, -9});
    const int v = Value();
    std::string text = v < Items.Count() ? Items[v] : std::string();
    if (!ShowNameEditor(p.x, p.y, "Name", text)) return;
    if (OnAcceptEdit) OnAcceptEdit(this, text);
    Items.Put(v, text);
}

void TQuickCombo::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    // This branch returns before the base MouseDown, so OnMouseDown does not fire for an edit.
    if (b == TMouseButton::mbRight && (Options() & tbCanEdit)) {
        EditCurrent();
        return;
    }
    if (b != TMouseButton::mbLeft) {
        TCustomQuickBtn::MouseDown(b, s, x, y);
        return;
    }
    TPopupMenu* former = PopupMenu;
    TQuickPopupMenu& menu = ComboMenu();
    menu.Items().Clear();
    // Set before the items are built, because the click handlers capture this combo.
    gMenuCombo = this;
    BuildMenu(menu.Items(), [this](TObject* sender) { ChangeValue(static_cast<TMenuItem*>(sender)->Tag, true); });
    // MinWidth is global, so it is reset right after the base press returns and before the alive
    // check.
    DefaultMenuProp().MinWidth = Width();
    PopupMenu = &menu;
    PopupAlign = Popup_Bottom;
    PopupButton = TMouseButton::mbLeft;
    // The menu opens at the bottom-left corner and runs until it closes.
    const std::shared_ptr<bool> alive = FAlive;
    TCustomQuickBtn::MouseDown(b, s, x, y);
    DefaultMenuProp().MinWidth = 0;
    if (!*alive) return;
    // PopupMenu goes back to its former value, but align and button are set to the fixed
    // Popup_Normal and mbRight.
    PopupMenu = former;
    PopupAlign = Popup_Normal;
    PopupButton = TMouseButton::mbRight;
}
