// Forms: top-level or child windows with a caption and a client size, closing,
// placement and modal runs.
#include "platform/controls.h"

TForm::TForm() {
    // A form starts hidden at 320 by 240 and is shown only by Show or ShowModal.
    FVisible = false;
    FWidth = 320;
    FHeight = 240;
}

// Climbs to the topmost parent and returns it only if it is a form; a null control, or a top that
// is not a form, gives nullptr.
TForm* ParentForm(TControl* c) {
    if (!c) return nullptr;
    while (c->Parent()) c = c->Parent();
    return dynamic_cast<TForm*>(c);
}

void TForm::CreateParams(TCreateParams& p) {
    // Styles are chosen in order: embedded in a control or a window, then popup, then dialog, then
    // an ordinary overlapped window.
    if (FParent || FParentWindow) {
        p.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    } else if (Popup) {
        p.Style = WS_POPUP | WS_CLIPCHILDREN;
        p.ExStyle = WS_EX_TOOLWINDOW;
    } else if (BorderStyle == TFormBorderStyle::bsDialog) {
        p.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
        p.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    } else {
        p.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
        p.ExStyle = WS_EX_CONTROLPARENT;
    }
    // Only a top-level form gets an owner window.
    if (!FParent && !FParentWindow && OwnerForm) p.Owner = OwnerForm->Handle();
    if (FVisible) p.Style |= WS_VISIBLE;
    if (!FEnabled) p.Style |= WS_DISABLED;
    p.Caption = FCaption;
}

void TForm::SetCaption(const std::string& s) {
    FCaption = s;
    if (FHandle) SetWindowTextA(FHandle, s.c_str());
}

void TForm::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    RECT r{0, 0, width, height};
    // Without a handle, the whole size counts as the client size; with one, the window's real
    // client area is read.
    if (FHandle) ::GetClientRect(FHandle, &r);
    FClientWidth = r.right;
    FClientHeight = r.bottom;
}

