/*
 * Implements the pointer list and the buffer pool over one realloc-grown array of void pointers.
 * The shared base does lookup, removal and growth. Each subclass supplies SetCapacity and
 * SetCount, and the pool also allocates and frees the buffers themselves. Delete moves the removed
 * entry to the slot at Count instead of discarding it, which lets the pool hand that buffer out
 * again on its next Add.
 */
#include "controls/QuickLists.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

TCustomQuickList::TCustomQuickList(bool ordered) : FOrdered(ordered) {}

TCustomQuickList::~TCustomQuickList() { std::free(FItems); }

void* TCustomQuickList::Pop() {
    // Guarded so that a stray Pop cannot drive the count negative and corrupt later Adds.
    if (FCount == 0) return nullptr;
    return FItems[--FCount];
}

void* TCustomQuickList::Get(int i) const {
    if (i < 0 || i >= FCount) return nullptr;
    return FItems[i];
}

void TCustomQuickList::Delete(int i) {
    if (i < 0 || i >= FCount) return;
    --FCount;
    // Removing the last entry only needs the count lowered, since that entry already sits at the
    // slot now equal to Count.
    if (i == FCount) return;
    void* removed = FItems[i];
    if (FOrdered) {
        // Moving FCount - i entries down closes the gap. Deleting index 1 of 4 moves entries 2 and
        // 3, and the removed one then goes into the vacated last slot.
        std::memmove(FItems + i, FItems + i + 1, static_cast<std::size_t>(FCount - i) * sizeof(void*));
        FItems[FCount] = removed;
    } else {
        // The unordered case fills the gap with the last entry and parks the removed one where
        // that entry was.
        FItems[i] = FItems[FCount];
        FItems[FCount] = removed;
    }
}

int TCustomQuickList::IndexOf(const void* p) const {
    for (int i = 0; i < FCount; ++i)
        if (FItems[i] == p) return i;
    return -1;
}

int TCustomQuickList::Remove(const void* p) {
    int i = IndexOf(p);
    if (i >= 0) Delete(i);
    return i;
}

void TCustomQuickList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

// Grows by 16 up to a capacity of 64, then by a quarter rounded down: 64 -> 80 -> 100 -> 125 ->
// 156.
void TCustomQuickList::Grow() { SetCapacity(FCapacity <= 64 ? FCapacity + 16 : FCapacity + FCapacity / 4); }

void TCustomQuickList::Reallocate(int n) {
    if (n < 0) n = 0;
    if (n == 0) {
        std::free(FItems);
        FItems = nullptr;
        FCapacity = 0;
        return;
    }
    // Checks that the byte count fits in size_t before multiplying it for realloc.
    if (static_cast<std::size_t>(n) > SIZE_MAX / sizeof(void*)) throw std::bad_alloc();
    void* grown = std::realloc(FItems, static_cast<std::size_t>(n) * sizeof(void*));
    if (!grown) throw std::bad_alloc();
    FItems = static_cast<void**>(grown);
    // Only the new tail is nulled; the pool relies on null slots to know where it still has to
    // allocate.
    for (int i = FCapacity; i < n; ++i) FItems[i] = nullptr;
    FCapacity = n;
}

// TQuickList

TQuickList::~TQuickList() { Clear(); }

void TQuickList::SetCapacity(int n) {
    if (n < 0) n = 0;
    if (n == FCapacity) return;
    // Never leave entries counted beyond the array.
    if (n < FCount) FCount = n;
    Reallocate(n);
}

void TQuickList::SetCount(int n) {
    if (n < 0) n = 0;
    if (FCapacity < n) SetCapacity(n);
    FCount = n;
}

void TQuickList::Add(void* p) {
    if (FCount == FCapacity) Grow();
    FItems[FCount++] = p;
}

// TBufList

TBufList::TBufList(int bufferSize, bool ordered)
    : TCustomQuickList(ordered), FBufferSize(bufferSize < 0 ? 0 : bufferSize) {}

TBufList::~TBufList() { Clear(); }

void* TBufList::NewBuffer() const {
    // A zero-size pool still requests one byte, so a null result always means allocation failed.
    void* b = std::malloc(FBufferSize > 0 ? static_cast<std::size_t>(FBufferSize) : 1);
    if (!b) throw std::bad_alloc();
    return b;
}

void TBufList::SetCapacity(int n) {
    if (n < 0) n = 0;
    if (n == FCapacity) return;
    if (n < FCount) FCount = n;
    // Buffers in the slots being cut off, counted ones included, are freed first, since their
    // pointers vanish with the shrinking array.
    for (int i = n; i < FCapacity; ++i) {
        std::free(FItems[i]);
        FItems[i] = nullptr;
    }
    Reallocate(n);
}

void TBufList::SetCount(int n) {
    if (n < 0) n = 0;
    if (FCapacity < n) SetCapacity(n);
    // Slots that still hold a spare buffer reuse it; only null slots get a new one.
    for (int i = FCount; i < n; ++i)
        if (!FItems[i]) FItems[i] = NewBuffer();
    FCount = n;
}

void* TBufList::Add() {
    if (FCount == FCapacity) Grow();
    // A buffer parked at Count by Delete or a lowered count is returned again, with its old bytes,
    // instead of a fresh one.
    if (!FItems[FCount]) FItems[FCount] = NewBuffer();
    return FItems[FCount++];
}
