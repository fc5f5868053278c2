/*
 * Builds a small popup name editor and runs it modally. The constructor lays out a 16-pixel
 * caption bar with a close button above one black edit field. ShowNameEditor positions the form
 * with NameEditorPlace, loads the caption and current name, selects all the text when shown, and
 * copies the edit back only when the modal result is mrOk.
 */
#include "controls/NameEdit.h"

#include "controls/QuickPopupModel.h"

namespace {

constexpr TColor kCaptionColor = 7170143;
constexpr TColor kCaptionTextColor = 14276046;
// Stored as a palette-relative colour; the low three bytes are the colour.
constexpr TColor kEditTextColor = 46184880 & 0xFFFFFF;

}  // namespace

// Answers the reflected WM_CTLCOLOREDIT with the brush CtlColor chose, which Windows uses for the
// edit's background. When CtlColor declines, returning false leaves the message unhandled. Other
// messages go to TEdit.
bool TNameEditField::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_CTLCOLOREDIT) {
        HBRUSH brush = nullptr;
        if (!CtlColor(reinterpret_cast<HDC>(wp), brush)) return false;
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    return TEdit::Reflected(msg, wp, lp, result);
}

TNameEditForm::TNameEditForm() {
    Popup = true;
    SetColor(clBlack);
    Font().SetName("Arial");
    SetBounds(0, 0, 129, 33);

    NewCaption = new TNewCaption(this);
    NewCaption->SetHeight(16);
    NewCaption->SetActiveColor(kCaptionColor);
    NewCaption->SetInactiveColor(kCaptionColor);
    NewCaption->SetTextActiveColor(kCaptionTextColor);
    NewCaption->SetTextInactiveColor(kCaptionTextColor);
    NewCaption->Font().SetName("Arial");
    NewCaption->Font().SetHeight(-11);
    NewCaption->Font().SetStyle(fsBold);
    NewCaption->TextLeft = 4;
    // The close button starts 15 pixels from the right edge, so a 16-pixel gap keeps the caption
    // text from running under it.
    NewCaption->TextRightGap = 16;

    CloseBtn = new TQuickBtn;
    CloseBtn->SetParent(NewCaption);
    CloseBtn->SetOptions(CloseBtn->Options() & ~tbAutoSize);
    CloseBtn->SetStyle(FS_GolFlat);
    CloseBtn->SetBorderStyle(bsNone);
    CloseBtn->SetColor(kCaptionColor);
    CloseBtn->Font().SetName("Arial");
    CloseBtn->Font().SetHeight(-10);
    CloseBtn->Font().SetStyle(fsBold);
    CloseBtn->Font().SetColor(kCaptionTextColor);
    CloseBtn->SetCaption("x");
    CloseBtn->StayDown = false;
    // With the form's width of 129, x is 114, and the 13-pixel button ends at 127.
    CloseBtn->SetBounds(129 - 15, 2, 13, 12);
    CloseBtn->Hint = "Close";
    CloseBtn->ShowHint = true;
    CloseBtn->AccelKey = VK_ESCAPE;
    CloseBtn->OnClick = [this](TObject*) { SetModalResult(mrCancel); };

    NameEdit = new TNameEditField;
    NameEdit->ParentFont = false;
    NameEdit->SetParentColor(false);
    NameEdit->SetBounds(2, 16, 125, 18);
    NameEdit->SetColor(clBlack);
    NameEdit->Font().SetName("Arial");
    NameEdit->Font().SetHeight(-12);
    NameEdit->Font().SetStyle(fsBold);
    NameEdit->Font().SetColor(kEditTextColor);
    NameEdit->SetParent(this);

    ColorBtn = new TQuickBtn;
    ColorBtn->SetParent(this);
    ColorBtn->Hint = "Select color";
    ColorBtn->SetVisible(false);

    SetFrame(1, 1);
    LockSize();
}

// Returning true consumes Enter and Escape, and setting the modal result ends ShowModal.
bool TNameEditForm::DialogKey(WORD key) {
    if (key == VK_RETURN) {
        SetModalResult(mrOk);
        return true;
    }
    if (key == VK_ESCAPE) {
        SetModalResult(mrCancel);
        return true;
    }
    return TWPForm::DialogKey(key);
}

bool ShowNameEditor(int x, int y, const std::string& caption, std::string& name) {
    TNameEditForm form;
    const TBox limits = DesktopLimits();
    const TDialogPlace at = NameEditorPlace(x, y, form.Width(), form.Height(), GetSystemMetrics(SM_CXSCREEN),
                                            GetSystemMetrics(SM_CYSCREEN), limits.right, limits.bottom);
    form.SetBounds(at.X, at.Y, form.Width(), form.Height());
    form.NewCaption->SetCaption(caption);
    form.NameEdit->SetText(name);
    // The lambda captures the stack form by reference, which stays valid because ShowModal returns
    // before the form is destroyed. EM_SETSEL with 0 and -1 selects all the text, so typing
    // replaces the old name.
    form.OnShow = [&form](TObject*) {
        form.NameEdit->SetFocus();
        SendMessageA(form.NameEdit->Handle(), EM_SETSEL, 0, -1);
    };
    // On cancel, name is left as it was.
    if (form.ShowModal() != mrOk) return false;
    name = form.NameEdit->Text();
    return true;
}
