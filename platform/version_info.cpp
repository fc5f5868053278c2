/*
 * Reads one string from a file's version resource, using the language and code page taken from the
 * first entry of its translation table.
 */
#include "platform/version_info.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

std::string FileVersionString(const std::string& path, const std::string& name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return {};
    void* table = nullptr;
    UINT tableSize = 0;
    // At least one full pair of two WORDs is needed, which is 4 bytes.
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &table, &tableSize) || tableSize < 4) return {};
    WORD pair[2];
    std::memcpy(pair, table, sizeof pair);
    char key[64];
    // The pair is stored language first, then code page. MAKELONG puts the language in the high
    // word, so the key holds eight hex digits, language then code page.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%08lx\\", static_cast<unsigned long>(MAKELONG(pair[1], pair[0])));
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), (key + name).c_str(), &value, &length) || !value || length == 0) return {};
    const char* text = static_cast<const char*>(value);
    // The reported length may include the terminating null, and strnlen trims it off.
    return std::string(text, strnlen(text, length));
}
