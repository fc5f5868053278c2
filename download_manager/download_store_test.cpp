/*
 * Checks the download store against an in-memory registry through a fixture. Save writes with a
 * fresh TMySettings and saves it. Load opens a fresh one, loads it and reads, so the two steps
 * meet only through the shared registry. TFakeProtector changes every URL byte, which makes stored
 * and plain URLs differ. FileSize answers from a map that the test fills. PutRecord writes raw
 * registry values, so older, partial or mistyped records can be tried without
 * WriteStoredDownloads.
 */
#include "download_manager/download_store.h"

#include "download_manager/memory_settings_registry.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

// Save and Load both open settings under this key, so one sees what the other wrote.
const std::string BaseKey = "Software\\Test\\Vex Download Manager";

class TFakeProtector : public TSecretProtector {
public:
    // XOR with a fixed byte undoes itself, so Unprotect just applies Protect again.
    bool Protect(const std::string& plain, std::string& blob) override {
        blob.clear();
        for (char c : plain) blob += static_cast<char>(c ^ 0x33);
        return true;
    }
    bool Unprotect(const std::string& blob, std::string& plain) override { return Protect(blob, plain); }
};

class DownloadStore : public ::testing::Test {
protected:
    // Shared with every TMySettings the fixture creates, so stored data lasts between Save and
    // Load.
    std::shared_ptr<TMemorySettingsRegistry> FRegistry = std::make_shared<TMemorySettingsRegistry>();
    TFakeProtector FProtector;
    std::map<std::string, int64_t> FFileSizes;

    // A path not in the map reports 0, like a file that cannot be opened.
    TFileSizeQuery FileSize() {
        return [this](const std::string& path) {
            auto it = FFileSizes.find(path);
            return it == FFileSizes.end() ? int64_t{0} : it->second;
        };
    }
    void Save(const TDownloadList& list) {
        TMySettings settings(FRegistry, BaseKey);
        WriteStoredDownloads(settings, list, &FProtector);
        settings.Save();
    }
    int Load(TDownloadList& list) {
        TMySettings settings(FRegistry, BaseKey);
        settings.Load();
        return ReadStoredDownloads(settings, list, &FProtector, FileSize());
    }
    // Writes each value under "Downloads\<index>" directly, as an older program or an outside edit
    // would leave it.
    void PutRecord(int index, const std::map<std::string, TMemorySettingsRegistry::Value>& values) {
        for (const auto& [name, value] : values)
            FRegistry->Put(TRegRoot::CurrentUser, BaseKey + "\\Downloads\\" + std::to_string(index), name, value);
    }
};

// Every field is set, including those the store does not keep (RequestTag, EngineExtra,
// DoneBytes), so the test can see which ones come back.
std::unique_ptr<TDownload> Item(const std::string& name, uint8_t status) {
    auto item = std::make_unique<TDownload>("http://host/get?file=" + name, "C:\\dl\\" + name + ".zip.part",
                                            "Kits|Set|" + name + "|0|10|0");
    item->Status = status;
    item->SubPath = "C:\\Vex\\Content\\";
    item->SetVexPath("C:\\Vex");
    item->Flags = dfInstallAfterDownload | dfFoldersInTarget;
    item->RequestTag = 7;
    item->EngineExtra = "extra";
    item->TotalSize = 4000;
    item->DoneBytes = 99;
    return item;
}

