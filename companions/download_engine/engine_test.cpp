// The engine library through the manager's own binding: layout, commands, accounts, version.
#include <windows.h>
#include <winsock2.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "companions/download_engine/engine_events.h"
#include "download_manager/download_engine.h"

namespace {

// Must equal EC_StoreFirstAccount and EC_StoreSecondAccount, which this test does not include.
constexpr int32_t StoreFirstAccount = 13, StoreSecondAccount = 14;
// The same key the engine writes, so the test can inspect and tamper with the stored values.
const char* const ProgramKey = "Software\\Quorvane\\Vex Download Manager";

class Engine : public ::testing::Test {
protected:
    TDownloadEngine engine;
    TEventLog log;
    void SetUp() override { ASSERT_TRUE(engine.Load(ProgramFolder())); }
    // The event log comes back as the instance's UserData, which is what lets TEventLog::OnEvent
    // record into it.
    TEngineInstance* Create(TEventLog* events = nullptr) {
        TEngineInstance* e = engine.CreateInstance(&engine, events ? events : &log, &TEventLog::OnEvent);
        EXPECT_NE(e, nullptr);
        return e;
    }
};

// Checks that every table entry the manager calls is filled, that both text buffers are separate,
// and that a 5000-character text is cut to EngineTextMax.
TEST_F(Engine, InstanceShowsItsTableWordsAndBuffers) {
    TEngineInstance* e = Create();
    ASSERT_TRUE(e && e->Ops);
    EXPECT_TRUE(e->Ops->ReleaseInstance && e->Ops->Command && e->Ops->DownloadFile && e->Ops->Install &&
                e->Ops->BeginDownload);
    EXPECT_EQ(e->UserData, &log);
    ASSERT_TRUE(e->ProxyHost && e->Text1 && e->Text2);
    EXPECT_STREQ(e->ProxyHost, "");
    EXPECT_EQ(e->ProxyPort, 0);
    // Both buffers take the 4095 characters and NUL the manager copies.
    TDownloadEngine::SetText(e->Text1, std::string(5000, 'a'));
    TDownloadEngine::SetText(e->Text2, std::string(5000, 'b'));
    EXPECT_EQ(std::strlen(e->Text1), EngineTextMax);
    EXPECT_EQ(std::strlen(e->Text2), EngineTextMax);
    EXPECT_NE(e->Text1, e->Text2);
}

// The proxy is process-wide: c, created after the change, sees it too. A 5000-character host is
// bounded to EngineProxyHostMax, and an empty host with port 0 resets all instances.
TEST_F(Engine, ProxyHoldsForEveryInstanceOfTheProcess) {
    TEngineInstance* a = Create();
    TEngineInstance* b = Create();
    TDownloadEngine::SetProxy(a, "proxy.test", 3128);
    TEngineInstance* c = Create();
    for (TEngineInstance* e : {a, b, c}) {
        EXPECT_EQ(TDownloadEngine::ProxyHost(e), "proxy.test");
        EXPECT_EQ(TDownloadEngine::ProxyPort(e), 3128);
    }
    TDownloadEngine::SetProxy(b, std::string(5000, 'h'), 1);  // bounded like the manager's buffer
    EXPECT_EQ(TDownloadEngine::ProxyHost(c).size(), EngineProxyHostMax);
    TDownloadEngine::SetProxy(c, "", 0);
    EXPECT_EQ(TDownloadEngine::ProxyHost(a), "");
    EXPECT_EQ(TDownloadEngine::ProxyPort(a), 0);
}

// 70000 bytes is larger than the engine's 64 KiB read limit, so any value it would read fits. A
// missing value gives an empty vector.
std::vector<BYTE> RawValue(const char* name) {
    std::vector<BYTE> data(70000);
    DWORD size = static_cast<DWORD>(data.size()), type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, ProgramKey, name, RRF_RT_ANY, &type, data.data(), &size) != ERROR_SUCCESS)
        return {};
    data.resize(size);
    return data;
}

// This writes to the real per-user key and clears both values by the end.
TEST_F(Engine, AccountStringsAreKeptProtectedAndReadBackZeroFilled) {
    TEngineInstance* e = Create();
    const std::string first = "listener@example.test", second = "s3cret pass phrase";
    TDownloadEngine::Command(e, StoreFirstAccount, 0, const_cast<char*>(first.c_str()));
    TDownloadEngine::Command(e, StoreSecondAccount, 0, const_cast<char*>(second.c_str()));

    // A second instance, as after a restart, reads them back.
    TEngineInstance* later = Create();
    EXPECT_EQ(TDownloadEngine::ReadAccount(later, EC_FirstAccount), first);
    // Pre-filled with 0x5A, so the loop below proves every byte past the text was zeroed.
    std::vector<char> buffer(EngineAccountSize, '\x5A');
    TDownloadEngine::Command(later, EC_SecondAccount, 0, buffer.data());
    EXPECT_EQ(std::string(buffer.data()), second);
    for (size_t i = second.size(); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << i;

    // In the registry only the user's protected blob, which opens to the text again.
    std::vector<BYTE> raw = RawValue("Account 2");
    ASSERT_FALSE(raw.empty());
    // The plaintext must not appear anywhere in the stored bytes.
    EXPECT_EQ(std::search(raw.begin(), raw.end(), second.begin(), second.end()), raw.end());
    DATA_BLOB in{static_cast<DWORD>(raw.size()), raw.data()}, out{};
    // CryptUnprotectData is given no extra entropy and still opens the blob back to the text.
    ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.pbData), out.cbData), second);
    LocalFree(out.pbData);

    // Emptied, and a value that is not a protected blob, read back as nothing at all.
    TDownloadEngine::Command(e, StoreFirstAccount, 0, const_cast<char*>(""));
    EXPECT_TRUE(RawValue("Account 1").empty());
    EXPECT_EQ(TDownloadEngine::ReadAccount(e, EC_FirstAccount), "");
    // Five plain bytes are not a protected blob, so unprotecting fails and the whole buffer stays
    // zero.
    RegSetKeyValueA(HKEY_CURRENT_USER, ProgramKey, "Account 2", REG_BINARY, "plain", 5);
    std::fill(buffer.begin(), buffer.end(), '\x5A');
    TDownloadEngine::Command(e, EC_SecondAccount, 0, buffer.data());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));
    TDownloadEngine::Command(e, StoreSecondAccount, 0, const_cast<char*>(""));
}

