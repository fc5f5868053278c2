/*
 * Keeps a value within an integer range whose bounds never cross, maps 16.16 fractions onto that
 * range, and counts gesture nesting depth.
 */
#include "controls/SelectorModel.h"

#include <algorithm>

int ValueFromFraction(int min, int max, int64_t f) {
    if (max < min) return min;
    // Widened to 64 bits so even INT_MIN..INT_MAX cannot overflow; for 0..127, f = 65536 gives
    // 128, which is clamped to 127.
    int64_t v = min + ((f * (static_cast<int64_t>(max) - min + 1)) >> 16);
    return static_cast<int>(std::clamp<int64_t>(v, min, max));
}

TValueChange TSelectorModel::StoreValue(int v) {
    if (v == FValue) return TValueChange::Unchanged;
    FValue = v;
    return TValueChange::Changed;
}

TValueChange TSelectorModel::SetMin(int v, TRangeValue value) { return SetRange(v, std::max(v, FMax), value); }

TValueChange TSelectorModel::SetMax(int v, TRangeValue value) { return SetRange(std::min(v, FMin), v, value); }

TValueChange TSelectorModel::SetRange(int min, int max, TRangeValue value) {
    FMin = min;
    FMax = std::max(min, max);
    if (value == TRangeValue::Keep) return TValueChange::Unchanged;
    // Re-limits the held value to the new bounds, and answers Changed only when that moved it.
    return SetValue(FValue);
}

TGestureEdge TGestureBracket::End() {
    if (FDepth == 0) return TGestureEdge::Inner;
    return --FDepth == 0 ? TGestureEdge::Outer : TGestureEdge::Inner;
}
