// The window-class layer: controls with bounds and parent, windowless (graphic)
// controls painted by their parent, windowed controls, forms, the application
// object and the screen. Only what the owner-drawn control library needs.
//
// Who owns what:
// - A control belongs to its parent. Deleting a windowed control deletes its children
//   first, topmost first, while its window still exists; children are made with new.
// - A child deleted before its parent takes itself out of the parent's list and out of
//   the application's mouse tracking, so the parent never deletes it again.
// - SetParent(nullptr) gives the control back to the caller, who must delete it. It
//   leaves the parent's list; a windowed one loses its window (and its children theirs)
//   and makes a top-level one when next asked; the mouse tracking lets go of it and of
//   everything inside it, telling it that its capture was taken and the mouse left.
//   SetParent(other) does the same, then hands the control to the other parent; a
//   windowed one gets its window there at once when that parent has one.
// - A control without parent (a form, or one placed in a foreign window with
//   SetParentWindow) belongs to whoever made it. Application() and Screen() are the
//   process's own.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/canvas.h"

class TObject {
public:
    virtual ~TObject() = default;
};

class TControl;
class TWinControl;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;
TShiftState ShiftFromKeys(WPARAM keys);  // MK_* flags plus the Alt key state

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton, TShiftState, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState)>;

// Cursor ids: negative ones are the system's, positive ones come from the
// application (the screen's cursor table).
using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
                  crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crNo = -18, crHandPoint = -21,
                  crSizeAll = -22;

enum TControlStyleFlag : unsigned {
    csOpaque = 1,        // paints its whole bounds; excluded from the parent's clip
    csCaptureMouse = 2,  // a button press captures the mouse until release
    csClickEvents = 4,   // a release inside after a press inside clicks
    csDoubleClicks = 8,  // double clicks arrive as such (else as presses)
    csAcceptsControls = 16,
};

// The mouse button that picks an item of an open popup menu.
enum class TTrackButton { tbRightButton, tbLeftButton };

class TPopupMenu {
public:
    virtual ~TPopupMenu() = default;
    // Screen coordinates; runs until the menu closes.
    virtual void Popup(int x, int y) = 0;
    TTrackButton TrackButton = TTrackButton::tbRightButton;
    // The control the menu was last opened for (not owned).
    TControl* PopupComponent = nullptr;
};

class TControl : public TObject {
public:
    TControl();
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    // Visible itself and every parent up to a window that is shown.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);

    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    TFont& Font() { return FFont; }

    int Tag = 0;
    std::string Hint;
    bool ShowHint = false;
    TPopupMenu* PopupMenu = nullptr;
    TCursor Cursor = crDefault;
    unsigned ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;

    // The area that takes the mouse, in the control's coordinates; may reach
    // beyond the bounds.
    virtual RECT GetClientRect() const { return RECT{0, 0, FWidth, FHeight}; }
    // The menu shown on a context-menu request.
    virtual TPopupMenu* GetPopupMenu() { return PopupMenu; }

    POINT ClientToScreen(POINT p) const;
    POINT ScreenToClient(POINT p) const;
    // Position of the control's (0,0) in the nearest window's client coordinates.
    POINT WindowOffset() const;
    // The nearest window control (itself when windowed).
    virtual TWinControl* WindowControl() { return FParent; }

    virtual void Invalidate();
    void Update();
    void Repaint() {
        Invalidate();
        Update();
    }
    virtual bool IsWindowed() const { return false; }

    bool MouseCapture() const;
    void SetMouseCapture(bool on);
    // Drops the click that the release of the current press would bring.
    void CancelClick() { FClicked = false; }

    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnClick, OnDblClick;

