/*
 * Computes the numbers behind the dragged controls without drawing: a wheel's accumulator with
 * detent zones, increment steps, key targets with wrapping or stopping ends, and conversions
 * between pixels and positions for the track slider, number bar and relative drag. TWheelMotion
 * keeps its accumulator in units of (value - Min) * SlowMotionDiv * 16, so Sync has to run at a
 * press before MoveBy, and Press before Release. Wide intermediate values are computed in int64_t
 * and narrowed through ToInt, which clamps to int rather than wrapping.
 */
#include "controls/DragModel.h"

#include <algorithm>
#include <climits>

#include "controls/QuickControlsCore.h"

namespace {
// Clamps rather than truncates, so for example INT_MAX + 5 becomes INT_MAX.
int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }
}  // namespace

// ---- wheels ----

void TWheelMotion::SetSlowMotionDiv(int v) { FSlowMotionDiv = std::clamp(v, 1, 256); }

bool TWheelMotion::IsAtDetent(int value) const {
    return std::find(FDetents.begin(), FDetents.end(), value) != FDetents.end();
}

// With Min -50 and SlowMotionDiv 4, value -20 sits at 30 * 4 * 16 = 1920 units.
int64_t TWheelMotion::UnitsOf(int v) const { return (static_cast<int64_t>(v) - FMin) * FSlowMotionDiv * 16; }

// With MoveSpeed 4 and SlowMotionDiv 4 this is 320 units, which is 20 pixels of normal motion at
// 16 units a pixel.
int64_t TWheelMotion::DetentZone() const { return int64_t{FMoveSpeed} * 20 * FSlowMotionDiv; }

void TWheelMotion::Sync(int value, TDetents detents) {
    FMode = detents;
    const int64_t at = UnitsOf(value);
    FAccumulator = at;
    FInDetent = false;
    if (FMode == TDetents::PassThrough) return;
    // Adds one zone for every listed detent whose units are at or below the value, in any list
    // order. For example, detent 0 with value 10 and Min -50 gives 3840 + 320.
    for (int d : FDetents) {
        if (at < UnitsOf(d)) continue;
        FAccumulator += DetentZone();
        if (at == UnitsOf(d)) FInDetent = true;
    }
}

std::optional<int> TWheelMotion::MoveBy(int delta, TMotion motion) {
    if (delta == 0) return std::nullopt;
    int64_t step = int64_t{delta} * FMoveSpeed;
    // Only normal motion is scaled by SlowMotionDiv, so slow motion is that many times slower. At
    // speed 4 and divisor 4 a value (64 units) takes 4 pixels normally and 16 slowly.
    if (motion == TMotion::Normal) step *= FSlowMotionDiv;
    FAccumulator += step;
    // A drag that starts on a detent leaves it at once, in either direction.
    if (FInDetent) {
        // Sync left the accumulator past the zone of the detent it stands on, so a downward step
        // also removes that zone. Pressed at detent 0 (3520 units), one pixel down gives 3184,
        // which is value -1.
        if (step < 0) FAccumulator -= DetentZone();
        FInDetent = false;
    }
    int64_t c = FAccumulator;
    if (FMode == TDetents::Stop) {
        // The walk treats the list as ascending. It stops at the first detent whose zone ends
        // above c, holding c at that detent inside the zone; each zone already passed is taken out
        // of c.
        for (int d : FDetents) {
            const int64_t at = UnitsOf(d);
            if (c < at + DetentZone()) {
                if (c >= at) c = at;
                break;
            }
            c -= DetentZone();
        }
    }
    // The division truncates toward zero, so with SlowMotionDiv 4 any c from -63 to 63 maps to
    // Min.
    return ToInt(c / (int64_t{FSlowMotionDiv} * 16) + FMin);
}

bool TWheelMotion::Release(int value, TReleaseReport report) {
    if (!FPressed) return false;
    FPressed = false;
    // Clearing FPressed first makes a second Release after the same press answer false.
    return value != FValueAtPress || report == TReleaseReport::Always;
}

int IncDirectionAt(int y, int top, int bottom) {
    // int64_t keeps top + 4 and bottom - 4 from overflowing. The top zone is tested first, so on a
    // wheel under 8 pixels tall the overlapping rows step up.
    if (int64_t{y} < int64_t{top} + 4) return 1;
    if (int64_t{y} >= int64_t{bottom} - 4) return -1;
    return 0;
}

int IncrementTarget(int value, int direction, int moveSpeed) {
    // moveSpeed 32 gives 2 and moveSpeed 4 gives 0, which is raised to 1. The sum is taken in
    // int64_t, so INT_MAX + 2 clamps to INT_MAX.
    return ToInt(value + int64_t{direction} * std::max(moveSpeed >> 4, 1));
}

// ---- keys ----

int64_t KeyTarget(TStepKey key, int position, int min, int max, int lineSize, int pageSize) {
    // The result is not limited. Middle adds min and max in int64_t and truncates toward zero, so
    // -7..0 gives -3.
    switch (key) {
        case TStepKey::PageBack:
            return int64_t{position} - pageSize;
        case TStepKey::PageForward:
            return int64_t{position} + pageSize;
        case TStepKey::Home:
            return min;
        case TStepKey::End:
            return max;
        case TStepKey::LineBack:
            return int64_t{position} - lineSize;
        case TStepKey::LineForward:
            return int64_t{position} + lineSize;
        case TStepKey::Middle:
            return (int64_t{min} + max) / 2;
    }
    // Reached only by a value outside the listed enumerators.
    return position;
}

