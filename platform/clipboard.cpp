// Text on the system clipboard.
#include "platform/clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/controls.h"

bool SetClipboardText(const std::string& text) {
    // An owner window is needed: with none, emptying leaves the clipboard ownerless
    // and the data is refused.
    if (!OpenClipboard(Application().Handle())) return false;
    bool ok = false;
    if (EmptyClipboard()) {
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
            if (void* p = GlobalLock(block)) {
                std::memcpy(p, text.c_str(), text.size() + 1);
                GlobalUnlock(block);
                ok = SetClipboardData(CF_TEXT, block) != nullptr;
            }
            if (!ok) GlobalFree(block);  // the clipboard owns it only once accepted
        }
    }
    CloseClipboard();
    return ok;
}
