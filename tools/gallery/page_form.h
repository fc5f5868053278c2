#pragma once
// The window of a gallery page: a plain background with bold and plain captions over the
// controls it shows.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/controls.h"

struct TCaption {
    int x, y;
    std::string text;
    bool bold;
};

class TCaptionedPageForm : public TForm {
public:
    std::vector<TCaption> Captions;
    explicit TCaptionedPageForm(TColor back = RGB(212, 208, 200)) {
        Popup = true;
        SetColor(back);
        OnClose = [](TObject*, TCloseAction&) { PostQuitMessage(0); };
    }
    void PaintWindow(HDC dc) override {
        TForm::PaintWindow(dc);
        TCanvas c(dc);
        c.Font().SetName("Tahoma");
        c.Font().SetHeight(-11);
        c.Brush().SetStyle(TBrushStyle::bsClear);
        for (const auto& t : Captions) {
            c.Font().SetStyle(t.bold ? unsigned(fsBold) : 0u);
            c.TextOut(t.x, t.y, t.text);
        }
        c.SetHandle(nullptr);
    }
};
