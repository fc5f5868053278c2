/*
 * Table-driven tests pin the defaults of a new TDownload, the descriptor parsing rules and the 64-
 * and 32-bit size conversions. They also cover deriving names and folders from the flags, case
 * folding, restart reset, tick wrap arithmetic and the ".part" helpers.
 */
#include "download_manager/download_item.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// A new item starts with no activity, no error code and no sizes.
TEST(DownloadItem, NewItemStartsQueuedWithNothingKnown) {
    TDownload item("http://host/a", "C:\\dl\\a.zip", "x|y|Drums|0|10|0");
    EXPECT_EQ(item.Status, dsQueued);
    EXPECT_EQ(item.Active, 0);
    EXPECT_EQ(item.LastActivity, -1);
    EXPECT_EQ(item.ErrorCode, -1);
    EXPECT_EQ(item.TotalSize, 0);
    EXPECT_EQ(item.DoneBytes, 0);
    EXPECT_TRUE(item.EngineExtra.empty());
}

struct InfoCase {
    const char* info;
    std::array<const char*, InfoFieldCount> fields;
    int32_t field3;
    int64_t sizeKB;
    int32_t field5;
};

// " 9" stays 0 because fields are not trimmed one by one. The 20-digit value overflows 64 bits and
// gives 0. 4294967296 overflows Field3's 32 bits but fits SizeKB.
TEST(DownloadItem, InfoFieldsAndSizeRules) {
    const InfoCase cases[] = {
        {"Kits|Acoustic|Room Kit|3|2048|7", {"Kits", "Acoustic", "Room Kit", "3", "2048", "7"}, 3, 2048, 7},
        // Text after the first ";" does not count; the rest is trimmed as a whole, not per field.
        {"  \tA| B |Name|1|5|2 ;ignored|x|y", {"A", " B ", "Name", "1", "5", "2"}, 1, 5, 2},
        // Missing fields are empty and count as 0.
        {"A|B|Name", {"A", "B", "Name", "", "", ""}, 0, 0, 0},
        {"", {"", "", "", "", "", ""}, 0, 0, 0},
        // An explicit zero size counts as 1 KB; anything not a number as 0.
        {"||N||0|", {"", "", "N", "", "0", ""}, 0, 1, 0},
        {"||N|x|12k|+", {"", "", "N", "x", "12k", "+"}, 0, 0, 0},
        {"||N|+4|+9|-3", {"", "", "N", "+4", "+9", "-3"}, 4, 9, -3},
        {"||N|| 9|", {"", "", "N", "", " 9", ""}, 0, 0, 0},
        {"||N||99999999999999999999|", {"", "", "N", "", "99999999999999999999", ""}, 0, 0, 0},
        {"||N|4294967296|8589934592|", {"", "", "N", "4294967296", "8589934592", ""}, 0, 8589934592LL, 0},
        // Six fields at most: a seventh is not part of the sixth.
        {"a|b|c|1|2|3|4|5", {"a", "b", "c", "1", "2", "3"}, 1, 2, 3},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.info);
        const TDownloadInfo info = ParseDownloadInfo(c.info);
        for (int f = 0; f < InfoFieldCount; ++f) EXPECT_EQ(info.Fields[f], c.fields[f]) << "field " << f;
        EXPECT_EQ(info.Field3, c.field3);
        EXPECT_EQ(info.SizeKB, c.sizeKB);
        EXPECT_EQ(info.Field5, c.field5);
    }
}

// An explicit zero size is 1 KB in both forms. 3 GB wraps in the 32-bit form, and a negative size
// stays negative in both.
TEST(DownloadItem, ExpectedSizeIn64AndInfoBytesIn32Bits) {
    TDownloadInfo info = ParseDownloadInfo("||N||0|");
    EXPECT_EQ(info.ExpectedBytes(), 1024);
    EXPECT_EQ(info.InfoBytes(), 1024);
    info = ParseDownloadInfo("||N||3145728|");  // 3 GB: past what 32 bits hold
    EXPECT_EQ(info.ExpectedBytes(), 3221225472LL);
    EXPECT_EQ(info.InfoBytes(), static_cast<int32_t>(3221225472LL - 4294967296LL));
    info = ParseDownloadInfo("||N||-2|");
    EXPECT_EQ(info.ExpectedBytes(), -2048);
    EXPECT_EQ(info.InfoBytes(), -2048);
}

struct NameCase {
    const char* info;
    uint32_t flags;
    const char* subPath;
    const char* displayName;
    const char* installFolder;
};

