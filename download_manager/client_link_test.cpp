/*
 * Tests the link between a download manager and its clients, which talk through window messages, a
 * heartbeat in the registry and a shared-memory record for each client number. A real
 * TDownloadManager is driven on a message-only window of this thread. Clients are either
 * TFakeClient windows in this process, which record what they get, or child runs of
 * download_client.exe and link_manager_host.exe, with a callback through which the test acts while
 * the child runs. The ClientLink fixture builds the manager in SetUp, numbers its clients from a
 * block tied to the process id, and deletes the heartbeat key in TearDown. The DownloadClient
 * tests check only how the client program refuses bad command lines.
 */
#include "download_manager/client_link.h"
#include "platform/module.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "download_manager/test_process.h"
#include "platform/test_messages.h"
#include "platform/test_registry.h"

namespace {

// A window of this thread that records what arrives.
class TWindow {
public:
    // Gets only messages numbered 0xC000 or above, the range of registered window messages.
    // Everything else, and everything while this is empty, goes to DefWindowProc.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> Handler;
    HWND Handle = nullptr;
    // A top-level window also hears broadcasts; a message-only one does not.
    explicit TWindow(bool topLevel = false) {
        // A function-local static, so the class is registered once per process, by the first
        // window made. Windows are then created by class name, so the atom is kept only to force
        // that registration.
        static ATOM atom = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "LinkTestWindow";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        // No WS_VISIBLE and zero size either way. HWND_MESSAGE as parent makes a message-only
        // window, which broadcasts skip. `this` goes in as the creation parameter so Proc can find
        // the object.
        Handle = CreateWindowExA(0, "LinkTestWindow", "", topLevel ? WS_POPUP : 0, 0, 0, 0, 0,
                                 topLevel ? nullptr : HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), this);
    }
    ~TWindow() { DestroyWindow(Handle); }

private:
    // Messages that arrive before WM_NCCREATE find no object in GWLP_USERDATA and go to the
    // default procedure.
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        // WM_NCCREATE is the first message that carries the CREATESTRUCT, so the object pointer is
        // stored here, before any later message needs it.
        if (msg == WM_NCCREATE)
            SetWindowLongPtrA(h, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        if (self && self->Handler && msg >= 0xC000) return self->Handler(msg, w, l);
        return DefWindowProcA(h, msg, w, l);
    }
};

// Fixture shared by the in-process and child-process tests; each test gets a fresh manager, key
// and counters.
class ClientLink : public ::testing::Test {
protected:
    const TLinkMessages& lm = LinkMessages();
    // Heartbeat key under HKEY_CURRENT_USER for this test only; a child finds the manager only
    // when it is given this key.
    std::string key = TestRegistryKey("link");
    // Mapping names are shared by the session: keep clear of other test processes.
    int32_t firstNumber = static_cast<int32_t>(GetCurrentProcessId() % 100000) * 1000 + 1;
    // Declared before `manager` and outliving it, because the manager is built on this window's
    // handle and TearDown frees the manager first.
    TWindow managerWindow;
    std::unique_ptr<TDownloadManager> manager;
    std::vector<TDownloadRequest> requests;
    std::string lastError;
    // Counts every CM_Connect that reaches the manager window, whether or not a client results.
    int connectsSeen = 0;

    void SetUp() override {
        manager = std::make_unique<TDownloadManager>(managerWindow.Handle, key);
        // Numbers start at a block of 1000 picked by process id: for process id 123456, 123456 %
        // 100000 = 23456, so the first number is 23456001.
        manager->NextNumber = firstNumber;
        manager->OnLinkError = [this](const std::string& text) { lastError = text; };
        // Some tests replace this handler to take CM_StartDownload themselves. The `manager` check
        // is needed because tests reset it while messages can still arrive.
        managerWindow.Handler = [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == lm.CM_Connect) ++connectsSeen;
            // No catch here: a link error must not get past WindowMessage.
            if (manager)
                manager->WindowMessage(msg, w, l, [this](const TDownloadRequest& r) { requests.push_back(r); });
            return 0;
        };
    }
    // The manager is freed while its window still exists. Removing the key afterwards leaves no
    // heartbeat for later runs to find.
    void TearDown() override {
        manager.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    }
    // Lets a test forge any heartbeat another process will read. ASSERT_TRUE here ends only this
    // helper, not the test.
    void WriteHeartbeat(int32_t last, int32_t handle) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger("Last time", last);
        reg.WriteInteger("Handle", handle);
    }
};

