/*
 * Splits a package descriptor into six text fields and three numbers, and derives TDownload's
 * display name, install folder, restart state and inactivity time-out. Also provides the ".part"
 * suffix helpers. Text comparisons fold ASCII letters only, so bytes above 127 must match exactly.
 */
#include "download_manager/download_item.h"

#include <charconv>
#include <limits>

namespace {

// Only a-z is mapped; any other byte, accented ones included, stays as it is.
char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAsciiText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpperChar(a[i]) != AsciiUpperChar(b[i])) return false;
    return true;
}

// Blanks and control characters count as white space, as they do for client texts.
std::string Trimmed(const std::string& text) {
    // The unsigned cast keeps bytes 0x80 and up, which are negative as signed char, from being
    // trimmed. For example, " \tA " becomes "A".
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

// Whole text as a decimal number with an optional sign; false for anything else or out of range.
template <typename T>
bool ParseDecimal(const std::string& text, T& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars does not accept a leading '+', so it is skipped by hand. A '-' right after it
    // ("+-3") is rejected, and "+" alone leaves an empty range that from_chars refuses. Leading
    // blanks also fail, because from_chars does not skip them.
    if (first != last && *first == '+' && ++first != last && *first == '-') return false;
    T value{};
    auto [end, ec] = std::from_chars(first, last, value);
    // Rejects trailing text such as "12k" and values out of range for T; out is left untouched on
    // failure.
    if (ec != std::errc() || end != last) return false;
    out = value;
    return true;
}

template <typename T>
T DecimalOrZero(const std::string& text) {
    T value{};
    return ParseDecimal(text, value) ? value : T{};
}

// An empty folder adds nothing, so no doubled backslash appears.
void AppendFolder(std::string& path, const std::string& folder) {
    if (folder.empty()) return;
    path += folder;
    path += '\\';
}

}  // namespace

// Only the text before the first ';' counts, and it is trimmed as a whole. Fields not present stay
// empty. For "a|b|c|1|2|3|4|5", the sixth field is "3".
TDownloadInfo ParseDownloadInfo(const std::string& info) {
    TDownloadInfo out;
    const std::string text = Trimmed(info.substr(0, info.find(';')));
    size_t start = 0;
    for (int field = 0; field < InfoFieldCount; ++field) {
        const size_t bar = text.find('|', start);
        // The last field ends at the next bar too: anything after a sixth bar is not part of the descriptor.
        out.Fields[field] = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    out.Field3 = DecimalOrZero<int32_t>(out.Fields[3]);
    int64_t kb = 0;
    // Text that is not a number leaves SizeKB at 0. A negative value is kept, so "-2" gives -2.
    if (ParseDecimal(out.Fields[4], kb)) out.SizeKB = kb == 0 ? 1 : kb;
    out.Field5 = DecimalOrZero<int32_t>(out.Fields[5]);
    return out;
}

// The multiplication is done in unsigned 64 bits so it cannot overflow as signed; a negative size
// wraps back on the cast, so -2 gives -2048.
int64_t TDownloadInfo::ExpectedBytes() const { return static_cast<int64_t>(static_cast<uint64_t>(SizeKB) * 1024u); }

// Keeps the low 32 bits: 3145728 KB is 3221225472 bytes, which reads as -1073741824.
int32_t TDownloadInfo::InfoBytes() const {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(SizeKB) * 1024u));
}

TDownload::TDownload(std::string url, std::string destination, std::string info)
    : URL(std::move(url)), Destination(std::move(destination)), Info(std::move(info)) {}

bool TDownload::SameInfo(const std::string& info) const { return SameAsciiText(Info, info); }

void TDownload::SetVexPath(const std::string& path) {
    VexPath = path;
    if (!VexPath.empty() && VexPath.back() != '\\') VexPath += '\\';
}

// Only the run state is reset; URL, Destination, Info, Flags and the other request fields keep
// their values.
void TDownload::ResetForRestart() {
    Status = dsQueued;
    Error.clear();
    ErrorCode = -1;
    Active = 0;
    LastActivity = -1;
    TotalSize = 0;
    DoneBytes = 0;
}

// The non-empty parts are joined with single backslashes, so "|Acoustic|Room" with the flag set
// gives "Acoustic\Room".
std::string TDownload::DisplayName() const {
    const TDownloadInfo info = ParsedInfo();
    if (!HasFlag(dfFoldersInName)) return info.PackageName();
    std::string name;
    for (const std::string* part : {&info.FirstFolder(), &info.SecondFolder(), &info.PackageName()}) {
        if (part->empty()) continue;
        if (!name.empty()) name += '\\';
        name += *part;
    }
    return name;
}

// An empty SubPath becomes "\". "C:\Vex" with the target flag and "Kits|Acoustic|..." gives
// "C:\Vex\Kits\Acoustic\".
std::string TDownload::InstallFolder() const {
    std::string folder = SubPath;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    if (HasFlag(dfFoldersInTarget)) {
        const TDownloadInfo info = ParsedInfo();
        AppendFolder(folder, info.FirstFolder());
        AppendFolder(folder, info.SecondFolder());
    }
    return folder;
}

bool TDownload::InactivityTimedOut(uint32_t now, int32_t timeoutMinutes) const {
    // A tick read as signed turns negative after 24.8 days of uptime; only -1 means "none",
    // and the difference is taken modulo 2^32 so the tick's wrap costs nothing.
    if (LastActivity == -1) return false;
    const uint32_t elapsed = now - static_cast<uint32_t>(LastActivity);
    // For a last tick of 0xFFFFFF00 and a current tick of 300000 - 0x100, the elapsed time is
    // 300000, which runs out a five-minute limit. The limit is computed in 64 bits, so 100000
    // minutes (6e9 ms) does not overflow.
    return static_cast<int64_t>(elapsed) >= static_cast<int64_t>(timeoutMinutes) * 60000;
}

namespace {
constexpr char PartExtension[] = ".part";
constexpr size_t PartLength = sizeof(PartExtension) - 1;
}  // namespace

// Case-insensitive check of the suffix, so ".PART" counts. ".part" alone is stripped down to "".
bool HasPartExtension(const std::string& path) {
    return path.size() >= PartLength && SameAsciiText(path.substr(path.size() - PartLength), PartExtension);
}

std::string WithPartExtension(const std::string& path) { return HasPartExtension(path) ? path : path + PartExtension; }

std::string WithoutPartExtension(const std::string& path) {
    return HasPartExtension(path) ? path.substr(0, path.size() - PartLength) : path;
}
