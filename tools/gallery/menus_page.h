#pragma once
// The gallery's page of popup menus, combo boxes and the name dialog.
#include <string>

// Renders the page into a PNG file; 0 on success. The menus are real windows; they
// are painted off the screen and laid over the page at their own opacity.
int RenderMenusPage(const std::string& path);
// Shows the page with its menus open until it is closed.
void ShowMenusPage();
constexpr int kMenusPageWidth = 860, kMenusPageHeight = 420;
