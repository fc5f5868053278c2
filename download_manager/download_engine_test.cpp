/*
 * Tests TDownloadEngine against a test engine library loaded from a folder next to the program.
 * That library exports engine_calls, a log of the calls the binding made with one newline-ended
 * line per call, and the fixture reads the last line to check how each wrapper packed its
 * arguments. Engine events reach OnEvent on the engine's own thread and go into a TEventRecorder
 * under its mutex. Tests block on the recorder's condition variable until the event they expect
 * has arrived.
 */
#include "download_manager/download_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <utility>

#include "platform/test_files.h"

namespace {

// Shared by the engine thread, which writes through OnEvent, and the test thread, which reads;
// every field is guarded by Lock. Events and Threads grow together, one entry per callback, so
// index i of both describes the same call.
struct TEventRecorder {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::pair<int32_t, int32_t>> Events;
    std::vector<DWORD> Threads;
    void* LastUserData = nullptr;

    // Waits (bounded) until an event of this kind arrived; returns a copy of all events.
    std::vector<std::pair<int32_t, int32_t>> WaitFor(int32_t event) {
        std::unique_lock<std::mutex> lock(Lock);
        // The five-second bound keeps a missing event from hanging the test. WaitFor then returns
        // whatever did arrive, and the caller's comparison fails instead.
        Changed.wait_for(lock, std::chrono::seconds(5), [&] {
            for (auto& e : Events)
                if (e.first == event) return true;
            return false;
        });
        // The copy is taken while the lock is still held, so the caller can compare it while the
        // engine thread keeps appending.
        return Events;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(Lock);
        Events.clear();
        Threads.clear();
    }
};

// Callback in the engine's __stdcall form; userData is the recorder given to CreateInstance. The
// thread id is stored so tests can check where events ran, and notify_all wakes any WaitFor.
void __stdcall OnEvent(TEngineInstance*, void* userData, int32_t event, int32_t value) {
    auto* r = static_cast<TEventRecorder*>(userData);
    std::lock_guard<std::mutex> lock(r->Lock);
    r->Events.emplace_back(event, value);
    r->Threads.push_back(GetCurrentThreadId());
    r->LastUserData = userData;
    r->Changed.notify_all();
}

using TCalls = const char*(__stdcall*)();

// Each test gets a freshly loaded test engine. The address of owner is passed as the owner
// pointer, and its decimal value shows up in the "addinstance" log line.
class EngineBinding : public ::testing::Test {
protected:
    TDownloadEngine engine;
    TEventRecorder recorder;
    int owner = 0;

    void SetUp() override { ASSERT_TRUE(engine.Load(ProgramFolder() + "test_engine")); }
    std::string Calls() {
        // The export is looked up on every call; without it the log reads as empty.
        auto calls = reinterpret_cast<TCalls>(reinterpret_cast<void*>(GetProcAddress(engine.Module(), "engine_calls")));
        return calls ? calls() : "";
    }
    // The log ends in a newline, so the search starts at size - 2 to skip that final newline. For
    // "a\nbc\n" (size 5), rfind from 3 finds 1, the start is 2, and the length is 5 - 1 - 2 = 2,
    // giving "bc". A log shorter than two characters is returned unchanged.
    std::string LastCall() {
        std::string all = Calls();
        if (all.size() < 2) return all;
        size_t start = all.rfind('\n', all.size() - 2);
        return all.substr(start == std::string::npos ? 0 : start + 1,
                          all.size() - 1 - (start == std::string::npos ? 0 : start + 1));
    }
    using TEvents = std::vector<std::pair<int32_t, int32_t>>;
};

// A folder without the library and a library without the required export both fail. The engine
// stays unloaded, and CreateInstance then gives nullptr.
TEST(EngineLoading, MissingLibraryOrExportIsRefused) {
    TDownloadEngine engine;
    EXPECT_FALSE(engine.Load(ProgramFolder() + "no_such_folder"));
    EXPECT_FALSE(engine.Load(ProgramFolder() + "test_engine_no_export"));
    EXPECT_FALSE(engine.Loaded());
    EXPECT_EQ(engine.CreateInstance(nullptr, nullptr, nullptr), nullptr);
}

// The current directory is pointed at a folder holding a loadable library, so a load that resolved
// relative paths would succeed. Only the full program-relative folder, with or without a trailing
// backslash, may load.
TEST(EngineLoading, OnlyAFullFolderIsSearched) {
    // A library the default search would find: the current folder holds one.
    char previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA((ProgramFolder() + "test_engine").c_str()));
    struct Case {
        std::string folder;
        bool loads;
    } cases[] = {
        {"", false},  // what ProgramFolder() gives when the system cannot say
        {".", false},
        {"..\\test_engine", false},
        {ProgramFolder() + "test_engine", true},
        {ProgramFolder() + "test_engine\\", true},
    };
    for (auto& c : cases) {
        TDownloadEngine engine;
        EXPECT_EQ(engine.Load(c.folder), c.loads) << "\"" << c.folder << "\"";
    }
    // Restores the directory so later tests run where they started.
    SetCurrentDirectoryA(previous);
}

