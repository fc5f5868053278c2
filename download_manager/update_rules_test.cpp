/*
 * Pins the update rules with tables of inputs and expected outputs. The tables cover the byte
 * classes of the service encoding and the query strings built from it, the parsing and ordering of
 * dotted versions, and the versions file's keys, sizes and signed text. They also cover
 * hexadecimal decoding, day numbers and date-times around the 30 December 1899 origin, the 15-day
 * rule, and the texts and paths handed to the update item and the installer.
 */
#include "download_manager/update_rules.h"

#include "download_manager/download_item.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

// --- service addresses

TEST(UpdateRules, EncodeServiceFileByClassOfByte) {
    // The file is a std::string so that an embedded NUL survives, which a char pointer would cut
    // short.
    struct Case {
        std::string file;
        const char* encoded;
    };
    const Case cases[] = {
        {"AZaz09", "AZaz09"},
        {"./\\", "./\\"},                  // kept: dot, slash, backslash
        {" ", "+"},                        // space
        {"_", "%5F"},                      // underscore is encoded
        {"-", "%2D"},                      // so is the hyphen
        {"+%&=?#", "%2B%25%26%3D%3F%23"},  // what would change the query
        {"~@:;\"", "%7E%40%3A%3B%22"},
        {std::string("\0\t\x7F", 3), "%00%09%7F"},  // control bytes, NUL included
        {"\xC3\xA9\xFF\x80", "%C3%A9%FF%80"},       // high bytes, upper-case digits
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeServiceFile(c.file), c.encoded) << c.file;
}

TEST(UpdateRules, EveryByteIsKeptOrEncodedExactly) {
    // These are the only bytes kept as they are; the space is handled separately and becomes '+'.
    const std::string kept = "./\\0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        char percent[4];
        // "%%" prints a percent sign and "%02X" prints two upper-case digits, so byte 95 gives
        // "%5F"; four chars hold those three plus the terminator.
        std::snprintf(percent, sizeof percent, "%%%02X", b);
        // The space comes first, then the kept set, then the percent form, which mirrors every
        // branch of the encoder across all 256 byte values.
        const std::string expected = c == ' ' ? "+" : kept.find(c) != std::string::npos ? std::string(1, c) : percent;
        EXPECT_EQ(EncodeServiceFile(std::string(1, c)), expected) << b;
    }
}

TEST(UpdateRules, VersionsFileAddress) {
    // The account strings carry surrounding blanks and a tab, which are trimmed; the underscore in
    // the file name shows as %5F while the backslash stays.
    EXPECT_EQ(VersionsFileAddress("https://free.example/get", "  someone ", "\tsecret "),
              "https://free.example/get?interface=simpleMachine&file=VexInstallerFiles\\versions%5Ffree.zip"
              "&usr=someone&pwd=secret&cd=&pc=0&size=0");
}

TEST(UpdateRules, UpdatePackageAddressSendsTheSizeInWholeKB) {
    struct Case {
        int32_t bytes;
        const char* size;
    };
    const Case cases[] = {
        {0, "0"}, {1023, "0"}, {1024, "1"}, {2047, "1"}, {std::numeric_limits<int32_t>::max(), "2097151"}};
    for (const Case& c : cases)
        EXPECT_EQ(UpdatePackageAddress("https://pkg.example/get", "u", "p", c.bytes),
                  std::string("https://pkg.example/get?interface=simpleMachine"
                              "&file=VexInstallerFiles\\downloader%5Ffree.vexinstaller&usr=u&pwd=p&cd=&pc=0&size=") +
                      c.size)
            << c.bytes;
}

// An account string is the user's own text: it must not end its parameter or add others.
TEST(UpdateRules, AccountStringsCannotChangeTheQuery) {
    // Sent raw, "a b&file=x" would add a second file parameter; encoded it becomes
    // "a+b%26file%3Dx", and '#' becomes %23, so no fragment can start.
    const std::string url = VersionsFileAddress("https://s/get", "a b&file=x", "p+w%d#=");
    EXPECT_NE(url.find("&usr=a+b%26file%3Dx&pwd=p%2Bw%25d%23%3D&cd="), std::string::npos) << url;
    EXPECT_EQ(url.find('#'), std::string::npos);
}

// --- versions

