#pragma once
// A memory stream holding the given bytes, positioned at its start, for tests.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/streams.h"

struct TTestStream : TMemoryStream {
    TTestStream(const void* bytes, std::size_t n) {
        if (n > 0) WriteBuffer(bytes, static_cast<std::int64_t>(n));
        SetPosition(0);
    }
    explicit TTestStream(const std::vector<std::uint8_t>& bytes) : TTestStream(bytes.data(), bytes.size()) {}
};