// A client window in this process that records the manager's messages.
struct TFakeClient {
    TWindow Window;
    // Every registered message the window got, in the order they arrived.
    std::vector<TLinkMessage> Got;
    explicit TFakeClient(bool topLevel = false) : Window(topLevel) {
        Window.Handler = [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            Got.push_back({msg, w, l});
            return 0;
        };
    }
    int Count(UINT msg) const {
        int n = 0;
        // The comparison adds 1 on a match and 0 otherwise.
        for (auto& m : Got) n += m.Msg == msg;
        return n;
    }
};

TEST_F(ClientLink, ClientProcessExchangesRequestsAndHearsBroadcasts) {
    // A first heartbeat so the child can find this manager as soon as it starts.
    manager->Heartbeat(false);
    bool broadcast = false;
    TRun run = RunProgram(
        "download_client.exe",
        "--heartbeat-key \"" + key +
            "\" --listen 5000"
            " --url http://h/a --dest C:\\dl\\a.zip --info \"Pack A\" --extra X1 --vexpath C:\\Vex --subpath sub::a"
            " --flags 5 --url http://h/b --tag 77 --info i::j",
        [&] {
            // The callback can still run after the manager was reset below.
            if (!manager) return;
            manager->Heartbeat(false);
            // Broadcasts go out once, only after both requests were read. Resetting the manager
            // then disconnects the client, which should let it exit.
            if (requests.size() == 2 && !broadcast) {
                broadcast = true;
                manager->BroadcastProxy("proxy.local", 8080);
                manager->BroadcastDownloadFinished();
                manager->BroadcastCloseForUpdate();
                manager.reset();  // tells the client it is disconnected
            }
        });
    EXPECT_EQ(run.ExitCode, 0u) << run.Output;
    ASSERT_EQ(requests.size(), 2u) << run.Output;
    // The first request had no --tag and gets tag 1; the second carries its own 77.
    EXPECT_EQ(requests[0].RequestTag, 1);
    EXPECT_EQ(requests[0].Flags, 5u);
    EXPECT_EQ(requests[0].URL, "http://h/a");
    EXPECT_EQ(requests[0].Destination, "C:\\dl\\a.zip");
    EXPECT_EQ(requests[0].EngineExtra, "X1");
    EXPECT_EQ(requests[0].Info, "Pack A");
    EXPECT_EQ(requests[0].VexPath, "C:\\Vex");
    EXPECT_EQ(requests[0].SubPath, "sub::a");
    EXPECT_EQ(requests[1].RequestTag, 77);
    EXPECT_EQ(requests[1].URL, "http://h/b");
    EXPECT_EQ(requests[1].EngineExtra, "");
    EXPECT_EQ(requests[1].Info, "i::j");
    // The proxy is still empty at connect, since the proxy broadcast comes later.
    EXPECT_TRUE(run.Has("connected number=" + std::to_string(firstNumber) + " proxy_host= proxy_port=0")) << run.Output;
    EXPECT_TRUE(run.Has("released slot=1")) << run.Output;
    EXPECT_TRUE(run.Has("proxy proxy_host=proxy.local proxy_port=8080")) << run.Output;
    EXPECT_TRUE(run.Has("download finished")) << run.Output;
    EXPECT_TRUE(run.Has("close for update")) << run.Output;
    EXPECT_TRUE(run.Has("disconnected")) << run.Output;
}

