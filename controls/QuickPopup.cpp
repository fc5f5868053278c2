// The popup menu: opening and closing levels, the modal loop with its keys, mouse,
// wheel and submenu timer, and the posting of the chosen item's command.
#include "controls/QuickPopup.h"

#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/module.h"

namespace {

// The menu whose modal loop is running: PopupAt sets it, and PopupAt's return or the menu's
// destructor clears it. The two hooks read it to request a close, and a new PopupAt on another
// menu closes this one first.
TQuickPopupMenu* gOpenMenu = nullptr;

// Every menu from construction to destruction. PopupListProc uses it to check that a posted item
// still belongs to a live menu, and PopupAt uses it to fire OnPopup on other menus that hold a
// foreign root.
std::set<TQuickPopupMenu*>& LiveMenus() {
    static std::set<TQuickPopupMenu*> menus;
    return menus;
}

// Shared by every later BuildMenuFromStrings call; SetMenuPathSeparator replaces it.
std::string& PathSeparator() {
    static std::string separator = "\\";
    return separator;
}

// Depth-first search by pointer identity, with the tree's own node counted as a match. Each
// candidate is only compared, so an item pointer that may be stale is never dereferenced here.
bool Contains(TMenuItem& tree, const TMenuItem* item) {
    if (&tree == item) return true;
    for (int i = 0; i < tree.Count(); ++i)
        if (Contains(*tree.Items(i), item)) return true;
    return false;
}

// The popup list window: commands posted by a closing menu come back here as the
// chosen item's click, once the menu's loop has given control back. An item is
// clicked only while a live menu still holds it.
std::map<WPARAM, TMenuItem*>& PendingCommands() {
    // Keyed by the ids Click hands out; an entry is erased on its first delivery, so each posted
    // command clicks at most once.
    static std::map<WPARAM, TMenuItem*> pending;
    return pending;
}

// Only WM_COMMAND is handled; other messages go to DefWindowProcA. An id with no pending entry is
// ignored. An exception from the item's click goes to the application's handler with the item as
// the sender.
LRESULT CALLBACK PopupListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_COMMAND) return DefWindowProcA(h, msg, wp, lp);
    auto it = PendingCommands().find(wp);
    if (it == PendingCommands().end()) return 0;
    TMenuItem* item = it->second;
    PendingCommands().erase(it);
    bool live = false;
    // Every live menu is searched, so an item whose menu was destroyed between posting and
    // delivery is dropped before anything reads it.
    for (TQuickPopupMenu* m : LiveMenus()) live = live || Contains(m->Items(), item);
    if (!live) return 0;
    try {
        item->Click();
    } catch (...) {
        Application().HandleException(item);
    }
    return 0;
}

HWND PopupListWindow() {
    // The static lambda registers the class and creates the window once, on first use.
    // HWND_MESSAGE makes it a message-only window that is never shown.
    static HWND window = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PopupListProc;
        wc.hInstance = CodeModule();
        wc.lpszClassName = "TQuickPopupList";
        RegisterClassA(&wc);
        return CreateWindowExA(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, CodeModule(),
                               nullptr);
    }();
    return window;
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A snapshot of the top window's items for the key helpers. Any non-Normal kind counts as a
// separator, so titled separators are skipped the same way as plain ones.
std::vector<TMenuKeyItem> KeyItemsOf(const TQuickPopupMenuWindow& w) {
    std::vector<TMenuKeyItem> items;
    for (int i = 0; i < w.ItemCount(); ++i) {
        const TMenuItem* it = w.Item(i);
        TMenuKeyItem k;
        k.Selectable = MenuItemSelectable(it);
        k.Enabled = it->Enabled;
        k.Visible = it->Visible;
        k.Separator = MenuItemKind(it) != TMenuItemKind::Normal;
        k.NormalCaption = (MenuItemFlags(it) & qmfNormalCaption) != 0;
        k.Caption = it->Caption;
        items.push_back(k);
    }
    return items;
}

}  // namespace

