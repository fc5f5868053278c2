// The library's own popup menus: a cascade of small owner-drawn, top-most windows
// that never take the activation, one per open level, driven by a modal loop of the
// menu's own. Long menus wrap into columns; when the columns do not fit, a number
// bar across the bottom pages through them. The look is a property record that each
// window copies from the level above (the first from the process-wide default) and
// that OnOpenWindow may change before the window shows.
//
// Who owns what: a menu owns its items and its windows; a window references its
// menu and the item whose children it shows. Items given to PopupAt or
// BuildMenuFromStrings belong to the caller (or to the menu they were added to).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/NumB.h"
#include "controls/QuickLists.h"
#include "controls/QuickPopupBase.h"
#include "controls/QuickPopupModel.h"
#include "controls/WPControl.h"
#include "platform/menus.h"
#include "platform/timer.h"

class TStringList;

// A menu item with the library's flags; plain TMenuItems count as having none.
class TQuickMenuItem : public TMenuItem {
public:
    using TMenuItem::TMenuItem;
    TQuickMenuItemFlags Flags = 0;
};
TQuickMenuItemFlags MenuItemFlags(const TMenuItem* item);
TMenuItemKind MenuItemKind(const TMenuItem* item);
// Visible, enabled and not a separator of either kind.
bool MenuItemSelectable(const TMenuItem* item);

// The look of a menu window. Assigning copies both fonts and every other field.
class TQuickMenuProp {
public:
    TQuickMenuProp();
    TQuickMenuProp(const TQuickMenuProp& other) { Assign(other); }
    TQuickMenuProp& operator=(const TQuickMenuProp& other) {
        Assign(other);
        return *this;
    }
    void Assign(const TQuickMenuProp& other);

    TFont ItemFont, SymbolFont;
    TColor BorderColor = 0;
    TColor BackColor = 0, TextColor = 0, SelectedBackColor = 0, SelectedTextColor = 0, DisabledTextColor = 0,
           HeaderBackColor = 0, HeaderTextColor = 0;
    int AlphaValue = 251;  // 255 = opaque
    int AlphaStep = 22;    // lost per level below the active window
    RECT Margins{0, 0, 0, 2};
    int MinWidth = 0;
    int ItemExtraHeight = 5;
    int TextIndent = 0;
    int BorderWidth = 2;
    int ColumnGap = 1;
    int CheckGutter = 16, NoCheckGutter = 3;
    int ArrowGutter = 17, NoArrowGutter = 8;
    int HeaderIndent = 3;  // negative: TextIndent
    int HeaderExtraHeight = 3;
    int SeparatorHeight = 6;  // a separator is one pixel more
    int ShortcutGap = 20;

    // mode 1 blends disabled text and headers from the two; mode 0 has black headers.
    void SetColors(TColor back, TColor selected, int mode);
    // The hue and saturation of tint over the current lightness.
    void Recolor(TColor tint);
    TMenuMetrics Metrics() const;
};

// The process-wide default record (made on first use); level 0 copies it.
TQuickMenuProp& DefaultMenuProp();

enum TQuickPopupOption : unsigned {
    poHideGutter = 1,
    poHideSubArrows = 2,
    poMultiAlphaBlend = 4,
    poSingleColumn = 8,
    poScrollOnMouseWheel = 16,
};
using TQuickPopupOptions = unsigned;

class TQuickPopupMenu;

// One open level.
class TQuickPopupMenuWindow : public TCustomWPForm, public TQuickPopupWindowBase {
public:
    TQuickPopupMenuWindow(TQuickPopupMenu* menu, int level, TMenuItem* parentItem);
    ~TQuickPopupMenuWindow() override;

    TQuickPopupMenu* Menu() const { return FMenu; }
    int Level() const { return FLevel; }
    TMenuItem* ParentItem() const { return FParentItem; }
    TQuickMenuProp Prop;
    bool ShowGutter() const { return FShowGutter; }
    bool ShowArrows() const { return FShowArrows; }
    TNumBar* ScrollBar() const { return FScrollBar; }
    const TMenuLayout& Layout() const { return FLayout; }
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Item(int i) const;
    int IndexOf(const TMenuItem* item) const;
    // Screen rectangle of a child, as shown (scrolled).
    RECT ItemScreenRect(int i);
    int Selected() const { return FSelected; }
    TMenuItem* SelectedItem() const { return Item(FSelected); }
    TMenuItem* OpenSubmenu() const { return FOpenSubmenu; }
    void SetOpenSubmenu(TMenuItem* item) { FOpenSubmenu = item; }
    int ScrollOffset() const { return FScrollOffset; }
    // The opacity last given (255 = opaque).
    int Alpha() const { return FAlpha; }
    void SetAlpha(int alpha);

    // Top-most and shown, without taking the activation.
    void ShowNoActivate();
    // Lays the window out for its children at the requested screen point.
    void LayoutAt(int x, int y);
    void Select(int item, bool scrollIntoView, bool makeActive);
    // Client coordinates; -1 for none.
    int ItemAt(int x, int y) const;
    void Recolor(TColor tint) override { Prop.Recolor(tint); }

    void PaintWindow(HDC dc) override;

protected:
    void CreateParams(TCreateParams& p) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    struct TItemRecord {
        TMenuItem* Item;
        TMenuItemKind Kind;
        TQuickMenuItemFlags Flags;
        bool Selectable;
    };
    void ScrollBarChange(TObject*);
    void DrawItem(HDC dc, int i, int dx);
    void InvalidateItem(int i);
    RECT ItemArea() const;