// The client must not write its next request into the record until the manager has released slot
// 1.
TEST_F(ClientLink, ClientHoldsItsNextRequestUntilTheSlotIsReleased) {
    manager->Heartbeat(false);
    // This manager releases late, from its idle time, as a busy manager might.
    HWND releaseTo = nullptr;
    bool releasedBeforeSecond = false;
    // This handler reads a request but holds back the release. wParam is the client window to read
    // from, and lParam is where the release must go.
    managerWindow.Handler = [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == lm.CM_StartDownload) {
            TDownloadRequest r;
            if (manager->ReadRequest(reinterpret_cast<HWND>(w), r)) requests.push_back(r);
            // True only if the first release happened before the second request arrived, which
            // shows the client waited.
            if (requests.size() == 2) releasedBeforeSecond = releaseTo == nullptr;
            releaseTo = reinterpret_cast<HWND>(l);
            return 0;
        }
        manager->WindowMessage(msg, w, l, nullptr);
        return 0;
    };
    int ticks = 0;
    TRun run = RunProgram(
        "download_client.exe",
        "--heartbeat-key \"" + key + "\" --listen 1500 --url http://h/1 --url http://h/2 --url http://h/3", [&] {
            manager->Heartbeat(false);
            // Releases on every third tick, so the client has to wait.
            if (releaseTo && ++ticks % 3 == 0) {
                HWND to = releaseTo;
                releaseTo = nullptr;
                manager->ReleaseSlot(to, 1);
            }
        });
    ASSERT_EQ(requests.size(), 3u) << run.Output;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(requests[i].URL, "http://h/" + std::to_string(i + 1));
    EXPECT_TRUE(releasedBeforeSecond);
    // The client reports no requests still unsent at exit.
    EXPECT_EQ(run.Output.find("unsent requests"), std::string::npos) << run.Output;
}

// A window that connects twice keeps one record and one number. A client that disconnects and
// connects again gets the next number; numbers are not reused.
TEST_F(ClientLink, SecondConnectCreatesNothingAndReconnectGetsANewNumber) {
    TFakeClient client;
    int connectedEvents = 0;
    manager->OnConnected = [&](TManagerBase*, HWND w) { connectedEvents += w == client.Window.Handle; };
    const WPARAM self = reinterpret_cast<WPARAM>(client.Window.Handle);
    // SendMessageA on this thread runs the handler before it returns, so the checks below see its
    // effects at once.
    SendMessageA(managerWindow.Handle, lm.CM_Connect, self, 0);
    SendMessageA(managerWindow.Handle, lm.CM_Connect, self, 0);
    EXPECT_EQ(manager->Clients.size(), 1u);
    ASSERT_EQ(client.Count(lm.MC_Connected), 1);
    EXPECT_EQ(client.Got[0].WParam, reinterpret_cast<WPARAM>(managerWindow.Handle));
    EXPECT_EQ(client.Got[0].LParam, firstNumber);
    // OnConnected fires for both connects, though only the first made a record and sent
    // MC_Connected.
    EXPECT_EQ(connectedEvents, 2);
    EXPECT_NE(manager->RequestAddress(client.Window.Handle, 1), nullptr);

    SendMessageA(managerWindow.Handle, lm.CM_Disconnect, self, 0);
    EXPECT_TRUE(manager->Clients.empty());
    EXPECT_EQ(manager->RequestAddress(client.Window.Handle, 1), nullptr);
    manager->ConnectClient(client.Window.Handle);
    ASSERT_EQ(client.Count(lm.MC_Connected), 2);
    // firstNumber was used by the first connect, so the reconnect gets firstNumber + 1.
    EXPECT_EQ(client.Got.back().LParam, firstNumber + 1);

    // Freeing the manager says goodbye to every client.
    manager.reset();
    EXPECT_EQ(client.Count(lm.MC_Disconnect), 1);
}