// Thread-local WH_CALLWNDPROC hook. An application activation change or the owner window's
// WM_DESTROY only requests a close; the loop does the closing on its next pass.
LRESULT CALLBACK QuickMenuCallWndHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && gOpenMenu) {
        const auto* c = reinterpret_cast<const CWPSTRUCT*>(lp);
        if (c->message == WM_ACTIVATEAPP) gOpenMenu->RequestClose();
        if (c->message == WM_DESTROY && c->hwnd == gOpenMenu->FOwnerWindow) gOpenMenu->RequestClose();
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// For WH_MOUSE, wp carries the message id, so a non-client button press on any window of this
// thread closes the open menu.
LRESULT CALLBACK QuickMenuMouseHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && gOpenMenu && (wp == WM_NCLBUTTONDOWN || wp == WM_NCRBUTTONDOWN || wp == WM_NCMBUTTONDOWN))
        gOpenMenu->RequestClose();
    return CallNextHookEx(nullptr, code, wp, lp);
}

const std::string& MenuPathSeparator() { return PathSeparator(); }
void SetMenuPathSeparator(const std::string& separator) { PathSeparator() = separator; }

// Registering in LiveMenus lets posted clicks and foreign roots find this menu.
TQuickPopupMenu::TQuickPopupMenu() : FWindows(true) { LiveMenus().insert(this); }

// Clearing FAlive first lets a RunLoop or PopupAt still on the stack see that the menu is gone and
// return without touching it. Windows are deleted directly rather than through CloseWindow.
TQuickPopupMenu::~TQuickPopupMenu() {
    *FAlive = false;
    LiveMenus().erase(this);
    while (FWindows.Count() > 0) {
        auto* w = static_cast<TQuickPopupMenuWindow*>(FWindows.Pop());
        delete w;
    }
    RemoveHooks();
    if (FLoopActive) {
        // The loop that ran it returns without touching it: give back what it took here.
        Screen().Cursor = crDefault;
        ShowCaret(nullptr);
    }
    if (gOpenMenu == this) gOpenMenu = nullptr;
}

TQuickPopupMenu* TQuickPopupMenu::OpenMenu() { return gOpenMenu; }

// An item's window is the one whose ParentItem is the item's parent. The search runs from level 0
// up, and the first match wins.
TQuickPopupMenuWindow* TQuickPopupMenu::WindowOf(const TMenuItem* item) const {
    if (!item) return nullptr;
    for (int i = 0; i < FWindows.Count(); ++i)
        if (Window(i)->ParentItem() == item->Parent()) return Window(i);
    return nullptr;
}

// The search runs from the top level down, so where windows overlap the higher level wins. Windows
// without a handle never match.
TQuickPopupMenuWindow* TQuickPopupMenu::WindowAtScreen(POINT p) const {
    for (int i = FWindows.Count() - 1; i >= 0; --i) {
        TQuickPopupMenuWindow* w = Window(i);
        RECT r;
        if (w->HandleAllocated() && GetWindowRect(w->Handle(), &r) && PtInRect(&r, p)) return w;
    }
    return nullptr;
}

