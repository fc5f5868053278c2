#pragma once
// Files of a test's own in the temporary folder.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"

// A name no other test process uses: stem, process id and a running number.
inline std::string TempFileName(const std::string& stem, const std::string& ext) {
    static int n = 0;
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + stem + "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++n) + ext;
}

inline void WriteBytes(const std::string& name, const void* data, std::size_t n) {
    TFileStream f(name, fmCreate);
    f.WriteBuffer(data, static_cast<std::int64_t>(n));
}

// The whole file, or nothing when it cannot be read.
inline std::string ReadWholeFile(const std::string& name) {
    HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    CloseHandle(f);
    return content;
}

// Replaces the file; false when it could not be written whole.
inline bool WriteWholeFile(const std::string& name, const std::string& content) {
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                    written == content.size();
    CloseHandle(f);
    return ok;
}
