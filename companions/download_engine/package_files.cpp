/*
 * Reads zip archives from an open file and removes folder trees. TFileZipSource takes the file
 * size once, at construction. ReadAt checks every request against that size, then seeks and reads
 * in pieces of at most 1 MiB. RemoveTree deletes depth first, clearing the read-only attribute
 * before each delete.
 */
#include "companions/download_engine/package_files.h"

#include <algorithm>

TFileZipSource::TFileZipSource(HANDLE file) : FFile(file) {
    LARGE_INTEGER size{};
    // If the size cannot be read, FSize stays 0 and every non-empty read fails.
    if (GetFileSizeEx(file, &size)) FSize = static_cast<uint64_t>(size.QuadPart);
}

TFileZipSource::~TFileZipSource() { CloseHandle(FFile); }

bool TFileZipSource::ReadAt(uint64_t offset, void* buffer, size_t n) {
    // Written as a subtraction so that a large offset plus n cannot overflow.
    if (offset > FSize || n > FSize - offset) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(FFile, at, nullptr, FILE_BEGIN)) return false;
    char* p = static_cast<char*>(buffer);
    while (n) {
        DWORD got = 0;
        // The 1 MiB cap keeps each request within a DWORD.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1 << 20));
        // A read of zero bytes means the file ended early; it stops the loop instead of spinning.
        if (!ReadFile(FFile, p, want, &got, nullptr) || got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = path + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                // DeleteFileA refuses read-only files, so the attribute is cleared first.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    // Fails and leaves the folder when anything inside could not be removed.
    RemoveDirectoryA(path.c_str());
}
