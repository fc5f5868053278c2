// The colour value every drawing routine takes: the system's 0x00BBGGRR layout,
// named once so that portable code and the canvas agree on the type.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;
