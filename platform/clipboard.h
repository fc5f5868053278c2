// Text on the system clipboard.
#pragma once

#include <string>

// Puts text on the clipboard as CF_TEXT; false when the clipboard cannot be had.
bool SetClipboardText(const std::string& text);