    // Mouse handling, coordinates in the control's own space; the base fires the events.
    virtual void MouseDown(TMouseButton b, TShiftState s, int x, int y);
    virtual void MouseMove(TShiftState s, int x, int y);
    virtual void MouseUp(TMouseButton b, TShiftState s, int x, int y);
    virtual void Click();
    virtual void DblClick();
    // Notifications from the application's mouse tracking.
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    // The mouse capture was taken away (by another window or by release).
    virtual void CaptureLost() {}
    virtual void ParentColorChanged();
    // The parent's font changed (TWinControl::FontChanged); controls that follow it take it.
    virtual void ParentFontChanged() {}
    // The parent window's client area changed size, before its OnResize.
    virtual void ParentResized() {}
    // Return or Escape pressed in a form: a default or cancel button takes it (true).
    virtual bool DialogKey(WORD) { return false; }
    // A character typed in a form that the focused window did not use (or typed with
    // Alt): a control whose accelerator it is takes it (true).
    virtual bool DialogChar(char) { return false; }
    // A context-menu request at this control, before its menu is looked up.
    virtual void ContextMenuRequested() {}
    // A control whose window shows its hint by itself (a system tooltip) gets no
    // hint window from the application.
    virtual bool ShowsOwnHint() const { return false; }

    // Paint message of a windowless control: dc has its origin at the control.
    virtual void PaintMessage(HDC) {}

protected:
    virtual void BoundsChanged() {}
    virtual void ColorChanged() {}
    void InvalidateControl(bool wasVisible, bool opaque);

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TWinControl* FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clBtnFace;
    bool FParentColor = false;
    TFont FFont;
    bool FClicked = false;

    friend class TWinControl;
    friend class TApplication;
};

class TGraphicControl : public TControl {
public:
    TCanvas& Canvas() { return FCanvas; }
    void PaintMessage(HDC dc) override;
    virtual void Paint() {}

protected:
    TCanvas FCanvas;
};

class TWinControl : public TControl {
public:
    TWinControl();
    ~TWinControl() override;

    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    void DestroyHandle();
    // For controls placed in a window that is not ours (a host's window).
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND h);

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int i) const { return FControls[static_cast<size_t>(i)]; }
    void BringToFront(TControl* c);
    // Topmost windowless child whose client rectangle holds p (client coordinates).
    TControl* ControlAtPos(POINT p, bool allowDisabled = false) const;

    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    void SetParent(TWinControl* parent) override;
    TWinControl* WindowControl() override { return this; }
    bool IsWindowed() const override { return true; }
    void Invalidate() override;
    // Keyboard focus. A windowed control takes it on SetFocus; one with TabStop also
    // when pressed with the mouse, and from Tab and Shift+Tab, which go through the
    // form's tab stops in creation order. The focused window gets the keys: the form's
    // KeyPreview first, then its own OnKeyDown/OnKeyUp, then Return and Escape go to
    // the form's DialogKey and Tab moves on.
    void SetFocus();
    bool Focused() const;
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool on);
    // Showing and enabled, so that it can take the focus.
    bool CanFocus() const;
    // Fired when the window gains (OnEnter) or loses (OnExit) the focus, after DoEnter/DoExit.
    TNotifyEvent OnEnter, OnExit;
    // Call after changing Font(): the window takes it and children that follow their
    // parent's font take it too.
    void FontChanged();
    bool DialogKey(WORD key) override;
    // Offered to the visible, enabled children in z-order, topmost last, until one takes it.
    bool DialogChar(char ch) override;

    // Paints the window's own content (not its windowless children) into dc.
    virtual void PaintWindow(HDC dc);
    // Window content plus windowless children, opaque children excluded from the clip.
    void PaintHandler(HDC dc);
    void PaintControls(HDC dc);

    TKeyEvent OnKeyDown, OnKeyUp;
    // Wheel turns (delta in WHEEL_DELTA units, screen position); handled = true stops
    // the message from going on to the parent window.
    std::function<void(TObject*, TShiftState, int delta, POINT pos, bool& handled)> OnMouseWheel;
    virtual bool MouseWheel(TShiftState s, int delta, POINT pos);
    virtual void KeyDown(WORD& key, TShiftState s);
    virtual void KeyUp(WORD& key, TShiftState s);
    virtual void KeyPress(char&) {}

    // The window procedure; subclasses handle what they need and pass the rest on.
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);

    static TWinControl* FromHandle(HWND h);

