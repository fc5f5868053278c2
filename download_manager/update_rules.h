#pragma once
// The update check's rules without the system: the service addresses, the versions file,
// version comparison, the day numbers of "Last update check", the SelfUpdate item and the
// installer's parameter text. The window side supplies the program folder, the account
// strings, the installed versions and today's date, and does the downloading, the
// signature check and the hand-off.
//
// Paths are Windows paths; program folders are taken as the system gives them, ending in a
// backslash (one is added when missing).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- texts the check shows

extern const char* const kProductName;  // "ZE Rorodire Rezoviz"
// Asked with Yes and No when a newer version is offered.
extern const char* const kNewVersionQuestion;
// Shown with OK when the user asked and nothing newer was found.
extern const char* const kNoNewVersionMessage;
// Package name of the SelfUpdate item (Info field 2).
extern const char* const kUpdatePackageName;

// --- files on the service and in the program folder

extern const char* const kVersionsServiceFile;       // "VexInstallerFiles\versions_free.zip"
extern const char* const kUpdatePackageServiceFile;  // "VexInstallerFiles\downloader_free.vexinstaller"

// P + "Temp\vexdownloader_versions_free.zip": the versions file while a check runs.
std::string VersionsTempPath(const std::string& programFolder);
// P + "Update\downloader.vexinstaller": the SelfUpdate item's Destination.
std::string UpdatePackagePath(const std::string& programFolder);
// The versions file the manager verified, kept beside the package for the installer, which
// checks the package against it once more: package path + ".versions".
std::string PackageVersionsPath(const std::string& packagePath);
// P + "VexDownload.dll", and the name it is moved to before the installer starts.
std::string EngineLibraryPath(const std::string& programFolder);
std::string RenamedEngineLibraryPath(const std::string& programFolder);
// P + "vexinstaller.exe", started with the verb "open".
std::string InstallerPath(const std::string& programFolder);

// --- service addresses

// The file parameter's encoding: a space becomes "+", "." "/" "\" and ASCII letters and digits
// stay, every other byte becomes "%" and two upper-case hexadecimal digits.
std::string EncodeServiceFile(std::string_view file);

// base + "?interface=simpleMachine&file=...&usr=...&pwd=...&cd=...&pc=...&size=...".
// usr and pwd are trimmed and, like cd, encoded as the file is: an account string with "&",
// "#", "+" or "%" would otherwise end its parameter early or reach the service changed.
std::string ServiceAddress(const std::string& base, std::string_view file, std::string_view usr, std::string_view pwd,
                           std::string_view cd, int32_t pc, int64_t size);
// The versions file, from the base for freely available files.
std::string VersionsFileAddress(const std::string& freeBase, std::string_view usr, std::string_view pwd);
// The update package, from its own base; size is the package size in bytes (sent in KB).
std::string UpdatePackageAddress(const std::string& packageBase, std::string_view usr, std::string_view pwd,
                                 int32_t packageSize);

// --- versions

// A dotted version such as a "FileVersion" text: four parts, missing or non-numeric ones 0,
// each kept by its lower 16 bits. Parts after the fourth are ignored.
struct TFileVersion {
    std::array<uint16_t, 4> Parts{};
    friend auto operator<=>(const TFileVersion&, const TFileVersion&) = default;
};
TFileVersion ParseFileVersion(std::string_view text);

// --- the versions file
//
// key=value lines; a line ends at LF, CR LF or a lone CR. Each line is trimmed and split at
// its first "="; both sides are trimmed and the key is compared upper-cased. Lines without
// "=" or with other keys are ignored; a later line overrides an earlier one.
//
// Signing. Beside the offered versions and "FILESIZE" the file carries "SHA256", the
// package's SHA-256 as 64 hexadecimal digits, and "SIGNATURE", an ECDSA P-256 signature as
// 128 hexadecimal digits (r then s, 32 bytes each, big-endian). The signed bytes are the
// file's lines, as split above and untrimmed, leaving out every line whose key is
// "SIGNATURE", joined with "\n" (so a file ending in a line break gives text ending in "\n",
// and CR LF and LF files sign alike). The SHA-256 of that text is what is signed. Reader and
// signer cut lines by the same rule, so no line the reader sees can hide inside a line the
// signature leaves out.

