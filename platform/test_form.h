#pragma once
// A frameless form for tests, at a place of its own on the shared display, filled
// with one colour.
#include "platform/controls.h"

class TTestForm : public TForm {
public:
    TTestForm(RECT bounds, TColor color) {
        Popup = true;
        SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        SetColor(color);
    }
};
