/*
 * Spaces tick marks along a track from a value range and step, and eases a value toward a target
 * by a fixed factor per timer tick.
 */
#include "controls/SliderModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/QuickControlsCore.h"

TSliderTicks TSliderTicks::Of(int min, int max, int frequency, int nBigTicks, int trackStart, int trackLength) {
    TSliderTicks t;
    t.TrackStart = trackStart;
    t.TrackLength = trackLength;
    if (frequency < 1) return t;
    // div truncates toward zero, so a one-value range still has its two ends.
    const int64_t steps = (int64_t{max} - min - 1) / frequency;
    // For 0..1000 every 50 there are 19 steps and 21 ticks; with nBigTicks 3, BigEvery is 19 / 4 +
    // 1 = 5.
    const int64_t count = steps + 2;
    // More ticks than pixels leaves only the two end ticks.
    if (count > int64_t{std::max(trackLength, 0)} + 1) {
        t.Count = 2;
        t.BigEvery = 1;
        return t;
    }
    t.Count = static_cast<int>(count);
    t.BigEvery = static_cast<int>(steps / (int64_t{std::max(nBigTicks, 0)} + 1) + 1);
    return t;
}

int TSliderTicks::At(int i) const {
    // A track of 200 pixels from 10 with 21 ticks puts tick 1 at 20.
    return static_cast<int>(int64_t{i} * TrackLength / std::max(Count - 1, 1) + TrackStart);
}

void TSmoothing::SetTiming(int smoothingTimeMs, int tickMs) {
    const double n = tickMs > 0 ? static_cast<double>(smoothingTimeMs) / tickMs : 1.0;
    // The factor leaves 1% of the distance after the smoothing time: 200 ms at 20 ms ticks gives
    // 0.01^(1/10), about 0.63.
    FFactor = std::exp(std::log(0.01) / std::max(n, 1.0));
}

int TSmoothing::Step(int target, int steps) {
    if (!FRunning) return target;
    // Once within half a unit more steps change nothing that shows.
    for (int i = 0; i < steps && std::fabs(FValue - target) >= 0.5; ++i) FValue = target + (FValue - target) * FFactor;
    const int r = Rounded();
    // Smoothing stops once the shown value reaches the target.
    if (r == target) FRunning = false;
    return r;
}

int TSmoothing::Rounded() const {
    return RoundHalfEven(std::clamp(FValue, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void TSmoothing::Limit(int min, int max) {
    FValue = std::clamp(FValue, static_cast<double>(min), static_cast<double>(max));
}
