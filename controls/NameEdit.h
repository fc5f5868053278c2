// The library's small modal name dialog: a caption bar with a close button over one
// edit field. Enter accepts, Escape and the close button cancel.
#pragma once

#include <string>

#include "controls/MyTransBtn.h"
#include "controls/NewCaption.h"
#include "controls/WPControl.h"
#include "platform/std_controls.h"

// The edit field: light text on black.
class TNameEditField : public TEdit {
protected:
    bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

class TNameEditForm : public TWPForm {
public:
    TNameEditForm();
    TNewCaption* NewCaption;
    TQuickBtn* CloseBtn;
    TNameEditField* NameEdit;
    // Stays hidden: no caller passes a colour.
    TQuickBtn* ColorBtn;

    bool DialogKey(WORD key) override;
};

// x = -1 centres the dialog on the screen; otherwise it opens at (x, y) pulled back
// inside the desktop's limits. True when accepted, with the edited text in name.
bool ShowNameEditor(int x, int y, const std::string& caption, std::string& name);
