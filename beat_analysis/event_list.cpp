/*
 * Implements IEventList as a growable array of EventRecord held in malloc/realloc storage. count_
 * records are in use out of capacity_; allocated_ is set by Reserve and Assign and selects
 * Assign's path. Appends and Insert grow the storage one record at a time. When growth fails they
 * drop the record and still return OK. Index-based reads outside 0..count-1 return -1.
 */
#include "beat_analysis/event_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace brevant {

namespace {

// Storage for n records (at least one), or null when n records do not fit the address space.
EventRecord* Resize(EventRecord* old, std::int64_t n) {
    // Zero or negative counts still get a one-record block, so malloc is never asked for zero
    // bytes.
    if (n < 1) n = 1;
    if (static_cast<std::uint64_t>(n) > SIZE_MAX / sizeof(EventRecord)) return nullptr;
    const std::size_t bytes = sizeof(EventRecord) * static_cast<std::size_t>(n);
    // A failed realloc leaves the old block untouched, so callers keep items_ as it was.
    return static_cast<EventRecord*>(old ? std::realloc(old, bytes) : std::malloc(bytes));
}

}  // namespace

EventList::~EventList() { std::free(items_); }

// The object must have been created with new, and nothing may use it after this call.
void BREVANT_CALL EventList::Destroy() { delete this; }

std::int32_t BREVANT_CALL EventList::Clear() {
    // Zeroes the whole capacity but keeps the storage.
    if (items_) std::memset(items_, 0, sizeof(EventRecord) * static_cast<std::size_t>(capacity_));
    count_ = 0;
    return OK;
}

std::int32_t BREVANT_CALL EventList::KeepLast(std::int32_t n) {
    if (n < 0 || n > count_) return ERR_INVALID;
    // Moves the last n records to the front; the ranges can overlap, hence memmove. With count 5
    // and n 2, records 3 and 4 become 0 and 1.
    if (n > 0) std::memmove(items_, items_ + (count_ - n), sizeof(EventRecord) * static_cast<std::size_t>(n));
    count_ = n;
    return OK;
}

std::int32_t BREVANT_CALL EventList::Reserve(std::int32_t n) {
    // Only legal before any storage exists. Reserve(0) gets a one-record block but reports
    // capacity 0.
    if (items_) return ERR_NOT_READY;
    if (n < 0) return ERR_INVALID;
    auto* p = Resize(nullptr, n);
    if (!p) return ERR_NO_MEMORY;
    items_ = p;
    capacity_ = n;
    allocated_ = 1;
    return OK;
}

std::int32_t BREVANT_CALL EventList::GetItems(EventRecord** out) {
    if (out) *out = items_;
    // Returns the capacity, not the number of records in use.
    return capacity_;
}

std::int32_t BREVANT_CALL EventList::Count() { return count_; }

float BREVANT_CALL EventList::GetValue(std::int32_t i) { return (i >= 0 && i < count_) ? items_[i].value : -1.0f; }

std::int32_t BREVANT_CALL EventList::LastPosition() { return count_ > 0 ? items_[count_ - 1].position : -1; }

// Returns OK even when the list is already empty.
std::int32_t BREVANT_CALL EventList::RemoveLast() {
    if (count_ > 0) --count_;
    return OK;
}

bool EventList::GrowByOne() {
    if (count_ < capacity_) return true;
    // One record at a time; a failed reallocation keeps the old storage and drops the new record.
    auto* p = Resize(items_, static_cast<std::int64_t>(count_) + 1);
    if (!p) return false;
    items_ = p;
    // Capacity grows to exactly count+1, so each append past the capacity reallocates.
    capacity_ = count_ + 1;
    return true;
}

std::int32_t BREVANT_CALL EventList::Append4(std::int32_t position, float value, float aux1, float aux2) {
    if (GrowByOne()) items_[count_++] = EventRecord{position, value, aux1, aux2};
    return OK;
}

std::int32_t BREVANT_CALL EventList::Append(std::int32_t position, float value) {
    return Append4(position, value, 0.0f, 0.0f);
}

std::int32_t BREVANT_CALL EventList::GetPosition(std::int32_t i) {
    return (i >= 0 && i < count_) ? items_[i].position : -1;
}

std::int32_t BREVANT_CALL EventList::SetValue(std::int32_t i, float v) {
    if (i < 0 || i >= count_) return ERR_INVALID;
    items_[i].value = v;
    return OK;
}

std::int32_t BREVANT_CALL EventList::Assign(const EventRecord* records, std::int32_t n) {
    // A null source is accepted only when n is 0.
    if (n < 0 || (n > 0 && !records)) return ERR_INVALID;
    if (allocated_) {
        if (capacity_ < n) {
            // Grows only when too small. The memmove below then copies the records, which may
            // point into items_ itself.
            auto* p = Resize(items_, n);
            if (!p) return ERR_NO_MEMORY;
            items_ = p;
            capacity_ = n;
        }
    } else {
        // Without owned storage, capacity_ (possibly set by earlier appends) must be 0 or equal n.
        if (capacity_ != 0 && capacity_ != n) return ERR_INVALID;
        auto* p = Resize(nullptr, n);
        if (!p) return ERR_NO_MEMORY;
        // The copy is made before the old block is freed, so records may point into that block.
        if (n > 0) std::memcpy(p, records, sizeof(EventRecord) * static_cast<std::size_t>(n));
        std::free(items_);
        items_ = p;
        capacity_ = n;
        allocated_ = 1;
        count_ = n;
        return OK;
    }
    if (n > 0) std::memmove(items_, records, sizeof(EventRecord) * static_cast<std::size_t>(n));
    count_ = n;
    return OK;
}

std::int32_t EventList::Insert(std::int32_t index, std::int32_t position, float value, float aux1, float aux2) {
    if (index < 0 || index > count_) return ERR_INVALID;
    // When growth fails, no record is inserted and OK is still returned.
    if (!GrowByOne()) return OK;
    // Shifts records index..count-1 up by one to open the slot.
    std::memmove(items_ + index + 1, items_ + index, sizeof(EventRecord) * static_cast<std::size_t>(count_ - index));
    items_[index] = EventRecord{position, value, aux1, aux2};
    ++count_;
    return OK;
}

// Scans from max(start, 0) while the distance to p keeps falling and returns the record just
// before the first rise. Positions 10, 20, 30 with p=21 give distances 11, 1, 9, so the result is
// 1. If the distance never rises, the last index is returned only when p lies below its position:
// p=29 gives 2, p=40 gives -1. Fewer than two records from the start also give -1.
std::int32_t EventList::FindNearest(std::int32_t start, std::int32_t p) const {
    const std::int32_t a = start > 0 ? start : 0;
    if (a >= count_ - 1) return -1;
    auto dist = [&](std::int32_t i) { return std::llabs(static_cast<long long>(items_[i].position) - p); };
    long long d = dist(a);
    for (std::int32_t i = a + 1; i < count_; ++i) {
        const long long e = dist(i);
        if (e > d) return i - 1;
        d = e;  // ties move on to the later record
    }
    return p < items_[count_ - 1].position ? count_ - 1 : -1;
}

std::int32_t EventList::Interval(std::int32_t i) const {
    // The last record has no successor, so it gets -1 as well.
    if (i < 0 || i >= count_ - 1) return -1;
    // Restored positions may lie further apart than an int32 can say; such an interval saturates.
    const std::int64_t d = static_cast<std::int64_t>(items_[i + 1].position) - items_[i].position;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

}  // namespace brevant
