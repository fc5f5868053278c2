// Value arithmetic of the dragged controls, without drawing or input: a wheel's
// movement with its detents and increment zones, and the knob geometry, page and
// key steps of the track slider and the number bar.
//
// A position or value that a control hands on to its own ChangeValue or
// SetPositionEx is not limited here unless said so: that limit is the control's.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// ---- wheels ----

// Whether a drag stops at the detents (Shift or Ctrl held at the press passes through).
enum class TDetents { Stop, PassThrough };
// A slow-motion key (or button) held during a step.
enum class TMotion { Normal, Slow };
// When letting go reports OnRelease: after a change only, or always.
enum class TReleaseReport { OnChange, Always };

// A wheel's vertical drag. A value v sits at UnitsOf(v); the accumulator follows
// the mouse without regard to the range, so that after dragging past Max the user
// drags back as far before the value falls. Each detent adds a zone of
// DetentZone() units in which the value holds.
class TWheelMotion {
public:
    int Min() const { return FMin; }
    void SetMin(int v) { FMin = v; }
    int MoveSpeed() const { return FMoveSpeed; }
    void SetMoveSpeed(int v) { FMoveSpeed = v; }
    int SlowMotionDiv() const { return FSlowMotionDiv; }
    // Limited to 1..256, the range of its type.
    void SetSlowMotionDiv(int v);
    // Values in list order.
    const std::vector<int>& Detents() const { return FDetents; }
    void SetDetents(std::vector<int> detents) { FDetents = std::move(detents); }
    bool IsAtDetent(int value) const;

    // (v - Min) * SlowMotionDiv * 16.
    int64_t UnitsOf(int v) const;
    // MoveSpeed * 20 * SlowMotionDiv.
    int64_t DetentZone() const;

    // Sets the accumulator to value, counting the zones of the detents at or below it.
    void Sync(int value, TDetents detents);
    // One mouse step of delta pixels (positive raises the value). Answers the value
    // the new position stands for; delta 0 changes nothing and answers nothing.
    std::optional<int> MoveBy(int delta, TMotion motion);
    int64_t Accumulator() const { return FAccumulator; }
    bool InDetent() const { return FInDetent; }

    // Press and release around a drag or an increment run. Release answers whether
    // OnRelease is due: only after a press, and when the value moved or the wheel
    // always reports. A release with no press before it (after a reset) reports nothing.
    void Press(int value) {
        FPressed = true;
        FValueAtPress = value;
    }
    bool Release(int value, TReleaseReport report);
    bool Pressed() const { return FPressed; }

private:
    int FMin = 0;
    int FMoveSpeed = 32;
    int FSlowMotionDiv = 4;
    std::vector<int> FDetents;
    TDetents FMode = TDetents::Stop;
    int64_t FAccumulator = 0;
    bool FInDetent = false;
    bool FPressed = false;
    int FValueAtPress = 0;
};

// Increment mode: +1 when y lies in the top 4 pixels of top..bottom, -1 in the
// bottom 4, else 0.
int IncDirectionAt(int y, int top, int bottom);
// One increment step from value in direction: max(MoveSpeed >> 4, 1) units,
// kept within the integers.
int IncrementTarget(int value, int direction, int moveSpeed);

// ---- keys of the track slider and the number bar ----

// Page Up and Page Down, Home and End, the arrows back and forward, Insert.
enum class TStepKey { PageBack, PageForward, Home, End, LineBack, LineForward, Middle };
// The position a key asks for; Middle is (min + max) div 2.
int64_t KeyTarget(TStepKey key, int position, int min, int max, int lineSize, int pageSize);

// Whether positions past an end stop there or wrap around to the other end.
enum class TEnds { Stop, Wrap };
// Wrap: the range's length is added or taken away until v lies within min..max.
int WrapOrLimit(int64_t v, int min, int max, TEnds ends);

// ---- track slider ----

enum class TPageStep { TowardMin, TowardMax, Jump };
struct TPage {
    TPageStep Step;
    int64_t Target;  // the position asked for
};

struct TSliderTrack {
    int Min = 0, Max = 0;
    int KnobLength = 0;   // the knob's size along the track
    int TrackStart = 0;   // SideGap + KnobLength div 2
    int TrackLength = 0;  // the control's length - 2 * SideGap - KnobLength

    static TSliderTrack Layout(int length, int sideGap, int knobLength, int min, int max);
    // The knob's top (or left) pixel at position.
    int KnobAt(int position) const;
    // The position a knob whose top (or left) pixel is p stands for. A track too
    // short for the knob counts as one pixel long.
    int64_t PositionAt(int p) const;
    // A press at q (along the track) beside the knob: a page toward the press while
    // the knob is more than a page away, else the knob jumps to q.
    TPage PageAt(int q, int position, int pageSize) const;
};

// ---- number bar ----

struct TBarTrack {
    int Min = 0, Max = 0;
    int MoveMin = 0, MoveMax = 0;  // the sub-range that the knob's travel shows
    int TrackStart = 0, TrackLength = 0;
    int KnobInner = 0;  // KnobSize - 2

    // The knob's top (or left) pixel at position.
    int KnobAt(int position) const;
    // Absolute drag: the position for mouse coordinate v along the bar with the
    // press's grab offset. A track without travel for the knob answers MoveMin.
    int PositionAt(int v, int grab) const;
    // Grab offset of a sliding knob pressed offset pixels from its start.
    int SlideGrab(int offset) const { return KnobInner / 2 + 1 - offset; }
};

// TrackLength div (MoveMax - Min + 1) + 2, at least minimum (22, or the widest
// number's text width + 16 when the knob shows the number).
int BarKnobSize(int trackLength, int min, int moveMax, int minimum);

// Relative drag with the hidden mouse, in sixteenths of a unit; moving right or
// down (negative deltas) raises the position. Not limited, like a wheel's.
class TRelativeDrag {
public:
    void Start(int position) { FGrab = int64_t{16} * position; }
    // delta along the bar from MouseDelta; answers the position asked for.
    int64_t Step(int delta, int moveSpeed);
    int64_t Grab() const { return FGrab; }

private:
    int64_t FGrab = 0;
};
