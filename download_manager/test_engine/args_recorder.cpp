// Stands in for a program the manager starts: writes its command line after its own file
// name into "<its path>.args" and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    const std::string line = GetCommandLineA();
    // What follows the program's own (quoted or bare) name, as the starter gave it.
    size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        at = line.find('"', 1);
        at = at == std::string::npos ? line.size() : at + 1;
    } else {
        at = line.find(' ');
        if (at == std::string::npos) at = line.size();
    }
    FILE* f = std::fopen((std::string(path, n) + ".args").c_str(), "wb");
    if (!f) return 1;
    std::fputs(line.c_str() + at, f);
    std::fclose(f);
    return 0;
}
