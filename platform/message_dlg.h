// The application's message boxes, with a seam that answers for them in tests.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Shows a message box owned by the active window with MB_* flags and returns the
// answer (IDOK, IDYES, ...). An empty caption means the application's title.
int MessageDlg(const std::string& text, const std::string& caption, UINT flags);

// While set, MessageDlg asks the hook instead of showing a box and returns its
// answer; an empty hook shows boxes again.
using TMessageDlgHook = std::function<int(const std::string& text, UINT flags)>;
void SetMessageDlgHook(TMessageDlgHook hook);