// Empty folders are skipped in the name and add nothing to the target. An empty SubPath still gets
// its leading backslash.
TEST(DownloadItem, DisplayNameAndInstallFolderFromInfo) {
    const NameCase cases[] = {
        {"Kits|Acoustic|Room|0|1|0", 0, "C:\\Vex\\Content", "Room", "C:\\Vex\\Content\\"},
        {"Kits|Acoustic|Room|0|1|0", dfFoldersInName, "C:\\Vex\\Content\\", "Kits\\Acoustic\\Room",
         "C:\\Vex\\Content\\"},
        {"Kits|Acoustic|Room|0|1|0", dfFoldersInTarget, "C:\\Vex", "Room", "C:\\Vex\\Kits\\Acoustic\\"},
        {"|Acoustic|Room", dfFoldersInName | dfFoldersInTarget, "C:\\Vex", "Acoustic\\Room", "C:\\Vex\\Acoustic\\"},
        {"Kits||Room", dfFoldersInName | dfFoldersInTarget, "", "Kits\\Room", "\\Kits\\"},
        {"Kits|Acoustic|", dfFoldersInName, "", "Kits\\Acoustic", "\\"},
        {"||Room", dfFoldersInName | dfFoldersInTarget, "", "Room", "\\"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.info) + " flags " + std::to_string(c.flags));
        TDownload item("u", "d", c.info);
        item.Flags = c.flags;
        item.SubPath = c.subPath;
        EXPECT_EQ(item.DisplayName(), c.displayName);
        EXPECT_EQ(item.InstallFolder(), c.installFolder);
    }
}

// A trailing blank or a changed digit makes the texts differ. Bytes 0xE9 and 0xC9 are not folded
// together, since only ASCII letters are.
TEST(DownloadItem, SameInfoIgnoresAsciiCaseOnly) {
    TDownload item("u", "d", "Kits|Acoustic|Room Kit|0|10|0");
    EXPECT_TRUE(item.SameInfo("KITS|acoustic|ROOM KIT|0|10|0"));
    EXPECT_FALSE(item.SameInfo("Kits|Acoustic|Room Kit|0|10|0 "));
    EXPECT_FALSE(item.SameInfo("Kits|Acoustic|Room Kit|0|11|0"));
    TDownload accented("u", "d", "\xE9t\xE9");
    EXPECT_FALSE(accented.SameInfo("\xC9T\xC9"));
}

TEST(DownloadItem, VexPathEndsInBackslashUnlessEmpty) {
    TDownload item;
    for (auto [given, kept] : {std::pair{"C:\\Vex", "C:\\Vex\\"}, {"C:\\Vex\\", "C:\\Vex\\"}, {"", ""}}) {
        item.SetVexPath(given);
        EXPECT_EQ(item.VexPath, kept);
    }
}

TEST(DownloadItem, RestartForgetsTheRunButKeepsTheRequest) {
    TDownload item("http://host/a", "C:\\dl\\a.zip", "||A|0|1|0");
    item.Flags = dfInstallAfterDownload;
    item.Status = dsFailed;
    item.Error = "ERROR: x";
    item.ErrorCode = 503;
    item.Active = 1;
    item.LastActivity = 77;
    item.TotalSize = 900;
    item.DoneBytes = 300;
    item.ResetForRestart();
    EXPECT_EQ(item.Status, dsQueued);
    EXPECT_TRUE(item.Error.empty());
    EXPECT_EQ(item.ErrorCode, -1);
    EXPECT_EQ(item.Active, 0);
    EXPECT_EQ(item.LastActivity, -1);
    EXPECT_EQ(item.TotalSize, 0);
    EXPECT_EQ(item.DoneBytes, 0);
    EXPECT_EQ(item.URL, "http://host/a");
    EXPECT_EQ(item.Flags, dfInstallAfterDownload);
}

// The pairs are chosen so the elapsed time lands just under, exactly on, and past the five-minute
// limit, across the signed turnover and the 32-bit wrap of the tick.
TEST(DownloadItem, InactivityTimeOutAcrossTheTickRange) {
    struct Case {
        int32_t last;
        uint32_t now;
        int32_t minutes;
        bool expired;
    };
    const Case cases[] = {
        {-1, 999999999u, 5, false},                                    // no activity yet
        {1000, 1000 + 299999, 5, false},                               // just short of 5 minutes
        {1000, 1000 + 300000, 5, true},                                // exactly 5 minutes
        {INT32_MIN + 10, 0x80000000u + 10 + 300000, 5, true},          // tick past 24.8 days reads negative
        {static_cast<int32_t>(0xFFFFFF00u), 300000 - 0x100, 5, true},  // tick wrapped after 49.7 days
        {static_cast<int32_t>(0xFFFFFF00u), 1000, 5, false},
        {0, 0xFFFFFFF0u, 100000, false},  // minutes x 60000 past 32 bits
    };
    for (const Case& c : cases) {
        TDownload item;
        item.LastActivity = c.last;
        EXPECT_EQ(item.InactivityTimedOut(c.now, c.minutes), c.expired) << c.last << " " << c.now;
    }
}

// Adding keeps an existing suffix in any case, and removing accepts any case.
TEST(DownloadItem, PartExtension) {
    EXPECT_EQ(WithPartExtension("C:\\dl\\a.zip"), "C:\\dl\\a.zip.part");
    EXPECT_EQ(WithPartExtension("C:\\dl\\a.zip.PART"), "C:\\dl\\a.zip.PART");
    EXPECT_EQ(WithoutPartExtension("C:\\dl\\a.zip.Part"), "C:\\dl\\a.zip");
    EXPECT_EQ(WithoutPartExtension("C:\\dl\\a.zip"), "C:\\dl\\a.zip");
    EXPECT_EQ(WithoutPartExtension(".part"), "");
    EXPECT_FALSE(HasPartExtension("part"));
}

}  // namespace