protected:
    struct TCreateParams {
        DWORD Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        DWORD ExStyle = 0;
        std::string Caption;
        HWND Owner = nullptr;  // of a top-level window
    };
    virtual void CreateParams(TCreateParams& p);
    virtual void CreateWnd();
    // Called once the window exists.
    virtual void HandleCreated() {}
    virtual void HandleDestroying() {}
    virtual LRESULT WMPaint(HDC dc);
    virtual LRESULT WMEraseBkgnd(HDC dc);
    void FillBackground(HDC dc);
    // A notification this control's window sent its parent (WM_COMMAND, WM_NOTIFY,
    // WM_CTLCOLOR*, WM_HSCROLL, WM_VSCROLL), handed back to it; true = handled, with result.
    virtual bool Reflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
    // Hands a child's notification to the child that sent it.
    bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    // The window's font changed (FontChanged).
    virtual void FontApplied() {}
    // The focus came (DoEnter) or went (DoExit): a control that shows it repaints here.
    virtual void DoEnter() {}
    virtual void DoExit() {}
    // Keys of this window: KeyPreview, own events, dialog keys, Tab. false = taken.
    bool KeyMessage(UINT msg, WPARAM wp);
    // WM_SETFOCUS and WM_KILLFOCUS.
    void FocusMessage(bool gained);

    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void DispatchMouse(UINT msg, WPARAM wp, LPARAM lp);

    HWND FHandle = nullptr;
    HWND FParentWindow = nullptr;
    bool FTabStop = false;
    // The procedure of a system window class that the window was subclassed from;
    // DefaultHandler passes what the control leaves to it.
    WNDPROC FDefWndProc = nullptr;
    std::vector<TControl*> FControls;  // z-order, bottom first
    friend class TControl;
    friend class TApplication;
    friend LRESULT CALLBACK VexWindowProc(HWND, UINT, WPARAM, LPARAM);
};

class TCustomControl : public TWinControl {
public:
    TCanvas& Canvas() { return FCanvas; }
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

protected:
    TCanvas FCanvas;
};

enum class TCloseAction { caNone, caHide, caFree };

// Modal results are the message-box answers (IDOK, IDCANCEL, ...).
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                       mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO;

enum class TFormBorderStyle { bsSizeable, bsDialog };
// Where the form goes each time it is shown.
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TWinControl {
public:
    TForm();
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& s);
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientSize(int w, int h);
    void Show();
    void Hide() { SetVisible(false); }
    // Asks CloseQuery; then a modal run ends with mrCancel, else OnClose decides.
    void Close();
    // OnCloseQuery's answer (true when unassigned).
    virtual bool CloseQuery();
    bool Popup = false;  // no caption or frame (menus, hints, plug-in editors)
    // Read when the window is made: bsDialog is a fixed frame without minimize,
    // maximize or resizing.
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    TPosition Position = TPosition::poDesigned;
    // Owner of the top-level window, read when the window is made: the form that
    // poOwnerFormCenter centres on and that a modal run disables.
    TForm* OwnerForm = nullptr;
    // Key events of the controls inside reach the form's OnKeyDown/OnKeyUp first.
    bool KeyPreview = false;

    std::function<void(TObject*, TCloseAction&)> OnClose;
    std::function<void(TObject*, bool& canClose)> OnCloseQuery;
    TNotifyEvent OnResize, OnShow;

    // The smallest outer size the user can drag the window to (0 = no limit).
    void SetMinSize(int width, int height);
    SIZE MinSize() const { return FMinSize; }

    // The last state the window had, also once hidden; set on a hidden form, it is
    // applied when shown.
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);

    // Shows the form and handles messages until ModalResult is set (by a button with a
    // ModalResult, Close, or SetModalResult), with the owner window (OwnerForm, else
    // the active window) disabled meanwhile; then hides the form and returns the
    // result. A quit message ends the run with mrCancel and is posted again.
    TModalResult ShowModal();
    bool Modal() const { return FModal; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult r) { FModalResult = r; }

    // Outer bounds (screen coordinates for a top-level form); the getters follow the
    // window when the user moves or sizes it.
    void SetBounds(int left, int top, int width, int height) override;
    void KeyDown(WORD& key, TShiftState s) override;

