/*
 * Tests how TDownloadList orders, adds, restarts, swaps and removes items, using small builders.
 * Item makes a download with a given status and puts the name in its URL, destination and Info.
 * Names reads the list back as one string of display names. Request fills every request field with
 * its own value. Each test builds a fresh list. Together they check that active items stay grouped
 * before ended ones, that a request is copied and checked for duplicates, and that the index-based
 * operations reject indexes that are out of range or not allowed.
 */
#include "download_manager/download_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Info carries the name as its third "|"-separated field; the duplicate test depends on that
// field, because its URL and destination differ from the request's.
std::unique_ptr<TDownload> Item(const std::string& name, uint8_t status) {
    auto item = std::make_unique<TDownload>("http://host/" + name, "C:\\dl\\" + name, "||" + name + "|0|1|0");
    item->Status = status;
    return item;
}

// Joins the display names with single spaces, so an ordering is checked as one string, e.g. "Q1 P1
// Q2".
std::string Names(const TDownloadList& list) {
    std::string out;
    for (int i = 0; i < list.Count(); ++i) out += (i ? " " : "") + list.Item(i)->DisplayName();
    return out;
}

// Every field gets a value of its own, so a field copied into the wrong member would show up; only
// Info varies between calls.
TDownloadRequest Request(const std::string& info) {
    TDownloadRequest r;
    r.RequestTag = 42;
    r.URL = "http://host/get";
    r.Flags = dfInstallAfterDownload | dfFoldersInTarget;
    r.EngineExtra = "extra";
    r.VexPath = "C:\\Vex";
    r.SubPath = "C:\\Vex\\Content";
    r.Info = info;
    r.Destination = "C:\\dl\\p.zip";
    return r;
}

// Queued, paused and current items form one front group in arrival order (Q1 P1 Q2 R1). Failed,
// cancelled and finished items follow, each group in arrival order, and the unknown status 9 comes
// last.
TEST(DownloadList, InsertKeepsStatusGroupsInArrivalOrder) {
    TDownloadList list;
    const std::pair<const char*, uint8_t> arrivals[] = {
        {"F1", dsFinished},  {"C1", dsCancelled}, {"E1", dsFailed},   {"Q1", dsQueued},
        {"P1", dsPaused},    {"E2", dsFailed},    {"F2", dsFinished}, {"X1", 9},
        {"C2", dsCancelled}, {"Q2", dsQueued},    {"R1", dsCurrent},
    };
    for (const auto& [name, status] : arrivals) list.Insert(Item(name, status));
    EXPECT_EQ(Names(list), "Q1 P1 Q2 R1 E1 E2 C1 C2 F1 F2 X1");
    // Q3 goes right after R1, the last item of the front group, so Insert reports index 4.
    EXPECT_EQ(list.Insert(Item("Q3", dsQueued)), 4);
    EXPECT_EQ(list.Insert(nullptr), -1);
}

TEST(DownloadList, AddRequestCopiesTheRequest) {
    TDownloadList list;
    // The second argument is the item being downloaded, if any; nullptr means none.
    TDownload* item = list.AddRequest(Request("A|B|Pkg|0|5|0"), nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->RequestTag, 42);
    EXPECT_EQ(item->URL, "http://host/get");
    EXPECT_EQ(item->Destination, "C:\\dl\\p.zip");
    EXPECT_EQ(item->Info, "A|B|Pkg|0|5|0");
    EXPECT_EQ(item->Flags, dfInstallAfterDownload | dfFoldersInTarget);
    EXPECT_EQ(item->SubPath, "C:\\Vex\\Content");
    // The stored VexPath gains a trailing backslash, while SubPath is kept exactly as given.
    EXPECT_EQ(item->VexPath, "C:\\Vex\\");
    EXPECT_EQ(item->EngineExtra, "extra");
    // A request always enters the list as queued, whatever the request holds.
    EXPECT_EQ(item->Status, dsQueued);
}

TEST(DownloadList, DuplicateOnlyWhilePending) {
    // The same package (in any case) is refused while queued, current or paused, and added again
    // once every earlier one has ended.
    const std::pair<uint8_t, bool> cases[] = {
        {dsQueued, true},  {dsCurrent, true},    {dsPaused, true},
        {dsFailed, false}, {dsCancelled, false}, {dsFinished, false},
    };
    for (const auto& [status, refused] : cases) {
        SCOPED_TRACE(static_cast<int>(status));
        // The earlier item sits in the list; when it is refused the list keeps its one item.
        TDownloadList inList;
        inList.Insert(Item("Pkg", status));
        EXPECT_EQ(inList.AddRequest(Request("||PKG|0|1|0"), nullptr) == nullptr, refused);
        EXPECT_EQ(inList.Count(), refused ? 1 : 2);

        // Here the list is empty and the earlier item is only passed as the current download,
        // which is checked the same way.
        TDownloadList empty;
        auto current = Item("Pkg", status);
        EXPECT_EQ(empty.AddRequest(Request("||pkg|0|1|0"), current.get()) == nullptr, refused);
    }
}