// Each of a, b and c must get the broadcast exactly once. This holds even when a, first in the
// list, disconnects and a new client joins from inside a's handler. The newcomer must get nothing.
TEST_F(ClientLink, BroadcastReachesEveryClientWhenOneLeavesInsideItsHandler) {
    TFakeClient a, b, c, late;
    for (TFakeClient* client : {&b, &c}) manager->ConnectClient(client->Window.Handle);
    // a leaves and late joins from inside a's handler of each broadcast.
    a.Window.Handler = [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        a.Got.push_back({msg, w, l});
        if (msg == lm.MC_SetProxy || msg == lm.MC_DownloadFinished || msg == lm.MC_CloseForUpdate) {
            SendMessageA(managerWindow.Handle, lm.CM_Disconnect, reinterpret_cast<WPARAM>(a.Window.Handle), 0);
            SendMessageA(managerWindow.Handle, lm.CM_Connect, reinterpret_cast<WPARAM>(late.Window.Handle), 0);
        }
        return 0;
    };
    struct Case {
        const char* what;
        UINT msg;
        std::function<void()> broadcast;
    } cases[] = {
        {"proxy", lm.MC_SetProxy, [&] { manager->BroadcastProxy("p", 1); }},
        {"finished", lm.MC_DownloadFinished, [&] { manager->BroadcastDownloadFinished(); }},
        {"close", lm.MC_CloseForUpdate, [&] { manager->BroadcastCloseForUpdate(); }},
    };
    for (auto& k : cases) {
        // Removes `late` from the previous case; on the first pass it is not yet connected.
        manager->ClientDisconnected(late.Window.Handle);
        manager->ConnectClient(a.Window.Handle);  // and to the front of the list
        // a is appended last, so the rotation moves it to the front: [b, c, a] becomes [a, b, c].
        std::rotate(manager->Clients.begin(), manager->Clients.end() - 1, manager->Clients.end());
        ASSERT_EQ(manager->Clients.front()->Window, a.Window.Handle);
        k.broadcast();
        // Counts add up over the cases but are kept per message, so one of each is expected.
        EXPECT_EQ(a.Count(k.msg), 1) << k.what;
        EXPECT_EQ(b.Count(k.msg), 1) << k.what;
        EXPECT_EQ(c.Count(k.msg), 1) << k.what;
        EXPECT_EQ(late.Count(k.msg), 0) << k.what;  // joined after the broadcast began
    }
}

// A request from a window that is not a client is not read. The release still goes to the window
// in lParam, with the manager window in wParam and slot 1 in lParam.
TEST_F(ClientLink, RequestFromUnknownWindowIsNotReadButReleased) {
    TFakeClient stranger;
    const WPARAM self = reinterpret_cast<WPARAM>(stranger.Window.Handle);
    SendMessageA(managerWindow.Handle, lm.CM_StartDownload, self, static_cast<LPARAM>(self));
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(stranger.Count(lm.UM_DataReleased), 1);
    EXPECT_EQ(stranger.Got[0].WParam, reinterpret_cast<WPARAM>(managerWindow.Handle));
    EXPECT_EQ(stranger.Got[0].LParam, 1);
    // A release asked for "every window" goes nowhere.
    TFakeClient bystander(true);
    SendMessageA(managerWindow.Handle, lm.CM_StartDownload, self, reinterpret_cast<LPARAM>(HWND_BROADCAST));
    EXPECT_EQ(bystander.Count(lm.UM_DataReleased), 0);
    EXPECT_EQ(stranger.Count(lm.UM_DataReleased), 1);
    // A window that does not exist is not made a client.
    manager->ConnectClient(reinterpret_cast<HWND>(0x7ffff0));
    EXPECT_TRUE(manager->Clients.empty());
}

// A message for a busy slot waits in Waiting until that slot is released. A message with no slot
// (-1) goes at once. Each release sends only the oldest waiting message.
TEST_F(ClientLink, QueueHoldsMessagesForABusySlotUntilItsRelease) {
    TFakeClient peer;
    TManagerBase base;
    // Stands for the sender's own window.
    base.OwnWindow = peer.Window.Handle;
    base.SlotBusy[1] = true;
    const HWND to = peer.Window.Handle;
    base.SendLinkMessage(to, lm.MC_DownloadFinished, 1, 0, 1);
    base.SendLinkMessage(to, lm.MC_SetProxy, 2, 0, 1);
    base.SendLinkMessage(to, lm.MC_CloseForUpdate, 3, 0, -1);  // no slot: goes at once
    ASSERT_EQ(peer.Got.size(), 1u);
    EXPECT_EQ(base.Waiting.size(), 2u);

    // UM_DataReleased takes the slot in lParam: slot 0 has nothing waiting, and slot 7 does not
    // exist.
    base.HandleLinkMessage({lm.UM_DataReleased, 0, 0});  // other slot: nothing waits for it
    base.HandleLinkMessage({lm.UM_DataReleased, 0, 7});  // no such slot
    EXPECT_EQ(peer.Got.size(), 1u);
    base.HandleLinkMessage({lm.UM_DataReleased, 0, 1});
    // Exactly one message left the queue, even though slot 1 is now free; MC_SetProxy waits for
    // the next release.
    ASSERT_EQ(peer.Got.size(), 2u);
    EXPECT_EQ(peer.Got[1].Msg, lm.MC_DownloadFinished);  // oldest first
    EXPECT_FALSE(base.SlotBusy[1]);
    base.SlotBusy[1] = true;  // a peer marks the slot again when it writes it
    base.HandleLinkMessage({lm.UM_DataReleased, 0, 1});
    EXPECT_EQ(peer.Got.back().Msg, lm.MC_SetProxy);
    EXPECT_TRUE(base.Waiting.empty());
}