TEST(UpdateRules, ParseFileVersion) {
    struct Case {
        const char* text;
        std::array<uint16_t, 4> parts;
    };
    // 65536 is 0x10000, so its lower 16 bits are 0; 65537 keeps 1; 70000 - 65536 leaves 4464; -1
    // becomes 65535.
    const Case cases[] = {
        {"1.2.3.4", {1, 2, 3, 4}},
        {"", {0, 0, 0, 0}},
        {"7", {7, 0, 0, 0}},
        {"1.2", {1, 2, 0, 0}},
        {"1.x.3.4b", {1, 0, 3, 0}},  // non-numeric parts are 0
        {"1..3", {1, 0, 3, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},                       // a fifth part is ignored
        {"65535.65536.65537.70000", {65535, 0, 1, 4464}},  // lower 16 bits
        {"-1.+2. 3.4", {65535, 2, 0, 4}},                  // a sign is part of the number; a blank is not
        {"99999999999.1", {0, 1, 0, 0}},                   // beyond 32 bits: not a number
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFileVersion(c.text).Parts, c.parts) << c.text;
}

TEST(UpdateRules, WhenAnUpdateIsOffered) {
    struct Case {
        const char* offeredEngine;
        const char* offeredProgram;
        const char* installedEngine;
        const char* installedProgram;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.3.4", "2.0.0.0", "1.2.3.4", "2.0.0.0", false},  // equal in all four parts
        {"1.2.3.5", "2.0.0.0", "1.2.3.4", "2.0.0.0", true},   // engine newer
        {"1.2.3.4", "2.0.0.1", "1.2.3.4", "2.0.0.0", true},   // program newer
        {"1.0.0.0", "3.0.0.0", "2.0.0.0", "2.0.0.0", true},   // program higher, engine lower: still offered
        {"3.0.0.0", "1.0.0.0", "2.0.0.0", "2.0.0.0", true},   // and the other way round
        {"1.9.9.9", "1.9", "2.0.0.0", "2", false},            // the first unequal part decides
        {"0.0.0.0", "0.0.0.0", "", "", false},                // defaults against files without version
        {"0.0.0.1", "0.0.0.0", "", "", true},
        {"1.65536", "1.0", "1.0", "1.0", false},     // 65536 wraps to 0
        {"1.70000", "1.0", "1.4465", "1.0", false},  // 70000 is 4464
        {"1.70000", "1.0", "1.4463", "1.0", true},
    };
    for (const Case& c : cases) {
        TVersionsFile offered;
        offered.EngineVersion = c.offeredEngine;
        offered.ProgramVersion = c.offeredProgram;
        // Any size would do; 5000 only shows that the size comes back when something is newer.
        offered.FileSize = 5000;
        EXPECT_EQ(UpdateIsNewer(offered, c.installedEngine, c.installedProgram), c.newer)
            << c.offeredEngine << " " << c.offeredProgram << " vs " << c.installedEngine << " " << c.installedProgram;
        EXPECT_EQ(OfferedPackageSize(offered, c.installedEngine, c.installedProgram), c.newer ? 5000 : -1);
    }
}

// --- the versions file

TEST(UpdateRules, VersionsFileDefaults) {
    // Empty content, blank lines, a line without '=', an unknown key and a line with an empty key
    // all leave every field at its default.
    for (const char* content : {"", "\n\n", "no equals sign\nOTHER=1\n=5"}) {
        const auto file = ParseVersionsFile(content);
        ASSERT_TRUE(file) << content;
        EXPECT_EQ(file->EngineVersion, "0.0.0.0");
        EXPECT_EQ(file->ProgramVersion, "0.0.0.0");
        EXPECT_EQ(file->FileSize, 0);
        EXPECT_EQ(file->PackageSha256, "");
        EXPECT_EQ(file->Signature, "");
        // Nothing newer than a program without version text, and a package of size 0.
        EXPECT_EQ(OfferedPackageSize(*file, "", ""), -1);
    }
}

TEST(UpdateRules, VersionsFileKeysTrimmingAndOverrides) {
    const auto file = ParseVersionsFile(
        "VexDownload.dll=1.0.0.0\r\n"
        "  vexdownloadmanager.EXE  =  2.5.0.1 \t\r\n"
        "FILESIZE=100\n"
        "filesize = 2048\n"          // a later line wins
        "VexDownload.dll=1.1.0.0\r"  // a lone CR ends a line too
        "garbage line\n"
        "SHA256 = ab=cd\n"  // split at the first "="
        "UNKNOWN=7");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->EngineVersion, "1.1.0.0");
    EXPECT_EQ(file->ProgramVersion, "2.5.0.1");
    EXPECT_EQ(file->FileSize, 2048);
    EXPECT_EQ(file->PackageSha256, "ab=cd");
}

