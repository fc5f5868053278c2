// Status bars with panels along the bottom of their parent.
#include "platform/std_controls.h"

TStatusBar::TStatusBar() {
    FHeight = 19;
    FParentColor = false;
}

void TStatusBar::CreateParams(TCreateParams& p) {
    TStdControl::CreateParams(p);
    p.Style |= CCS_BOTTOM;
    // A form that can be resized gets the grip.
    if (TForm* form = ParentForm(this); form && form == FParent && form->BorderStyle == TFormBorderStyle::bsSizeable)
        p.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::HandleCreated() {
    ApplyParts();
    for (int i = 0; i < PanelCount(); ++i) ApplyText(i);
    FollowWindow();
}

int TStatusBar::AddPanel(int width, TAlignment alignment) {
    FPanels.push_back(TStatusPanel{width, alignment, std::string()});
    ApplyParts();
    return PanelCount() - 1;
}

void TStatusBar::SetPanelWidth(int i, int width) {
    if (i < 0 || i >= PanelCount()) return;
    FPanels[static_cast<size_t>(i)].Width = width;
    ApplyParts();
}

void TStatusBar::SetPanelText(int i, const std::string& text) {
    if (i < 0 || i >= PanelCount()) return;
    FPanels[static_cast<size_t>(i)].Text = text;
    ApplyText(i);
}

void TStatusBar::ApplyParts() {
    if (!FHandle) return;
    std::vector<int> edges;
    int right = 0;
    for (const TStatusPanel& p : FPanels) {
        right += p.Width;
        edges.push_back(right);
    }
    if (!edges.empty()) edges.back() = -1;  // the last panel reaches the right edge
    SendMessageA(FHandle, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (int i = 0; i < PanelCount(); ++i) ApplyText(i);
}

void TStatusBar::ApplyText(int i) {
    if (!FHandle) return;
    const TStatusPanel& p = FPanels[static_cast<size_t>(i)];
    // The status bar aligns text after one tab in the middle, after two to the right.
    std::string text = p.Alignment == TAlignment::taCenter         ? "\t" + p.Text
                       : p.Alignment == TAlignment::taRightJustify ? "\t\t" + p.Text
                                                                   : p.Text;
    SendMessageA(FHandle, SB_SETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.c_str()));
}

void TStatusBar::FollowWindow() {
    if (!FHandle) return;
    RECT r;
    GetWindowRect(FHandle, &r);
    MapWindowPoints(nullptr, GetParent(FHandle), reinterpret_cast<POINT*>(&r), 2);
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

void TStatusBar::ParentResized() {
    if (!FHandle) return;
    // The bar places itself at the bottom when told of the size.
    SendMessageA(FHandle, WM_SIZE, 0, 0);
    FollowWindow();
}