protected:
    void CreateParams(TCreateParams& p) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void ApplyPosition();
    void BoundsFromWindow();
    std::string FCaption;
    int FClientWidth = 0, FClientHeight = 0;
    SIZE FMinSize{0, 0};
    TWindowState FWindowState = TWindowState::wsNormal;
    bool FModal = false;
    TModalResult FModalResult = mrNone;
};

// The form a control sits in (its topmost parent when that is a form), or nullptr.
TForm* ParentForm(TControl* c);

class TApplication : public TObject {
public:
    TApplication();
    ~TApplication() override;
    HWND Handle();
    std::string Title;

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& h);
    TNotifyEvent OnHint;

    // The hint window: shown HintPause ms after the mouse came to a control with
    // ShowHint and a hint (its short form), below the cursor; hidden when the mouse
    // leaves that control or presses a button, and when the control goes.
    bool ShowHint = true;
    int HintPause = 500;
    void CancelHint();
    // nullptr until a hint was first shown.
    HWND HintWindow() const { return FHintWindow; }
    bool HintShowing() const;
    // Idle handler; done = true lets the loop wait for the next message.
    std::function<void(TObject*, bool& done)> OnIdle;

    TControl* MouseControl() const { return FMouseControl; }
    // Makes target the control under the mouse, notifying leave and enter. While
    // a control holds the capture only it hears enter and leave.
    void SetMouseControl(TControl* target);
    TControl* CaptureControl() const { return FCaptureControl; }
    void SetCaptureControl(TControl* c);
    // Finds the control under the cursor and tracks enter, leave and hint.
    void DoMouseIdle();
    void Idle();
    bool ProcessMessage();
    void ProcessMessages();
    void HandleMessage();
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Controls being destroyed drop out of the tracking.
    void ControlDestroying(TControl* c);
    // A control leaving its parent, with everything inside it, drops out of the tracking
    // as if its capture had been taken and the mouse had left it.
    void ControlRemoved(TControl* c);

    // The error that a message handler let out: to OnException when assigned,
    // else shown in a message box. Call only inside a catch block.
    std::function<void(TObject* sender, const std::string& message)> OnException;
    void HandleException(TObject* sender);

private:
    void HintDue(TControl* c);
    static void CALLBACK HintTimerProc(HWND, UINT, UINT_PTR, DWORD);

    HWND FHandle = nullptr;
    std::string FHint;
    HWND FHintWindow = nullptr;
    TControl* FHintControl = nullptr;  // waiting for its hint, or showing it
    TControl* FMouseControl = nullptr;
    TControl* FCaptureControl = nullptr;
    bool FTerminated = false;
};

class TScreen {
public:
    ~TScreen();
    // The cursor table: negative ids are the system's shapes, positive ones installed.
    HCURSOR Cursors(TCursor id) const;
    void SetCursors(TCursor id, HCURSOR h);
    // An override for every window (crDefault = none).
    TCursor Cursor = crDefault;
    RECT WorkAreaRect() const;
    int MonitorCount() const;
    RECT MonitorRect(int i) const;
    RECT DesktopRect() const;

private:
    std::map<TCursor, HCURSOR> FCursors;
};

TApplication& Application();

// Runs a paint (or any handler) so that its failure is reported and never unwinds
// past the caller, which can then always give back what it bound around it.
template <class F>
void GuardedPaint(TObject* sender, F&& paint) {
    try {
        paint();
    } catch (...) {
        Application().HandleException(sender);
    }
}

// One paint through a canvas bound to dc in the control's font; the binding is always
// given back, even when the paint fails.
template <class F>
void PaintOnCanvas(TObject* sender, TCanvas& canvas, HDC dc, const TFont& font, F&& paint) {
    canvas.Lock();
    canvas.SetHandle(dc);
    GuardedPaint(sender, [&] {
        canvas.Font().Assign(font);
        paint();
    });
    canvas.SetHandle(nullptr);
    canvas.Unlock();
}
TScreen& Screen();

// Text after "|" of a hint (the long form), or the whole hint.
std::string GetLongHint(const std::string& hint);
std::string GetShortHint(const std::string& hint);