void TForm::BoundsFromWindow() {
    RECT r;
    if (!FHandle || !GetWindowRect(FHandle, &r)) return;
    // A child's rectangle is mapped into its parent's client coordinates; a top-level form keeps
    // screen coordinates.
    if (HWND parent = GetAncestor(FHandle, GA_PARENT); parent && (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

void TForm::SetClientSize(int w, int h) {
    // The handle is made first so that AdjustWindowRectEx works from the real styles, growing the
    // client size by the caption and borders.
    HandleNeeded();
    RECT r{0, 0, w, h};
    if (FHandle) {
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(FHandle, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(FHandle, GWL_EXSTYLE)));
    }
    SetBounds(FLeft, FTop, r.right - r.left, r.bottom - r.top);
}

// A zero in either dimension leaves that dimension free; see WM_GETMINMAXINFO below.
void TForm::SetMinSize(int width, int height) { FMinSize = SIZE{width, height}; }

TWindowState TForm::WindowState() const {
    // While the form is hidden or has no handle, the stored state is reported; once it is visible,
    // the window itself is asked.
    if (!FHandle || !IsWindowVisible(FHandle)) return FWindowState;
    if (IsIconic(FHandle)) return TWindowState::wsMinimized;
    if (IsZoomed(FHandle)) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    FWindowState = s;
    // The state is stored for the next Show and applied now only to a visible window.
    if (!FHandle || !IsWindowVisible(FHandle)) return;
    ShowWindow(FHandle, s == TWindowState::wsMinimized   ? SW_MINIMIZE
                        : s == TWindowState::wsMaximized ? SW_MAXIMIZE
                                                         : SW_RESTORE);
}

void TForm::ApplyPosition() {
    if (Position == TPosition::poDesigned || FParent || FParentWindow) return;
    RECT area = Screen().WorkAreaRect();
    if (Position == TPosition::poOwnerFormCenter && OwnerForm && OwnerForm->HandleAllocated() &&
        IsWindowVisible(OwnerForm->Handle()))
        GetWindowRect(OwnerForm->Handle(), &area);
    // Centred in the area: a work area 1920 wide and FWidth 320 give left = 800.
    int left = area.left + (area.right - area.left - FWidth) / 2;
    int top = area.top + (area.bottom - area.top - FHeight) / 2;
    // A dialog centred on a window near the screen's edge still shows its caption.
    RECT work = Screen().WorkAreaRect();
    if (top < work.top) top = work.top;
    if (left < work.left) left = work.left;
    SetBounds(left, top, FWidth, FHeight);
}

void TForm::Show() {
    HandleNeeded();
    // Placement happens before ShowWindow, so the window first appears where it stays.
    ApplyPosition();
    FVisible = true;
    if (FHandle) {
        int cmd = FWindowState == TWindowState::wsMinimized   ? SW_SHOWMINIMIZED
                  : FWindowState == TWindowState::wsMaximized ? SW_SHOWMAXIMIZED
                                                              : SW_SHOWNORMAL;
        ShowWindow(FHandle, cmd);
        UpdateWindow(FHandle);
    }
    if (OnShow) OnShow(this);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    // Closing is allowed unless OnCloseQuery clears canClose.
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    if (FModal) {
        // In a modal run, Close only ends the loop; ShowModal does the hiding.
        FModalResult = mrCancel;
        return;
    }
    TCloseAction a = TCloseAction::caHide;
    if (OnClose) OnClose(this, a);
    // OnClose picks the action: caHide hides, caFree destroys the handle, and any other value
    // leaves the form as it is.
    if (a == TCloseAction::caHide)
        Hide();
    else if (a == TCloseAction::caFree)
        DestroyHandle();
}

TModalResult TForm::ShowModal() {
    HandleNeeded();
    HWND owner = OwnerForm && OwnerForm->HandleAllocated() ? OwnerForm->Handle() : GetActiveWindow();
    // An owner that is this form, or one that is already disabled, is dropped, so this run never
    // re-enables a window it did not disable.
    if (owner == FHandle || (owner && !IsWindowEnabled(owner))) owner = nullptr;
    if (owner) EnableWindow(owner, FALSE);
    FModal = true;
    FModalResult = mrNone;
    Show();
    if (FHandle) SetActiveWindow(FHandle);
    TApplication& app = Application();
    bool quit = false;
    // The loop runs until something sets FModalResult, usually Close, and calls Idle whenever the
    // queue is empty.
    while (FModalResult == mrNone) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            app.Idle();
            continue;
        }
        if (m.message == WM_QUIT) {
            quit = true;
            FModalResult = mrCancel;
            // WM_QUIT is posted again so the outer message loop ends too, and the run ends with
            // mrCancel.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    TModalResult result = FModalResult;
    FModal = false;
    // The owner comes back first, so that activation returns to it and not elsewhere.
    if (owner) EnableWindow(owner, TRUE);
    if (FHandle) {
        // The form hides without activating anything; the owner is activated afterwards unless the
        // application is quitting.
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (owner && !quit) SetActiveWindow(owner);
    }
    FVisible = false;
    return result;
}

void TForm::KeyDown(WORD& key, TShiftState s) {
    TWinControl::KeyDown(key, s);
    // Return or Escape left unconsumed by the base goes to DialogKey, and zeroing the key stops
    // any further handling.
    if ((key == VK_RETURN || key == VK_ESCAPE) && DialogKey(key)) key = 0;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE:
            Close();
            return 0;
        case WM_GETMINMAXINFO:
            // Only a minimum that was set overrides the system's tracking size.
            if (FMinSize.cx > 0 || FMinSize.cy > 0) {
                auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
                if (FMinSize.cx > 0) mm->ptMinTrackSize.x = FMinSize.cx;
                if (FMinSize.cy > 0) mm->ptMinTrackSize.y = FMinSize.cy;
                return 0;
            }
            break;
        case WM_MOVE:
            // The rectangle of a minimised window is not its normal place, so it is not recorded.
            if (!IsIconic(FHandle)) BoundsFromWindow();
            break;
        case WM_SIZE:
            // The new client width and height come in the low and high words of lp.
            FClientWidth = LOWORD(lp);
            FClientHeight = HIWORD(lp);
            // Kept for when the window is hidden, as it is when closed.
            if (wp == SIZE_MINIMIZED)
                FWindowState = TWindowState::wsMinimized;
            else if (wp == SIZE_MAXIMIZED)
                FWindowState = TWindowState::wsMaximized;
            else if (wp == SIZE_RESTORED)
                FWindowState = TWindowState::wsNormal;
            // Bounds and children are left alone while minimised, so the layout never follows the
            // minimised size.
            if (wp != SIZE_MINIMIZED) {
                BoundsFromWindow();
                // A copy of FControls is iterated, so a resize handler that adds or removes
                // controls does not disturb the loop.
                for (TControl* c : std::vector<TControl*>(FControls)) c->ParentResized();
                if (OnResize) OnResize(this);
            }
            break;
    }
    // Everything except WM_CLOSE and an applied minimum size also goes on to the base window
    // procedure.
    return TWinControl::WndProc(msg, wp, lp);
}