TEST(UpdateRules, FileSizeValues) {
    struct Case {
        const char* value;
        int32_t size;
    };
    // "0x10" stops at the x and leaves characters unread. "4294968320" is 2^32 + 1024 and fits in
    // 64 bits, so it is refused by range instead of being cut to 32 bits. Twenty nines do not fit
    // in 64 bits and fail to read.
    const Case cases[] = {
        {"0", 0},
        {"1048576", 1048576},
        {"+12", 12},
        {"2147483647", 2147483647},
        {"12 KB", 0},  // not a number
        {"0x10", 0},
        {"-1", 0},                    // would read as "nothing newer"
        {"2147483648", 0},            // past the 32-bit sizes of the design
        {"4294968320", 0},            // would wrap to 1024
        {"99999999999999999999", 0},  // beyond 64 bits
    };
    for (const Case& c : cases) {
        // Each value sits on a single line with no line break after it.
        const auto file = ParseVersionsFile(std::string("FILESIZE=") + c.value);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->FileSize, c.size) << c.value;
    }
}

TEST(UpdateRules, OversizedVersionsFileIsRefused) {
    // Content of exactly the limit is read, but one byte more is not; newlines give the most lines
    // possible for that size.
    EXPECT_TRUE(ParseVersionsFile(std::string(kMaxVersionsFileSize, '\n')));
    EXPECT_FALSE(ParseVersionsFile(std::string(kMaxVersionsFileSize + 1, '\n')));
}

TEST(UpdateRules, SignedTextLeavesOutOnlyTheSignatureLines) {
    struct Case {
        const char* content;
        const char* signedText;
        const char* signature;
    };
    // The expected texts show the rule: lines are kept untrimmed, signature lines are dropped,
    // '\n' goes between lines, and a trailing break gives a trailing '\n'.
    const Case cases[] = {
        {"A=1\nSIGNATURE=00\nB=2\n", "A=1\nB=2\n", "00"},
        {"A=1\r\nB=2\r\n signature = 11 \r\n", "A=1\nB=2\n", "11"},  // CR LF signs as LF
        {"A=1\nB=2\nSIGNATURE=22", "A=1\nB=2", "22"},
        {"  A = 1 \n\n#c\n", "  A = 1 \n\n#c\n", ""},   // lines kept as written
        {"SIGNATURE=1\nSIGNATURE=2\nA=1", "A=1", "2"},  // every signature line left out
        // A lone CR ends a line for the reader, so the line after it is signed.
        {"SIGNATURE=33\rFILESIZE=9", "FILESIZE=9", "33"},
        {"SIGNATURE\nA=1", "SIGNATURE\nA=1", ""},  // no "=": not a signature line
    };
    for (const Case& c : cases) {
        const auto file = ParseVersionsFile(c.content);
        ASSERT_TRUE(file) << c.content;
        EXPECT_EQ(file->SignedText, c.signedText) << c.content;
        EXPECT_EQ(file->Signature, c.signature) << c.content;
    }
}

TEST(UpdateRules, DigestAndSignatureDecoding) {
    TVersionsFile file;
    // The digits mix case, so the pairs "aA" through "fF" must all decode: byte 10 is 0xAA and
    // byte 15 is 0xFF.
    const std::string digest = "00112233445566778899aAbBcCdDeEfF00112233445566778899AABBCCDDEEFF";
    file.PackageSha256 = digest;
    // 128 'f' digits decode to 64 bytes of 0xFF.
    file.Signature = std::string(128, 'f');
    const auto bytes = file.PackageDigest();
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[0], 0x00);
    EXPECT_EQ((*bytes)[9], 0x99);
    EXPECT_EQ((*bytes)[10], 0xAA);
    EXPECT_EQ((*bytes)[15], 0xFF);
    ASSERT_TRUE(file.SignatureBytes());
    EXPECT_EQ(file.SignatureBytes()->back(), 0xFF);

    // The bad texts are wrong lengths (0, 63 and 66 digits), a non-hexadecimal digit, and a sign
    // or blank in the first pair; each one must be refused.
    for (const std::string& bad : {std::string(), digest.substr(1), digest + "00", "g" + digest.substr(1),
                                   "-1" + digest.substr(2), "+1" + digest.substr(2), " 1" + digest.substr(2)}) {
        file.PackageSha256 = bad;
        EXPECT_FALSE(file.PackageDigest()) << bad;
    }
    // 126 digits give only 63 bytes, one short of a signature.
    file.Signature = std::string(126, '0');
    EXPECT_FALSE(file.SignatureBytes());
}

