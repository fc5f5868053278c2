// The value protocol of the value-carrying controls, without drawing: a range, a
// value held inside it, an optional default, and the bracket around one gesture.
// The controls own one of each and only route input and paint.
#pragma once

#include <cstdint>

// A default of this value means that there is none.
constexpr int kNoDefaultValue = 0x7FFFFFFF;

enum class TValueChange { Unchanged, Changed };

// What a range change does to the value: limit it to the new range, or leave it
// to an owner whose own rule limits it (a list's index may point past Max).
enum class TRangeValue { Clamp, Keep };

// Min + ((f * (Max - Min + 1)) >> 16) for a 16.16 fraction f, kept within Min..Max.
int ValueFromFraction(int min, int max, int64_t f);

class TSelectorModel {
public:
    TSelectorModel() = default;
    // Max below min is taken as min.
    TSelectorModel(int min, int max) { SetRange(min, max); }

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Value() const { return FValue; }
    int DefaultValue() const { return FDefault; }
    bool HasDefault() const { return FDefault != kNoDefaultValue; }

    int Clamp(int v) const { return v < FMin ? FMin : v > FMax ? FMax : v; }
    // Limits v to the range and stores it.
    TValueChange SetValue(int v) { return StoreValue(Clamp(v)); }
    // Stores v as given, for an owner that has limited it by its own rule.
    TValueChange StoreValue(int v);

    // Each keeps Min <= Max: the bound being set wins and drags the other along
    // (SetRange with max < min takes max = min). Answers whether the value moved.
    TValueChange SetMin(int v, TRangeValue value = TRangeValue::Clamp);
    TValueChange SetMax(int v, TRangeValue value = TRangeValue::Clamp);
    TValueChange SetRange(int min, int max, TRangeValue value = TRangeValue::Clamp);

    void SetDefaultValue(int v) { FDefault = v; }
    int ValueFromFraction(int64_t f) const { return ::ValueFromFraction(FMin, FMax, f); }

private:
    int FMin = 0;
    int FMax = 0;
    int FValue = 0;
    int FDefault = kNoDefaultValue;
};

// One user gesture (a drag, a held key, a reset) lies between a begin and an end,
// so that a host records automation in between. Gestures nest: a key held during
// a drag belongs to the drag, so only the outermost begin and end are reported.
enum class TGestureEdge { Inner, Outer };

class TGestureBracket {
public:
    // Outer when this began the outermost gesture.
    TGestureEdge Begin() { return ++FDepth == 1 ? TGestureEdge::Outer : TGestureEdge::Inner; }
    // Outer when this ended the outermost gesture. An end without a begin is
    // ignored: counting it would swallow the begin of the next gesture.
    TGestureEdge End();
    int Depth() const { return FDepth; }
    bool Active() const { return FDepth > 0; }

private:
    int FDepth = 0;
};
