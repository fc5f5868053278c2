/*
 * Tests EventList, a growable list of 16-byte event records, both directly and through the
 * IEventList interface. Each test builds a fresh list, fills it with Append, Append4, Insert or
 * Assign, and checks the count, the capacity and the sentinels or error codes answered for empty
 * lists and out-of-range indices. The storage rules are covered too: Reserve works only once,
 * growth adds one record at a time, Clear keeps and zeroes the storage, and a list whose storage
 * came from growth refuses a larger Assign.
 */
#include "beat_analysis/event_list.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brevant;

namespace {

// Each position gets the value position / 10, so 250 gets 25.0; the same list comes back so a test
// can fill and use it in one expression.
EventList& Filled(EventList& l, std::vector<int> positions) {
    for (int p : positions) l.Append(p, static_cast<float>(p) / 10.0f);
    return l;
}

}  // namespace

TEST(EventList, NewListIsEmptyAndQueriesAnswerSentinels) {
    EventList l;
    EXPECT_EQ(l.capacity(), 0);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.items(), nullptr);
    EXPECT_EQ(l.LastPosition(), -1);
    EXPECT_EQ(l.GetValue(-1), -1.0f);
    EXPECT_EQ(l.GetValue(0), -1.0f);
    EXPECT_EQ(l.GetPosition(0), -1);
    EXPECT_EQ(l.SetValue(0, 1.0f), ERR_INVALID);
    // RemoveLast on an empty list answers OK and leaves the count at 0.
    EXPECT_EQ(l.RemoveLast(), OK);
    EXPECT_EQ(l.Count(), 0);
}

TEST(EventList, GrowsOneRecordAtATimePastTheReserve) {
    EventList l;
    l.Append4(10, 1.0f, 2.0f, 3.0f);
    l.Append(20, 4.0f);
    // A capacity of 2 after two appends shows growth by exactly one record. Append leaves aux1 and
    // aux2 at zero, while Append4 stores value, aux1 and aux2 in that order.
    EXPECT_EQ(l.capacity(), 2);
    EXPECT_EQ(l[1].aux1, 0.0f);
    EXPECT_EQ(l[0].aux2, 3.0f);

    EventList r;
    ASSERT_EQ(r.Reserve(8192), OK);
    EXPECT_EQ(r.Reserve(10), ERR_NOT_READY);
    // The first 8192 appends fill the reserved storage, and the 8193rd grows it by a single
    // record.
    for (int i = 0; i < 8193; ++i) r.Append(i, 0.0f);
    EXPECT_EQ(r.capacity(), 8193);
    EXPECT_EQ(r.LastPosition(), 8192);
}

TEST(EventList, ClearKeepsStorageAndZeroesIt) {
    EventList l;
    Filled(l, {1, 2, 3});
    EventRecord* before = nullptr;
    // GetItems answers the capacity rather than the count, which is why it still answers 3 after
    // Clear has set the count to 0.
    EXPECT_EQ(l.GetItems(&before), 3);
    l.Clear();
    EventRecord* after = nullptr;
    EXPECT_EQ(l.GetItems(&after), 3);
    EXPECT_EQ(before, after);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(after[2].position, 0);
}

TEST(EventList, KeepLastMovesTheTailToTheFront) {
    EventList l;
    Filled(l, {1, 2, 3, 4, 5});
    EXPECT_EQ(l.KeepLast(2), OK);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetPosition(0), 4);
    EXPECT_EQ(l.GetPosition(1), 5);
    EXPECT_EQ(l.KeepLast(3), ERR_INVALID);  // more than there are
    EXPECT_EQ(l.KeepLast(-1), ERR_INVALID);
    EXPECT_EQ(l.Count(), 2);

    EventList none;  // no storage yet
    EXPECT_EQ(none.KeepLast(0), OK);
    EXPECT_EQ(none.Count(), 0);
}

TEST(EventList, InsertShiftsAndRejectsIndicesOutsideTheList) {
    EventList l;
    Filled(l, {200, 300});
    EXPECT_EQ(l.Insert(0, 100, 1.0f, 2.0f, 3.0f), OK);
    EXPECT_EQ(l.Insert(3, 400, 0, 0, 0), OK);
    EXPECT_EQ(l.Insert(5, 500, 0, 0, 0), ERR_INVALID);
    EXPECT_EQ(l.Insert(-1, 0, 0, 0, 0), ERR_INVALID);
    ASSERT_EQ(l.Count(), 4);
    // Index 0 and index Count (3 here) are both accepted, while 5 and -1 are refused, so Insert
    // takes indices 0..Count. The positions end as 100, 200, 300 and 400.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.GetPosition(i), 100 * (i + 1));
    EXPECT_EQ(l[0].aux1, 2.0f);
}

