// Static text.
#include "platform/std_controls.h"

TLabel::TLabel() {
    FWidth = 65;
    FHeight = 13;
}

void TLabel::CreateParams(TCreateParams& p) {
    TStdControl::CreateParams(p);
    // Shown as written: an "&" is no mnemonic in a file name or a URL.
    p.Style |= SS_LEFT | SS_NOPREFIX;
}
