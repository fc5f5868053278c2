#pragma once
// Writes pictures as PNG files through the system's imaging component.
#include <windows.h>

#include <string>
#include <vector>

// Rows top-down, 3 bytes a pixel in blue-green-red order, each row stride bytes long.
// COM must be initialised on the calling thread.
bool SavePng(const std::string& path, const std::vector<BYTE>& bgr, int width, int height, int stride);

// What is on the screen in the rectangle (screen coordinates), as SavePng wants it.
std::vector<BYTE> CaptureScreen(const RECT& area, int& stride);
