#pragma once
// Byte layout of the two slots of a client's shared record, and the heartbeat rule.
// Portable: the record is parsed and written byte by byte, little-endian.
#include <cstddef>
#include <cstdint>
#include <string>

#include "download_manager/download_request.h"

constexpr size_t LinkRecordSize = 8240;
constexpr size_t LinkSlotSize = 4120;
constexpr size_t LinkTextSize = 1025;
constexpr size_t LinkTextMax = LinkTextSize - 1;

// Offsets inside one slot.
constexpr size_t SlotTagOffset = 0;  // request tag or proxy port
constexpr size_t SlotFlagsOffset = 4;
constexpr size_t SlotUrlOffset = 16;  // URL or proxy host
constexpr size_t SlotDestinationOffset = 1041;
constexpr size_t SlotInfoOffset = 2066;
constexpr size_t SlotSubPathOffset = 3091;

static_assert(2 * LinkSlotSize == LinkRecordSize);
static_assert(SlotUrlOffset + LinkTextSize == SlotDestinationOffset);
static_assert(SlotDestinationOffset + LinkTextSize == SlotInfoOffset);
static_assert(SlotInfoOffset + LinkTextSize == SlotSubPathOffset);
static_assert(SlotSubPathOffset + LinkTextSize + 4 == LinkSlotSize);

constexpr size_t SlotOffset(int slot) { return static_cast<size_t>(slot) * LinkSlotSize; }

struct TProxySettings {
    std::string Host;
    int32_t Port = 0;
};

// A text field: up to the first NUL inside its 1025 bytes, or all of them when there is none.
std::string ReadSlotText(const uint8_t* field);
// Writes at most 1024 characters and a NUL; the rest of the field is zeroed.
void WriteSlotText(uint8_t* field, const std::string& text);

// "before::after" gives {before, after}; without "::" the first part is empty.
void SplitAtDoubleColon(const std::string& text, std::string& first, std::string& second);
// The second part alone when first is empty, unless that would split differently on reading.
// Reads back whole only when FirstPartJoinable(first).
std::string JoinWithDoubleColon(const std::string& first, const std::string& second);
// Whether a first part survives the join: the reader splits at the first "::", so a first
// part that holds "::" or ends in ':' comes back cut short.
bool FirstPartJoinable(const std::string& first);

// slot points at LinkSlotSize bytes.
TDownloadRequest ReadRequestSlot(const uint8_t* slot);
void WriteRequestSlot(uint8_t* slot, const TDownloadRequest& request);
TProxySettings ReadProxySlot(const uint8_t* slot);
void WriteProxySlot(uint8_t* slot, const std::string& host, int32_t port);

int32_t ReadLE32(const uint8_t* p);
void WriteLE32(uint8_t* p, int32_t v);

// Whether a stored heartbeat tick is recent enough to mean a running manager.
// -1 and 0 are the "no manager" marks; the tick difference is taken modulo 2^32 so a
// tick past 2^31 (read back as negative) or one that wrapped still counts.
constexpr uint32_t HeartbeatWindowMs = 1000;
bool HeartbeatIsFresh(int32_t lastTime, uint32_t nowTick);

// Parses the program's command line for "-HANDLE <decimal>": the last occurrence counts,
// and a value that is not a number reads as 0.
uintptr_t ParseHandleArgument(int argc, const char* const* argv);