void TQuickPopupMenu::PopupAt(int x, int y, TMenuItem* item, TControl* control) {
    if (gOpenMenu && gOpenMenu != this) gOpenMenu->CloseAll();
    // A menu that already has windows open ignores a second popup request instead of running a
    // nested loop.
    if (FWindows.Count() > 0) return;
    if (control) FOwner = control;
    // With a foreign root, each other live menu that contains it gets this owner and its OnPopup,
    // so those handlers can update items before they show. A disabled root opens nothing.
    if (item) {
        for (TQuickPopupMenu* m : LiveMenus()) {
            if (m == this || !Contains(m->Items(), item)) continue;
            m->FOwner = FOwner;
            if (m->OnPopup) m->OnPopup(m);
        }
        if (!item->Enabled) return;
        FRoot = item;
    } else {
        if (OnPopup) OnPopup(this);
        FRoot = &FItems;
    }
    // A copy of the alive flag is kept on the stack, because the menu may be destroyed inside
    // RunLoop and its own FAlive would then be gone.
    const std::shared_ptr<bool> alive = FAlive;
    // Each popup gets a fresh timer, disabled until StartTimer arms it.
    FTimer = std::make_unique<TTimer>();
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this](TObject* s) { TimerTick(s); };
    FTimerItem = nullptr;
    FPreviousActive = GetActiveWindow();
    FOwnerWindow = nullptr;
    if (FOwner)
        if (TWinControl* w = FOwner->WindowControl(); w && w->HandleAllocated()) FOwnerWindow = w->Handle();
    // With no owner control handle, the previously active window becomes the one whose destruction
    // closes the menu.
    if (!FOwnerWindow) FOwnerWindow = FPreviousActive;
    Screen().Cursor = crArrow;
    FPopupPoint = POINT{x, y};
    FButtonDown = TButton::None;
    FCloseRequested = false;
    FActive = nullptr;
    gOpenMenu = this;

    TQuickPopupMenuWindow* first = OpenWindow(FRoot, x, 0, y);
    // If another window holds the mouse capture, it is moved to the first menu window.
    if (HWND capture = GetCapture(); capture && first->HandleAllocated() && capture != first->Handle())
        SetCapture(first->Handle());
    RECT r{};
    if (first->HandleAllocated()) GetWindowRect(first->Handle(), &r);
    // The window rectangle is shrunk by twice the border width on each side. For example, with
    // BorderWidth 2 the inset is 4 pixels.
    const int shrink = 2 * first->Prop.BorderWidth;
    InflateRect(&r, -shrink, -shrink);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The button release that follows the opening press must not pick an item. This applies when
    // the right button is down, or when the left is down with the cursor already inside the
    // window.
    FIgnoreFirstUp = GetKeyState(VK_RBUTTON) < 0 || (GetKeyState(VK_LBUTTON) < 0 && PtInRect(&r, cursor));
    // Both hooks are scoped to this thread; RemoveHooks takes them off when the loop ends or the
    // last window closes.
    FCallWndHook = SetWindowsHookExA(WH_CALLWNDPROC, QuickMenuCallWndHook, nullptr, GetCurrentThreadId());
    FMouseHook = SetWindowsHookExA(WH_MOUSE, QuickMenuMouseHook, nullptr, GetCurrentThreadId());

    RunLoop();
    // Here the shared flag is false only after the destructor ran, so no member may be read.
    if (!*alive) return;  // destroyed while open: nothing of it may be touched
    FTimer.reset();
    FTimerItem = nullptr;
    FRoot = nullptr;
    Screen().Cursor = crDefault;
    if (gOpenMenu == this) gOpenMenu = nullptr;
}

// Handles are nulled afterwards, so later calls from CloseWindow, RunLoop and the destructor do
// nothing.
void TQuickPopupMenu::RemoveHooks() {
    if (FCallWndHook) UnhookWindowsHookEx(FCallWndHook);
    if (FMouseHook) UnhookWindowsHookEx(FMouseHook);
    FCallWndHook = FMouseHook = nullptr;
}

void TQuickPopupMenu::RequestClose() {
    FCloseRequested = true;
    // Only sets a flag: the closing happens in RunLoop's check. The posted WM_NULL gives the loop
    // a message to retrieve so it comes round to that check.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void TQuickPopupMenu::RunLoop() {
    const std::shared_ptr<bool> alive = FAlive;
    // The loop runs only if PopupAt managed to open a window; CloseWindow clears this flag when
    // the last window goes.
    FLoopActive = FWindows.Count() > 0;
    HideCaret(nullptr);
    while (FLoopActive) {
        // Checked before each message. A destroyed owner window also drops FOwner.
        if (FCloseRequested || (FOwnerWindow && !IsWindow(FOwnerWindow))) {
            if (FOwnerWindow && !IsWindow(FOwnerWindow)) FOwner = nullptr;
            CloseAll();
            break;
        }
        MSG m;
        // When the queue is empty, the application's idle processing runs; it may destroy the
        // menu, hence the alive check before looping again.
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            Application().Idle();
            if (!*alive) return;
            continue;
        }
        // The menu closes and the quit is posted again, so the outer message loop also ends.
        if (m.message == WM_QUIT) {
            CloseAll();
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        HandleMessage(m);
        if (!*alive) return;
    }
    if (FWindows.Count() > 0) CloseAll();
    FLoopActive = false;
    RemoveHooks();
    ShowCaret(nullptr);
}

