/*
 * Declares the record, the interface and the implementation of an event list. EventRecord has a
 * fixed 16-byte layout, enforced by static asserts. IEventList is a pure-virtual interface whose
 * declaration order sets the slot order. EventList implements it and adds non-virtual helpers
 * (Insert, FindNearest, Interval and raw accessors) that are not part of the table. Because the
 * interface destructor is protected and non-virtual, objects are released through Destroy.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "beat_analysis/call_convention.h"
#include "beat_analysis/result_codes.h"

namespace brevant {

// One onset or beat; these bytes are handed to callers as they are.
struct EventRecord {
    std::int32_t position;
    float value;
    float aux1;
    float aux2;
};
// These checks pin size and offsets. Reordering or retyping a field fails the build instead of
// changing the bytes callers read.
static_assert(sizeof(EventRecord) == 16);
static_assert(offsetof(EventRecord, position) == 0);
static_assert(offsetof(EventRecord, value) == 4);
static_assert(offsetof(EventRecord, aux1) == 8);
static_assert(offsetof(EventRecord, aux2) == 12);

// The abstract interface every user calls; virtual order is the slot order.
class IEventList {
public:
    // Deletes the object itself.
    virtual void BREVANT_CALL Destroy() = 0;                                                                    // 0
    virtual std::int32_t BREVANT_CALL Clear() = 0;                                                              // 1
    virtual std::int32_t BREVANT_CALL KeepLast(std::int32_t n) = 0;                                             // 2
    virtual std::int32_t BREVANT_CALL Reserve(std::int32_t n) = 0;                                              // 3
    virtual std::int32_t BREVANT_CALL GetItems(EventRecord** out) = 0;                                          // 4
    virtual std::int32_t BREVANT_CALL Count() = 0;                                                              // 5
    virtual float BREVANT_CALL GetValue(std::int32_t i) = 0;                                                    // 6
    virtual std::int32_t BREVANT_CALL LastPosition() = 0;                                                       // 7
    virtual std::int32_t BREVANT_CALL RemoveLast() = 0;                                                         // 8
    virtual std::int32_t BREVANT_CALL Append4(std::int32_t position, float value, float aux1, float aux2) = 0;  // 9
    virtual std::int32_t BREVANT_CALL Append(std::int32_t position, float value) = 0;                           // 10
    virtual std::int32_t BREVANT_CALL GetPosition(std::int32_t i) = 0;                                          // 11
    virtual std::int32_t BREVANT_CALL SetValue(std::int32_t i, float v) = 0;                                    // 12
    virtual std::int32_t BREVANT_CALL Assign(const EventRecord* records, std::int32_t n) = 0;                   // 13

protected:
    ~IEventList() = default;  // destroyed through slot 0 only
};

class EventList final : public IEventList {
public:
    EventList() = default;
    ~EventList();
    // Copying would share one owned buffer and free it twice.
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    void BREVANT_CALL Destroy() override;
    std::int32_t BREVANT_CALL Clear() override;
    std::int32_t BREVANT_CALL KeepLast(std::int32_t n) override;
    std::int32_t BREVANT_CALL Reserve(std::int32_t n) override;
    std::int32_t BREVANT_CALL GetItems(EventRecord** out) override;
    std::int32_t BREVANT_CALL Count() override;
    float BREVANT_CALL GetValue(std::int32_t i) override;
    std::int32_t BREVANT_CALL LastPosition() override;
    std::int32_t BREVANT_CALL RemoveLast() override;
    std::int32_t BREVANT_CALL Append4(std::int32_t position, float value, float aux1, float aux2) override;
    std::int32_t BREVANT_CALL Append(std::int32_t position, float value) override;
    std::int32_t BREVANT_CALL GetPosition(std::int32_t i) override;
    std::int32_t BREVANT_CALL SetValue(std::int32_t i, float v) override;
    std::int32_t BREVANT_CALL Assign(const EventRecord* records, std::int32_t n) override;

    // Outside the table. Insert rejects an index outside 0..count with ERR_INVALID.
    std::int32_t Insert(std::int32_t index, std::int32_t position, float value, float aux1, float aux2);
    // Returns -1 when no nearer record is found.
    std::int32_t FindNearest(std::int32_t start, std::int32_t position) const;
    // Returns the position difference to the next record, saturated to int32.
    std::int32_t Interval(std::int32_t i) const;

    std::int32_t capacity() const { return capacity_; }
    std::int32_t count() const { return count_; }
    const EventRecord* items() const { return items_; }
    // Unchecked: the index must lie in 0..count-1.
    EventRecord& operator[](std::int32_t i) { return items_[i]; }
    const EventRecord& operator[](std::int32_t i) const { return items_[i]; }

private:
    bool GrowByOne();

    // Number of records the storage holds; it can be larger than the number in use.
    std::int32_t capacity_ = 0;
    // Records in use, never more than capacity_.
    std::int32_t count_ = 0;
    // malloc/realloc storage owned by the list and freed in the destructor.
    EventRecord* items_ = nullptr;
    // Set to 1 by Reserve or Assign and never cleared. It chooses which path Assign takes.
    int allocated_ = 0;
};

}  // namespace brevant
