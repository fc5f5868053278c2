#pragma once
#include <cstdint>

namespace brevant {

// Result codes shared by every operation of the library.
enum : std::int32_t {
    OK = 0,
    ERR_NO_MEMORY = 1000001,
    ERR_NOT_READY = 5000002,
    ERR_INVALID = 5000003,
    ERR_SAMPLE_RATE = 5000004,
    ERR_CHANNELS = 5000005,
};

}  // namespace brevant
