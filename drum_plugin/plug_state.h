#pragma once
// The saved state of the plug-in (and the version-2 bank file), little-endian:
//   int32 version (2 when written), int32 current note,
//   120 x (uint8 length n, n bytes) patch names by slot, 4560 x int32 parameters by index.
// Version 1 and lower hold 24 patches (notes 48..71): 24 x 24-byte names, 24 x 38 int32.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drum_plugin/param_model.h"

constexpr int32_t kStateVersion = 2;
constexpr size_t kMaxStoredName = 254;

// Where state bytes come from: Read returns how many bytes it gave, which may be short.
class TStateSource {
public:
    virtual ~TStateSource() = default;
    virtual size_t Read(void* buffer, size_t count) = 0;
};

class TStateSink {
public:
    virtual ~TStateSink() = default;
    // false when the bytes could not all be written.
    virtual bool Write(const void* buffer, size_t count) = 0;
};

class TMemorySource : public TStateSource {
public:
    TMemorySource(const void* data, size_t size) : FData(static_cast<const uint8_t*>(data)), FSize(size) {}
    size_t Read(void* buffer, size_t count) override;

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

class TMemorySink : public TStateSink {
public:
    std::vector<uint8_t> Bytes;
    bool Write(const void* buffer, size_t count) override;
};

bool SaveState(const TPatchSet& patches, TStateSink& sink);

enum class TStateLoad {
    Loaded,   // into the result
    Ignored,  // a later version than this plug-in knows: nothing to take
    Refused,  // short, or a current note outside 0..119
};

// Reads one whole state into result (left unspecified unless Loaded). A version-1 state comes
// back already spread to the five octaves, with its current note moved up by 48.
TStateLoad LoadState(TStateSource& source, TPatchSet& result);
