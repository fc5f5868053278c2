#pragma once
// The gallery's page of track sliders and number bars.
#include <string>

// Renders the page into a PNG file; 0 on success.
int RenderSliderPage(const std::string& path);
// Shows the page in a window until it is closed.
void ShowSliderPage();
constexpr int kSliderPageWidth = 860, kSliderPageHeight = 400;