int WrapOrLimit(int64_t v, int min, int max, TEnds ends) {
    // An inverted range collapses to min alone.
    if (max < min) max = min;
    if (ends == TEnds::Stop || (v >= min && v <= max)) return ToInt(std::clamp<int64_t>(v, min, max));
    // The same as adding or taking away the length until v lies within the range.
    const int64_t length = int64_t{max} - min + 1;
    // In C++ the remainder takes the sign of the dividend, hence the correction below. For v -25
    // in 0..9, r is -5 and then 5.
    int64_t r = (v - min) % length;
    if (r < 0) r += length;
    return ToInt(min + r);
}

// ---- track slider ----

TSliderTrack TSliderTrack::Layout(int length, int sideGap, int knobLength, int min, int max) {
    TSliderTrack t;
    t.Min = min;
    t.Max = max;
    t.KnobLength = knobLength;
    // For length 200, gap 5 and knob 20, the track starts at 15 and is 170 long. It is 0 or
    // negative when the knob and gaps fill the control.
    t.TrackStart = sideGap + knobLength / 2;
    t.TrackLength = length - 2 * sideGap - knobLength;
    return t;
}

namespace {
// At least 1, so a one-value range does not divide by zero.
int64_t RangeDivisor(int min, int max) { return std::max<int64_t>(int64_t{max} - min, 1); }
}  // namespace

int TSliderTrack::KnobAt(int position) const {
    const int64_t range = int64_t{Max} - Min;
    // Adding range / 2 rounds the pixel. For 0..1000 on a 170-pixel track, position 500 gives
    // (85000 + 500) / 1000 = 85, and 85 + 15 - 10 = 90.
    return ToInt((int64_t{TrackLength} * (int64_t{position} - Min) + range / 2) / RangeDivisor(Min, Max) + TrackStart -
                 KnobLength / 2);
}

int64_t TSliderTrack::PositionAt(int p) const {
    const int64_t length = std::max(TrackLength, 1);
    const int64_t range = int64_t{Max} - Min;
    // The inverse of KnobAt. For p = 90, (85 * 1000 + 85) / 170 truncates 500.5 to 500.
    return Min + ((int64_t{p} + KnobLength / 2 - TrackStart) * range + length / 2) / length;
}

TPage TSliderTrack::PageAt(int q, int position, int pageSize) const {
    // d is positive when the knob lies beyond the press, so the step goes toward Min. A page of
    // 100 on the track above is (17000 + 500) / 1000 = 17 pixels.
    const int64_t d = int64_t{KnobAt(position)} - (int64_t{q} - KnobLength / 2);
    const int64_t page = (int64_t{TrackLength} * pageSize + (int64_t{Max} - Min) / 2) / RangeDivisor(Min, Max);
    if (d > page) return {TPageStep::TowardMin, int64_t{position} - pageSize};
    if (d < -page) return {TPageStep::TowardMax, int64_t{position} + pageSize};
    // The jump centres the knob on q. For q = 150 that is PositionAt(140) = 794.
    return {TPageStep::Jump, PositionAt(ToInt(int64_t{q} - KnobLength / 2))};
}

// ---- number bar ----

int TBarTrack::KnobAt(int position) const {
    // This also avoids dividing by zero below.
    if (MoveMin == MoveMax) return TrackStart;
    // Clamping between min and max of the pair also works when MoveMin exceeds MoveMax.
    const int c = std::clamp(position, std::min(MoveMin, MoveMax), std::max(MoveMin, MoveMax));
    const double x = static_cast<double>(TrackLength - KnobInner) * (static_cast<double>(c) - MoveMin) /
                     (static_cast<double>(MoveMax) - MoveMin);
    // With 177 pixels of travel and TrackStart 1, position 50 gives 88.5, which is rounded to 88,
    // then +1 -1 gives 88.
    return RoundHalfEven(x) + TrackStart - 1;
}

int TBarTrack::PositionAt(int v, int grab) const {
    const int travel = TrackLength - KnobInner;
    if (travel <= 0) return MoveMin;
    // For travel 178, TrackStart 1, KnobInner 20 and v 100 with grab 0, along is 100 - 1 - 10 =
    // 89, which maps to 50.
    const double along = static_cast<double>(v) + grab - TrackStart - KnobInner / 2;
    const double x = along * (static_cast<double>(MoveMax) - MoveMin) / travel + MoveMin;
    // The clamp to the int range comes before rounding, so the conversion cannot overflow.
    return RoundHalfEven(std::clamp<double>(x, INT_MIN, INT_MAX));
}

int BarKnobSize(int trackLength, int min, int moveMax, int minimum) {
    const int64_t values = std::max<int64_t>(int64_t{moveMax} - min + 1, 1);
    // For a 300-pixel track and values 0..5, this is 300 / 6 + 2 = 52.
    return ToInt(std::max<int64_t>(trackLength / values + 2, minimum));
}

int64_t TRelativeDrag::Step(int delta, int moveSpeed) {
    // The subtraction makes a negative delta raise the position. MoveSpeed 16 is one value per
    // pixel.
    FGrab -= int64_t{delta} * moveSpeed;
    // The shift floors, so a grab of -8 gives -1.
    return FGrab >> 4;
}