// Takes the first language and code-page pair to build the query, e.g. 0x0409 and 0x04b0 give
// "\StringFileInfo\040904b0\FileVersion", and expects four dotted numbers with a major of at least
// 1.
TEST_F(Engine, VersionResourceNamesTheFileVersion) {
    const std::string path = ProgramFolder() + EngineLibraryName;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    struct {
        WORD Language, CodePage;
    }* translation = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &n));
    // At least one 4-byte pair must be present before translation is read.
    ASSERT_GE(n, 4u);
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileVersion", translation->Language,
                  translation->CodePage);
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), query, reinterpret_cast<void**>(&text), &n));
    int parts[4] = {-1, -1, -1, -1};
    EXPECT_EQ(std::sscanf(text, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]), 4) << text;
    EXPECT_GE(parts[0], 1);
}

// A loopback port that nothing listens on.
int ClosedPort() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

// Bad schemes, missing hosts and a file in a folder that does not exist are all refused with 0,
// and no event is reported.
TEST_F(Engine, StartsAreRefusedWithoutAUsableAddressOrFile) {
    TEngineInstance* e = Create();
    const std::string dir = TTempFolder::Make("refuse");
    for (const char* url : {"", "not an address", "ftp://127.0.0.1/x", "file:///c:/x", "http:///nohost"})
        EXPECT_EQ(TDownloadEngine::BeginDownload(e, url, dir + "\\f.bin", 0, ""), 0) << url;
    EXPECT_EQ(TDownloadEngine::BeginDownload(e, "http://127.0.0.1:9/x", dir + "\\missing\\f.bin", 0, ""), 0);
    EXPECT_EQ(TDownloadEngine::DownloadFile(e, "http://127.0.0.1:9/x", dir + "\\missing\\f.bin"), 0);
    TTempFolder::Remove(dir);
    EXPECT_TRUE(log.Snapshot().empty());
}

// Both downloads keep retrying a refused connection. Ids differ across instances because they come
// from one process-wide counter. Cancelling another instance's id through a finds nothing in a's
// list.
TEST_F(Engine, CancelAndPauseEndRetryingDownloadsAtOnceWithDistinctIds) {
    TEventLog other;
    TEngineInstance* a = Create();
    TEngineInstance* b = Create(&other);
    const std::string dir = TTempFolder::Make("cancel");
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/file.bin";
    const int32_t first = TDownloadEngine::BeginDownload(a, url, dir + "\\a.bin", 0, "");
    const int32_t second = TDownloadEngine::BeginDownload(b, url, dir + "\\b.bin", 0, "");
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);
    ASSERT_TRUE(log.WaitFor(DE_Start, 1));  // refused connections are retried, so it keeps going
    ASSERT_TRUE(other.WaitFor(DE_Start, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    TDownloadEngine::Cancel(a, second);  // another instance's id changes nothing
    const auto asked = std::chrono::steady_clock::now();
    TDownloadEngine::Cancel(a, first);
    TDownloadEngine::Pause(b, second);
    ASSERT_TRUE(log.WaitFor(DE_End, 5));
    ASSERT_TRUE(other.WaitFor(DE_End, 5));
    // Ending within 500 ms shows that a stop cuts short the retry waits.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    // One start, then an end carrying 0 for the cancel and 2 for the pause.
    EXPECT_EQ(log.Text(), "1:0 3:0");
    EXPECT_EQ(other.Text(), "1:0 3:2");
    // Every event comes from a worker thread, none from the caller.
    EXPECT_FALSE(log.AnyFrom(GetCurrentThreadId()));
    engine.ReleaseInstance(a);
    engine.ReleaseInstance(b);
    TTempFolder::Remove(dir);
}

// Release stops and joins both jobs. FReleasing is set before they stop, so no DE_End and no later
// event is reported.
TEST_F(Engine, ReleaseEndsRunningDownloadsAndReportsNothingAfterwards) {
    TEngineInstance* e = Create();
    const std::string dir = TTempFolder::Make("release");
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/file.bin";
    ASSERT_NE(TDownloadEngine::BeginDownload(e, url, dir + "\\a.bin", 0, ""), 0);
    ASSERT_NE(TDownloadEngine::BeginDownload(e, url, dir + "\\b.bin", 0, ""), 0);
    ASSERT_TRUE(log.WaitFor(DE_Start, 5));
    const auto asked = std::chrono::steady_clock::now();
    engine.ReleaseInstance(e);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));  // not the retry waits
    const size_t seen = log.Snapshot().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(log.Snapshot().size(), seen);
    for (auto& ev : log.Snapshot()) EXPECT_NE(ev.Event, DE_End);
    // The files are free again.
    EXPECT_TRUE(DeleteFileA((dir + "\\a.bin").c_str()));
    EXPECT_TRUE(DeleteFileA((dir + "\\b.bin").c_str()));
    TTempFolder::Remove(dir);
}

}  // namespace