// Runs the client's probe against each kind of heartbeat. The probe is expected to report a
// manager only for a fresh tick count with a nonzero window handle.
TEST_F(ClientLink, HeartbeatAsSeenByAnotherProcess) {
    // The heartbeat holds the window handle as an int32, so the expected text uses the same value.
    const int32_t window = static_cast<int32_t>(reinterpret_cast<uintptr_t>(managerWindow.Handle));
    struct Case {
        const char* what;
        std::function<void()> write;
        bool running;
    } cases[] = {
        {"live", [&] { manager->Heartbeat(false); }, true},
        {"stale", [&] { WriteHeartbeat(static_cast<int32_t>(GetTickCount() - 5000), window); }, false},
        {"negative", [&] { WriteHeartbeat(-5, window); }, false},
        {"zero", [&] { WriteHeartbeat(0, window); }, false},
        {"no handle", [&] { WriteHeartbeat(static_cast<int32_t>(GetTickCount()), 0); }, false},
        {"stopped", [&] { manager->Heartbeat(true); }, false},
        {"missing", [&] { RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()); }, false},
    };
    for (auto& c : cases) {
        c.write();
        TRun run = RunProgram("download_client.exe", "--probe --heartbeat-key \"" + key + "\"");
        if (c.running) {
            EXPECT_TRUE(run.Has("manager running handle=" + std::to_string(window))) << c.what << run.Output;
        } else {
            EXPECT_TRUE(run.Has("no manager")) << c.what << ": " << run.Output;
        }
    }
}

// A second manager started while one runs exits with code 0 without connecting to it. Given
// -HANDLE, it hands that client window to the running manager, which then connects it once.
TEST_F(ClientLink, SecondManagerEndsAtOnceAndForwardsOnlyAGivenClient) {
    manager->Heartbeat(false);
    TRun alone = RunProgram("link_manager_host.exe", "--heartbeat-key \"" + key + "\"");
    EXPECT_TRUE(alone.Has("already running")) << alone.Output;
    EXPECT_EQ(alone.ExitCode, 0u);
    // Gives any message the second host might have sent time to arrive before counting.
    PumpMessagesFor(200);
    EXPECT_EQ(connectsSeen, 0);

    TFakeClient client;
    manager->Heartbeat(false);
    TRun forwarding =
        RunProgram("link_manager_host.exe", "--heartbeat-key \"" + key + "\" -HANDLE " +
                                                std::to_string(reinterpret_cast<uintptr_t>(client.Window.Handle)));
    EXPECT_TRUE(forwarding.Has("already running: client forwarded")) << forwarding.Output;
    PumpMessagesUntil([&] { return client.Count(lm.MC_Connected) > 0; }, 2000);
    EXPECT_EQ(connectsSeen, 1);
    EXPECT_EQ(manager->Clients.size(), 1u);
    EXPECT_EQ(client.Count(lm.MC_Connected), 1);
}

