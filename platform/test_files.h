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
