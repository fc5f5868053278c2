// Forms: top-level or child windows with a caption and a client size.
#include "platform/controls.h"

TForm::TForm() {
    FVisible = false;
    FWidth = 320;
    FHeight = 240;
}

void TForm::CreateParams(TCreateParams& p) {
    if (FParent || FParentWindow) {
        p.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    } else if (Popup) {
        p.Style = WS_POPUP | WS_CLIPCHILDREN;
        p.ExStyle = WS_EX_TOOLWINDOW;
    } else {
        p.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    }
    if (FVisible) p.Style |= WS_VISIBLE;
    p.Caption = FCaption;
}

void TForm::SetCaption(const std::string& s) {
    FCaption = s;
    if (FHandle) SetWindowTextA(FHandle, s.c_str());
}

void TForm::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    RECT r{0, 0, width, height};
    if (FHandle) ::GetClientRect(FHandle, &r);
    FClientWidth = r.right;
    FClientHeight = r.bottom;
}

void TForm::SetClientSize(int w, int h) {
    HandleNeeded();
    RECT r{0, 0, w, h};
    if (FHandle) {
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(FHandle, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(FHandle, GWL_EXSTYLE)));
    }
    SetBounds(FLeft, FTop, r.right - r.left, r.bottom - r.top);
}

void TForm::Show() {
    HandleNeeded();
    FVisible = true;
    if (FHandle) {
        ShowWindow(FHandle, SW_SHOW);
        UpdateWindow(FHandle);
    }
}

void TForm::Close() {
    TCloseAction a = TCloseAction::caHide;
    if (OnClose) OnClose(this, a);
    if (a == TCloseAction::caHide)
        Hide();
    else if (a == TCloseAction::caFree)
        DestroyHandle();
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE:
            Close();
            return 0;
        case WM_SIZE:
            FClientWidth = LOWORD(lp);
            FClientHeight = HIWORD(lp);
            {
                RECT r;
                GetWindowRect(FHandle, &r);
                FWidth = r.right - r.left;
                FHeight = r.bottom - r.top;
            }
            break;
    }
    return TWinControl::WndProc(msg, wp, lp);
}
