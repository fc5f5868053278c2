// One-line edits, and the spin edit: an edit with the system's up-down arrows.
#include <climits>
#include <cstdlib>

#include "platform/std_controls.h"

// ---- TEdit ----

TEdit::TEdit() {
    // A new edit is 121 by 21 and uses the window colour instead of taking its parent's.
    FWidth = 121;
    FHeight = 21;
    FParentColor = false;
    FColor = clWindow;
}

void TEdit::CreateParams(TCreateParams& p) {
    TStdControl::CreateParams(p);
    // ES_AUTOHSCROLL lets text longer than the box scroll sideways instead of being stopped at the
    // edge.
    p.Style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::HandleCreated() {
    // Only a positive limit is sent; a new edit already has the system's default limit.
    if (FMaxLength > 0) SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TEdit::SetMaxLength(int n) {
    // Negative values become 0; sent to a live edit, 0 restores the system's default limit.
    FMaxLength = n < 0 ? 0 : n;
    if (FHandle) SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

bool TEdit::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // The edit's change notification reaches the parent as WM_COMMAND and is reflected back here;
    // returning true marks it handled, and every other message returns false.
    if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE) {
        if (OnChange) OnChange(this);
        result = 0;
        return true;
    }
    // The system's own colours, also for the grey of a disabled edit.
    (void)lp;
    return false;
}

// ---- TSpinEdit ----

TSpinEdit::TSpinEdit() { FText.assign(1, '0'); }

TSpinEdit::~TSpinEdit() {
    // Before the base destructor, which no longer reaches HandleDestroying.
    if (FUpDown) DestroyWindow(FUpDown);
    FUpDown = nullptr;
}

void TSpinEdit::CreateParams(TCreateParams& p) {
    TEdit::CreateParams(p);
    // ES_NUMBER allows only digits, so it is set only when no negative value can be valid.
    if (FMin >= 0) p.Style |= ES_NUMBER;
}

void TSpinEdit::HandleCreated() {
    TEdit::HandleCreated();
    HWND parent = GetParent(FHandle);
    // UDS_SETBUDDYINT makes the arrows write their number into the edit's text, and UDS_ALIGNRIGHT
    // places them against the edit's right side.
    DWORD style = WS_CHILD | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
    if (FVisible) style |= WS_VISIBLE;
    if (!FEnabled) style |= WS_DISABLED;
    // The arrows are a sibling window on the edit's parent, created with zero size because
    // buddying places them.
    FUpDown = CreateWindowExA(0, UPDOWN_CLASSA, nullptr, style, 0, 0, 0, 0, parent, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
    // If the arrows cannot be created, the control stays a plain edit; every later use checks
    // FUpDown.
    if (!FUpDown) return;
    SendMessageA(FUpDown, UDM_SETRANGE32, static_cast<WPARAM>(FMin), static_cast<LPARAM>(FMax));
    AttachUpDown();
}

void TSpinEdit::HandleDestroying() {
    // The arrows are destroyed before the base class destroys the edit's own window.
    if (FUpDown) DestroyWindow(FUpDown);
    FUpDown = nullptr;
    TEdit::HandleDestroying();
}

void TSpinEdit::AttachUpDown() {
    if (!FUpDown || !FHandle) return;
    // The arrows take their room from the edit's right side, so the pair keeps the
    // edit's bounds.
    SetWindowPos(FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(FUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(FHandle), 0);
    // Syncs the arrows with the current text, already clamped by Value.
    SendMessageA(FUpDown, UDM_SETPOS32, 0, Value());
}

void TSpinEdit::SetRange(int min, int max) {
    // A reversed range collapses to its minimum, so SetRange(5, 3) gives 5..5.
    if (max < min) max = min;
    FMin = min;
    FMax = max;
    if (FUpDown) SendMessageA(FUpDown, UDM_SETRANGE32, static_cast<WPARAM>(FMin), static_cast<LPARAM>(FMax));
}

int TSpinEdit::Value() const {
    std::string text = Text();
    const char* s = text.c_str();
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    // Text with no leading number gives FMin. Otherwise the number is clamped, so with range
    // 0..100, "250" gives 100 and "12abc" gives 12.
    if (end == s) return FMin;
    if (v < FMin) return FMin;
    if (v > FMax) return FMax;
    return static_cast<int>(v);
}

void TSpinEdit::SetValue(int v) {
    if (v < FMin) v = FMin;
    if (v > FMax) v = FMax;
    SetText(std::to_string(v));
    // The text and the arrows' position are both set, so they agree after a clamp.
    if (FUpDown) SendMessageA(FUpDown, UDM_SETPOS32, 0, v);
}

void TSpinEdit::SetBounds(int left, int top, int width, int height) {
    TEdit::SetBounds(left, top, width, height);
    // Re-attaching after a move keeps the arrows on the edit's right side.
    AttachUpDown();
}

void TSpinEdit::SetVisible(bool v) {
    TEdit::SetVisible(v);
    // SW_SHOWNA shows the arrows without activating them.
    if (FUpDown) ShowWindow(FUpDown, v ? SW_SHOWNA : SW_HIDE);
}

void TSpinEdit::SetEnabled(bool v) {
    TEdit::SetEnabled(v);
    if (FUpDown) EnableWindow(FUpDown, v);
}
