/*
 * Reads zip archives through a TZipSource. Open finds the end record in the file's tail and walks
 * the central directory. It checks each entry's method, sizes, path, case-insensitive uniqueness
 * and local header against FLimits, then refuses entries whose bytes overlap. Extract streams one
 * entry's stored or raw-deflate data to a sink and checks its size and CRC.
 */
#include "companions/download_engine/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint32_t CentralSignature = 0x02014b50;
constexpr uint32_t LocalSignature = 0x04034b50;
// Fixed parts of the end, central and local records, before their variable name, extra and comment
// fields.
constexpr size_t EndSize = 22;
constexpr size_t CentralSize = 46;
constexpr size_t LocalSize = 30;
// Largest buffer Extract uses for input or output.
constexpr size_t Chunk = 64 * 1024;
// Deflate cannot expand by more than about 1032:1; a declared size beyond that is a lie.
constexpr uint64_t MaxDeflateRatio = 1032;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the stem before the first dot counts, with trailing spaces dropped, so "con.txt" and "Nul
// .log" are both device names, and so are COM0 to COM9 and LPT0 to LPT9.
bool IsDeviceName(std::string_view component) {
    std::string_view stem = component.substr(0, component.find('.'));
    std::string upper;
    for (char c : stem) upper += FoldAscii(c);
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    static const char* const names[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* n : names)
        if (upper == n) return true;
    if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '0' &&
        upper[3] <= '9')
        return true;
    return false;
}

// Refuses empty components (from "a//b"), "." and "..", control characters, the listed characters
// (so "C:" fails on ':'), and device names.
bool ValidComponent(std::string_view c) {
    if (c.empty()) return false;
    // The platform drops trailing dots and spaces, so ". ." or "..." could still mean "..".
    if (c.back() == '.' || c.back() == ' ') return false;
    for (char ch : c) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || std::strchr("<>:\"|?*", ch)) return false;
    }
    return !IsDeviceName(c);
}

}  // namespace

const char* ZipErrorText(TZipError e) {
    switch (e) {
        case TZipError::None:
            return "ok";
        case TZipError::NotZip:
            return "not a zip archive";
        case TZipError::Truncated:
            return "truncated";
        case TZipError::Corrupt:
            return "corrupt";
        case TZipError::Unsupported:
            return "unsupported";
        case TZipError::UnsafePath:
            return "unsafe path";
        case TZipError::Duplicate:
            return "duplicate path";
        case TZipError::TooLarge:
            return "too large";
        case TZipError::BadCrc:
            return "bad CRC";
        case TZipError::Sink:
            return "write failed";
    }
    return "?";
}

bool TMemoryZipSource::ReadAt(uint64_t offset, void* buffer, size_t n) {
    if (offset > FSize || n > FSize - offset) return false;
    // The copy is skipped for zero length, so an empty source with a null pointer never reaches
    // memcpy.
    if (n) std::memcpy(buffer, FData + offset, n);
    return true;
}

// Refuses empty or overlong names and leading separators, strips one trailing separator, accepts
// both separators and joins with '/'. "Kits\Big/loop.wav" becomes "Kits/Big/loop.wav"; "../x",
// "C:/x" and "a//b" give nullopt.
std::optional<std::string> SafeEntryPath(std::string_view name) {
    if (name.empty() || name.size() > 4096) return std::nullopt;
    if (name[0] == '/' || name[0] == '\\') return std::nullopt;
    if (name.back() == '/' || name.back() == '\\') name.remove_suffix(1);
    std::string path;
    size_t start = 0;
    for (;;) {
        size_t end = name.find_first_of("/\\", start);
        std::string_view c = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!ValidComponent(c)) return std::nullopt;
        if (!path.empty()) path += '/';
        path.append(c);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return path;
}

