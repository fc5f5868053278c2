/*
 * Tests the pointer list and the buffer pool through their public members. They cover growth steps
 * for both, Delete order in ordered and unordered lists, lookup, Pop and Clear, and count never
 * exceeding capacity. They also check that the pool reuses released buffers with their bytes
 * intact. The four chars serve only as distinct addresses to store.
 */
#include "controls/QuickLists.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

char kA, kB, kC, kD;

// Copies just the counted entries, so the slots kept beyond Count stay out of comparisons.
std::vector<void*> Entries(const TCustomQuickList& l) { return std::vector<void*>(l.Items(), l.Items() + l.Count()); }

// Records the starting capacity and each new value an add produces.
std::vector<int> CapacitySteps(TCustomQuickList& l, void (*add)(TCustomQuickList&), int adds) {
    std::vector<int> steps{l.Capacity()};
    for (int i = 0; i < adds; ++i) {
        add(l);
        if (l.Capacity() != steps.back()) steps.push_back(l.Capacity());
    }
    return steps;
}

}  // namespace

TEST(QuickLists, CapacityGrowsBySixteenThenByAQuarter) {
    // 126 adds is one more than 125, so the last step to 125 + 125/4 = 156 shows up as well.
    const std::vector<int> expected{0, 16, 32, 48, 64, 80, 100, 125, 156};
    TQuickList pointers;
    EXPECT_EQ(CapacitySteps(
                  pointers, [](TCustomQuickList& l) { static_cast<TQuickList&>(l).Add(&kA); }, 126),
              expected);
    TBufList buffers(8, false);
    EXPECT_EQ(CapacitySteps(
                  buffers, [](TCustomQuickList& l) { static_cast<TBufList&>(l).Add(); }, 126),
              expected);
}

TEST(QuickLists, DeleteKeepsOrderOnlyWhenOrdered) {
    struct Case {
        bool ordered;
        int index;
        std::vector<void*> after;
    };
    const Case cases[] = {
        {false, 1, {&kA, &kD, &kC}}, {true, 1, {&kA, &kC, &kD}},      {false, 3, {&kA, &kB, &kC}},
        {true, 0, {&kB, &kC, &kD}},  {true, 4, {&kA, &kB, &kC, &kD}}, {false, -1, {&kA, &kB, &kC, &kD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ordered=" << c.ordered << " index=" << c.index);
        TQuickList l(c.ordered);
        for (void* p : {&kA, &kB, &kC, &kD}) l.Add(p);
        l.Delete(c.index);
        EXPECT_EQ(Entries(l), c.after);
    }
}

TEST(QuickLists, FindRemovePopAndClear) {
    TQuickList l;
    for (void* p : {&kA, &kB, &kA}) l.Add(p);
    EXPECT_EQ(l.IndexOf(&kA), 0);
    EXPECT_EQ(l.IndexOf(&kC), -1);
    // Remove deletes only the first match and returns its index. In an ordered list, the later &kA
    // keeps its place after &kB.
    EXPECT_EQ(l.Remove(&kA), 0);
    EXPECT_EQ(Entries(l), (std::vector<void*>{&kB, &kA}));
    EXPECT_EQ(l.Remove(&kC), -1);
    EXPECT_EQ(l.Get(1), &kA);
    EXPECT_EQ(l.Get(2), nullptr);

    EXPECT_EQ(l.Pop(), &kA);
    EXPECT_EQ(l.Pop(), &kB);
    EXPECT_EQ(l.Pop(), nullptr);
    EXPECT_EQ(l.Count(), 0);
    l.Add(&kC);
    EXPECT_EQ(Entries(l), std::vector<void*>{&kC});

    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 0);
    EXPECT_EQ(l.Items(), nullptr);
}

TEST(QuickLists, SetCountAndSetCapacityNeverLeaveCountAboveCapacity) {
    TQuickList l;
    l.SetCount(20);
    EXPECT_EQ(l.Count(), 20);
    // Raising the count sets the capacity to exactly 20 instead of stepping through Grow.
    EXPECT_EQ(l.Capacity(), 20);
    l.SetCount(3);
    EXPECT_EQ(l.Capacity(), 20);
    l.SetCapacity(2);
    // Shrinking capacity below the count pulls the count down with it.
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Capacity(), 2);
    l.SetCount(-5);
    EXPECT_EQ(l.Count(), 0);
}

TEST(BufList, DeletedBuffersStayInThePoolAndAreReused) {
    for (bool ordered : {false, true}) {
        SCOPED_TRACE(ordered);
        TBufList l(16, ordered);
        void* b[4];
        for (void*& p : b) p = l.Add();
        EXPECT_EQ(std::set<void*>(b, b + 4).size(), 4u);

        l.Delete(1);
        EXPECT_EQ(Entries(l),
                  ordered ? (std::vector<void*>{b[0], b[2], b[3]}) : (std::vector<void*>{b[0], b[3], b[2]}));
        // The deleted buffer stays just past the count, whichever order the list keeps, and the
        // next Add returns it.
        EXPECT_EQ(l.Items()[3], b[1]);
        EXPECT_EQ(l.Add(), b[1]);

        l.Reset();
        // Reset drops the count but keeps all 16 slots and their buffers, so the first buffer
        // comes back first.
        EXPECT_EQ(l.Capacity(), 16);
        EXPECT_EQ(l.Add(), b[0]);
    }
}

TEST(BufList, BuffersKeepTheirBytesAcrossReuse) {
    TBufList l(8, false);
    auto* p = static_cast<unsigned char*>(l.Add());
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(i + 1);
    l.Delete(0);
    auto* q = static_cast<unsigned char*>(l.Add());
    ASSERT_EQ(q, p);
    // The reused buffer still holds the bytes written before it was deleted.
    EXPECT_EQ(q[7], 8);
}

TEST(BufList, SetCountFillsOnlyEmptyPositionsAndSetCapacityFreesTheTail) {
    TBufList l(4, true);
    void* first = l.Add();
    void* second = l.Add();
    l.SetCount(0);
    l.SetCount(5);
    // Raising the count to 5 keeps the two buffers already in slots 0 and 1 and allocates three
    // new, distinct ones.
    EXPECT_EQ(l.Get(0), first);
    EXPECT_EQ(l.Get(1), second);
    std::set<void*> all(l.Items(), l.Items() + 5);
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(all.count(nullptr), 0u);

    // Shrinking below the count frees the buffers in use too (the leak checker
    // of the native build sees any that are not).
    l.SetCapacity(2);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Get(1), second);
    l.SetCapacity(6);
    // After shrinking to 2 and growing again, slot 2 is null, and a later SetCount allocates a
    // buffer there.
    EXPECT_EQ(l.Items()[2], nullptr);
    l.SetCount(3);
    EXPECT_NE(l.Get(2), nullptr);
}
