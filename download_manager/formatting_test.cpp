/*
 * Checks the text helpers for sizes, durations, versions, row status, percentages and progress
 * lines. Each test runs a table of fixed inputs against exact expected strings, so rounding, unit
 * steps and sign handling are pinned down. A change to any format shows up as a mismatch that
 * names its input.
 */
#include "download_manager/formatting.h"

#include "download_manager/download_item.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

namespace {

// FormatSize divides by 1024 once per step from bytes to KB, MB and GB, and stops at GB. For
// example, 1536 / 1024 = 1.5 gives "1.50 KB" with two decimals. The int64 maximum is just under
// 2^63, and 2^63 / 2^30 is 2^33, which prints as 8589934592 GB.
TEST(Formatting, FormatSize) {
    struct Case {
        int64_t bytes;
        int decimals;
        const char* text;
    };
    // 16777217 is 2^24 + 1, which single precision cannot hold, so it becomes exactly 16 MB. The
    // halves rows show round-to-even: 1280 / 1024 = 1.25 prints "1.2" and 2560 / 1024 = 2.5 prints
    // "2".
    const Case cases[] = {
        {0, 0, "0 "},
        {1023, 2, "1023.00 "},  // below 1024: a trailing space and no unit
        {-5, 1, "-5.0 "},
        {1024, 1, "1.0 KB"},
        {1536, 2, "1.50 KB"},
        {1048575, 2, "1024.00 KB"},  // scaled only while at least 1024
        {1048576, 2, "1.00 MB"},
        {16777217, 2, "16.00 MB"},  // single precision
        {5LL << 30, 1, "5.0 GB"},
        {1LL << 40, 0, "1024 GB"},  // never past GB
        {std::numeric_limits<int64_t>::max(), 0, "8589934592 GB"},
        // Exact halves round to even, as printf does: speeds and one-decimal sizes.
        {1280, 1, "1.2 KB"},
        {1536, 0, "2 KB"},
        {2560, 0, "2 KB"},
        {1331, 1, "1.3 KB"},
    };
    // The failure message carries both the byte count and the decimals, because several rows share
    // a byte count.
    for (const Case& c : cases) EXPECT_EQ(FormatSize(c.bytes, c.decimals), c.text) << c.bytes << "/" << c.decimals;
}

// Switches the C locale to one whose decimal separator is a comma. Formatting that followed the
// locale would then print "1,50", so both results must still use a point.
TEST(Formatting, DecimalPointIgnoresTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The result is copied into a std::string because a later setlocale call may overwrite the
    // buffer that setlocale returned.
    const std::string saved = previous ? previous : "C";
    // Both a POSIX-style name and a Windows-style name are tried. If neither is installed, the
    // test is reported as skipped rather than passed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "German"))
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(FormatSize(1536, 2), "1.50 KB");
    EXPECT_EQ(StatusText(dsPaused, 1, 3), "33.3%");
    // Restores the saved locale so that later tests in the same process run under it.
    std::setlocale(LC_ALL, saved.c_str());
}

// The hours come out unpadded and the sign is put in front of the magnitude. For the int64
// minimum, 9223372036854775808 s is 2562047788015215 h with 1808 s left over, which is 30 min 8 s.
TEST(Formatting, FormatDuration) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00"},      {59, "00:00:59"},
        {60, "00:01:00"},     {3661, "01:01:01"},
        {359999, "99:59:59"}, {360000, "100:00:00"},  // unpadded from 100 hours
        {-61, "-00:01:01"},   {std::numeric_limits<int64_t>::min(), "-2562047788015215:30:08"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(Formatting, FormatVersion) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.0.0", "1.2"}, {"1.2.3.0", "1.2.3"}, {"1.2.0.4", "1.2.0.4"},   {"1.2.3.4", "1.2.3.4"}, {"", "0.0"},
        {"3", "3.0"},       {"1.x.3", "1.0.3"},   {"2.5.1.7.9", "2.5.1.7"}, {"1. 2.3", "1.0.3"},
    };
    for (const auto& [version, text] : cases) EXPECT_EQ(FormatVersion(version), text) << version;
}

