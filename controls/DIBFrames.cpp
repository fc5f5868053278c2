#include "controls/DIBFrames.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A stored count or frame number may be any int; results saturate instead of overflowing.
int Saturate(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int StripFrameWidth(int width, int ilCount) {
    return ilCount > 0 ? width / ilCount : Saturate(-static_cast<std::int64_t>(ilCount));
}

int StripFrameCount(int width, int ilCount) {
    if (ilCount >= 0) return ilCount;
    return Saturate(width / -static_cast<std::int64_t>(ilCount));
}

TFrameRect StripFrameRect(int width, int height, int ilCount, int n) {
    const int fw = StripFrameWidth(width, ilCount);
    return TFrameRect{Saturate(n > 0 ? static_cast<std::int64_t>(n) * fw : -static_cast<std::int64_t>(n)), 0, fw,
                      height};
}

std::vector<int> NumberFrames(int positions, int value) {
    if (positions <= 0) return {};
    std::vector<int> frames(positions, kBlankFrame);
    // |INT_MIN| does not fit an int; it is not the "no value" marker either.
    std::int64_t v = value < 0 ? -static_cast<std::int64_t>(value) : value;
    for (int i = 1; i <= positions; ++i) {
        int& f = frames[positions - i];
        if (v == 0x7FFFFFFF) {
            f = kMinusFrame;
            continue;
        }
        if (v > 0)
            f = static_cast<int>(v % 10) + 1;
        else if (i == 1)
            f = 1;
        else if (i == positions && value < 0)
            f = kMinusFrame;
        v /= 10;
    }
    return frames;
}