extern const char* const kEngineVersionKey;   // "VEXDOWNLOAD.DLL"
extern const char* const kProgramVersionKey;  // "VEXDOWNLOADMANAGER.EXE"
extern const char* const kFileSizeKey;        // "FILESIZE"
extern const char* const kPackageSha256Key;   // "SHA256"
extern const char* const kSignatureKey;       // "SIGNATURE"

// A real versions file is a few hundred bytes; anything larger is refused unread.
constexpr size_t kMaxVersionsFileSize = 64 * 1024;

constexpr size_t kSha256Size = 32;
constexpr size_t kSignatureSize = 64;

struct TVersionsFile {
    std::string EngineVersion = "0.0.0.0";
    std::string ProgramVersion = "0.0.0.0";
    // Package size in bytes. The value is read as a 64-bit number (0 when it is not one);
    // one outside 0..2^31-1 also counts as 0, since a negative size would read as "nothing
    // newer" and a size past 2 GB is outside the design.
    int32_t FileSize = 0;
    std::string PackageSha256;  // as written; empty when absent
    std::string Signature;      // as written; empty when absent
    // The bytes the signature covers (see above).
    std::string SignedText;

    // Decoded; nullopt when absent or not exactly the right number of hexadecimal digits.
    std::optional<std::array<uint8_t, kSha256Size>> PackageDigest() const;
    std::optional<std::array<uint8_t, kSignatureSize>> SignatureBytes() const;
};

// nullopt when content is larger than kMaxVersionsFileSize.
std::optional<TVersionsFile> ParseVersionsFile(std::string_view content);

// Lines as the versions file is read: at LF, CR LF or a lone CR; the text after the last
// line break is a line too (empty when the content ends in one).
std::vector<std::string_view> VersionsFileLines(std::string_view content);
// The key of a versions-file line: before the first "=", trimmed, upper-cased; empty without "=".
std::string VersionsLineKey(std::string_view line);

// "true" when either offered version is above the installed one; an installed file
// without a version text counts as "0.0.0.0".
bool UpdateIsNewer(const TVersionsFile& offered, std::string_view installedEngine, std::string_view installedProgram);
// What the reading of the versions file answers: -1 when nothing is newer, else the
// package size in bytes (0 or more).
int32_t OfferedPackageSize(const TVersionsFile& offered, std::string_view installedEngine,
                           std::string_view installedProgram);

// --- days of "Last update check"

// Whole days since 30 December 1899 (day 0), proleptic Gregorian calendar; earlier dates are
// negative.
struct TCalendarDate {
    int32_t Year = 1899;
    int32_t Month = 12;
    int32_t Day = 30;
    friend bool operator==(const TCalendarDate&, const TCalendarDate&) = default;
};

// nullopt for a date that does not exist or a year outside 1..9999.
std::optional<int32_t> DayNumber(const TCalendarDate& date);
// Every day number maps to a date (years beyond 1..9999 included).
TCalendarDate DateOfDayNumber(int32_t day);

constexpr uint32_t kMillisecondsPerDay = 24u * 60 * 60 * 1000;
// The date-time as days with the time of day as fraction. Before day 0 the fraction counts
// away from zero (-1.25 is 29 December 1899, 06:00), so that whole days stay the date.
double DateTimeValue(int32_t day, uint32_t millisecondsOfDay);
// The day of a date-time (the fraction dropped towards zero).
int32_t WholeDays(double dateTime);

constexpr double kUpdateCheckIntervalDays = 15.0;
// A silent check is due when more than 15 days have passed since the stored day.
bool UpdateCheckIsDue(double now, int32_t lastCheckDay);

// --- the SelfUpdate item and the hand-off

// "||ZE Rorodire Rezoviz update|0|<size div 1024>|0": size in KB rounded down.
std::string UpdateInfo(int32_t packageSize);

// The installer's parameter text:
//  "<P>Update\downloader.vexinstaller" -invisible -startfile "<program>" -wait 700 -vexpath "<P>"
// with a leading space. programFileName is the program's file name without its folder.
// The last quoted value ends in a backslash before its closing quote, so the installer reads
// its command line itself rather than by the usual rule that takes \" for a quote.
std::string InstallerParameters(const std::string& programFolder, const std::string& programFileName);
