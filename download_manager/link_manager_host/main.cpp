// A stand-in manager process for link tests and demos: the real start-up routine,
// heartbeat and link handling, with every request printed instead of downloaded.
#include "download_manager/client_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Holds a value only while the manager object exists. HostWndProc checks it, so messages that
// arrive before creation or after it is cleared at shutdown fall through to DefWindowProcA.
TDownloadManager* Manager = nullptr;
// Set by the first OnConnected call. After that, the main loop ends as soon as the manager's
// client list is empty.
bool HadClient = false;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void PrintRequest(const TDownloadRequest& r) {
    Say("request tag=" + std::to_string(r.RequestTag) + " flags=" + std::to_string(r.Flags) + " url=" + r.URL +
        " dest=" + r.Destination + " extra=" + r.EngineExtra + " info=" + r.Info + " vexpath=" + r.VexPath +
        " subpath=" + r.SubPath);
    // The posted WM_APP comes back through HostWndProc, which answers with
    // BroadcastDownloadFinished. As a result, each printed request is reported to clients as
    // finished once the window handles that message.
    PostMessageA(Manager->ManagerWindow, WM_APP, 0, 0);
}

LRESULT CALLBACK HostWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The 250 ms timer set in main drives the heartbeat. Other messages go to WindowMessage first,
    // and only those it does not claim reach the WM_APP branch or the default procedure.
    if (msg == WM_TIMER && Manager) {
        Manager->Heartbeat(false);
        return 0;
    }
    if (Manager && Manager->WindowMessage(msg, wParam, lParam, PrintRequest)) return 0;
    if (msg == WM_APP && Manager) {
        Manager->BroadcastDownloadFinished();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    std::string key = HeartbeatKey;
    DWORD lifetime = 10000;
    int32_t firstNumber = 1;
    // The bound i + 1 < argc means a flag in last place has no value and is ignored. Any other
    // argument, including -HANDLE and its value, is skipped here and read by ParseHandleArgument
    // instead.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--heartbeat-key") == 0)
            key = argv[++i];
        else if (std::strcmp(argv[i], "--first-number") == 0)
            firstNumber = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--lifetime") == 0)
            lifetime = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
    }
    HWND client = reinterpret_cast<HWND>(ParseHandleArgument(argc, argv));
    // If another manager is already running, the process exits with 0 before creating any window.
    // The printed line says whether a client handle was passed on.
    if (ManagerStartup(client, key) == TManagerStartup::EndAlreadyRunning) {
        Say(client ? "already running: client forwarded" : "already running");
        return 0;
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = HostWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VexDownloadLinkHost";
    RegisterClassA(&wc);
    // HWND_MESSAGE makes a message-only window. It receives posted messages and timer ticks but is
    // never shown.
    HWND own = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!own) return 3;
    auto manager = std::make_unique<TDownloadManager>(own, key);
    Manager = manager.get();
    manager->NextNumber = firstNumber;
    manager->OnConnected = [](TManagerBase*, HWND) { HadClient = true; };
    manager->OnLinkError = [](const std::string& text) { Say("error " + text); };
    // One heartbeat is sent before the timer starts, so the manager counts as running as soon as
    // its window exists rather than after the first 250 ms tick.
    manager->Heartbeat(false);
    SetTimer(own, 1, 250, nullptr);
    Say("manager window=" + std::to_string(reinterpret_cast<uintptr_t>(own)));
    if (client) {
        try {
            // A failed connection throws ELinkError. It is printed through the same OnLinkError
            // handler as other link errors, and the host then runs until a client leaves or the
            // lifetime ends.
            manager->ConnectClient(client);
        } catch (const ELinkError& e) {
            manager->OnLinkError(e.what());
        }
    }

    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (HadClient && manager->Clients.empty()) break;  // the last client left
        // Unsigned DWORD subtraction keeps elapsed correct across a GetTickCount wrap. The wait
        // below sleeps at most for the remaining lifetime, or until any input arrives.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= lifetime) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, lifetime - elapsed, QS_ALLINPUT);
    }
    KillTimer(own, 1);
    // The final Heartbeat(true) runs while the window and manager still exist. Manager is cleared
    // before the reset, so HostWndProc no longer passes messages to the manager once it is being
    // destroyed.
    manager->Heartbeat(true);
    Manager = nullptr;
    manager.reset();
    DestroyWindow(own);
    Say("manager ended");
    return 0;
}
