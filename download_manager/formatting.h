#pragma once
// Texts the manager shows for sizes, durations, progress and status; "." as decimal
// separator whatever the locale.
#include <cstdint>
#include <string>

// Bytes scaled by 1024 up to three times: "512 ", "1.5 KB", "2.00 MB", "3 GB".
std::string FormatSize(int64_t bytes, int decimals);
// hours:minutes:seconds, each at least two digits; a negative span gets a leading "-".
std::string FormatDuration(int64_t seconds);
// "major.minor", then ".release" and ".build" as far as they are not 0.
std::string FormatVersion(const std::string& fileVersion);

// Status column of a list row.
std::string StatusText(uint8_t status, int32_t doneBytes, int32_t totalSize);

// Busy bits of the main window.
enum TBusyFlag : uint32_t { bfRunning = 0x01, bfDownloading = 0x02, bfInstalling = 0x04 };

struct TProgressTexts {
    std::string Progress;  // lblProgress
    std::string Title;     // application (taskbar) title
};

// Values in progress-bar units; speed in bytes per second, time left in seconds.
TProgressTexts MakeProgressTexts(uint32_t busyFlags, int32_t position, int32_t maximum, int64_t speed,
                                 int64_t secondsLeft);

// Percentage of the progress bar for the title; 0 while the maximum is not known.
int32_t ProgressPercent(int32_t position, int32_t maximum);
// Resume offset kept on pause, from the bar; 0 while the maximum is not known.
int32_t PausedDoneBytes(int32_t position, int32_t maximum, int32_t totalSize);