    TQuickPopupMenu* FMenu;
    int FLevel;
    TMenuItem* FParentItem;
    TNumBar* FScrollBar;
    bool FShowGutter = true, FShowArrows = true;
    std::vector<TItemRecord> FItems;
    TMenuLayout FLayout;
    int FSelected = -1;
    TMenuItem* FOpenSubmenu = nullptr;
    int FScrollOffset = 0;
    int FAlpha = 255;
};

using TOnCreateMenuItem = std::function<void(TQuickMenuItem* item)>;

class TQuickPopupMenu : public TQuickPopupBase {
public:
    TQuickPopupMenu();
    // Closes its windows.
    ~TQuickPopupMenu() override;

    TMenuItem& Items() { return FItems; }
    TQuickPopupOptions Options = poMultiAlphaBlend | poScrollOnMouseWheel;
    TNotifyEvent OnPopup;
    // Stored for the form; the menu reads neither.
    bool AutoHotkeys = true, AutoLineReduction = true;
    int HelpContext = 0;
    // F1 in an open menu: the help context of the selected item, its nearest parent
    // with one, or the menu's.
    std::function<void(TObject* sender, int helpContext)> OnHelp;
    // The monitor work area for a popup point; the system's by default.
    std::function<RECT(POINT)> WorkAreaAt;

    // The root's children from (x, y) (screen); returns when the menu has closed.
    void Popup(int x, int y) override { PopupAt(x, y, nullptr, nullptr); }
    // item: a root other than the menu's own items; control: the owner.
    void PopupAt(int x, int y, TMenuItem* item, TControl* control);
    TQuickPopupMenuWindow* OpenWindow(TMenuItem* item, int x, int level, int y);
    // With the windows above it; nullptr is the first window.
    void CloseWindow(TQuickPopupMenuWindow* window = nullptr);
    void Activate(TMenuItem* item, bool closeIfUnusable, bool doubleClick);

    int WindowCount() const { return FWindows.Count(); }
    TQuickPopupMenuWindow* Window(int i) const { return static_cast<TQuickPopupMenuWindow*>(FWindows.Get(i)); }
    TQuickPopupMenuWindow* TopWindow() const { return Window(FWindows.Count() - 1); }
    TQuickPopupMenuWindow* ActiveWindow() const { return FActive; }
    // Marks the window the mouse is over; the levels below fade.
    void SetActiveWindow(TQuickPopupMenuWindow* window);
    // The window that shows item among its children, or nullptr.
    TQuickPopupMenuWindow* WindowOf(const TMenuItem* item) const;
    bool LoopActive() const { return FLoopActive; }
    bool IgnoreFirstUp() const { return FIgnoreFirstUp; }
    TControl* Owner() const { return FOwner; }
    TMenuItem* Root() const { return FRoot; }
    POINT PopupPoint() const { return FPopupPoint; }
    // The submenu timer (while open) and the item it runs for.
    TTimer* SubmenuTimer() const { return FTimer.get(); }
    TMenuItem* SubmenuTimerItem() const { return FTimerItem; }
    // The menu whose windows are open, if any.
    static TQuickPopupMenu* OpenMenu();
    // Sets every window's opacity by the active window.
    void UpdateTranslucency();

private:
    friend class TQuickPopupMenuWindow;
    friend LRESULT CALLBACK QuickMenuCallWndHook(int, WPARAM, LPARAM);
    friend LRESULT CALLBACK QuickMenuMouseHook(int, WPARAM, LPARAM);
    enum class TButton { None, Left, Right };

    void RunLoop();
    void HandleMessage(MSG& m);
    void HandleKey(WORD key);
    void HandleMouse(MSG& m);
    void StartTimer(TMenuItem* item);
    void StopTimer();
    void TimerTick(TObject*);
    void CloseAbove(TQuickPopupMenuWindow* window);
    void CloseAll() { CloseWindow(nullptr); }
    void RequestClose();
    void Click(TMenuItem* item);
    void ShowHelp();
    TQuickPopupMenuWindow* WindowAtScreen(POINT p) const;
    void RemoveHooks();

    TMenuItem FItems;
    TQuickList FWindows;
    TControl* FOwner = nullptr;
    HWND FOwnerWindow = nullptr;
    TMenuItem* FRoot = nullptr;
    TQuickPopupMenuWindow* FActive = nullptr;
    std::unique_ptr<TTimer> FTimer;
    TMenuItem* FTimerItem = nullptr;
    HWND FPreviousActive = nullptr;
    POINT FPopupPoint{0, 0};
    bool FLoopActive = false;
    bool FCloseRequested = false;
    TButton FButtonDown = TButton::None;
    bool FIgnoreFirstUp = false;
    HHOOK FCallWndHook = nullptr, FMouseHook = nullptr;
    // Cleared when the menu goes, so that a loop it ran touches nothing of it after.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Splits entries at the process-wide path separator ("\" unless changed).
const std::string& MenuPathSeparator();
void SetMenuPathSeparator(const std::string& separator);

// Adds an item per string below parent: mode 1 makes each path element a submenu,
// mode 0 a titled separator ("-" + element) followed by its items. Item i gets tag
// tagBase + i and onClick, is the default item when its caption reads "DEFAULT" in
// any case, and shows "&" and a leading "-" as text unless its caption is exactly "-".
void BuildMenuFromStrings(TMenuItem& parent, const std::vector<std::string>& strings, int mode,
                          const TOnCreateMenuItem& onCreate, const TNotifyEvent& onClick, int tagBase);