TEST_F(ClientLink, ClientStartsAManagerWhenNoneRuns) {
    // With the manager gone, no heartbeat runs under the key, so the client must start the host
    // itself. --first-number makes that host's numbers match firstNumber.
    manager.reset();  // nothing runs under this test's heartbeat key
    TRun run = RunProgram("download_client.exe",
                          "--heartbeat-key \"" + key + "\" --listen 400 --manager \"" + ProgramFolder() +
                              "link_manager_host.exe\" --manager-args \"--heartbeat-key " + key + " --first-number " +
                              std::to_string(firstNumber) + "\" --url http://h/started");
    EXPECT_EQ(run.ExitCode, 0u) << run.Output;
    EXPECT_TRUE(run.Output.find("starting manager") != std::string::npos) << run.Output;
    EXPECT_TRUE(run.Has("connected number=" + std::to_string(firstNumber) + " proxy_host= proxy_port=0")) << run.Output;
    EXPECT_TRUE(run.Has("released slot=1")) << run.Output;
    EXPECT_TRUE(run.Has("download finished")) << run.Output;

    // The started manager ends when its last client leaves and marks the heartbeat stopped.
    int32_t last = 0;
    // Waits up to 3000 ms for the host to write -1 as its last time after its client leaves.
    PumpMessagesUntil([&] { return TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, key, "Last time", last) && last == -1; },
                      3000);
    EXPECT_EQ(last, -1);
}

TEST_F(ClientLink, SharedMemoryErrorsNameTheSystemError) {
    // The process id keeps these mapping names apart from other test runs.
    const std::string base = "QuorvaneLinkTest" + std::to_string(GetCurrentProcessId());
    {
        TSharedMemory m;
        // Error 87 is the system's invalid-parameter code.
        m.SetSize(0);  // a page-file mapping needs a size
        try {
            m.SetHandle(base + "a");
            ADD_FAILURE() << "no error";
        } catch (const ELinkError& e) {
            EXPECT_STREQ(e.what(), "CreateFileMapping failed with error code 87");
        }
        // A failed SetHandle leaves no memory mapped.
        EXPECT_EQ(m.Memory(), nullptr);
    }
    {
        HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, (base + "b").c_str());
        ASSERT_NE(small, nullptr);
        TSharedMemory m;
        // A 1 MiB view cannot fit in the existing 4096-byte mapping.
        m.SetSize(1 << 20);  // larger than the existing mapping
        try {
            m.SetHandle(base + "b");
            ADD_FAILURE() << "no error";
        } catch (const ELinkError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("MapViewOfFile failed with error code ", 0), 0u) << e.what();
            // 37 is the length of "MapViewOfFile failed with error code ", so atoi reads the
            // number after it.
            EXPECT_GT(std::atoi(e.what() + 37), 0) << e.what();
        }
        CloseHandle(small);
    }
    {
        TSharedMemory a, b;
        a.SetSize(64);
        b.SetSize(64);
        a.SetHandle(base + "c");
        // The second object opens the block the first one created, so a write through one shows
        // through the other.
        b.SetHandle(base + "c");  // opens the same block
        a.Memory()[10] = 42;
        EXPECT_EQ(b.Memory()[10], 42);
        uint8_t* before = b.Memory();
        // A repeated name keeps the view already mapped.
        b.SetHandle(base + "c");  // same name: nothing changes
        EXPECT_EQ(b.Memory(), before);
    }
}

// When the client's record cannot be created, the error goes to OnLinkError. No client is added,
// NextNumber stays, and the client gets no MC_Connected. Once the name is free, the same number
// works.
TEST_F(ClientLink, FailedMappingAddsNoClientAndKeepsTheNumber) {
    // Another object already holds the name the next client's record needs.
    HANDLE squatter = CreateEventA(nullptr, FALSE, FALSE, SharedMemoryName(firstNumber).c_str());
    ASSERT_NE(squatter, nullptr);
    TFakeClient client;
    SendMessageA(managerWindow.Handle, lm.CM_Connect, reinterpret_cast<WPARAM>(client.Window.Handle), 0);
    // rfind at position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(lastError.rfind("CreateFileMapping failed with error code ", 0), 0u) << lastError;
    EXPECT_TRUE(manager->Clients.empty());
    EXPECT_EQ(manager->NextNumber, firstNumber);
    EXPECT_EQ(client.Count(lm.MC_Connected), 0);
    CloseHandle(squatter);
    manager->ConnectClient(client.Window.Handle);
    ASSERT_EQ(client.Count(lm.MC_Connected), 1);
    EXPECT_EQ(client.Got.back().LParam, firstNumber);
}

