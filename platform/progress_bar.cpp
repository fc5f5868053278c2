// Progress bars over a 32-bit range.
#include "platform/std_controls.h"

TProgressBar::TProgressBar() {
    FWidth = 150;
    FHeight = 16;
}

// Range and position may have been set before the window existed, so the stored values are sent to
// the new window here.
void TProgressBar::HandleCreated() {
    SendMessageA(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), static_cast<LPARAM>(FMax));
    SendMessageA(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

// max is raised to min, then the position is re-clamped through SetPosition: SetRange(10, 5) with
// position 0 gives range 10..10 and position 10.
void TProgressBar::SetRange(int min, int max) {
    if (max < min) max = min;
    FMin = min;
    FMax = max;
    if (FHandle) SendMessageA(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), static_cast<LPARAM>(FMax));
    SetPosition(FPosition);
}

void TProgressBar::SetPosition(int v) {
    if (v < FMin) v = FMin;
    if (v > FMax) v = FMax;
    FPosition = v;
    if (FHandle) SendMessageA(FHandle, PBM_SETPOS, static_cast<WPARAM>(v), 0);
}
