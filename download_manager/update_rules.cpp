/*
 * Builds the update check's file paths, service query strings and item texts from plain values,
 * and parses the versions file into a TVersionsFile. ParseVersionsFile cuts the content with
 * VersionsFileLines and keys each line with VersionsLineKey, so the signed text and the values
 * read come from the same split. The hexadecimal fields stay as text until PackageDigest or
 * SignatureBytes decodes them. Version checks go through ParseFileVersion and the defaulted
 * ordering of TFileVersion. Dates become day numbers counted from 30 December 1899, computed in
 * 64-bit integers, and a date-time adds the time of day as a fraction.
 */
#include "download_manager/update_rules.h"

#include <charconv>
#include <cmath>
#include <limits>

const char* const kProductName = "ZE Rorodire Rezoviz";
const char* const kNewVersionQuestion =
    "There's a new version of ZE Rorodire Rezoviz available. Do you want to download it now?";
const char* const kNoNewVersionMessage = "There is no new version of ZE Rorodire Rezoviz";
const char* const kUpdatePackageName = "ZE Rorodire Rezoviz update";

// The part after the last backslash also names the temporary copy built by VersionsTempPath.
const char* const kVersionsServiceFile = "VexInstallerFiles\\versions_free.zip";
const char* const kUpdatePackageServiceFile = "VexInstallerFiles\\downloader_free.vexinstaller";

// Line keys are upper-cased before they are compared, so these constants must stay upper-case to
// match at all.
const char* const kEngineVersionKey = "VEXDOWNLOAD.DLL";
const char* const kProgramVersionKey = "VEXDOWNLOADMANAGER.EXE";
const char* const kFileSizeKey = "FILESIZE";
const char* const kPackageSha256Key = "SHA256";
const char* const kSignatureKey = "SIGNATURE";

namespace {

// Blanks and control characters count as white space, as they do for client texts.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    // Bytes are compared as unsigned char above, so bytes 0x80 and higher count as text even where
    // char is signed; an all-blank text ends up empty.
    return text;
}

// Only a to z change, byte by byte and regardless of locale, so a key containing non-ASCII bytes
// cannot equal any of the ASCII key constants.
std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// An empty folder stays empty, so paths built from it start with the subfolder or file name; a
// folder that already ends in a backslash is returned unchanged.
std::string WithBackslash(const std::string& folder) {
    return folder.empty() || folder.back() == '\\' ? folder : folder + '\\';
}

// Whole text as a decimal number with an optional sign; nullopt for anything else.
template <typename T>
std::optional<T> Decimal(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no plus sign, so one leading '+' is skipped here; "+-" is refused so that
    // the minus is not then read as the sign, and a lone "+" leaves an empty range that from_chars
    // rejects.
    if (first != last && *first == '+' && ++first != last && *first == '-') return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(first, last, value);
    // An out-of-range number gives result_out_of_range, and trailing characters leave end short of
    // last; both give nullopt, so "12 KB" and "0x10" are refused.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

template <size_t N>
std::optional<std::array<uint8_t, N>> DecodeHex(std::string_view text) {
    // Exactly 2*N digits are needed: 64 for the digest and 128 for the signature. Any other
    // length, the empty text included, gives nullopt.
    if (text.size() != 2 * N) return std::nullopt;
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) {
        // Each byte is read from two digits in base 16 into an unsigned byte, so pairs such as
        // "-1", "+1" or " 1" fail, and upper- and lower-case digits both decode.
        const auto [end, ec] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, bytes[i], 16);
        if (ec != std::errc() || end != text.data() + 2 * i + 2) return std::nullopt;
    }
    return bytes;
}

// Days from 1 March of year 0 style civil arithmetic, shifted so that 30 December 1899 is 0.
constexpr int64_t kDayOfUnixEpoch = 25569;

// The result counts days from 1 January 1970. For 1970-01-01, y becomes 1969, era is 4, yoe is
// 369, doy is 306 and doe is 135080; 4*146097 + 135080 - 719468 gives 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the end of the previous year, so a leap day always falls last
    // in its shifted year and doy needs no leap-year test.
    y -= m <= 2;
    // Rounds down for negative years, so that each era is a whole 400-year cycle of 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// This is the Gregorian rule: 1900 and 2100 are not leap years, but 2000 is.
bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12 here; DayNumber checks that range before it calls this
    // function.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

std::string VersionsTempPath(const std::string& programFolder) {
    const std::string file = kVersionsServiceFile;
    // rfind returns npos for a name without a backslash, and npos + 1 wraps to 0, so the whole
    // name is then used.
    return WithBackslash(programFolder) + "Temp\\vexdownloader_" + file.substr(file.rfind('\\') + 1);
}

