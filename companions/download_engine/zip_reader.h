#pragma once
// Reads the directory of a zip archive and streams its entries out, checked: every size,
// offset and name comes from outside and is refused rather than trusted.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TZipError {
    None,
    NotZip,       // no end-of-directory record
    Truncated,    // a record or entry reaches past the end of the archive
    Corrupt,      // inconsistent records, overlapping entries, bad deflate stream
    Unsupported,  // encryption, multi-volume, zip64, methods other than stored and deflate
    UnsafePath,   // a name that would land outside the target folder or mean something else
    Duplicate,    // two entries with the same path, ignoring case
    TooLarge,     // beyond the bounds, or inflating beyond the declared size
    BadCrc,
    Sink,  // the consumer refused the data
};

const char* ZipErrorText(TZipError e);

// Random access to the archive's bytes.
class TZipSource {
public:
    virtual ~TZipSource() = default;
    virtual uint64_t Size() const = 0;
    // False unless all n bytes at offset were read.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
};

class TMemoryZipSource : public TZipSource {
public:
    TMemoryZipSource(const void* data, size_t size) : FData(static_cast<const uint8_t*>(data)), FSize(size) {}
    uint64_t Size() const override { return FSize; }
    bool ReadAt(uint64_t offset, void* buffer, size_t n) override;

private:
    const uint8_t* FData;
    size_t FSize;
};

struct TZipLimits {
    uint64_t MaxTotalSize = uint64_t(1) << 30;  // sum of the declared sizes
    uint32_t MaxEntries = 65535;
    uint32_t MaxDirectorySize = 64u << 20;  // bytes of the central directory read at once
};

struct TZipEntry {
    std::string Name;  // as stored
    std::string Path;  // checked relative path, components joined by '/'
    bool Directory = false;
    uint16_t Method = 0;
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0;
    uint64_t Size = 0;
    uint64_t HeaderOffset = 0;
    uint64_t DataOffset = 0;
};

// The relative path a stored name stands for, or nothing when the name is absolute, has a drive
// or stream marker, climbs with "..", or has a component that the platform would rewrite or read
// as a device. Both '/' and '\' separate; one trailing separator marks a folder.
std::optional<std::string> SafeEntryPath(std::string_view name);

class TZipArchive {
public:
    explicit TZipArchive(TZipSource& source, TZipLimits limits = {}) : FSource(source), FLimits(limits) {}

    // Reads and checks the whole directory and every local header.
    TZipError Open();
    const std::vector<TZipEntry>& Entries() const { return FEntries; }
    uint64_t TotalSize() const { return FTotalSize; }

    // Streams one entry's bytes to sink in chunks; the size and CRC are checked before
    // TZipError::None is returned, so a consumer must treat the data as provisional until then.
    TZipError Extract(const TZipEntry& entry, const std::function<bool(const uint8_t*, size_t)>& sink);

private:
    TZipSource& FSource;
    TZipLimits FLimits;
    std::vector<TZipEntry> FEntries;
    uint64_t FTotalSize = 0;
};