void TQuickPopupMenu::HandleMessage(MSG& m) {
    switch (m.message) {
        // While a menu is open, context-menu requests are swallowed.
        case WM_CONTEXTMENU:
            return;
        // These close the whole menu, but the message is still dispatched to its window.
        case WM_CLOSE:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            CloseAll();
            TranslateMessage(&m);
            DispatchMessageA(&m);
            return;
        default:
            break;
    }
    // Key messages are never dispatched while open. Key downs go to HandleKey, releasing Alt
    // closes the menu, and all others are dropped.
    if (IsKeyMessage(m.message)) {
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
            HandleKey(static_cast<WORD>(m.wParam));
        else if ((m.message == WM_KEYUP || m.message == WM_SYSKEYUP) && m.wParam == VK_MENU)
            CloseAll();
        return;
    }
    if (IsMouseMessage(m.message)) {
        // Messages for child controls of a menu window, such as its number bar, are dispatched
        // normally.
        for (int i = 0; i < FWindows.Count(); ++i) {
            if (Window(i)->HandleAllocated() && IsChild(Window(i)->Handle(), m.hwnd)) {
                DispatchMessageA(&m);
                return;
            }
        }
        const bool wasOpen = FWindows.Count() > 0;
        HandleMouse(m);
        // A click outside closed the menu: it goes on to where it was aimed.
        if (wasOpen && FWindows.Count() == 0 && m.hwnd && IsWindow(m.hwnd))
            PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
        return;
    }
    // Everything else, timer messages included, is dispatched as usual, which is how TimerTick
    // runs inside the loop.
    TranslateMessage(&m);
    DispatchMessageA(&m);
}

// Keys act only on the top window, that is, the deepest open level.
void TQuickPopupMenu::HandleKey(WORD key) {
    TQuickPopupMenuWindow* top = TopWindow();
    if (!top) return;
    TMenuItem* selected = top->SelectedItem();
    switch (key) {
        case VK_RETURN:
            if (selected) Activate(selected, false, false);
            return;
        case VK_ESCAPE:
            CloseWindow(top);
            return;
        case VK_LEFT:
            // Left closes a submenu only above level 0 and when the window has one column or no
            // selection. Otherwise it falls through to moving a column left.
            if (top->Level() > 0 && (top->Layout().Columns.size() == 1 || !selected)) {
                CloseWindow(top);
                return;
            }
            break;
        case VK_RIGHT:
            // Right opens the selected item's submenu. Otherwise it falls through to the next
            // column.
            if (selected && selected->Count() > 0 && MenuItemSelectable(selected)) {
                Activate(selected, false, false);
                return;
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            // StepSelection returns -1 when no item can be stepped to, and the selection then
            // stays as it was.
            const int i = StepSelection(KeyItemsOf(*top), top->Selected(), key == VK_UP ? -1 : 1);
            if (i >= 0) top->Select(i, true, false);
            return;
        }
        case VK_F1:
            // F1 brings help only when Shift is not held.
            if (GetKeyState(VK_SHIFT) >= 0) ShowHelp();
            return;
        default: {
            // A match.Item of -1 means no item has that accelerator. Activate is set when the
            // match should also run the item, not only select it.
            const TAcceleratorMatch match = FindAccelerator(KeyItemsOf(*top), top->Selected(), AcceleratorKeyChar(key));
            if (match.Item < 0) return;
            top->Select(match.Item, true, false);
            if (match.Activate) Activate(top->Item(match.Item), false, false);
            return;
        }
    }
    // Left or right to the next column.
    const int i = ColumnSelection(top->Layout(), KeyItemsOf(*top), top->Selected(), key == VK_LEFT ? -1 : 1);
    if (i >= 0) top->Select(i, true, false);
}

void TQuickPopupMenu::ShowHelp() {
    TQuickPopupMenuWindow* top = TopWindow();
    int context = 0;
    // The walk stops at the first non-zero context, going from the selected item up through its
    // parents.
    for (TMenuItem* it = top ? top->SelectedItem() : nullptr; it && !context; it = it->Parent())
        context = it->HelpContext;
    if (!context) context = HelpContext;
    if (context && OnHelp) OnHelp(this, context);
}

