// Portable parts of the track slider and the number bar that are not drag
// arithmetic (that is DragModel): the slider's tick marks and the number bar's
// smoothed position.
#pragma once

#include <cstdint>

enum TTrackBarOrientation { trHorizontal, trVertical };

// Tick marks along a slider's track.
struct TSliderTicks {
    int Count = 0;     // 0: none drawn
    int BigEvery = 1;  // tick i is long when i mod BigEvery = 0, and the last one is
    int TrackStart = 0, TrackLength = 0;

    // (Max - Min - 1) div Frequency + 2 ticks, one long one after every nBigTicks
    // short ones. A Frequency below 1 draws none; a range with more ticks than the
    // track has pixels draws only its two ends, both long (a solid band says nothing
    // and would cost one line per value).
    static TSliderTicks Of(int min, int max, int frequency, int nBigTicks, int trackStart, int trackLength);
    int At(int i) const;  // along the track
    bool Long(int i) const { return i % BigEvery == 0 || i == Count - 1; }
    int Length(int i) const { return Long(i) ? 7 : 4; }
};

// The number bar's smoothed position: each tick takes it the same fraction of the
// way toward the target, so that after SmoothingTime the distance left is 1 %.
class TSmoothing {
public:
    // n = smoothingTime / tick periods; fewer than one count as one.
    void SetTiming(int smoothingTimeMs, int tickMs);
    double Factor() const { return FFactor; }

    bool Running() const { return FRunning; }
    void Start(int from) {
        FValue = from;
        FRunning = true;
    }
    void Stop() { FRunning = false; }
    // steps ticks toward target. Answers the rounded value; the run ends when it
    // has reached target.
    int Step(int target, int steps);
    double Value() const { return FValue; }
    int Rounded() const;
    // A range change limits a running value.
    void Limit(int min, int max);

private:
    double FFactor = 0;
    double FValue = 0;
    bool FRunning = false;
};