std::string UpdatePackagePath(const std::string& programFolder) {
    return WithBackslash(programFolder) + "Update\\downloader.vexinstaller";
}

std::string PackageVersionsPath(const std::string& packagePath) { return packagePath + ".versions"; }

std::string EngineLibraryPath(const std::string& programFolder) {
    return WithBackslash(programFolder) + "VexDownload.dll";
}

std::string RenamedEngineLibraryPath(const std::string& programFolder) {
    return EngineLibraryPath(programFolder) + ".RENAMED";
}

std::string InstallerPath(const std::string& programFolder) {
    return WithBackslash(programFolder) + "vexinstaller.exe";
}

std::string EncodeServiceFile(std::string_view file) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte becomes at most three characters, so this reservation is enough for any input.
    out.reserve(file.size() * 3);
    for (const char c : file) {
        // The unsigned value keeps the shift and the mask within 0 to 15 for bytes above 0x7F,
        // which a signed char would make negative.
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += '+';
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '/' ||
                   c == '\\') {
            out += c;
        } else {
            out += '%';
            // High nibble first, then low nibble, in upper case: 0xC3 gives "%C3" and '_' gives
            // "%5F".
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string ServiceAddress(const std::string& base, std::string_view file, std::string_view usr, std::string_view pwd,
                           std::string_view cd, int32_t pc, int64_t size) {
    // Only usr and pwd are trimmed; file and cd are encoded as given, and pc and size are sent as
    // plain decimals.
    return base + "?interface=simpleMachine&file=" + EncodeServiceFile(file) +
           "&usr=" + EncodeServiceFile(Trimmed(usr)) + "&pwd=" + EncodeServiceFile(Trimmed(pwd)) +
           "&cd=" + EncodeServiceFile(cd) + "&pc=" + std::to_string(pc) + "&size=" + std::to_string(size);
}

std::string VersionsFileAddress(const std::string& freeBase, std::string_view usr, std::string_view pwd) {
    // The versions request sends an empty cd and zero for both pc and size.
    return ServiceAddress(freeBase, kVersionsServiceFile, usr, pwd, {}, 0, 0);
}

std::string UpdatePackageAddress(const std::string& packageBase, std::string_view usr, std::string_view pwd,
                                 int32_t packageSize) {
    // The size is sent in whole KB, rounded down: 2047 bytes sends 1, and 2147483647 sends
    // 2097151.
    return ServiceAddress(packageBase, kUpdatePackageServiceFile, usr, pwd, {}, 0, packageSize / 1024);
}

TFileVersion ParseFileVersion(std::string_view text) {
    TFileVersion version;
    for (uint16_t& part : version.Parts) {
        // substr(0, npos) takes the rest of the text. For "-1" the number is -1, which becomes
        // 4294967295 as uint32 and then 65535.
        const size_t dot = text.find('.');
        // Read as a 32-bit number, kept by its lower 16 bits.
        part = static_cast<uint16_t>(static_cast<uint32_t>(Decimal<int32_t>(text.substr(0, dot)).value_or(0)));
        // Without another dot, the remaining parts stay 0; after the fourth part, the rest of the
        // text is never read.
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return version;
}

std::vector<std::string_view> VersionsFileLines(std::string_view content) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\r' && content[i] != '\n') continue;
        lines.push_back(content.substr(start, i - start));
        // A CR LF pair counts as one break because its LF is skipped; a lone CR or a lone LF ends
        // a line by itself.
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // The text after the last break is always pushed, so empty content gives one empty line and a
    // trailing break gives a trailing empty line.
    lines.push_back(content.substr(start));
    return lines;
}

std::string VersionsLineKey(std::string_view line) {
    const std::string_view text = Trimmed(line);
    const size_t eq = text.find('=');
    // A line without '=' gets an empty key, and so does "=5"; an empty key matches none of the key
    // constants.
    return eq == std::string_view::npos ? std::string() : AsciiUpper(Trimmed(text.substr(0, eq)));
}

std::optional<TVersionsFile> ParseVersionsFile(std::string_view content) {
    // The size is checked before any splitting, so an oversized file is refused without a single
    // line being cut.
    if (content.size() > kMaxVersionsFileSize) return std::nullopt;
    TVersionsFile file;
    bool firstSigned = true;
    for (const std::string_view line : VersionsFileLines(content)) {
        const std::string key = VersionsLineKey(line);
        const std::string_view text = Trimmed(line);
        const size_t eq = text.find('=');
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : Trimmed(text.substr(eq + 1));
        // Signature lines stay out of SignedText, and the last one read wins; lines with no '=' or
        // an unknown key still go into the signed text.
        if (key == kSignatureKey) {
            file.Signature = value;
            continue;
        }
        // Lines are joined with '\n' between them and added untrimmed, so "A=1\r\nB=2\r\n" signs
        // as "A=1\nB=2\n", where the final empty line supplies the last '\n'.
        if (!firstSigned) file.SignedText += '\n';
        file.SignedText += line;
        firstSigned = false;
        if (key == kEngineVersionKey) {
            file.EngineVersion = value;
        } else if (key == kProgramVersionKey) {
            file.ProgramVersion = value;
        } else if (key == kFileSizeKey) {
            // The value is read as 64-bit so that "4294968320" is seen as too large rather than
            // wrapping; negative values and values above int32 max become 0.
            const int64_t size = Decimal<int64_t>(value).value_or(0);
            file.FileSize = size >= 0 && size <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(size) : 0;
        } else if (key == kPackageSha256Key) {
            file.PackageSha256 = value;
        }
    }
    return file;
}

std::optional<std::array<uint8_t, kSha256Size>> TVersionsFile::PackageDigest() const {
    return DecodeHex<kSha256Size>(PackageSha256);
}

std::optional<std::array<uint8_t, kSignatureSize>> TVersionsFile::SignatureBytes() const {
    return DecodeHex<kSignatureSize>(Signature);
}

bool UpdateIsNewer(const TVersionsFile& offered, std::string_view installedEngine, std::string_view installedProgram) {
    return ParseFileVersion(installedEngine) < ParseFileVersion(offered.EngineVersion) ||
           ParseFileVersion(installedProgram) < ParseFileVersion(offered.ProgramVersion);
}

int32_t OfferedPackageSize(const TVersionsFile& offered, std::string_view installedEngine,
                           std::string_view installedProgram) {
    // -1 means nothing newer. A parsed FileSize is never negative, so the two kinds of answer
    // cannot be confused.
    return UpdateIsNewer(offered, installedEngine, installedProgram) ? offered.FileSize : -1;
}

std::optional<int32_t> DayNumber(const TCalendarDate& date) {
    // The month is checked before DaysInMonth indexes its table; the short-circuit order is what
    // keeps that index in range.
    if (date.Year < 1 || date.Year > 9999 || date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > DaysInMonth(date.Year, date.Month))
        return std::nullopt;
    // Adding 25569 moves the count from 1 January 1970 to 30 December 1899: 1970-01-01 gives
    // 25569, and 9999-12-31 gives 2958465.
    return static_cast<int32_t>(DaysFromCivil(date.Year, date.Month, date.Day) + kDayOfUnixEpoch);
}

TCalendarDate DateOfDayNumber(int32_t day) {
    // Works in 64 bits so that the int32 extremes cannot overflow; z counts days from 1 March of
    // year 0.
    const int64_t z = int64_t{day} - kDayOfUnixEpoch + 719468;
    // Rounds down for negative z, so that doe is always in 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Finds the year within the era from the day within the era, correcting for the extra days of
    // the 4-, 100- and 400-year cycles.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so values 10 and 11 are January and February of the following
    // year; that is why m <= 2 adds one to the year below.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

double DateTimeValue(int32_t day, uint32_t millisecondsOfDay) {
    // The modulo keeps the fraction below 1, so a count of a full day or more wraps around within
    // the same day.
    const double fraction = static_cast<double>(millisecondsOfDay % kMillisecondsPerDay) / kMillisecondsPerDay;
    // Before day 0 the fraction is subtracted: day -1 at 06:00 gives -1.25.
    return day < 0 ? day - fraction : day + fraction;
}

int32_t WholeDays(double dateTime) {
    // The comparison is negated so that NaN, which compares false, also returns the minimum; both
    // bounds keep the cast below in range.
    if (!(dateTime > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (dateTime >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    // trunc drops the fraction toward zero, which gives back the day for both signs: -1.25 becomes
    // -1.
    return static_cast<int32_t>(std::trunc(dateTime));
}

// The test is strictly greater than 15 days, so exactly 15 days later is not due; a stored day
// after now gives a negative difference and is never due.
bool UpdateCheckIsDue(double now, int32_t lastCheckDay) { return now - lastCheckDay > kUpdateCheckIntervalDays; }

std::string UpdateInfo(int32_t packageSize) {
    // The size is in KB by integer division, so 1023 bytes show as 0.
    return std::string("||") + kUpdatePackageName + "|0|" + std::to_string(packageSize / 1024) + "|0";
}

std::string InstallerParameters(const std::string& programFolder, const std::string& programFileName) {
    // The folder gets its backslash once and serves both the package path and -vexpath, so the
    // -vexpath value always ends in a backslash.
    const std::string folder = WithBackslash(programFolder);
    return " \"" + UpdatePackagePath(folder) + "\" -invisible -startfile \"" + programFileName +
           "\" -wait 700 -vexpath \"" + folder + "\"";
}
