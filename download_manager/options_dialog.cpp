/*
 * Builds the settings dialog in code: the constructor sets the form's caption, border, centring
 * and font, then places each control at fixed coordinates, with a group box's children placed
 * relative to that box. The port field is enabled only while the host field holds a character
 * above a space, and Execute reapplies that rule before showing the form modally. OK, Cancel and
 * an Escape released anywhere in the form each end the modal loop by setting the modal result.
 */
#include "download_manager/options_dialog.h"

#include <string>

const char* const OptionsCaption = "Settings...";

namespace {

// Spaces and control characters alone name no host.
bool Blank(const std::string& text) {
    // Every byte at or below a space counts as blank, so "", "   " and " \t " are blank while "x"
    // is not.
    for (unsigned char c : text)
        if (c > ' ') return false;
    return true;
}

template <class T>
T* Place(TWinControl* parent, int left, int top, int width, int height) {
    // The new control is handed to parent, which deletes it along with itself; nothing here keeps
    // ownership.
    auto* control = new T;
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// As wide as its text: with the designed font it then ends before the field beside it.
TLabel* PlaceLabel(TForm* form, TWinControl* parent, int left, int top, const std::string& caption) {
    SIZE extent{0, 0};
    // When no screen DC can be had, the extent stays 0 and the label gets width 0.
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, form->Font().Handle());
        GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    auto* label = Place<TLabel>(parent, left, top, extent.cx, 13);
    label->SetCaption(caption);
    return label;
}

}  // namespace

TOptionsDlg::TOptionsDlg(TForm* owner) {
    SetCaption(OptionsCaption);
    BorderStyle = TFormBorderStyle::bsDialog;
    Position = TPosition::poOwnerFormCenter;
    OwnerForm = owner;
    Font().SetName("Tahoma");
    Font().SetHeight(-11);  // 8 pt
    SetClientSize(319, 185);
    // Escape is seen on its release, wherever the focus is.
    KeyPreview = true;
    OnKeyUp = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyUp(sender, key, shift); };

    GroupBox1 = Place<TGroupBox>(this, 5, 5, 306, 81);
    GroupBox1->SetCaption(" Proxy Server ");
    Label1 = PlaceLabel(this, GroupBox1, 10, 22, "HTTP");
    ProxyEdit = Place<TEdit>(GroupBox1, 55, 19, 241, 21);
    ProxyEdit->OnChange = [this](TObject* sender) { ProxyEditChange(sender); };
    Label2 = PlaceLabel(this, GroupBox1, 10, 47, "Port");
    ProxyPortSpin = Place<TSpinEdit>(GroupBox1, 55, 44, 91, 21);
    // The range bounds the value and the five-character limit bounds the typed text, so typing six
    // digits leaves only the first five.
    ProxyPortSpin->SetRange(0, 65535);
    ProxyPortSpin->SetMaxLength(5);
    ProxyPortSpin->SetValue(80);

    GroupBox2 = Place<TGroupBox>(this, 5, 90, 306, 55);
    GroupBox2->SetCaption(" Downloads ");
    Label3 = PlaceLabel(this, GroupBox2, 10, 23, "Time out");
    DownloadTimeoutSpin = Place<TSpinEdit>(GroupBox2, 55, 20, 91, 21);
    DownloadTimeoutSpin->SetRange(1, 60);
    DownloadTimeoutSpin->SetValue(1);
    Label4 = PlaceLabel(this, GroupBox2, 150, 23, "minutes");

    OKBtn = Place<TButton>(this, 156, 155, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->OnClick = [this](TObject* sender) { OKBtnClick(sender); };
    CancelBtn = Place<TButton>(this, 235, 155, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->OnClick = [this](TObject* sender) { CancelBtnClick(sender); };
}

bool TOptionsDlg::Execute() {
    // Reapplied before showing, because the port field's enabled state can have been set directly
    // since the host text last changed.
    ProxyEditChange(this);
    return ShowModal() == mrOk;
}

void TOptionsDlg::OKBtnClick(TObject*) { SetModalResult(mrOk); }

void TOptionsDlg::CancelBtnClick(TObject*) { SetModalResult(mrCancel); }

void TOptionsDlg::FormKeyUp(TObject*, WORD& key, TShiftState) {
    if (key == VK_ESCAPE) SetModalResult(mrCancel);
}

void TOptionsDlg::ProxyEditChange(TObject*) { ProxyPortSpin->SetEnabled(!Blank(ProxyEdit->Text())); }
