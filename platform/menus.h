// Popup menus over the system's menus: a tree of items, built into an HMENU each
// time the menu opens, and the chosen item's OnClick.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"

// One entry; a caption of "-" makes a separator, items with children a submenu.
// An item owns its children.
class TMenuItem : public TObject {
public:
    explicit TMenuItem(const std::string& caption = std::string(), TNotifyEvent onClick = {}, int tag = 0);
    ~TMenuItem() override;
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    std::string Caption;
    bool Checked = false;
    bool Enabled = true;
    // A hidden item is left out of the built menu.
    bool Visible = true;
    // Choosing the item flips Checked before OnClick.
    bool AutoCheck = false;
    // Shown with a dot instead of a tick when checked.
    bool RadioItem = false;
    // The item that a double click on its parent chooses; drawn highlighted.
    bool Default = false;
    // Starts a new column.
    bool Break = false;
    // Shortcut text shown right-aligned after the caption.
    std::string ShortCut;
    std::string Hint;
    int HelpContext = 0;
    int Tag = 0;
    TNotifyEvent OnClick;  // sender = the item
    // Owner-drawn items: the measure may change the proposed size; the draw replaces
    // the item's own drawing in rect.
    std::function<void(TMenuItem* sender, TCanvas& canvas, int& width, int& height)> OnMeasureItem;
    std::function<void(TMenuItem* sender, TCanvas& canvas, const RECT& rect, bool selected)> OnDrawItem;

    // Takes ownership; returns the item.
    TMenuItem* Add(TMenuItem* item);
    TMenuItem* Add(const std::string& caption, TNotifyEvent onClick = {}, int tag = 0);
    TMenuItem* AddSeparator() { return Add("-"); }
    void Insert(int index, TMenuItem* item);
    // Deletes the child.
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int i) const { return FItems.at(static_cast<size_t>(i)); }
    TMenuItem* Parent() const { return FParent; }
    int IndexOf(const TMenuItem* item) const;
    bool IsLine() const { return Caption == "-"; }

    // The command id the item had in the last built menu (0 = none).
    UINT Command() const { return FCommand; }
    // AutoCheck, then OnClick.
    void Click();

private:
    friend class TStdPopupMenu;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    UINT FCommand = 0;
};

enum class TPopupAlignment { paLeft, paRight, paCenter };

class TStdPopupMenu : public TObject, public TPopupMenu {
public:
    TStdPopupMenu();
    ~TStdPopupMenu() override;

    TMenuItem& Items() { return FItems; }
    TPopupAlignment Alignment = TPopupAlignment::paLeft;
    // Fires before the menu is built, so items can be set for this opening.
    TNotifyEvent OnPopup;

    // Builds the menu from the items (the menu keeps the handle until the next build
    // or its end); commands number the shown items from 1.
    HMENU BuildMenu();
    HMENU Handle() const { return FHandle; }
    // Clicks the item that had this command in the last built menu; false when none.
    bool DispatchCommand(UINT command);
    // Shows the menu at a screen point and runs it until it closes; the chosen item's
    // OnClick runs after the menu has closed.
    void Popup(int x, int y) override;

private:
    void Build(HMENU menu, TMenuItem& parent, UINT& next);
    TMenuItem FItems;
    HMENU FHandle = nullptr;
};
