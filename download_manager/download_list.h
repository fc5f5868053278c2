#pragma once
// The ordered download list: active items first, then failed, cancelled and finished ones,
// each group in arrival order. The list owns its items; the current item is never in it.
#include "download_manager/download_item.h"
#include "download_manager/download_request.h"

#include <memory>
#include <string>
#include <vector>

std::unique_ptr<TDownload> MakeDownload(const TDownloadRequest& request);

class TDownloadList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    // nullptr outside the list.
    TDownload* Item(int index) const;
    int IndexOf(const TDownload* item) const;

    // Places the item by its status group; returns its index.
    int Insert(std::unique_ptr<TDownload> item);
    // Keeps the given order, for a list restored as it was saved.
    void Append(std::unique_ptr<TDownload> item);
    // Hands the item over to the caller; nullptr outside the list.
    std::unique_ptr<TDownload> Take(int index);
    void Remove(int index) { Take(index); }
    void Clear() { FItems.clear(); }

    // A queued, current or paused item (the current one included) has the same Info.
    bool HasPendingDuplicate(const std::string& info, const TDownload* current) const;
    // Inserts a new item for the request; nullptr when a duplicate is pending.
    TDownload* AddRequest(const TDownloadRequest& request, const TDownload* current);

    // The item to start next: the first one, when it is queued or paused.
    TDownload* NextToStart() const;

    // Only items of one status among queued and paused (or current) trade places.
    bool CanSwap(int index, int target) const;
    bool Swap(int index, int target);

    bool CanRestart(int index) const;
    // Queues a failed or cancelled item afresh; its new index, or -1 when it cannot restart.
    int Restart(int index);

    // Frees every failed, cancelled and finished item; how many went.
    int RemoveEnded();

private:
    std::vector<std::unique_ptr<TDownload>> FItems;
};
