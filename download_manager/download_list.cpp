/*
 * Builds items from requests and keeps them in an owning vector ordered by status group. Insert
 * places an item after every item of its own or a lower group, so each group stays in arrival
 * order; Append skips the ordering for a restored list. The current item is held by the caller and
 * passed in separately for duplicate checks.
 */
#include "download_manager/download_list.h"

#include <algorithm>
#include <utility>

namespace {

// Group of a status in list order; unknown codes go last with the finished ones.
int Group(uint8_t status) {
    // Queued, current and paused share group 0.
    switch (status) {
        case dsQueued:
        case dsCurrent:
        case dsPaused:
            return 0;
        case dsFailed:
            return 1;
        case dsCancelled:
            return 2;
        default:
            return 3;
    }
}

}  // namespace

// The VexPath is normalised through SetVexPath; the other request fields are copied as given.
std::unique_ptr<TDownload> MakeDownload(const TDownloadRequest& request) {
    auto item = std::make_unique<TDownload>(request.URL, request.Destination, request.Info);
    item->RequestTag = request.RequestTag;
    item->Flags = request.Flags;
    item->SubPath = request.SubPath;
    item->SetVexPath(request.VexPath);
    item->EngineExtra = request.EngineExtra;
    return item;
}

TDownload* TDownloadList::Item(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

int TDownloadList::IndexOf(const TDownload* item) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].get() == item) return i;
    return -1;
}

// The item goes in front of the first item of a higher group. With groups [0,0,1,3], a failed item
// (group 1) lands at index 3. A null item gives -1.
int TDownloadList::Insert(std::unique_ptr<TDownload> item) {
    if (!item) return -1;
    const int group = Group(item->Status);
    auto at =
        std::find_if(FItems.begin(), FItems.end(), [&](const auto& other) { return Group(other->Status) > group; });
    const auto inserted = FItems.insert(at, std::move(item));
    return static_cast<int>(inserted - FItems.begin());
}

void TDownloadList::Append(std::unique_ptr<TDownload> item) {
    if (item) FItems.push_back(std::move(item));
}

// Later items shift down by one, so indexes held past this one go stale.
std::unique_ptr<TDownload> TDownloadList::Take(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    auto item = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    return item;
}

// The current item is checked on its own, since it is not in the list.
bool TDownloadList::HasPendingDuplicate(const std::string& info, const TDownload* current) const {
    if (current && current->IsPending() && current->SameInfo(info)) return true;
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const auto& item) { return item->IsPending() && item->SameInfo(info); });
}

TDownload* TDownloadList::AddRequest(const TDownloadRequest& request, const TDownload* current) {
    if (HasPendingDuplicate(request.Info, current)) return nullptr;
    // MakeDownload never gives null, so Insert returns a valid index here.
    return Item(Insert(MakeDownload(request)));
}

// Only the first item is looked at, because pending items come first. A failed or later-group item
// at the front means nothing is waiting.
TDownload* TDownloadList::NextToStart() const {
    TDownload* first = Item(0);
    return first && (first->Status == dsQueued || first->Status == dsPaused) ? first : nullptr;
}

bool TDownloadList::CanSwap(int index, int target) const {
    const TDownload* a = Item(index);
    const TDownload* b = Item(target);
    if (!a || !b || index == target) return false;
    // Equal status keeps both items in one group, so swapping them cannot break the group order. A
    // queued item and a paused item cannot trade places.
    return a->IsPending() && a->Status == b->Status;
}

bool TDownloadList::Swap(int index, int target) {
    if (!CanSwap(index, target)) return false;
    std::swap(FItems[static_cast<size_t>(index)], FItems[static_cast<size_t>(target)]);
    return true;
}

bool TDownloadList::CanRestart(int index) const {
    const TDownload* item = Item(index);
    return item && (item->Status == dsFailed || item->Status == dsCancelled);
}

// The item is queued again and goes to the end of group 0.
int TDownloadList::Restart(int index) {
    if (!CanRestart(index)) return -1;
    auto item = Take(index);
    item->ResetForRestart();
    return Insert(std::move(item));
}

int TDownloadList::RemoveEnded() {
    const auto ended = [](const auto& item) {
        // Unknown status codes are sorted into the last group but are not removed here.
        return item->Status == dsFailed || item->Status == dsCancelled || item->Status == dsFinished;
    };
    const auto before = FItems.size();
    std::erase_if(FItems, ended);
    return static_cast<int>(before - FItems.size());
}