TEST_F(EngineBinding, InstanceWordsAccountsAndProxy) {
    TEngineInstance* e = engine.CreateInstance(&owner, &recorder, OnEvent);
    ASSERT_NE(e, nullptr);
    // The owner pointer is logged as a decimal number, and the instance keeps the recorder as its
    // UserData.
    EXPECT_EQ(LastCall(), "addinstance " + std::to_string(reinterpret_cast<uintptr_t>(&owner)));
    EXPECT_EQ(e->UserData, &recorder);

    EXPECT_EQ(TDownloadEngine::ReadAccount(e, EC_FirstAccount), "first-account");
    EXPECT_EQ(TDownloadEngine::ReadAccount(e, EC_SecondAccount), "second-account");
    // The account reads go out as command 10 with zero arguments.
    EXPECT_EQ(LastCall(), "command 10 0 0");

    TDownloadEngine::SetProxy(e, "proxy.example", 3128);
    // The proxy is logged as command 11 with the port as the numeric argument and the host as
    // text, and both read back unchanged.
    EXPECT_EQ(LastCall(), "command 11 0 3128 proxy.example");
    EXPECT_EQ(TDownloadEngine::ProxyHost(e), "proxy.example");
    EXPECT_EQ(TDownloadEngine::ProxyPort(e), 3128);
    TDownloadEngine::SetProxy(e, std::string(5000, 'p'), 1);  // the host is cut at 4096 characters
    EXPECT_EQ(TDownloadEngine::ProxyHost(e), std::string(4096, 'p'));
}

TEST_F(EngineBinding, DownloadEventsComeFromTheEngineThread) {
    TEngineInstance* e = engine.CreateInstance(&owner, &recorder, OnEvent);
    ASSERT_NE(e, nullptr);
    const std::string extra(5000, 'x');
    // The size 0x1'0000'0000 + 7 (4294967303) must reach the engine as a full 64-bit value. The
    // 5000-character extra text must arrive cut to EngineTextMax. The first download on a new
    // instance gets id 1.
    int32_t id = TDownloadEngine::BeginDownload(e, "http://h/f.zip", "C:\\d\\f.zip.part", 0x1'0000'0000ll + 7, extra);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(LastCall(),
              "begin http://h/f.zip C:\\d\\f.zip.part 1 4294967303 text2=" + std::string(EngineTextMax, 'x'));
    TEvents events = recorder.WaitFor(DE_End);
    // The events must come in exactly this order and with exactly these values.
    EXPECT_EQ(events, (TEvents{{DE_Start, 0}, {DE_TotalSize, 7}, {DE_Progress, 2}, {DE_Progress, 7}, {DE_End, 1}}));
    // The lock is held while reading Threads, in case the engine thread is still running.
    std::lock_guard<std::mutex> lock(recorder.Lock);
    // Every callback must have run on a thread other than the test thread.
    for (DWORD t : recorder.Threads) EXPECT_NE(t, GetCurrentThreadId());
}

// Each stop function is tried on a URL that never finishes. Cancel must end the download with
// value 0 and Pause with value 2, and a refused URL gives id 0.
TEST_F(EngineBinding, CancelPauseAndRefusal) {
    TEngineInstance* e = engine.CreateInstance(&owner, &recorder, OnEvent);
    ASSERT_NE(e, nullptr);
    struct Case {
        void (*stop)(TEngineInstance*, int32_t);
        int32_t command, end;
    } cases[] = {
        {TDownloadEngine::Cancel, EC_Cancel, 0},
        {TDownloadEngine::Pause, EC_Pause, 2},
    };
    for (auto& c : cases) {
        // Clearing first keeps WaitFor from seeing the previous case's DE_End.
        recorder.Clear();
        int32_t id = TDownloadEngine::BeginDownload(e, "http://h/hang", "C:\\x", 0, "");
        ASSERT_GT(id, 0);
        // Waiting for progress makes sure the download is running before it is stopped.
        recorder.WaitFor(DE_Progress);
        c.stop(e, id);
        // Stopping sends the command number with the download id as its numeric argument.
        EXPECT_EQ(LastCall(), "command " + std::to_string(c.command) + " 0 " + std::to_string(id));
        TEvents events = recorder.WaitFor(DE_End);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), std::make_pair(int32_t(DE_End), c.end));
    }
    EXPECT_EQ(TDownloadEngine::BeginDownload(e, "http://h/refuse", "C:\\x", 0, ""), 0);
}

