// Push buttons and group boxes, both of the system's button class.
#include "platform/std_controls.h"

TButton::TButton() {
    FWidth = 75;
    FHeight = 25;
}

void TButton::CreateParams(TCreateParams& p) {
    TStdControl::CreateParams(p);
    p.Style |= WS_TABSTOP | (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::SetDefault(bool v) {
    FDefault = v;
    if (FHandle) SendMessageA(FHandle, BM_SETSTYLE, v ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
    if (ModalResult != mrNone)
        if (TForm* form = ParentForm(this)) form->SetModalResult(ModalResult);
    TStdControl::Click();
}

bool TButton::DialogKey(WORD key) {
    if ((key == VK_RETURN && FDefault) || (key == VK_ESCAPE && Cancel)) {
        Click();
        return true;
    }
    return false;
}

bool TButton::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        // A program's BM_CLICK reaches a disabled button too; it must not act.
        if (FEnabled) Click();
        result = 0;
        return true;
    }
    return TStdControl::Reflected(msg, wp, lp, result);
}

TGroupBox::TGroupBox() {
    FWidth = 185;
    FHeight = 105;
    ControlStyle |= csAcceptsControls;
}

void TGroupBox::CreateParams(TCreateParams& p) {
    TStdControl::CreateParams(p);
    p.Style |= BS_GROUPBOX | WS_CLIPCHILDREN;
    p.ExStyle |= WS_EX_CONTROLPARENT;
}

LRESULT TGroupBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        // The system's group box draws only its frame and caption; what lies inside
        // is ours to fill, as the parent does not paint under a child.
        RECT r;
        ::GetClientRect(FHandle, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, BackgroundBrush());
        return 1;
    }
    return TStdControl::WndProc(msg, wp, lp);
}
