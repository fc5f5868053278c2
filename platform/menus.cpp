// Popup menus: the item tree, the system menu built from it, and the chosen command.
#include "platform/menus.h"

#include <algorithm>
#include <utility>

// ---- TMenuItem ----

TMenuItem::TMenuItem(const std::string& caption, TNotifyEvent onClick, int tag)
    : Caption(caption), Tag(tag), OnClick(std::move(onClick)) {}

// Children are deleted first, and each child's destructor erases itself from this item's FItems,
// which is why Clear's loop ends. This item then takes itself out of its own parent, so deleting a
// child directly leaves no pointer to it behind.
TMenuItem::~TMenuItem() {
    Clear();
    if (FParent) {
        auto& siblings = FParent->FItems;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TMenuItem* TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
    return item;
}

TMenuItem* TMenuItem::Add(const std::string& caption, TNotifyEvent onClick, int tag) {
    return Add(new TMenuItem(caption, std::move(onClick), tag));
}

// An item that already has a parent is first removed from that parent's list, so it sits in one
// list at a time. The index is then clamped to 0..Count(), so Insert(99, x) on three children
// appends at 3.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->FParent) {
        auto& old = item->FParent->FItems;
        old.erase(std::remove(old.begin(), old.end(), item), old.end());
    }
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

void TMenuItem::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    delete FItems[static_cast<size_t>(index)];  // takes itself out of the list
}

// Deleting the back child each time relies on that child's destructor erasing it from FItems; each
// child's own children go with it.
void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Click() {
    if (AutoCheck) Checked = !Checked;
    if (OnClick) OnClick(this);
}

// ---- TStdPopupMenu ----

TStdPopupMenu::TStdPopupMenu() = default;

TStdPopupMenu::~TStdPopupMenu() {
    if (FHandle) DestroyMenu(FHandle);
}

// Commands are numbered depth-first in list order: for A, B (a submenu holding C and D), E, the
// ids are A=1, C=2, D=3, E=4. Each visited item's old id is reset to 0 first, so a hidden item, a
// separator or a submenu parent keeps 0.
void TStdPopupMenu::Build(HMENU menu, TMenuItem& parent, UINT& next) {
    for (TMenuItem* item : parent.FItems) {
        item->FCommand = 0;
        if (!item->Visible) continue;
        if (item->IsLine()) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING | (item->Checked ? MF_CHECKED : MF_UNCHECKED) | (item->Enabled ? MF_ENABLED : MF_GRAYED);
        if (item->Count() > 0) {
            HMENU sub = CreatePopupMenu();
            Build(sub, *item, next);
            // The submenu is attached by its handle, so it is destroyed along with the menu that
            // holds it.
            AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item->Caption.c_str());
        } else {
            item->FCommand = next++;
            AppendMenuA(menu, flags, item->FCommand, item->Caption.c_str());
        }
    }
}

HMENU TStdPopupMenu::BuildMenu() {
    // The previous build's menu is destroyed before a new one is made, so only one handle is held
    // at a time.
    if (FHandle) DestroyMenu(FHandle);
    FHandle = CreatePopupMenu();
    UINT next = 1;
    if (FHandle) Build(FHandle, FItems, next);
    return FHandle;
}

namespace {

TMenuItem* FindCommand(TMenuItem& parent, UINT command) {
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        if (item->Command() == command) return item;
        if (TMenuItem* found = FindCommand(*item, command)) return found;
    }
    return nullptr;
}

}  // namespace

bool TStdPopupMenu::DispatchCommand(UINT command) {
    // TrackPopupMenu returns 0 when the menu is dismissed without a choice, and 0 is also the id
    // of every unnumbered item, so it must never match.
    if (command == 0) return false;
    // Found by the id the item kept, so that items changed since the build never
    // receive another item's command.
    TMenuItem* item = FindCommand(FItems, command);
    // Enabled is checked again here because it may have changed since the build.
    if (!item || !item->Enabled) return false;
    item->Click();
    return true;
}

void TStdPopupMenu::Popup(int x, int y) {
    if (OnPopup) OnPopup(this);
    HMENU menu = BuildMenu();
    if (!menu) return;
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message, and
    // TPM_NONOTIFY keeps notifications away from the owner, so the click is handled here once the
    // menu has closed.
    UINT flags = TPM_RETURNCMD | TPM_NONOTIFY;
    flags |= TrackButton == TTrackButton::tbLeftButton ? TPM_LEFTBUTTON : TPM_RIGHTBUTTON;
    flags |= Alignment == TPopupAlignment::paCenter  ? TPM_CENTERALIGN
             : Alignment == TPopupAlignment::paRight ? TPM_RIGHTALIGN
                                                     : TPM_LEFTALIGN;
    // With no active window, the application's own window owns the menu.
    HWND owner = GetActiveWindow();
    if (!owner) owner = Application().Handle();
    UINT command = static_cast<UINT>(TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr));
    DispatchCommand(command);
}
