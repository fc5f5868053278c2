// The combo box: a button that shows the current choice of a string list and, on a
// left press, opens a one-level menu of the list below itself. Items may carry hints,
// flags and column breaks; a right press with tbCanEdit renames the current item
// through the name dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/MyTransBtn.h"
#include "controls/QuickPopup.h"
#include "platform/string_list.h"

// A string list that reports every change.
class TComboStrings {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int i) const { return FItems.at(static_cast<size_t>(i)); }
    const std::vector<std::string>& Strings() const { return FItems; }
    void Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear();
    void Assign(const std::vector<std::string>& items);
    // Throws std::out_of_range ("List index out of bounds (i)") for an index outside the list.
    void Put(int index, const std::string& s);
    TNotifyEvent OnChange;

private:
    void Check(int index, int count) const;
    void Changed();
    std::vector<std::string> FItems;
};

enum TCIFlag : unsigned { CIDisabled = 1, CIHidden = 2, CIBreak = 4 };
using TCIFlags = unsigned;
using TOnAcceptEdit = std::function<void(TObject* sender, std::string& text)>;
using TOnGetItemFlags = std::function<void(TObject* sender, int itemIndex, TCIFlags& flags)>;

// Value is the index of the current item; it is not limited to Max.
class TQuickCombo : public TCustomQuickBtn {
public:
    TQuickCombo();
    // Empties the shared menu when it still holds this combo's items.
    ~TQuickCombo() override;

    // Its changes run UpdateRange.
    TComboStrings Items;
    TStringList Hints;
    TOnAcceptEdit OnAcceptEdit;
    TOnGetItemFlags OnGetItemFlags;
    // Splits item texts into menu paths; empty (nothing sets it), so none is split.
    std::string PathSeparator;

    // v below 0 counts as 0; the caption shows Items[v] ("&" literal, the first "|"
    // removed), or nothing past the end. OnChange only for a changed value.
    void ChangeValue(int v, bool notify);
    void BuildMenu(TMenuItem& parent, const TNotifyEvent& onClick);
    void EditCurrent();
    void UpdateRange();

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;

protected:
    int ConstrainValue(int v) override { return v < 0 ? 0 : v; }
    void ValueChanged(TValueNotify) override {}
    void ShowValue() override { ShowCaption(Value()); }
    void NotifyChange() override {
        if (OnChange) OnChange(this);
    }

private:
    void ShowCaption(int v);
    void CustomizeItem(TQuickMenuItem* item);
};

// The one menu every combo opens (made at the first left press, freed at shutdown).
TQuickPopupMenu& ComboMenu();
