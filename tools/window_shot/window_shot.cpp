// window_shot.exe CAPTION FILE [WAIT_MS]: waits for a top-level window with that caption (or,
// written "class:NAME", of that window class), brings it to the front and writes what the
// screen shows of it to FILE as PNG.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/png_writer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_shot CAPTION FILE [WAIT_MS]\n");
        return 2;
    }
    const DWORD wait = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 10000;
    HWND window = nullptr;
    for (DWORD start = GetTickCount(); !window && GetTickCount() - start < wait; Sleep(100))
        window =
            std::strncmp(argv[1], "class:", 6) == 0 ? FindWindowA(argv[1] + 6, nullptr) : FindWindowA(nullptr, argv[1]);
    if (!window) {
        std::fprintf(stderr, "window_shot: no window \"%s\" within %lu ms\n", argv[1],
                     static_cast<unsigned long>(wait));
        return 1;
    }
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(500);  // the window's thread paints on its own time
    RECT r;
    GetWindowRect(window, &r);
    int stride = 0;
    const std::vector<BYTE> pixels = CaptureScreen(r, stride);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool saved = !pixels.empty() && SavePng(argv[2], pixels, r.right - r.left, r.bottom - r.top, stride);
    CoUninitialize();
    if (!saved) {
        std::fprintf(stderr, "window_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("window_shot: wrote %s (%ldx%ld)\n", argv[2], r.right - r.left, r.bottom - r.top);
    return 0;
}
