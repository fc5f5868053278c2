#pragma once
// The gallery's page of piano keyboards.
#include <string>

// Renders the page into a PNG file; 0 on success.
int RenderKeyboardPage(const std::string& path);
// Shows the page in a window until it is closed.
void ShowKeyboardPage();
constexpr int kKeyboardPageWidth = 860, kKeyboardPageHeight = 380;
