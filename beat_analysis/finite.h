#pragma once
// Every value that reaches the library from outside (arguments, saved states, agent blocks) or
// comes out of a division is checked with these before it is stored: no NaN or infinity enters
// a list, an agent or a tempo.
#include <cmath>

namespace brevant {

inline bool IsFinite(float v) { return std::isfinite(v); }

// A usable tempo, period or exponent; NaN fails it.
inline bool IsPositiveFinite(float v) { return v > 0.0f && std::isfinite(v); }

}  // namespace brevant
