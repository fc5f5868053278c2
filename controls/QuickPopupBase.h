// What a button needs of the library's own popup menu, which opens a cascade of
// windows: where the first window goes, and a say over each window before it is
// shown. The menu implements it; a plain platform menu serves where no more is asked.
#pragma once

#include <functional>

#include "controls/QuickBtnModel.h"
#include "platform/controls.h"

// A menu window about to be shown.
class TQuickPopupWindowBase {
public:
    // Gives the window's colours the hue and saturation of tint, keeping their lightness.
    virtual void Recolor(TColor tint) = 0;

protected:
    ~TQuickPopupWindowBase() = default;
};

// Fired for each window the menu opens, before it is shown; sender is the menu.
using TOnOpenWindow = std::function<void(TObject* sender, TQuickPopupWindowBase& window)>;

class TQuickPopupBase : public TObject, public TPopupMenu {
public:
    // Where the first window goes from the popup point: Popup_Left puts its right
    // edge there, Popup_Top its bottom edge; the others its top-left corner.
    TPopupAlign PopupAlign = Popup_Normal;
    TOnOpenWindow OnOpenWindow;
};
