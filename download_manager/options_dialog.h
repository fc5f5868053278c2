#pragma once
// The download manager's settings dialog: the engine's HTTP proxy and the inactivity time-out.
// It only edits and returns; the main window fills it and applies what comes back.
#include "platform/controls.h"
#include "platform/std_controls.h"

extern const char* const OptionsCaption;

class TOptionsDlg : public TForm {
public:
    // Centred on owner each time it opens; owner must outlive the dialog.
    explicit TOptionsDlg(TForm* owner);

    // Shows the dialog modally; true when it was closed with OK.
    bool Execute();

    // Children of the form and its group boxes, which delete them.
    TGroupBox* GroupBox1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* ProxyEdit = nullptr;
    TLabel* Label2 = nullptr;
    TSpinEdit* ProxyPortSpin = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TLabel* Label3 = nullptr;
    TSpinEdit* DownloadTimeoutSpin = nullptr;
    TLabel* Label4 = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;

private:
    void OKBtnClick(TObject* sender);
    void CancelBtnClick(TObject* sender);
    void FormKeyUp(TObject* sender, WORD& key, TShiftState shift);
    void ProxyEditChange(TObject* sender);
};