// The same failure inside a host process is logged, and the host still serves the client's next
// connect.
TEST_F(ClientLink, FailedMappingInAManagerProcessIsReportedAndTheLinkGoesOn) {
    manager.reset();
    HANDLE squatter = CreateEventA(nullptr, FALSE, FALSE, SharedMemoryName(firstNumber).c_str());
    ASSERT_NE(squatter, nullptr);
    TFakeClient client;
    const WPARAM self = reinterpret_cast<WPARAM>(client.Window.Handle);
    // 0 until the host's heartbeat is seen, 1 once the steps below have run, and 2 when the retry
    // connected the client.
    int step = 0;
    TRun run = RunProgram("link_manager_host.exe",
                          "--heartbeat-key \"" + key + "\" --first-number " + std::to_string(firstNumber), [&] {
                              int32_t last;
                              HWND host;
                              // The whole sequence runs on one tick only, the first one at which
                              // the host is seen running.
                              if (step > 0 || !ManagerRunning(last, host, key)) return;
                              step = 1;
                              SendMessageA(host, lm.CM_Connect, self, 0);  // the host cannot create the record
                              CloseHandle(squatter);
                              squatter = nullptr;
                              SendMessageA(host, lm.CM_Connect, self, 0);
                              // Before the retry the client has no MC_Connected, so a count of 1
                              // means the retry connected it.
                              if (client.Count(lm.MC_Connected) == 1) step = 2;
                              SendMessageA(host, lm.CM_Disconnect, self, 0);  // the host ends with its last client
                          });
    // Still held if the callback never reached its steps.
    if (squatter) CloseHandle(squatter);
    EXPECT_EQ(run.ExitCode, 0u) << run.Output;
    EXPECT_TRUE(run.Output.find("error CreateFileMapping failed with error code ") != std::string::npos) << run.Output;
    EXPECT_EQ(step, 2) << run.Output;
    ASSERT_EQ(client.Count(lm.MC_Connected), 1);
    EXPECT_EQ(client.Got[0].LParam, firstNumber);  // the failed connect took no number
    EXPECT_TRUE(run.Has("manager ended")) << run.Output;
}

}  // namespace

namespace {

// Each bad command line must give exit code 2 and output that starts with the usage line. The
// cases are an unknown option, --dest without --url, --url without a value, a non-numeric flag, a
// negative --listen, and a tag beyond int32.
TEST(DownloadClient, BadArgumentsGetTheUsageLine) {
    const char* cases[] = {"--bogus",     "--dest C:\\x",
                           "--url",       "--url http://h --flags x",
                           "--listen -1", "--url http://h --tag 99999999999"};
    for (const char* args : cases) {
        TRun run = RunProgram("download_client.exe", args);
        EXPECT_EQ(run.ExitCode, 2u) << args;
        EXPECT_EQ(run.Output.rfind("usage: download_client", 0), 0u) << args << ": " << run.Output;
    }
}

// The client refuses, with exit code 2, requests whose fields do not fit the record. The message
// starts with the 1-based number of the request at fault.
TEST(DownloadClient, RequestsTheRecordCannotCarryAreRefused) {
    const std::string full(LinkTextMax, 'u');
    struct Case {
        std::string args, problem;
    } cases[] = {
        {"--url " + full + "u", "request 1: url longer than 1024 characters"},
        {"--url h --url h --info " + full.substr(3) + " --extra ab", "request 2: extra and info longer"},
        {"--url h --subpath " + full + "s", "request 1: vexpath and subpath longer"},
        {"--url h --vexpath a::b", "request 1: extra and vexpath cannot hold"},
        {"--url h --vexpath D: --subpath x", "request 1: vexpath cannot end in ':'"},
        {"--url h --url h --extra C: --info i", "request 2: extra cannot end in ':'"},
    };
    for (auto& c : cases) {
        TRun run = RunProgram("download_client.exe", c.args);
        EXPECT_EQ(run.ExitCode, 2u) << c.problem;
        EXPECT_EQ(run.Output.rfind(c.problem, 0), 0u) << c.problem << ": " << run.Output;
    }
}

}  // namespace