// Failed items are never started. P comes before Q because it arrived first, so paused and queued
// items are not told apart.
TEST(DownloadList, NextToStartIsTheOldestActiveItem) {
    TDownloadList list;
    EXPECT_EQ(list.NextToStart(), nullptr);
    list.Insert(Item("E", dsFailed));
    EXPECT_EQ(list.NextToStart(), nullptr);
    list.Insert(Item("P", dsPaused));
    list.Insert(Item("Q", dsQueued));
    ASSERT_NE(list.NextToStart(), nullptr);
    EXPECT_EQ(list.NextToStart()->DisplayName(), "P");
}

TEST(DownloadList, SwapOnlyBetweenItemsOfOneActiveStatus) {
    TDownloadList list;
    for (auto [name, status] :
         {std::pair{"Q1", dsQueued}, {"Q2", dsQueued}, {"P1", dsPaused}, {"E1", dsFailed}, {"E2", dsFailed}})
        list.Insert(Item(name, status));
    ASSERT_EQ(Names(list), "Q1 Q2 P1 E1 E2");
    struct Case {
        int index, target;
        bool allowed;
    };
    // Each case is index, target and whether CanSwap allows it; only two different items of one
    // active status may change places.
    const Case cases[] = {
        {0, -1, false},                                // move up from the top
        {4, 5, false},                                 // move down from the bottom
        {0, 1, true},   {1, 0, true},  {1, 2, false},  // queued towards paused
        {2, 1, false},  {3, 4, false},                 // failed items stay where they are
        {0, 0, false},
    };
    // The streamed indexes name the failing case.
    for (const Case& c : cases) EXPECT_EQ(list.CanSwap(c.index, c.target), c.allowed) << c.index << "->" << c.target;
    // An allowed swap changes the order; a refused one returns false and leaves the list as it
    // was.
    EXPECT_TRUE(list.Swap(0, 1));
    EXPECT_EQ(Names(list), "Q2 Q1 P1 E1 E2");
    EXPECT_FALSE(list.Swap(1, 2));
    EXPECT_EQ(Names(list), "Q2 Q1 P1 E1 E2");
}

// Restart requeues a failed or cancelled item and puts it right after the last active item. It
// clears Error and TotalSize, and keeps the same object.
TEST(DownloadList, RestartRequeuesAFailedOrCancelledItemAfterTheActiveOnes) {
    TDownloadList list;
    for (auto [name, status] : {std::pair{"Q1", dsQueued}, {"E1", dsFailed}, {"C1", dsCancelled}, {"F1", dsFinished}})
        list.Insert(Item(name, status));
    TDownload* failed = list.Item(1);
    failed->Error = "ERROR: x";
    failed->TotalSize = 100;

    EXPECT_FALSE(list.CanRestart(0));
    EXPECT_FALSE(list.CanRestart(3));
    // A finished item cannot be restarted, so the result is -1.
    EXPECT_EQ(list.Restart(3), -1);
    // C1 (index 2) goes right after Q1 and lands at 1, ahead of E1.
    EXPECT_EQ(list.Restart(2), 1);
    EXPECT_EQ(Names(list), "Q1 C1 E1 F1");
    // E1 now follows the requeued C1 directly, so it keeps index 2.
    EXPECT_EQ(list.Restart(2), 2);
    EXPECT_EQ(Names(list), "Q1 C1 E1 F1");
    EXPECT_EQ(list.Item(2), failed);
    EXPECT_EQ(failed->Status, dsQueued);
    EXPECT_TRUE(failed->Error.empty());
    EXPECT_EQ(failed->TotalSize, 0);
}

TEST(DownloadList, ClearRemovesEndedItemsOnly) {
    TDownloadList list;
    for (auto [name, status] :
         {std::pair{"E1", dsFailed}, {"Q1", dsQueued}, {"C1", dsCancelled}, {"F1", dsFinished}, {"P1", dsPaused}})
        list.Insert(Item(name, status));
    // E1, C1 and F1 have ended; the queued and paused items stay in their order.
    EXPECT_EQ(list.RemoveEnded(), 3);
    EXPECT_EQ(Names(list), "Q1 P1");
}

// Take gives the caller the only owner of the item and drops it from the list. An index that is
// out of range gives nullptr, and so does Item past the end.
TEST(DownloadList, TakeHandsOverOwnership) {
    TDownloadList list;
    list.Insert(Item("A", dsQueued));
    list.Insert(Item("B", dsQueued));
    TDownload* b = list.Item(1);
    EXPECT_EQ(list.IndexOf(b), 1);
    auto taken = list.Take(1);
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(list.IndexOf(b), -1);
    EXPECT_EQ(list.Take(5), nullptr);
    EXPECT_EQ(list.Take(-1), nullptr);
    EXPECT_EQ(list.Item(1), nullptr);
    list.Remove(0);
    EXPECT_TRUE(list.Empty());
}

}  // namespace