void TQuickPopupMenu::HandleMouse(MSG& m) {
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    // Wheel messages already carry screen coordinates; other mouse messages are client coordinates
    // of m.hwnd.
    if (m.message != WM_MOUSEWHEEL && m.hwnd) ClientToScreen(m.hwnd, &p);
    TQuickPopupMenuWindow* w = WindowAtScreen(p);
    POINT c = p;
    if (w) ScreenToClient(w->Handle(), &c);
    const int index = w ? w->ItemAt(c.x, c.y) : -1;
    TMenuItem* item = w ? w->Item(index) : nullptr;
    switch (m.message) {
        case WM_MOUSEMOVE:
            if (!w) return;
            // Hovering a window makes it the active level, which resets selections below and
            // refreshes the fading.
            SetActiveWindow(w);
            w->Select(index, false, false);
            if (!item) return;
            // A submenu item that is not already open starts the timer to open it. A plain item
            // while some submenu is open starts the timer to close that submenu.
            if (item->Count() > 0) {
                if (item != w->OpenSubmenu()) StartTimer(item);
            } else if (w->OpenSubmenu()) {
                StartTimer(item);
            }
            return;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            // A press inside records the button for the later release; a press outside any window
            // closes the menu.
            if (w)
                FButtonDown = m.message == WM_LBUTTONDOWN ? TButton::Left : TButton::Right;
            else
                CloseAll();
            return;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            if (w) FButtonDown = m.message == WM_LBUTTONDBLCLK ? TButton::Left : TButton::Right;
            // doubleClick lets Activate run a submenu's default child.
            if (item)
                Activate(item, false, true);
            else
                CloseAll();
            return;
        // The middle button closes the window under it together with those above.
        case WM_MBUTTONUP:
            if (w)
                CloseWindow(w);
            else
                CloseAll();
            return;
        case WM_MOUSEWHEEL: {
            TQuickPopupMenuWindow* top = TopWindow();
            if (!(Options & poScrollOnMouseWheel) || !top || !top->ScrollBar()->Visible()) return;
            TNumBar* bar = top->ScrollBar();
            // One wheel notch up, with delta 120, moves the bar's position back by 120.
            bar->SetPositionEx(bar->Position() - GET_WHEEL_DELTA_WPARAM(m.wParam), true, true);
            return;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (GetCapture()) ReleaseCapture();
            // Only the release after the opening press is swallowed; the flag is then cleared.
            if (FIgnoreFirstUp) {
                FIgnoreFirstUp = false;
                return;
            }
            if (item)
                Activate(item, false, false);
            else if (FButtonDown != TButton::None)
                CloseAll();
            return;
        default:
            return;
    }
}

void TQuickPopupMenu::StartTimer(TMenuItem* item) {
    // The same item already counting down keeps its countdown, so repeated mouse moves do not
    // restart it.
    if (!FTimer || (FTimer->Enabled() && FTimerItem == item)) return;
    FTimerItem = item;
    FTimer->SetEnabled(false);
    // The interval is 300 for an item with children (opening) and 450 otherwise (closing).
    FTimer->SetInterval(item->Count() > 0 ? 300 : 450);
    FTimer->SetEnabled(true);
}

void TQuickPopupMenu::StopTimer() {
    if (FTimer) FTimer->SetEnabled(false);
}

// The item is taken and cleared before acting. A plain item closes the windows above its own; an
// item with children opens through Activate.
void TQuickPopupMenu::TimerTick(TObject*) {
    StopTimer();
    TMenuItem* item = FTimerItem;
    FTimerItem = nullptr;
    if (!item) return;
    if (item->Count() == 0) {
        if (TQuickPopupMenuWindow* w = WindowOf(item)) CloseAbove(w);
    } else {
        Activate(item, false, false);
    }
}

void TQuickPopupMenu::SetActiveWindow(TQuickPopupMenuWindow* window) {
    if (window == FActive) return;
    FActive = window;
    // A pending timer for an item in another window stops, so leaving a submenu item cancels its
    // opening.
    if (FTimerItem && WindowOf(FTimerItem) != window) StopTimer();
    // Only windows below the new active one lose their selection, and not when the selection is
    // their open submenu. With a null window every window is visited.
    for (int i = 0; i < FWindows.Count() && Window(i) != window; ++i) {
        TQuickPopupMenuWindow* below = Window(i);
        if (below->SelectedItem() != below->OpenSubmenu()) below->Select(-1, false, false);
    }
    UpdateTranslucency();
}

// Each window's own alpha and step go to LevelAlphas. An index of -1 means no window is active.
void TQuickPopupMenu::UpdateTranslucency() {
    std::vector<int> own, steps;
    int active = -1;
    for (int i = 0; i < FWindows.Count(); ++i) {
        own.push_back(Window(i)->Prop.AlphaValue);
        steps.push_back(Window(i)->Prop.AlphaStep);
        if (Window(i) == FActive) active = i;
    }
    const std::vector<int> alphas = LevelAlphas(own, steps, active, (Options & poMultiAlphaBlend) != 0);
    for (int i = 0; i < FWindows.Count(); ++i) Window(i)->SetAlpha(alphas[static_cast<size_t>(i)]);
}

TQuickPopupMenuWindow* TQuickPopupMenu::OpenWindow(TMenuItem* item, int x, int level, int y) {
    TQuickPopupMenuWindow* above = TopWindow();
    auto* w = new TQuickPopupMenuWindow(this, level, item);
    FWindows.Add(w);
    // The look is copied from the level above, or from the default at level 0. OnOpenWindow may
    // change it before the colours, layout and alpha are applied from it.
    w->Prop = above ? above->Prop : DefaultMenuProp();
    if (OnOpenWindow) OnOpenWindow(this, *w);
    w->SetColor(w->Prop.BackColor);
    w->ScrollBar()->SetColor(w->Prop.BackColor);
    w->ScrollBar()->SetBevelDepth(52);
    // Layout comes before the handle is made and the alpha before showing, so the window first
    // appears already sized and faded.
    w->LayoutAt(x, y);
    w->HandleNeeded();
    w->SetAlpha(w->Prop.AlphaValue);
    UpdateTranslucency();
    w->ShowNoActivate();
    // Marks the item as open in its own window, which HandleMouse and Activate compare against.
    if (TQuickPopupMenuWindow* parent = WindowOf(item)) parent->SetOpenSubmenu(item);
    return w;
}

void TQuickPopupMenu::CloseAbove(TQuickPopupMenuWindow* window) {
    const int i = FWindows.IndexOf(window);
    // Closing the window just above also closes every one higher.
    if (i >= 0 && i + 1 < FWindows.Count()) CloseWindow(Window(i + 1));
}

void TQuickPopupMenu::CloseWindow(TQuickPopupMenuWindow* window) {
    if (FWindows.Count() == 0) return;
    if (!window) window = Window(0);
    const int index = FWindows.IndexOf(window);
    if (index < 0) return;
    while (FWindows.Count() > index + 1) CloseWindow(TopWindow());
    FWindows.Delete(index);
    // Removing from the list first means this lookup finds the parent level, whose open-submenu
    // mark is then cleared.
    if (TQuickPopupMenuWindow* parent = WindowOf(window->ParentItem()))
        if (parent->OpenSubmenu() == window->ParentItem()) parent->SetOpenSubmenu(nullptr);
    // A timer whose item's window is now gone must not fire.
    if (FTimerItem && WindowOf(FTimerItem) == nullptr) {
        StopTimer();
        FTimerItem = nullptr;
    }
    if (FActive == window) {
        FActive = TopWindow();
        UpdateTranslucency();
    }
    delete window;
    // Closing the last window ends the loop and unhooks at once, even when the close starts
    // outside HandleMessage.
    if (FWindows.Count() == 0 && FLoopActive) {
        StopTimer();
        RemoveHooks();
        FLoopActive = false;
    }
}

// The click is deferred through the message-only window: the item's OnClick runs after the loop
// returns, not while the menu is open. Ids count up from 1.
void TQuickPopupMenu::Click(TMenuItem* item) {
    static WPARAM next = 1;
    const WPARAM id = next++;
    PendingCommands()[id] = item;
    PostMessageA(PopupListWindow(), WM_COMMAND, id, 0);
}

void TQuickPopupMenu::Activate(TMenuItem* item, bool closeIfUnusable, bool doubleClick) {
    if (!item) return;
    const bool selectable = MenuItemSelectable(item);
    TQuickPopupMenuWindow* w = WindowOf(item);
    TMenuItem* defaultChild = nullptr;
    for (int i = 0; i < item->Count(); ++i)
        if (item->Items(i)->Default) defaultChild = item->Items(i);
    if (selectable && item->Count() == 0) {
        Click(item);
        CloseAll();
    } else if (selectable && doubleClick && defaultChild && MenuItemSelectable(defaultChild)) {
        Click(defaultChild);
        CloseAll();
    } else if (selectable && w && w->OpenSubmenu() != item) {
        CloseAbove(w);
        // The submenu opens at the item's right edge, raised by the border width and top margin so
        // its first item lines up. With border 2 and top margin 0 it opens at r.top - 2.
        const RECT r = w->ItemScreenRect(w->IndexOf(item));
        OpenWindow(item, r.right, w->Level() + 1, r.top - w->Prop.BorderWidth - w->Prop.Margins.top);
        MSG m;
        PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
    } else if (!selectable && closeIfUnusable) {
        CloseAll();
    }
    // Activation goes back to the window active before the popup if something took it.
    if (FPreviousActive && IsWindow(FPreviousActive) && GetActiveWindow() != FPreviousActive)
        ::SetActiveWindow(FPreviousActive);
}

namespace {

// The submenu named caption among parent's items that have children, or a new one
// after them.
TMenuItem* SubmenuOf(TMenuItem& parent, const std::string& caption) {
    // The insertion point follows the last item with children. For example, with [A(sub), x,
    // B(sub), y], a new "C" goes to index 3.
    int after = 0;
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* it = parent.Items(i);
        if (it->Count() == 0) continue;
        if (it->Caption == caption) return it;
        after = i + 1;
    }
    auto* item = new TQuickMenuItem(caption);
    item->Flags = qmfNormalCaption;
    parent.Insert(after, item);
    return item;
}

// The position after the items that follow the titled separator "-" + caption
// (appended when missing).
int TitleEnd(TMenuItem& parent, const std::string& caption) {
    // For [-T, a, b, -U], "T" gives at = 0 and end = 3, the slot before -U.
    const std::string title = "-" + caption;
    int at = -1;
    for (int i = 0; i < parent.Count() && at < 0; ++i) {
        TMenuItem* it = parent.Items(i);
        if (MenuItemKind(it) != TMenuItemKind::Normal && it->Caption == title) at = i;
    }
    if (at < 0) {
        parent.Add(new TQuickMenuItem(title));
        // A missing title is appended, and its items go after it at the end.
        return parent.Count();
    }
    int end = at + 1;
    while (end < parent.Count() && MenuItemKind(parent.Items(end)) == TMenuItemKind::Normal) ++end;
    return end;
}

}  // namespace

