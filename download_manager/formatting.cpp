/*
 * Builds the texts the manager shows, using to_chars and to_string so that no locale changes the
 * decimal point. Size, duration and version formatters work on their own. StatusText and
 * MakeProgressTexts build on them and on the percentage helper. Rounding to int32 goes through
 * nearbyint and then clamps at the int32 limits, so out-of-range or NaN values never reach an
 * undefined cast.
 */
#include "download_manager/formatting.h"

#include "download_manager/download_item.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Title shown when neither the installing nor the downloading bit is set.
constexpr char IdleTitle[] = "ZE Rorodire Rezoviz";

// Fixed notation through to_chars, which ignores the locale.
std::string Fixed(double value, int decimals) {
    char buffer[128];
    // Decimals are clamped to 0..20.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 20));
    return std::string(buffer, result.ptr);
}

int32_t ClampToInt32(double value) {
    // Written as "not greater" so that NaN also gives the minimum.
    if (!(value > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Halves go to the even neighbour, as the program's rounding always has.
int32_t RoundToInt32(double value) { return ClampToInt32(std::nearbyint(value)); }

// Pads to at least two digits: 5 gives "05", 123 stays "123".
std::string TwoDigits(uint64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Anything but a whole int32, including an empty part, counts as 0.
int32_t VersionPart(const std::string& text) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::string FormatSize(int64_t bytes, int decimals) {
    static const char* const units[] = {"", "KB", "MB", "GB"};
    // Divides at most three times, so 1536 with 1 decimal gives "1.5 KB", 512 gives "512 " with an
    // empty unit, and 4096 GB stays "4096 GB".
    float value = static_cast<float>(bytes);
    int divisions = 0;
    while (value >= 1024 && divisions < 3) {
        value /= 1024;
        ++divisions;
    }
    return Fixed(value, decimals) + " " + units[divisions];
}

std::string FormatDuration(int64_t seconds) {
    // Negated in unsigned arithmetic, so INT64_MIN does not overflow.
    const uint64_t span = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
    // Hours are not wrapped: 90061 gives "25:01:01".
    return (seconds < 0 ? "-" : "") + TwoDigits(span / 3600) + ":" + TwoDigits(span / 60 % 60) + ":" +
           TwoDigits(span % 60);
}

std::string FormatVersion(const std::string& fileVersion) {
    int32_t parts[4] = {};
    size_t start = 0;
    for (int32_t& part : parts) {
        const size_t dot = fileVersion.find('.', start);
        part = VersionPart(fileVersion.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    std::string text = std::to_string(parts[0]) + "." + std::to_string(parts[1]);
    if (parts[2] != 0 || parts[3] != 0) text += "." + std::to_string(parts[2]);
    if (parts[3] != 0) text += "." + std::to_string(parts[3]);
    return text;
}

std::string StatusText(uint8_t status, int32_t doneBytes, int32_t totalSize) {
    switch (status) {
        case dsFailed:
            return "error";
        case dsCancelled:
            return "cancelled";
        case dsFinished:
            return "finished";
        case dsPaused:
            // A total that never arrived shows as nothing done.
            return Fixed(totalSize > 0 ? static_cast<double>(doneBytes) / totalSize * 100 : 0.0, 1) + "%";
        default:
            return {};
    }
}

int32_t ProgressPercent(int32_t position, int32_t maximum) {
    // Example: 1 of 8 is 12.5, which rounds to 12.
    return maximum == 0 ? 0 : RoundToInt32(static_cast<double>(position) / maximum * 100);
}

int32_t PausedDoneBytes(int32_t position, int32_t maximum, int32_t totalSize) {
    // Multiplied in double so that position × totalSize cannot overflow int32.
    return maximum == 0 ? 0 : RoundToInt32(static_cast<double>(position) * totalSize / maximum);
}

TProgressTexts MakeProgressTexts(uint32_t busyFlags, int32_t position, int32_t maximum, int64_t speed,
                                 int64_t secondsLeft) {
    // Installing is checked first, so it wins when both busy bits are set.
    if (busyFlags & bfInstalling)
        return {"Installing (" + FormatSize(position, 2) + " of " + FormatSize(maximum, 2) + ")", "Installing..."};
    if (busyFlags & bfDownloading)
        return {"Downloading at " + FormatSize(speed, 0) + "/s (" + FormatSize(position, 2) + " of " +
                    FormatSize(maximum, 2) + "). " + FormatDuration(secondsLeft) + " left",
                std::to_string(ProgressPercent(position, maximum)) + "%"};
    return {"", IdleTitle};
}
