// A stand-in for the manager in the installer's tests.
//   (no parameters)  writes "<own path>.ran" holding the working folder, then ends
//   --hold MS        runs for MS milliseconds ("forever" for no end), then ends
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        Sleep(std::strcmp(argv[2], "forever") == 0 ? INFINITE : static_cast<DWORD>(std::atoi(argv[2])));
        return 0;
    }
    char self[MAX_PATH], folder[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, folder);
    HANDLE marker = CreateFileA((std::string(self) + ".ran").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    DWORD wrote = 0;
    WriteFile(marker, folder, static_cast<DWORD>(std::strlen(folder)), &wrote, nullptr);
    CloseHandle(marker);
    return 0;
}