// Paused rows show done over total as a percentage with one decimal, so 1 of 3 gives 33.3%. An
// unknown status such as 9 gives the empty string.
TEST(Formatting, StatusText) {
    EXPECT_EQ(StatusText(dsQueued, 0, 0), "");
    EXPECT_EQ(StatusText(dsCurrent, 0, 0), "");
    EXPECT_EQ(StatusText(dsFailed, 0, 0), "error");
    EXPECT_EQ(StatusText(dsCancelled, 0, 0), "cancelled");
    EXPECT_EQ(StatusText(dsFinished, 0, 0), "finished");
    EXPECT_EQ(StatusText(dsPaused, 50, 200), "25.0%");
    EXPECT_EQ(StatusText(dsPaused, 1, 3), "33.3%");
    EXPECT_EQ(StatusText(dsPaused, 500, 0), "0.0%");  // total never known
    EXPECT_EQ(StatusText(9, 1, 1), "");
}

// ProgressPercent rounds halves to even: 3/8 = 37.5 gives 38, a zero total gives 0, and the int32
// maximum over 1 comes back unchanged. PausedDoneBytes takes the third value in the ratio of the
// first two: 50/100 of 1000 is 500, and 1/2 of 5 (2.5) gives 2.
TEST(Formatting, PercentAndPauseOffsetWithoutAMaximum) {
    EXPECT_EQ(ProgressPercent(50, 100), 50);
    EXPECT_EQ(ProgressPercent(1, 8), 12);  // 12.5 to even
    EXPECT_EQ(ProgressPercent(3, 8), 38);
    EXPECT_EQ(ProgressPercent(100, 0), 0);
    EXPECT_EQ(ProgressPercent(std::numeric_limits<int32_t>::max(), 1), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(PausedDoneBytes(50, 100, 1000), 500);
    EXPECT_EQ(PausedDoneBytes(1, 2, 5), 2);
    EXPECT_EQ(PausedDoneBytes(5, 0, 1000), 0);
}

// In the title, installing wins over downloading. In the downloading line, the speed has no
// decimals (102400 B/s is "100 KB"), sizes have two, 3725 s prints as 01:02:05, and 524288 of
// 1048576 gives the 50% title.
TEST(Formatting, ProgressTexts) {
    TProgressTexts t = MakeProgressTexts(bfRunning | bfInstalling, 1536, 1048576, 0, 0);
    EXPECT_EQ(t.Progress, "Installing (1.50 KB of 1.00 MB)");
    EXPECT_EQ(t.Title, "Installing...");
    t = MakeProgressTexts(bfRunning | bfDownloading | bfInstalling, 0, 0, 0, 0);
    EXPECT_EQ(t.Title, "Installing...");

    t = MakeProgressTexts(bfRunning | bfDownloading, 524288, 1048576, 102400, 3725);
    EXPECT_EQ(t.Progress, "Downloading at 100 KB/s (512.00 KB of 1.00 MB). 01:02:05 left");
    EXPECT_EQ(t.Title, "50%");
    t = MakeProgressTexts(bfRunning | bfDownloading, 0, 0, 0, 0);
    // With every value zero, each size is below 1024, so it has no unit and keeps the trailing
    // space.
    EXPECT_EQ(t.Progress, "Downloading at 0 /s (0.00  of 0.00 ). 00:00:00 left");
    EXPECT_EQ(t.Title, "0%");

    // Without any flag bits the progress line is empty, and the title is the same text the main
    // window uses as its caption.
    t = MakeProgressTexts(0, 5, 10, 7, 7);
    EXPECT_EQ(t.Progress, "");
    EXPECT_EQ(t.Title, "ZE Rorodire Rezoviz");
}

}  // namespace
