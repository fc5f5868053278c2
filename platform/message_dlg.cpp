// The application's message boxes and their test seam.
#include "platform/message_dlg.h"

#include <utility>

#include "platform/controls.h"

namespace {

// The hook is a function-local static, so it exists on first use whatever order the files' statics
// start in.
TMessageDlgHook& Hook() {
    static TMessageDlgHook hook;
    return hook;
}

}  // namespace

void SetMessageDlgHook(TMessageDlgHook hook) { Hook() = std::move(hook); }

int MessageDlg(const std::string& text, const std::string& caption, UINT flags) {
    // A set hook answers at once, and the caption is not passed to it.
    if (Hook()) return Hook()(text, flags);
    const std::string& title = caption.empty() ? Application().Title : caption;
    return MessageBoxA(GetActiveWindow(), text.c_str(), title.c_str(), flags);
}
