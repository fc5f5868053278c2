#pragma once
// One download item and what is derived from its package descriptor (Info).
#include <array>
#include <cstdint>
#include <string>

// Status codes; stored in the registry, so the numbers are fixed.
enum TDownloadStatus : uint8_t {
    dsQueued = 0,
    dsCurrent = 1,
    dsFailed = 2,
    dsCancelled = 3,
    dsFinished = 4,
    dsPaused = 5,
};

// Request flags, as the client sends them.
enum TDownloadFlag : uint32_t {
    dfInstallAfterDownload = 0x01,
    dfDeleteWhenDone = 0x02,
    dfFoldersInName = 0x04,
    dfFoldersInTarget = 0x08,
    dfSelfUpdate = 0x10,
};

constexpr int InfoFieldCount = 6;

// The package descriptor: text before the first ";", trimmed, cut at "|".
struct TDownloadInfo {
    std::array<std::string, InfoFieldCount> Fields;

    const std::string& FirstFolder() const { return Fields[0]; }
    const std::string& SecondFolder() const { return Fields[1]; }
    const std::string& PackageName() const { return Fields[2]; }
    int32_t Field3 = 0;
    // Expected size in KB; missing or not a number is 0, an explicit zero is 1.
    int64_t SizeKB = 0;
    int32_t Field5 = 0;

    // Field 4 x 1024 in 64 bits (the Size column).
    int64_t ExpectedBytes() const;
    // Field 4 x 1024 in 32 bits (progress); wraps past 2 GB, which is outside the design.
    int32_t InfoBytes() const;
};

TDownloadInfo ParseDownloadInfo(const std::string& info);

class TDownload {
public:
    TDownload() = default;
    TDownload(std::string url, std::string destination, std::string info);

    int32_t RequestTag = 0;
    std::string URL;
    std::string Destination;
    std::string Info;
    std::string SubPath;
    uint32_t Flags = 0;
    int32_t EngineId = 0;
    uint8_t Status = dsQueued;
    std::string Error;
    int32_t ErrorCode = -1;
    std::string VexPath;
    uint8_t Active = 0;
    int32_t LastActivity = -1;
    std::string EngineExtra;
    int32_t TotalSize = 0;
    int32_t DoneBytes = 0;

    bool HasFlag(TDownloadFlag flag) const { return (Flags & flag) != 0; }
    // Queued, current or paused: such an item blocks a request with the same Info.
    bool IsPending() const { return Status == dsQueued || Status == dsCurrent || Status == dsPaused; }
    // Same package, compared without regard to ASCII case.
    bool SameInfo(const std::string& info) const;

    // Always ends in a backslash unless empty.
    void SetVexPath(const std::string& path);
    // Back to a fresh queued item, keeping what the client asked for.
    void ResetForRestart();

    TDownloadInfo ParsedInfo() const { return ParseDownloadInfo(Info); }
    // Package name, with the two folders in front when FoldersInName is set.
    std::string DisplayName() const;
    // SubPath with a trailing backslash, then the two folders when FoldersInTarget is set.
    std::string InstallFolder() const;

    // The inactivity time-out has run out at tick now.
    bool InactivityTimedOut(uint32_t now, int32_t timeoutMinutes) const;
};

// Destination while the file is being fetched.
bool HasPartExtension(const std::string& path);
std::string WithPartExtension(const std::string& path);
std::string WithoutPartExtension(const std::string& path);
