// The system's standard controls (comctl32 version 6) as windowed controls of our
// layer: labels, buttons, group boxes, edits, spin edits, progress and status bars.
//
// Each is a TWinControl whose window is of a system class, subclassed after it is
// made: FromHandle finds the object, what the control does not handle goes to the
// class's own procedure, and the notifications its parent window receives come back
// to the control that sent them, which fires its own events. A control takes its
// parent's font when its window is made and whenever the parent's FontChanged runs
// (ParentFont), and its parent's colour behind its text (ParentColor, set by default).
// Hint and ShowHint give a tooltip, one tooltip window per top-level window. Tab and
// Shift+Tab move the focus between the form's edits, buttons and lists; Return and
// Escape click the form's default and cancel buttons.
//
// Programs that show these controls put platform/common_controls.rc into their
// resource script, so that the system gives them version 6.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/controls.h"

// Registers the common control classes once per process; the controls call it
// before making their windows.
void InitStdControls();

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TStdControl : public TWinControl {
public:
    TStdControl();
    ~TStdControl() override;

    // Follows the parent's font; setting Font() and calling FontChanged() stops that.
    bool ParentFont = true;
    // Call after changing Hint or ShowHint once the window exists.
    void HintChanged();

    void SetBounds(int left, int top, int width, int height) override;
    void ParentFontChanged() override;
    bool ShowsOwnHint() const override { return true; }
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    // The system window class, e.g. "BUTTON".
    virtual const char* WindowClassName() const = 0;
    void CreateWnd() override;
    void HandleDestroying() override;
    void FontApplied() override;
    void ColorChanged() override;
    bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // WM_CTLCOLOR* of this control: text in the font colour on the control's colour.
    virtual bool CtlColor(HDC dc, HBRUSH& brush);
    HBRUSH BackgroundBrush();

    // The window's text, kept until the window exists.
    std::string ControlText() const;
    void SetControlText(const std::string& text);
    std::string FText;

private:
    void RegisterHint();
    void UnregisterHint();
    HBRUSH FBrush = nullptr;
    TColor FBrushColor = clNone;
    HWND FHintWindow = nullptr;
    friend LRESULT CALLBACK StdControlProc(HWND, UINT, WPARAM, LPARAM);
};

// Static text, left aligned, on its colour (the parent's unless set).
class TLabel : public TStdControl {
public:
    TLabel();
    std::string Caption() const { return ControlText(); }
    void SetCaption(const std::string& s) { SetControlText(s); }

protected:
    const char* WindowClassName() const override { return "STATIC"; }
    void CreateParams(TCreateParams& p) override;
};

// A push button. A click (mouse, keyboard or BM_CLICK) sets the form's ModalResult
// to ModalResult when that is not mrNone, then fires OnClick.
class TButton : public TStdControl {
public:
    TButton();
    std::string Caption() const { return ControlText(); }
    void SetCaption(const std::string& s) { SetControlText(s); }
    // Return in the form clicks the default button, Escape the cancel button.
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel = false;
    TModalResult ModalResult = mrNone;

    void Click() override;
    bool DialogKey(WORD key) override;

protected:
    const char* WindowClassName() const override { return "BUTTON"; }
    void CreateParams(TCreateParams& p) override;
    bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    bool FDefault = false;
};

// A frame with a caption; controls placed in it are its children.
class TGroupBox : public TStdControl {
public:
    TGroupBox();
    std::string Caption() const { return ControlText(); }
    void SetCaption(const std::string& s) { SetControlText(s); }
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    const char* WindowClassName() const override { return "BUTTON"; }
    void CreateParams(TCreateParams& p) override;
};

// A one-line edit. OnChange fires on every change of the text, by the user or not.
class TEdit : public TStdControl {
public:
    TEdit();
    std::string Text() const { return ControlText(); }
    void SetText(const std::string& s) { SetControlText(s); }
    // Characters the user may type (0 = the system's limit).
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int n);
    TNotifyEvent OnChange;

protected:
    const char* WindowClassName() const override { return "EDIT"; }
    void CreateParams(TCreateParams& p) override;
    void HandleCreated() override;
    bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    int FMaxLength = 0;
};

// An edit with up and down arrows beside it, inside its width, for whole numbers in
// Min..Max. The arrows and the arrow keys step by 1 within the range; Value reads the
// text clamped to the range (text that is no number reads as Min).
class TSpinEdit : public TEdit {
public:
    TSpinEdit();
    ~TSpinEdit() override;
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetRange(int min, int max);
    void SetMin(int v) { SetRange(v, FMax); }
    void SetMax(int v) { SetRange(FMin, v); }
    int Value() const;
    void SetValue(int v);
    // The arrows' window, once made.
    HWND UpDownHandle() const { return FUpDown; }

    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;

protected:
    void CreateParams(TCreateParams& p) override;
    void HandleCreated() override;
    void HandleDestroying() override;

private:
    void AttachUpDown();
    int FMin = 0, FMax = 100;
    HWND FUpDown = nullptr;
};

// A progress bar over a 32-bit range.
class TProgressBar : public TStdControl {
public:
    TProgressBar();
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetRange(int min, int max);
    void SetMin(int v) { SetRange(v, FMax); }
    void SetMax(int v) { SetRange(FMin, v); }
    int Position() const { return FPosition; }
    // Clamped to Min..Max.
    void SetPosition(int v);

protected:
    const char* WindowClassName() const override { return PROGRESS_CLASSA; }
    void HandleCreated() override;

private:
    int FMin = 0, FMax = 100, FPosition = 0;
};

struct TStatusPanel {
    int Width = 50;
    TAlignment Alignment = TAlignment::taLeftJustify;
    std::string Text;
};

// A status bar along the bottom of its parent, full width, with panels left to right;
// the last panel reaches to the right edge. Its bounds follow the parent's size
// (before the parent's OnResize), so Top() and Height() serve layout.
class TStatusBar : public TStdControl {
public:
    TStatusBar();
    int AddPanel(int width, TAlignment alignment = TAlignment::taLeftJustify);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    const TStatusPanel& Panel(int i) const { return FPanels.at(static_cast<size_t>(i)); }
    void SetPanelWidth(int i, int width);
    void SetPanelText(int i, const std::string& text);
    const std::string& PanelText(int i) const { return Panel(i).Text; }

    void ParentResized() override;

protected:
    const char* WindowClassName() const override { return STATUSCLASSNAMEA; }
    void CreateParams(TCreateParams& p) override;
    void HandleCreated() override;

private:
    void ApplyParts();
    void ApplyText(int i);
    void FollowWindow();
    std::vector<TStatusPanel> FPanels;
};
