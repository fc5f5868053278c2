#pragma once
// The gallery's page of wallpaper forms, caption bars and panels.
#include <string>

// Renders the page into a PNG file; 0 on success. The forms are real windows on the
// display; the picture is taken from the screen.
int RenderFormsPage(const std::string& path);
// Shows the forms until the page is closed.
void ShowFormsPage();
constexpr int kFormsPageWidth = 860, kFormsPageHeight = 360;