TZipError TZipArchive::Open() {
    // Reset first, so a second Open does not mix in entries from the first.
    FEntries.clear();
    FTotalSize = 0;
    const uint64_t size = FSource.Size();
    if (size < EndSize) return TZipError::NotZip;

    // The end record sits in the last 22 + 65535 bytes; take the last one whose comment fits.
    const size_t tail = static_cast<size_t>(std::min<uint64_t>(size, EndSize + 0xFFFF));
    std::vector<uint8_t> buf(tail);
    if (!FSource.ReadAt(size - tail, buf.data(), tail)) return TZipError::Truncated;
    size_t at = SIZE_MAX;
    // Scans backward from the last offset where a record fits and takes the first match whose
    // comment length stays inside the tail. Without a comment, the match is at tail - 22.
    for (size_t i = tail - EndSize + 1; i-- > 0;) {
        if (Le32(&buf[i]) == EndSignature && i + EndSize + Le16(&buf[i + 20]) <= tail) {
            at = i;
            break;
        }
    }
    if (at == SIZE_MAX) return TZipError::NotZip;
    const uint8_t* e = &buf[at];
    const uint64_t endOffset = size - tail + at;
    const uint16_t disk = Le16(e + 4), cdDisk = Le16(e + 6);
    const uint16_t countHere = Le16(e + 8), count = Le16(e + 10);
    const uint32_t cdSize = Le32(e + 12), cdOffset = Le32(e + 16);
    // These all-ones values are refused as Unsupported rather than read.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) return TZipError::Unsupported;
    if (disk != 0 || cdDisk != 0 || countHere != count) return TZipError::Unsupported;
    if (count > FLimits.MaxEntries || cdSize > FLimits.MaxDirectorySize) return TZipError::TooLarge;
    // The directory must end at or before the end record.
    if (uint64_t(cdOffset) + cdSize > endOffset) return TZipError::Truncated;
    // Each entry needs at least 46 bytes, so ten entries in less than 460 bytes fail before the
    // directory is allocated.
    if (uint64_t(count) * CentralSize > cdSize) return TZipError::Corrupt;

    std::vector<uint8_t> cd(cdSize);
    if (cdSize && !FSource.ReadAt(cdOffset, cd.data(), cdSize)) return TZipError::Truncated;
    std::unordered_set<std::string> seen;
    FEntries.reserve(count);
    size_t p = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Bounds are kept as subtractions from cdSize, so nothing can overflow.
        if (cdSize - p < CentralSize) return TZipError::Truncated;
        const uint8_t* h = &cd[p];
        if (Le32(h) != CentralSignature) return TZipError::Corrupt;
        const uint16_t flags = Le16(h + 8);
        TZipEntry entry;
        entry.Method = Le16(h + 10);
        entry.Crc = Le32(h + 16);
        entry.CompressedSize = Le32(h + 20);
        entry.Size = Le32(h + 24);
        const size_t nameLen = Le16(h + 28), extraLen = Le16(h + 30), commentLen = Le16(h + 32);
        entry.HeaderOffset = Le32(h + 42);
        if (cdSize - p - CentralSize < nameLen + extraLen + commentLen) return TZipError::Truncated;
        entry.Name.assign(reinterpret_cast<const char*>(h + CentralSize), nameLen);
        p += CentralSize + nameLen + extraLen + commentLen;

        if (flags & 0x0041) return TZipError::Unsupported;  // encrypted
        if (entry.CompressedSize == 0xFFFFFFFF || entry.Size == 0xFFFFFFFF || entry.HeaderOffset == 0xFFFFFFFF)
            return TZipError::Unsupported;
        if (entry.Method != 0 && entry.Method != 8) return TZipError::Unsupported;
        if (entry.Method == 0 && entry.CompressedSize != entry.Size) return TZipError::Corrupt;
        // Compressed data of 100 bytes may declare at most 100 × 1032 + 1024 = 104,224 bytes.
        if (entry.Method == 8 && entry.Size > entry.CompressedSize * MaxDeflateRatio + 1024) return TZipError::TooLarge;

        auto path = SafeEntryPath(entry.Name);
        if (!path) return TZipError::UnsafePath;
        entry.Path = *path;
        // Whether an entry is a directory is taken from the raw name, because Path has its
        // trailing separator stripped.
        entry.Directory = entry.Name.back() == '/' || entry.Name.back() == '\\';
        if (entry.Directory && entry.Size != 0) return TZipError::Corrupt;
        std::string key;
        // Names that differ only in ASCII case count as duplicates.
        for (char c : entry.Path) key += FoldAscii(c);
        if (!seen.insert(key).second) return TZipError::Duplicate;

        // The sum of declared sizes is checked here, and Extract holds each entry to its declared
        // size.
        FTotalSize += entry.Size;
        if (FTotalSize > FLimits.MaxTotalSize) return TZipError::TooLarge;

        uint8_t local[LocalSize];
        if (entry.HeaderOffset + LocalSize > cdOffset) return TZipError::Truncated;
        if (!FSource.ReadAt(entry.HeaderOffset, local, LocalSize)) return TZipError::Truncated;
        if (Le32(local) != LocalSignature) return TZipError::Corrupt;
        if (Le16(local + 8) != entry.Method) return TZipError::Corrupt;
        // Uses the local header's own name and extra lengths, which may differ from the central
        // ones.
        entry.DataOffset = entry.HeaderOffset + LocalSize + Le16(local + 26) + Le16(local + 28);
        if (entry.DataOffset > cdOffset || entry.CompressedSize > cdOffset - entry.DataOffset)
            return TZipError::Truncated;
        FEntries.push_back(std::move(entry));
    }

    // Entries that share bytes are how small archives inflate to huge ones.
    std::vector<const TZipEntry*> order;
    for (const auto& en : FEntries) order.push_back(&en);
    std::sort(order.begin(), order.end(),
              [](const TZipEntry* a, const TZipEntry* b) { return a->HeaderOffset < b->HeaderOffset; });
    // After sorting by header offset, each entry must start at or after the previous entry's data
    // end: data ending at 140 means the next header is at 140 or later.
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i]->HeaderOffset < order[i - 1]->DataOffset + order[i - 1]->CompressedSize) return TZipError::Corrupt;
    return TZipError::None;
}