void BuildMenuFromStrings(TMenuItem& parent, const std::vector<std::string>& strings, int mode,
                          const TOnCreateMenuItem& onCreate, const TNotifyEvent& onClick, int tagBase) {
    TMenuItem* target = &parent;
    // Target and position are recomputed only when a string's path differs from the one before.
    // Consecutive strings with the same path therefore land in order at one spot.
    int position = parent.Count();
    std::string previousPath;
    bool first = true;
    for (size_t i = 0; i < strings.size(); ++i) {
        const TMenuPath path = SplitMenuPath(strings[i], MenuPathSeparator());
        if (first || path.Path != previousPath) {
            target = &parent;
            if (mode == 1) {
                for (const std::string& e : path.Elements) target = SubmenuOf(*target, e);
                position = target->Count();
            } else {
                position = parent.Count();
                // In mode 0 every title sits directly in parent, and the last element's TitleEnd
                // decides the position.
                for (const std::string& e : path.Elements) position = TitleEnd(parent, e);
            }
            previousPath = path.Path;
            first = false;
        }
        auto* item = new TQuickMenuItem(path.Caption);
        item->Default = Upper(path.Caption) == "DEFAULT";
        // Only an exact "-" becomes an item without qmfNormalCaption.
        item->Flags = path.Caption == "-" ? 0u : unsigned{qmfNormalCaption};
        item->Tag = tagBase + static_cast<int>(i);
        item->OnClick = onClick;
        if (onCreate) onCreate(item);
        // The position is clamped to the end in case it runs past the target's current count.
        target->Insert(std::min(position, target->Count()), item);
        ++position;
    }
}
