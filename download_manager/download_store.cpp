/*
 * Saves the download list as numbered records of the settings' "Downloads" list, and loads it
 * back. Writing clears the list, sets the count and stores each item in list order, with the URL
 * passed through ProtectUrlSecret. Reading walks the records in order, unprotects the URL and
 * appends a rebuilt item for each complete record. Only a paused item gets its sizes back, and its
 * done bytes come from the file on disk. RequestTag, EngineExtra and ErrorCode are not written.
 */
#include "download_manager/download_store.h"

#include <algorithm>
#include <limits>
#include <memory>

const char* const StoredDownloadsName = "Downloads";

namespace {

// Fits a file size into int32: a negative size gives 0, and 5 << 32 gives INT32_MAX.
int32_t ClampedSize(int64_t size) {
    if (size < 0) return 0;
    return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(size);
}

// The current item is never saved, so a stored "current" can only come from an outside edit;
// it would block the list's start and its buttons, so it comes back queued.
uint8_t StoredStatus(int32_t stored) {
    // Only the low byte of the stored number is kept.
    const auto status = static_cast<uint8_t>(stored);
    return status == dsCurrent ? static_cast<uint8_t>(dsQueued) : status;
}

}  // namespace

int ReadStoredDownloads(TCustomSettings& settings, TDownloadList& list, TSecretProtector* protector,
                        const TFileSizeQuery& fileSize) {
    const std::string records = StoredDownloadsName;
    const auto text = [&](const char* field, int i) { return settings.GetRecordString(records, field, i); };
    const auto number = [&](const char* field, int i) { return settings.GetRecordInt(records, field, i); };
    int added = 0;
    for (int i = 0; i < settings.GetCount(records); ++i) {
        const std::string url = text("URL", i), destination = text("Destination", i), info = text("Info", i);
        // An incomplete record is skipped and not counted, so the result may be below the stored
        // count.
        if (url.empty() || destination.empty() || info.empty()) continue;
        // The URL is unprotected before the item is built from it.
        auto item = std::make_unique<TDownload>(UnprotectUrlSecret(url, protector), destination, info);
        item->SubPath = text("SubPath", i);
        item->Flags = static_cast<uint32_t>(number("Flags", i));
        item->Status = StoredStatus(number("Status", i));
        item->Error = text("Error", i);
        item->VexPath = text("VexPath", i);
        // Sizes are read only for a paused item, the one status that resumes from a partial file.
        if (item->Status == dsPaused) {
            item->TotalSize = number("Total size", i);
            // Without a size query the download resumes from 0.
            item->DoneBytes = fileSize ? ClampedSize(fileSize(destination)) : 0;
        }
        list.Append(std::move(item));
        ++added;
    }
    return added;
}

void WriteStoredDownloads(TCustomSettings& settings, const TDownloadList& list, TSecretProtector* protector) {
    const std::string records = StoredDownloadsName;
    // Clearing first means that records beyond the new count are gone once the settings are saved.
    settings.ClearList(records);
    settings.SetCount(records, list.Count());
    // Writes only as many records as the settings report after SetCount.
    const int count = std::min(list.Count(), settings.GetCount(records));
    for (int i = 0; i < count; ++i) {
        const TDownload& item = *list.Item(i);
        settings.SetRecordString(records, "URL", ProtectUrlSecret(item.URL, protector), i);
        settings.SetRecordString(records, "Destination", item.Destination, i);
        settings.SetRecordString(records, "Info", item.Info, i);
        settings.SetRecordString(records, "SubPath", item.SubPath, i);
        settings.SetRecordInt(records, "Flags", static_cast<int32_t>(item.Flags), i);
        settings.SetRecordInt(records, "Status", item.Status, i);
        settings.SetRecordString(records, "Error", item.Error, i);
        settings.SetRecordString(records, "VexPath", item.VexPath, i);
        // The total is written for every item but read back only for a paused one.
        settings.SetRecordInt(records, "Total size", item.TotalSize, i);
    }
}