TEST_F(DownloadStore, RoundTripKeepsOrderFieldsAndTheResumePoint) {
    TDownloadList list;
    list.Append(Item("Q", dsQueued));
    list.Append(Item("P", dsPaused));
    auto failed = Item("E", dsFailed);
    failed->Error = "ERROR: Busy";
    list.Append(std::move(failed));
    list.Append(Item("F", dsFinished));
    auto update = Item("U", dsQueued);
    // A URL that carries a password, to check that the stored value does not contain it in plain
    // form.
    update->URL = "http://host/get?interface=1&file=u.zip&usr=me&pwd=hunter2&cd=3";
    update->Flags = dfSelfUpdate;
    list.Append(std::move(update));
    Save(list);

    const auto* storedUrl = FRegistry->Find(TRegRoot::CurrentUser, BaseKey + "\\Downloads\\4", "URL");
    ASSERT_NE(storedUrl, nullptr);
    EXPECT_EQ(std::get<std::string>(*storedUrl).find("hunter2"), std::string::npos);

    // The paused item's file now has 1234 bytes; its loaded DoneBytes must come from this, not
    // from the 99 it had when saved.
    FFileSizes["C:\\dl\\P.zip.part"] = 1234;
    TDownloadList loaded;
    ASSERT_EQ(Load(loaded), 5);
    ASSERT_EQ(loaded.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const TDownload& was = *list.Item(i);
        const TDownload& now = *loaded.Item(i);
        SCOPED_TRACE(was.Info);
        EXPECT_EQ(now.URL, was.URL);
        EXPECT_EQ(now.Destination, was.Destination);
        EXPECT_EQ(now.Info, was.Info);
        EXPECT_EQ(now.SubPath, was.SubPath);
        EXPECT_EQ(now.Flags, was.Flags);
        EXPECT_EQ(now.Status, was.Status);
        EXPECT_EQ(now.Error, was.Error);
        EXPECT_EQ(now.VexPath, was.VexPath);
        // Not stored: what only the running client or engine knew.
        EXPECT_EQ(now.RequestTag, 0);
        EXPECT_EQ(now.EngineExtra, "");
        EXPECT_EQ(now.ErrorCode, -1);
        // Sizes come back for a paused item only, its resume point from the file.
        EXPECT_EQ(now.TotalSize, was.Status == dsPaused ? 4000 : 0);
        EXPECT_EQ(now.DoneBytes, was.Status == dsPaused ? 1234 : 0);
    }
}

TEST_F(DownloadStore, OlderAndIncompleteRecords) {
    // The count says 7, but record 6 never gets written; it reads as empty and is skipped like the
    // incomplete ones.
    FRegistry->Put(TRegRoot::CurrentUser, BaseKey + "\\Downloads", "Count", int32_t{7});
    // Written before the secret was protected: taken as it stands.
    PutRecord(0, {{"URL", std::string("http://h/g?pwd=plain")},
                  {"Destination", std::string("C:\\a")},
                  {"Info", std::string("||A|0|1|0")}});
    PutRecord(1, {{"Destination", std::string("C:\\b")}, {"Info", std::string("||B")}});  // no URL
    PutRecord(2, {{"URL", std::string("u")}, {"Info", std::string("||C")}});              // no Destination
    PutRecord(3, {{"URL", std::string("u")}, {"Destination", std::string("C:\\d")}});     // no Info
    // A paused record without its total, and a size value of the wrong type.
    PutRecord(4, {{"URL", std::string("u")},
                  {"Destination", std::string("C:\\e")},
                  {"Info", std::string("||E")},
                  {"Status", int32_t{dsPaused}},
                  {"Flags", std::string("3")}});
    // The current item is never saved; one found anyway comes back queued.
    PutRecord(5, {{"URL", std::string("u")},
                  {"Destination", std::string("C:\\f")},
                  {"Info", std::string("||F")},
                  {"Status", int32_t{dsCurrent}}});
    // Record 6 is missing altogether.
    FFileSizes["C:\\e"] = int64_t{5} << 32;

    TDownloadList list;
    // Only records 0, 4 and 5 have URL, Destination and Info.
    ASSERT_EQ(Load(list), 3);
    EXPECT_EQ(list.Item(0)->URL, "http://h/g?pwd=plain");
    EXPECT_EQ(list.Item(0)->Status, dsQueued);
    EXPECT_EQ(list.Item(0)->SubPath, "");
    EXPECT_EQ(list.Item(0)->VexPath, "");

    const TDownload& paused = *list.Item(1);
    EXPECT_EQ(paused.Info, "||E");
    EXPECT_EQ(paused.Status, dsPaused);
    // Flags stored as a string reads back as 0.
    EXPECT_EQ(paused.Flags, 0u);
    EXPECT_EQ(paused.TotalSize, 0);
    // The file size 5 << 32 does not fit into int32 and is clamped to its maximum.
    EXPECT_EQ(paused.DoneBytes, std::numeric_limits<int32_t>::max());  // sizes past 2 GB are outside the design

    EXPECT_EQ(list.Item(2)->Status, dsQueued);
}

TEST_F(DownloadStore, SavingFewerItemsAndAnEmptyList) {
    TDownloadList list;
    list.Append(Item("A", dsQueued));
    list.Append(Item("B", dsQueued));
    Save(list);
    // The second save holds one item; record 1 from the first save must not come back.
    list.Remove(0);
    Save(list);
    TDownloadList loaded;
    ASSERT_EQ(Load(loaded), 1);
    EXPECT_EQ(loaded.Item(0)->Info, list.Item(0)->Info);

    // Saving an empty list leaves nothing to load.
    Save(TDownloadList());
    EXPECT_EQ(Load(loaded), 0);
}

}  // namespace