TEST_F(EngineBinding, InstallUsesBothTextBuffers) {
    TEngineInstance* e = engine.CreateInstance(&owner, &recorder, OnEvent);
    ASSERT_NE(e, nullptr);
    // Install returns 0 and passes the install root and the extra key in the two text buffers.
    EXPECT_EQ(TDownloadEngine::Install(e, "C:\\Vex\\Packs", "C:\\d\\p.zip", "C:\\Vex", "extra-key"), 0);
    EXPECT_EQ(LastCall(), "install C:\\Vex\\Packs C:\\d\\p.zip text1=C:\\Vex text2=extra-key");
    TEvents events = recorder.WaitFor(DE_InstallEnd);
    EXPECT_EQ(events,
              (TEvents{{DE_InstallStart, 0}, {DE_InstallTotal, 10}, {DE_InstallProgress, 10}, {DE_InstallEnd, 1}}));
    // A bad package gives a result below -1.
    EXPECT_LT(TDownloadEngine::Install(e, "C:\\Vex", "C:\\d\\bad.zip", "", ""), -1);
}

TEST_F(EngineBinding, DownloadFileWritesTheFile) {
    TEngineInstance* e = engine.CreateInstance(&owner, &recorder, OnEvent);
    ASSERT_NE(e, nullptr);
    std::string file = TempFileName("engine_test", ".txt");
    // The test engine writes the URL as the file's content and reports only a single DE_End.
    EXPECT_EQ(TDownloadEngine::DownloadFile(e, "http://h/versions", file), 1);
    TEvents events = recorder.WaitFor(DE_End);
    EXPECT_EQ(events, (TEvents{{DE_End, 1}}));
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "http://h/versions");
    // The stream is closed first so its open handle does not block the delete.
    in.close();
    DeleteFileA(file.c_str());
}

// engine_next_without_table makes the next instance come back without a table. CreateInstance must
// then return nullptr but still count that instance as held. Unload must release it without
// touching the absent table.
TEST_F(EngineBinding, InstanceWithoutATableIsHeldNotHandedOut) {
    using TNextWithoutTable = void(__stdcall*)();
    auto next = reinterpret_cast<TNextWithoutTable>(
        reinterpret_cast<void*>(GetProcAddress(engine.Module(), "engine_next_without_table")));
    ASSERT_NE(next, nullptr);
    next();
    EXPECT_EQ(engine.CreateInstance(&owner, &recorder, OnEvent), nullptr);
    // The log must show the "no table" marker directly before the addinstance call.
    EXPECT_NE(Calls().find("no table\naddinstance"), std::string::npos) << Calls();
    EXPECT_EQ(engine.InstanceCount(), 1u);
    TEngineInstance* usable = engine.CreateInstance(&owner, &recorder, OnEvent);
    ASSERT_NE(usable, nullptr);
    EXPECT_EQ(engine.InstanceCount(), 2u);
    engine.ReleaseInstance(usable);
    EXPECT_EQ(engine.InstanceCount(), 1u);
    engine.Unload();  // must not reach for a table that is not there
    EXPECT_EQ(engine.InstanceCount(), 0u);
    EXPECT_FALSE(engine.Loaded());
}

TEST_F(EngineBinding, UnloadReleasesEveryInstanceFirst) {
    const std::string path = ProgramFolder() + "test_engine\\VexDownload.dll";
    // The extra reference keeps the library mapped after Unload drops its own, so engine_calls can
    // still be called.
    HMODULE extra = LoadLibraryA(path.c_str());  // keeps the log readable after Unload
    ASSERT_NE(extra, nullptr);
    TEngineInstance* a = engine.CreateInstance(&owner, &recorder, OnEvent);
    TEngineInstance* b = engine.CreateInstance(&owner, &recorder, OnEvent);
    ASSERT_TRUE(a && b);
    engine.ReleaseInstance(a);
    engine.ReleaseInstance(a);  // a second release of the same instance is ignored
    EXPECT_EQ(engine.InstanceCount(), 1u);
    engine.Unload();
    EXPECT_FALSE(engine.Loaded());
    auto calls = reinterpret_cast<TCalls>(reinterpret_cast<void*>(GetProcAddress(extra, "engine_calls")));
    std::string log = calls();
    size_t releases = 0;
    // Counts each occurrence of "release" in the log. The expected two come from releasing a once
    // (the repeat is ignored) and from releasing b during Unload.
    for (size_t at = log.find("release"); at != std::string::npos; at = log.find("release", at + 1)) ++releases;
    EXPECT_EQ(releases, 2u) << log;
    FreeLibrary(extra);
    // Once the extra reference is gone the module is unmapped, which shows Unload freed its own
    // reference.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

}  // namespace