// --- days

TEST(UpdateRules, DayNumbersAroundTheEpochAndLeapYears) {
    struct Case {
        TCalendarDate date;
        int32_t day;
    };
    // Day 0 is 30 December 1899. 1900-02-28 is 60 and 1900-03-01 is 61 because 1900 has no 29
    // February, 1970-01-01 is 25569, and 1 January 1 and 31 December 9999 are the ends of the
    // range.
    const Case cases[] = {
        {{1, 1, 1}, -693593},  {{1899, 12, 29}, -1},   {{1899, 12, 30}, 0},    {{1899, 12, 31}, 1},
        {{1900, 1, 1}, 2},     {{1900, 2, 28}, 60},    {{1900, 3, 1}, 61},      // 1900 is no leap year
        {{1904, 2, 29}, 1521}, {{1970, 1, 1}, 25569},  {{2000, 2, 29}, 36585},  // 2000 is one
        {{2000, 3, 1}, 36586}, {{2024, 2, 29}, 45351}, {{2100, 3, 1}, 73110},  {{9999, 12, 31}, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayNumber(c.date), c.day) << c.date.Year << "-" << c.date.Month << "-" << c.date.Day;
        // Each date must also come back from its day number.
        EXPECT_EQ(DateOfDayNumber(c.day), c.date) << c.day;
    }
}