TEST(EventList, AssignFollowsTheStorageRules) {
    const EventRecord five[5] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 9, 0, 0}};

    EventList reserved;
    reserved.Reserve(8192);
    EXPECT_EQ(reserved.Assign(five, 5), OK);
    EXPECT_EQ(reserved.capacity(), 8192);
    EXPECT_EQ(reserved.GetValue(4), 9.0f);

    EventList fresh;
    EXPECT_EQ(fresh.Assign(five, 5), OK);
    EXPECT_EQ(fresh.capacity(), 5);
    EXPECT_EQ(fresh.Count(), 5);
    EXPECT_EQ(fresh.Assign(five, 3), OK);  // allocated now: keeps its storage
    EXPECT_EQ(fresh.capacity(), 5);

    EventList grown;  // storage from growth, not from Reserve or Assign
    Filled(grown, {1, 2});
    EXPECT_EQ(grown.Assign(five, 5), ERR_INVALID);
    EXPECT_EQ(grown.Count(), 2);
    EXPECT_EQ(grown.Assign(five, 2), OK);
    EXPECT_EQ(grown.GetPosition(1), 2);
}

TEST(EventList, FindNearestTable) {
    struct Case {
        std::vector<int> positions;
        int start, p, expect;
    };
    // Each case lists the positions, a start index, a position p and the expected index, where -1
    // means that no record answers.
    const Case cases[] = {
        {{}, 0, 5, -1},
        {{100}, 0, 5, -1},              // fewer than 2 records
        {{100, 200, 300}, 0, 50, 0},    // before the first
        {{100, 200, 300}, 0, 999, -1},  // beyond the last
        {{100, 200, 300}, 0, 150, 1},   // tie moves on to the later record
        {{100, 200, 300}, 0, 290, 2},   // reaches the last, p before it
        {{100, 200, 300}, -5, 120, 0},  // negative start counts from 0
        {{100, 200, 300}, 2, 120, -1},  // start at the last record
        {{100, 200, 300, 400}, 1, 120, 1},
    };
    for (const auto& c : cases) {
        EventList l;
        Filled(l, c.positions);
        EXPECT_EQ(l.FindNearest(c.start, c.p), c.expect) << "start " << c.start << " p " << c.p;
    }
}

TEST(EventList, IntervalIsMinusOneOutsideTheInnerIndices) {
    EventList l;
    Filled(l, {100, 250, 300});
    EXPECT_EQ(l.Interval(0), 150);
    EXPECT_EQ(l.Interval(1), 50);
    EXPECT_EQ(l.Interval(2), -1);
    EXPECT_EQ(l.Interval(-1), -1);

    EventList wide;  // positions as a restored state may hold them
    wide.Append(INT32_MIN, 0.0f);
    wide.Append(INT32_MAX, 0.0f);
    wide.Append(INT32_MIN, 0.0f);
    // The true differences, 2^32 - 1 and -(2^32 - 1), do not fit in int32. They come back
    // saturated to INT32_MAX and INT32_MIN instead of wrapping.
    EXPECT_EQ(wide.Interval(0), INT32_MAX);
    EXPECT_EQ(wide.Interval(1), INT32_MIN);
}

TEST(EventList, StorageTooLargeForTheAddressSpaceIsRefused) {
    // A 64-bit build skips this test, since the overflow it checks cannot happen there.
    if (sizeof(void*) > 4) GTEST_SKIP() << "every int32 count of records fits a 64-bit address space";
    // 2^28 + 1 records are 2^32 + 16 bytes: the size must not wrap round to 16.
    const std::int32_t n = (1 << 28) + 1;
    EventList l;
    EXPECT_EQ(l.Reserve(n), ERR_NO_MEMORY);
    EXPECT_EQ(l.capacity(), 0);
    const EventRecord one[1] = {{1, 0, 0, 0}};
    EventList a;
    EXPECT_EQ(a.Assign(one, n), ERR_NO_MEMORY);
    EXPECT_EQ(a.Count(), 0);
    EventList r;
    ASSERT_EQ(r.Reserve(4), OK);
    EXPECT_EQ(r.Assign(one, n), ERR_NO_MEMORY);
    EXPECT_EQ(r.Count(), 0);
}

TEST(EventList, SlotsAreReachedThroughTheInterface) {
    // The list is released with Destroy through the interface, not with delete.
    IEventList* l = new EventList;
    l->Append4(7, 0.5f, 0, 0);
    EXPECT_EQ(l->Count(), 1);
    EXPECT_EQ(l->SetValue(0, 0.25f), OK);
    EXPECT_EQ(l->GetValue(0), 0.25f);
    l->Destroy();
}
