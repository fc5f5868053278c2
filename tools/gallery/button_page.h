#pragma once
// The gallery's page of buttons.
#include <string>

// Renders the page into a PNG file; 0 on success.
int RenderButtonPage(const std::string& path);
// Shows the page in a window until it is closed.
void ShowButtonPage();
constexpr int kButtonPageWidth = 860, kButtonPageHeight = 470;
