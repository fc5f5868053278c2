// libFuzzer entry: any byte string read as a zip archive and every entry inflated.
#include <cstddef>
#include <cstdint>

#include "companions/download_engine/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryZipSource source(data, size);
    TZipArchive archive(source, TZipLimits{uint64_t(64) << 20, 4096});
    if (archive.Open() != TZipError::None) return 0;
    for (const auto& entry : archive.Entries()) {
        uint64_t total = 0;
        archive.Extract(entry, [&](const uint8_t*, size_t n) {
            total += n;
            return total <= entry.Size;
        });
    }
    return 0;
}
