#pragma once
// File helpers shared by the engine's package install and the installer program.
#include <windows.h>

#include <string>

#include "companions/download_engine/zip_reader.h"

// An archive read from an open file; the source closes the handle.
class TFileZipSource : public TZipSource {
public:
    explicit TFileZipSource(HANDLE file);
    ~TFileZipSource() override;
    TFileZipSource(const TFileZipSource&) = delete;
    TFileZipSource& operator=(const TFileZipSource&) = delete;
    uint64_t Size() const override { return FSize; }
    bool ReadAt(uint64_t offset, void* buffer, size_t n) override;

private:
    HANDLE FFile;
    uint64_t FSize = 0;
};

// Removes the folder with everything in it, read-only files included; what cannot be
// removed stays. Path without a trailing backslash.
void RemoveTree(const std::string& path);
