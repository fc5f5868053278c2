/*
 * Keeps a ring of (tick, position) samples and rates progress from the oldest sample to the
 * newest. Reset seeds slot 0 and must come before Add. Each Add stores a sample and drops the
 * oldest once the ring is full. It then recomputes the speed unless the span is zero ticks, and
 * divides what remains of expected by that speed.
 */
#include "download_manager/speed_meter.h"

#include <limits>

namespace {

int64_t Difference(int64_t a, int64_t b) {
    // Unsigned subtraction wraps instead of overflowing when the two positions lie far apart.
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

int64_t TruncateToInt64(float value) {
    constexpr float limit = 9223372036854775808.0f;  // 2^63
    if (value >= limit) return std::numeric_limits<int64_t>::max();
    if (value <= -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

void TSpeedMeter::Reset(uint32_t now, int64_t position) {
    for (TSample& sample : FSamples) sample = {};
    FOldest = 0;
    FNext = 1;
    FSamples[0] = {now, position};
    FSpeed = 0;
    FSecondsLeft = 0;
}

void TSpeedMeter::Add(uint32_t now, int64_t position, int64_t expected) {
    FSamples[FNext] = {now, position};
    FNext = (FNext + 1) % SampleCount;
    // A full ring has just overwritten the oldest slot, so at most 255 intervals are measured.
    if (FNext == FOldest) FOldest = (FOldest + 1) % SampleCount;
    const TSample& newest = FSamples[(FNext + SampleCount - 1) % SampleCount];
    const TSample& oldest = FSamples[FOldest];

    // Unsigned ticks make the 49-day wrap harmless. Samples within one tick say nothing
    // new about the rate, so the last speed stands.
    const uint32_t elapsed = newest.Tick - oldest.Tick;
    if (elapsed != 0) {
        const float perTick =
            static_cast<float>(Difference(newest.Position, oldest.Position)) / static_cast<float>(elapsed);
        FSpeed = TruncateToInt64(perTick * 1024.0f);
    }
    const int64_t remaining = Difference(expected, newest.Position);
    // Integer division truncates: 9000 bytes left at 1024 gives 8.
    FSecondsLeft = FSpeed > 0 && remaining > 0 ? remaining / FSpeed : 0;
}