// Buffers are min(64 KiB, size + 1), and the + 1 keeps them non-empty for empty entries. Stored
// data goes straight to the sink; deflated data is inflated in steps. Either way the CRC is
// checked at the end, and a sink that returns false ends with Sink.
TZipError TZipArchive::Extract(const TZipEntry& entry, const std::function<bool(const uint8_t*, size_t)>& sink) {
    // Small entries get small buffers: most entries of a package are small.
    std::vector<uint8_t> in(static_cast<size_t>(std::min<uint64_t>(Chunk, entry.CompressedSize + 1)));
    std::vector<uint8_t> out(static_cast<size_t>(std::min<uint64_t>(Chunk, entry.Size + 1)));
    uint64_t remaining = entry.CompressedSize, offset = entry.DataOffset, produced = 0;
    uLong crc = crc32(0, nullptr, 0);

    if (entry.Method == 0) {
        while (remaining) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, in.size()));
            if (!FSource.ReadAt(offset, in.data(), n)) return TZipError::Truncated;
            crc = crc32(crc, in.data(), static_cast<uInt>(n));
            if (!sink(in.data(), n)) return TZipError::Sink;
            offset += n;
            remaining -= n;
        }
        return crc == entry.Crc ? TZipError::None : TZipError::BadCrc;
    }

    z_stream z{};
    // Negative window bits select raw deflate, without a zlib header or trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return TZipError::Corrupt;
    TZipError result = TZipError::None;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // More input is read only after inflate has used up the previous block.
        if (z.avail_in == 0) {
            if (!remaining) {
                result = TZipError::Corrupt;  // the stream ends before its end marker
                break;
            }
            const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, in.size()));
            if (!FSource.ReadAt(offset, in.data(), n)) {
                result = TZipError::Truncated;
                break;
            }
            offset += n;
            remaining -= n;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            result = TZipError::Corrupt;
            break;
        }
        const size_t n = out.size() - z.avail_out;
        produced += n;
        // Fails before the extra bytes reach the sink.
        if (produced > entry.Size) {
            result = TZipError::TooLarge;
            break;
        }
        crc = crc32(crc, out.data(), static_cast<uInt>(n));
        // inflate can consume input without producing output, so an empty step is not passed on.
        if (n && !sink(out.data(), n)) {
            result = TZipError::Sink;
            break;
        }
    }
    // Runs on every path after a successful inflateInit2.
    inflateEnd(&z);
    if (result != TZipError::None) return result;
    // A stream that ended before its declared size is corrupt.
    if (produced != entry.Size) return TZipError::Corrupt;
    return crc == entry.Crc ? TZipError::None : TZipError::BadCrc;
}
