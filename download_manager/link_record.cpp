/*
 * Converts download requests and proxy settings to and from one fixed-size slot of bytes, and
 * holds the heartbeat freshness rule and the -HANDLE argument parser. Integers are read and
 * written one byte at a time in little-endian order, whatever the host byte order. Each text lives
 * in its own 1025-byte field. EngineExtra/Info share one field, and so do VexPath/SubPath: they
 * are joined with "::" on write and split at the first "::" on read. Both writers zero the whole
 * slot first, so the gap after the flags and the padding at the end always read as zero.
 */
#include "download_manager/link_record.h"

#include <cstdlib>
#include <cstring>

int32_t ReadLE32(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // The unsigned value is cast back to signed, so bytes F9 FF FF FF read as -7.
    return static_cast<int32_t>(v);
}

void WriteLE32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

std::string ReadSlotText(const uint8_t* field) {
    const void* nul = std::memchr(field, 0, LinkTextSize);
    // Without a NUL, the text is all 1025 bytes of the field and nothing past it. The next field
    // is never read into this one.
    size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : LinkTextSize;
    return std::string(reinterpret_cast<const char*>(field), len);
}

void WriteSlotText(uint8_t* field, const std::string& text) {
    std::memset(field, 0, LinkTextSize);
    // At most 1024 characters are copied, so the last byte of the field stays the zero written
    // above and always ends the text.
    size_t len = text.size() < LinkTextMax ? text.size() : LinkTextMax;
    std::memcpy(field, text.data(), len);
}

void SplitAtDoubleColon(const std::string& text, std::string& first, std::string& second) {
    size_t at = text.find("::");
    // Text without "::" goes entirely to the second part, so a plain value written alone reads
    // back with an empty first part.
    if (at == std::string::npos) {
        first.clear();
        second = text;
    } else {
        first = text.substr(0, at);
        second = text.substr(at + 2);
    }
}

std::string JoinWithDoubleColon(const std::string& first, const std::string& second) {
    // A second part holding "::" on its own would be split there when read back.
    if (first.empty() && second.find("::") == std::string::npos) return second;
    return first + "::" + second;
}

bool FirstPartJoinable(const std::string& first) {
    // For example, the first part "C:" joined with "x" gives "C:::x". That splits at the first
    // "::" into "C" and ":x", so a trailing ':' is refused along with any "::".
    return first.find("::") == std::string::npos && (first.empty() || first.back() != ':');
}

TDownloadRequest ReadRequestSlot(const uint8_t* slot) {
    TDownloadRequest r;
    r.RequestTag = ReadLE32(slot + SlotTagOffset);
    r.Flags = static_cast<uint32_t>(ReadLE32(slot + SlotFlagsOffset));
    r.URL = ReadSlotText(slot + SlotUrlOffset);
    r.Destination = ReadSlotText(slot + SlotDestinationOffset);
    SplitAtDoubleColon(ReadSlotText(slot + SlotInfoOffset), r.EngineExtra, r.Info);
    SplitAtDoubleColon(ReadSlotText(slot + SlotSubPathOffset), r.VexPath, r.SubPath);
    return r;
}

void WriteRequestSlot(uint8_t* slot, const TDownloadRequest& request) {
    // Zeroing the whole slot covers bytes 8 to 15 after the flags and the 4 bytes after the last
    // text field, which no field write touches.
    std::memset(slot, 0, LinkSlotSize);
    WriteLE32(slot + SlotTagOffset, request.RequestTag);
    WriteLE32(slot + SlotFlagsOffset, static_cast<int32_t>(request.Flags));
    WriteSlotText(slot + SlotUrlOffset, request.URL);
    WriteSlotText(slot + SlotDestinationOffset, request.Destination);
    WriteSlotText(slot + SlotInfoOffset, JoinWithDoubleColon(request.EngineExtra, request.Info));
    WriteSlotText(slot + SlotSubPathOffset, JoinWithDoubleColon(request.VexPath, request.SubPath));
}

TProxySettings ReadProxySlot(const uint8_t* slot) {
    TProxySettings p;
    // A proxy slot reuses the request layout: the port sits where the tag goes, the host sits in
    // the URL field, and everything else stays zero.
    p.Port = ReadLE32(slot + SlotTagOffset);
    p.Host = ReadSlotText(slot + SlotUrlOffset);
    return p;
}

void WriteProxySlot(uint8_t* slot, const std::string& host, int32_t port) {
    std::memset(slot, 0, LinkSlotSize);
    WriteLE32(slot + SlotTagOffset, port);
    WriteSlotText(slot + SlotUrlOffset, host);
}

namespace {

uintptr_t ParseHandleValue(const char* text) {
    // Requiring a leading digit rejects text that strtoull would otherwise accept, such as "-5" or
    // leading spaces.
    if (*text < '0' || *text > '9') return 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    // Trailing characters, as in "12x", make the whole value 0. So does a number too large for a
    // pointer.
    if (*end != '\0' || v > UINTPTR_MAX) return 0;
    return static_cast<uintptr_t>(v);
}

}  // namespace

bool HeartbeatIsFresh(int32_t lastTime, uint32_t nowTick) {
    if (lastTime == -1 || lastTime == 0) return false;
    uint32_t diff = nowTick - static_cast<uint32_t>(lastTime);
    // Both directions of the modulo 2^32 difference are checked. For example, last 6000 and now
    // 5500 give diff = 4294966796, while 0u - diff = 500 is under 1000, so it is fresh. A stamp
    // written just after the reader's tick therefore counts too.
    return diff < HeartbeatWindowMs || (0u - diff) < HeartbeatWindowMs;
}

uintptr_t ParseHandleArgument(int argc, const char* const* argv) {
    // Every "-HANDLE" but the last argument sets the value, so the last one wins.
    uintptr_t handle = 0;
    // The loop stops before the last argument, so a final "-HANDLE" has no value to read and
    // changes nothing.
    for (int i = 1; i + 1 < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') continue;
        const char* name = a + 1;
        if (std::strlen(name) != 6) continue;
        bool match = true;
        for (int k = 0; k < 6; ++k)
            if ((name[k] & ~0x20) != "HANDLE"[k]) match = false;
        if (!match) continue;
        handle = ParseHandleValue(argv[i + 1]);
    }
    return handle;
}
