/*
 * Assembles a zip archive in memory for tests. Each entry adds a local header, its name and its
 * data to body, and a matching central record to directory. The end record then gives the
 * directory's size and its offset, which is right after the body. Size, CRC and flag overrides are
 * written into both records, so the two agree with each other while lying about the data. Every
 * field is 32-bit or narrower, with one disk, no extra fields and no comments.
 */
#pragma once
// Builds zip archives for tests, including ones that lie about themselves.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct TTestZipEntry {
    std::string Name;
    std::string Data;
    // true stores raw deflate under method 8; false stores the bytes as they are under method 0.
    bool Deflate = true;
    // Overrides of what the records declare (-1 = the true value).
    int64_t DeclaredSize = -1;
    int64_t DeclaredCrc = -1;
    // Written to both records' general-purpose flags; the encryption case sets bit 0.
    uint16_t Flags = 0;
};

// Little-endian, low byte first. With bytes 2, only the low 16 bits are written.
inline void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string RawDeflate(const std::string& data) {
    z_stream z{};
    // Negative window bits give raw deflate, with no zlib header or trailer, which is what method
    // 8 in a zip holds.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus slack lets one Z_FINISH call finish the stream; total_out then gives the
    // length to keep.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string MakeTestZip(const std::vector<TTestZipEntry>& entries) {
    std::string body, directory;
    for (const auto& e : entries) {
        const std::string stored = e.Deflate ? RawDeflate(e.Data) : e.Data;
        // The real CRC is taken over the uncompressed Data, starting from crc32's initial 0.
        const uint32_t crc = e.DeclaredCrc >= 0
                                 ? static_cast<uint32_t>(e.DeclaredCrc)
                                 : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()),
                                                               static_cast<uInt>(e.Data.size())));
        // Only the uncompressed size can be forged; the compressed size is always the true
        // stored.size().
        const uint32_t size =
            e.DeclaredSize >= 0 ? static_cast<uint32_t>(e.DeclaredSize) : static_cast<uint32_t>(e.Data.size());
        // body starts at archive offset 0, so this relative position is also the absolute offset
        // of the local header.
        const uint32_t offset = static_cast<uint32_t>(body.size());
        const uint16_t method = e.Deflate ? 8 : 0;
        PutLe(body, 0x04034b50, 4);
        PutLe(body, 20, 2);
        PutLe(body, e.Flags, 2);
        PutLe(body, method, 2);
        PutLe(body, 0, 4);  // time and date
        PutLe(body, crc, 4);
        PutLe(body, static_cast<uint32_t>(stored.size()), 4);
        PutLe(body, size, 4);
        PutLe(body, static_cast<uint32_t>(e.Name.size()), 2);
        PutLe(body, 0, 2);
        body += e.Name;
        body += stored;

        PutLe(directory, 0x02014b50, 4);
        PutLe(directory, 20, 2);
        PutLe(directory, 20, 2);
        PutLe(directory, e.Flags, 2);
        PutLe(directory, method, 2);
        PutLe(directory, 0, 4);
        PutLe(directory, crc, 4);
        PutLe(directory, static_cast<uint32_t>(stored.size()), 4);
        PutLe(directory, size, 4);
        PutLe(directory, static_cast<uint32_t>(e.Name.size()), 2);
        PutLe(directory, 0, 2);
        // The three zero fields are comment length, starting disk and internal attributes; the
        // 4-byte zero after them is the external attributes.
        PutLe(directory, 0, 2);
        PutLe(directory, 0, 2);
        PutLe(directory, 0, 2);
        PutLe(directory, 0, 4);
        PutLe(directory, offset, 4);
        directory += e.Name;
    }
    std::string zip = body + directory;
    PutLe(zip, 0x06054b50, 4);
    PutLe(zip, 0, 2);
    PutLe(zip, 0, 2);
    PutLe(zip, static_cast<uint32_t>(entries.size()), 2);
    PutLe(zip, static_cast<uint32_t>(entries.size()), 2);
    PutLe(zip, static_cast<uint32_t>(directory.size()), 4);
    // The directory begins where the body ends.
    PutLe(zip, static_cast<uint32_t>(body.size()), 4);
    PutLe(zip, 0, 2);
    return zip;
}
