#pragma once
// The download list kept across runs as the record list "Downloads" of the settings.
#include "download_manager/download_list.h"
#include "download_manager/settings.h"
#include "download_manager/url_secret.h"

#include <cstdint>
#include <functional>
#include <string>

extern const char* const StoredDownloadsName;

// Size of a file in bytes; 0 when it cannot be opened.
using TFileSizeQuery = std::function<int64_t(const std::string& path)>;

// Appends the stored items, in stored order, to list; returns how many. The settings are loaded
// already. A record without URL, Destination or Info is skipped; a paused item resumes from
// its file's current size.
int ReadStoredDownloads(TCustomSettings& settings, TDownloadList& list, TSecretProtector* protector,
                        const TFileSizeQuery& fileSize);

// Replaces the stored records by the list's items, in list order; the caller saves.
void WriteStoredDownloads(TCustomSettings& settings, const TDownloadList& list, TSecretProtector* protector);
