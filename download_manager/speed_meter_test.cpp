#include "download_manager/speed_meter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SpeedMeter, SpeedIsBytesPerTickTimes1024Truncated) {
    struct Case {
        uint32_t startTick;
        int64_t startPosition;
        uint32_t tick;
        int64_t position;
        int64_t expected;
        int64_t speed;
        int64_t secondsLeft;
    };
    const Case cases[] = {
        {1000, 0, 2000, 1000, 10000, 1024, 8},
        {0, 0, 3, 10, 0, 3413, 0},                 // 10/3 x 1024 = 3413.3
        {0, 5000, 1000, 6000, 10000, 1024, 3},     // counts from what was there at the start
        {0xFFFFFC18u, 0, 0, 1000, 2024, 1024, 1},  // tick wrapped between the samples
        {0, 0, 1000, 5000, 4000, 5120, 0},         // past the expected size: nothing left
        {0, 5000, 1000, 4000, 10000, -1024, 0},    // position went back
        {0, 0, 1, std::numeric_limits<int64_t>::max(), 0, std::numeric_limits<int64_t>::max(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        TSpeedMeter meter;
        meter.Reset(c.startTick, c.startPosition);
        EXPECT_EQ(meter.Speed(), 0);
        EXPECT_EQ(meter.SecondsLeft(), 0);
        meter.Add(c.tick, c.position, c.expected);
        EXPECT_EQ(meter.Speed(), c.speed);
        EXPECT_EQ(meter.SecondsLeft(), c.secondsLeft);
    }
}

TEST(SpeedMeter, SamplesWithinOneTickKeepTheLastSpeed) {
    TSpeedMeter meter;
    meter.Reset(1000, 0);
    meter.Add(1000, 500, 10000);
    EXPECT_EQ(meter.Speed(), 0);
    EXPECT_EQ(meter.SecondsLeft(), 0);
    meter.Add(2000, 1000, 10000);
    EXPECT_EQ(meter.Speed(), 1024);
    EXPECT_EQ(meter.SecondsLeft(), 8);

    // A restart within the same tick as the first sample.
    meter.Reset(5000, 0);
    for (int i = 1; i <= 300; ++i) meter.Add(5000, i, 10000);
    EXPECT_EQ(meter.Speed(), 0);
}

TEST(SpeedMeter, OnlyTheLast255IntervalsCount) {
    // 1 byte per ms for 300 samples, then 2 bytes per ms: the old rate leaves the ring
    // exactly when 254 new samples follow the last old one.
    TSpeedMeter meter;
    meter.Reset(0, 0);
    for (int k = 1; k <= 300; ++k) meter.Add(10 * k, 10 * k, 1 << 20);
    EXPECT_EQ(meter.Speed(), 1024);
    for (int j = 1; j <= 253; ++j) meter.Add(3000 + 10 * j, 3000 + 20 * j, 1 << 20);
    EXPECT_EQ(meter.Speed(), 2043);  // 5070 bytes in 2540 ms
    meter.Add(3000 + 10 * 254, 3000 + 20 * 254, 1 << 20);
    EXPECT_EQ(meter.Speed(), 2048);
    EXPECT_EQ(meter.SecondsLeft(), ((1 << 20) - 8080) / 2048);
}

}  // namespace