TEST(UpdateRules, DatesThatDoNotExist) {
    // The dates are 29 February in years that are not leap years, 31 April, months 13 and 0, day
    // 0, and the years 0 and 10000.
    const TCalendarDate bad[] = {{1900, 2, 29}, {2100, 2, 29}, {2023, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                                 {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const TCalendarDate& d : bad) EXPECT_FALSE(DayNumber(d)) << d.Year << "-" << d.Month << "-" << d.Day;
}

TEST(UpdateRules, EveryDayRoundTrips) {
    // Day by day from 1 January 1 to 31 December 9999: dates follow one another without gaps.
    TCalendarDate previous = DateOfDayNumber(-693594);
    // Day -693594 is 31 December of year 0, outside DayNumber's years; it serves only as the date
    // before the first day checked.
    EXPECT_EQ(previous, (TCalendarDate{0, 12, 31}));
    // About 3.65 million days: each must map back to its own number and follow the previous date
    // by exactly one day, month or year.
    for (int32_t day = -693593; day <= 2958465; ++day) {
        const TCalendarDate date = DateOfDayNumber(day);
        ASSERT_EQ(DayNumber(date), day) << day;
        const bool nextDay = date.Year == previous.Year && date.Month == previous.Month && date.Day == previous.Day + 1;
        const bool nextMonth = date.Year == previous.Year && date.Month == previous.Month + 1 && date.Day == 1;
        const bool nextYear =
            date.Year == previous.Year + 1 && date.Month == 1 && date.Day == 1 && previous.Month == 12;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << day;
        previous = date;
    }
    // The extremes of a stored integer still give a date.
    EXPECT_EQ(DayNumber(DateOfDayNumber(std::numeric_limits<int32_t>::max())), std::nullopt);
    // int32 min maps to a year before 1, which DateOfDayNumber still computes because it works in
    // 64 bits.
    EXPECT_LT(DateOfDayNumber(std::numeric_limits<int32_t>::min()).Year, 0);
}

TEST(UpdateRules, DateTimeAndWholeDays) {
    struct Case {
        int32_t day;
        uint32_t ms;
        double value;
    };
    // The last millisecond of a day stays below the next whole day, and day -1 with a quarter day
    // gives -1.25; WholeDays recovers the day in every case.
    const Case cases[] = {
        {45351, 0, 45351.0},
        {45351, kMillisecondsPerDay / 2, 45351.5},
        {45351, kMillisecondsPerDay - 1, 45352.0 - 1.0 / kMillisecondsPerDay},
        {0, kMillisecondsPerDay / 4, 0.25},
        {-1, kMillisecondsPerDay / 4, -1.25},  // 29 December 1899, 06:00
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DateTimeValue(c.day, c.ms), c.value) << c.day << " " << c.ms;
        EXPECT_EQ(WholeDays(DateTimeValue(c.day, c.ms)), c.day) << c.day << " " << c.ms;
    }
    // Values beyond the int32 range are clamped rather than cast.
    EXPECT_EQ(WholeDays(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(WholeDays(-1e300), std::numeric_limits<int32_t>::min());
}

TEST(UpdateRules, FifteenDayRule) {
    const int32_t last = 45000;
    const uint32_t oneMs = 1;
    struct Case {
        double now;
        bool due;
    };
    // Due means strictly more than 15 days: last + 15 at 00:00 is not due, but one millisecond
    // later is.
    const Case cases[] = {
        {DateTimeValue(last + 15, 0), false},     // exactly 15 days: not more
        {DateTimeValue(last + 15, oneMs), true},  // a moment later
        {DateTimeValue(last + 14, kMillisecondsPerDay - 1), false},
        {DateTimeValue(last + 16, 0), true},
        {DateTimeValue(last, 0), false},
        {DateTimeValue(last - 30, 0), false},  // a stored day in the future
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateCheckIsDue(c.now, last), c.due) << c.now;
    // A stored day of 0 lies 45000 days back, far more than 15.
    EXPECT_TRUE(UpdateCheckIsDue(DateTimeValue(45000, 0), 0));  // never checked
}

// --- the SelfUpdate item and the hand-off

TEST(UpdateRules, UpdateInfo) {
    struct Case {
        int32_t bytes;
        const char* info;
    };
    // Sizes are shown in whole KB: 5*1024*1024 + 1023 bytes is 5243903, and 5243903 / 1024 is
    // 5120.
    const Case cases[] = {
        {0, "||ZE Rorodire Rezoviz update|0|0|0"},
        {1023, "||ZE Rorodire Rezoviz update|0|0|0"},  // rounded down
        {1024, "||ZE Rorodire Rezoviz update|0|1|0"},
        {5 * 1024 * 1024 + 1023, "||ZE Rorodire Rezoviz update|0|5120|0"},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateInfo(c.bytes), c.info) << c.bytes;

    // The list reads it back as a package without folders.
    TDownload item("u", UpdatePackagePath("C:\\P\\"), UpdateInfo(3 * 1024));
    item.Flags = dfSelfUpdate | dfFoldersInName;
    EXPECT_EQ(item.DisplayName(), "ZE Rorodire Rezoviz update");
    EXPECT_EQ(item.ParsedInfo().SizeKB, 3);
}

TEST(UpdateRules, ProgramFolderPaths) {
    // The same paths come out with and without the trailing backslash, because WithBackslash adds
    // it only when it is missing.
    for (const char* folder : {"C:\\Program Files\\Vex\\", "C:\\Program Files\\Vex"}) {
        EXPECT_EQ(VersionsTempPath(folder), "C:\\Program Files\\Vex\\Temp\\vexdownloader_versions_free.zip");
        EXPECT_EQ(UpdatePackagePath(folder), "C:\\Program Files\\Vex\\Update\\downloader.vexinstaller");
        EXPECT_EQ(EngineLibraryPath(folder), "C:\\Program Files\\Vex\\VexDownload.dll");
        EXPECT_EQ(RenamedEngineLibraryPath(folder), "C:\\Program Files\\Vex\\VexDownload.dll.RENAMED");
        EXPECT_EQ(InstallerPath(folder), "C:\\Program Files\\Vex\\vexinstaller.exe");
    }
}

TEST(UpdateRules, InstallerParameters) {
    // The -vexpath value ends in a backslash directly before its closing quote.
    EXPECT_EQ(InstallerParameters("C:\\Program Files\\Vex\\", "VexDownloadManager.exe"),
              " \"C:\\Program Files\\Vex\\Update\\downloader.vexinstaller\" -invisible -startfile "
              "\"VexDownloadManager.exe\" -wait 700 -vexpath \"C:\\Program Files\\Vex\\\"");
}

}  // namespace
