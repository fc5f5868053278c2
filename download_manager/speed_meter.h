#pragma once
// Download speed over the last 256 progress samples, and the time left at that speed.
// Fixed storage: adding a sample never allocates.
#include <cstdint>

class TSpeedMeter {
public:
    static constexpr int SampleCount = 256;

    // At every start: one sample of what is already there.
    void Reset(uint32_t now, int64_t position);
    // At every progress report; expected is the package's expected size in the same units.
    void Add(uint32_t now, int64_t position, int64_t expected);

    int64_t Speed() const { return FSpeed; }              // bytes per second
    int64_t SecondsLeft() const { return FSecondsLeft; }  // never negative

private:
    struct TSample {
        uint32_t Tick;
        int64_t Position;
    };
    TSample FSamples[SampleCount] = {};
    int FOldest = 0;
    int FNext = 1;
    int64_t FSpeed = 0;
    int64_t FSecondsLeft = 0;
};
