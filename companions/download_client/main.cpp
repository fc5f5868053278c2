// Command-line client of the download manager: connects over the message link,
// hands over download requests and reports every message it hears.
#include "download_manager/client_link.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every line is flushed as soon as it is printed, so a reader on a pipe sees each event when it
// happens.
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// This integer form is used in reports and in the -HANDLE argument.
unsigned long long HandleValue(HWND h) { return reinterpret_cast<uintptr_t>(h); }

struct TOptions {
    std::vector<TDownloadRequest> Requests;
    DWORD ListenMs = 1000;
    DWORD ConnectTimeoutMs = 5000;
    std::string Manager;
    std::string ManagerArgs;
    // The :: picks the global key, because this member's name hides it.
    std::string HeartbeatKey = ::HeartbeatKey;
    bool Probe = false;
};

const char* const Usage =
    "usage: download_client [--probe] [--heartbeat-key KEY] [--manager PROGRAM]\n"
    "                       [--manager-args TEXT] [--listen MS]\n"
    "                       [--connect-timeout MS] {--url URL [--dest PATH] [--info TEXT] [--extra TEXT]\n"
    "                       [--vexpath FOLDER] [--subpath PATH] [--flags N] [--tag N]}...";

bool ParseNumber(const char* text, long long low, long long high, long long& out) {
    // Without this, strtoll on "" would leave end at the terminator and accept 0.
    if (!*text) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-0 octal. The whole text must be used, and both
    // bounds are inclusive.
    out = std::strtoll(text, &end, 0);
    return *end == '\0' && out >= low && out <= high;
}

bool ParseOptions(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--probe") {
            o.Probe = true;
            continue;
        }
        // Every option except --probe takes a value, so a trailing option with no value fails.
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        long long n = 0;
        if (a == "--url") {
            o.Requests.emplace_back();
            o.Requests.back().URL = v;
            // The default tag is the request's 1-based position, and a later --tag replaces it.
            o.Requests.back().RequestTag = static_cast<int32_t>(o.Requests.size());
        } else if (a == "--listen" || a == "--connect-timeout") {
            if (!ParseNumber(v, 0, 600000, n)) return false;
            (a == "--listen" ? o.ListenMs : o.ConnectTimeoutMs) = static_cast<DWORD>(n);
        } else if (a == "--manager-args") {
            o.ManagerArgs = v;
        } else if (a == "--manager") {
            o.Manager = v;
        } else if (a == "--heartbeat-key") {
            o.HeartbeatKey = v;
        } else {
            // Fields and a --flags or --tag value that does not parse fall through to the final
            // else and fail.
            if (o.Requests.empty()) return false;  // request fields follow their --url
            TDownloadRequest& r = o.Requests.back();
            if (a == "--dest")
                r.Destination = v;
            else if (a == "--info")
                r.Info = v;
            else if (a == "--extra")
                r.EngineExtra = v;
            else if (a == "--vexpath")
                r.VexPath = v;
            else if (a == "--subpath")
                r.SubPath = v;
            else if (a == "--flags" && ParseNumber(v, 0, 0xFFFFFFFFll, n))
                r.Flags = static_cast<uint32_t>(n);
            else if (a == "--tag" && ParseNumber(v, INT32_MIN, INT32_MAX, n))
                r.RequestTag = static_cast<int32_t>(n);
            else
                return false;
        }
    }
    // The options fail only when there is nothing to do: no probe, no requests and a zero listen
    // time.
    return o.Probe || !o.Requests.empty() || o.ListenMs > 0;
}

// Texts the shared record cannot carry whole are refused rather than cut short.
bool RequestFits(const TDownloadRequest& r, std::string& problem) {
    // Extra and info travel joined with "::", as do vexpath and subpath, so each joined text must
    // fit in LinkTextMax.
    const struct {
        const char* name;
        std::string text;
    } fields[] = {
        {"url", r.URL},
        {"dest", r.Destination},
        {"extra and info", JoinWithDoubleColon(r.EngineExtra, r.Info)},
        {"vexpath and subpath", JoinWithDoubleColon(r.VexPath, r.SubPath)},
    };
    for (const auto& f : fields)
        if (f.text.size() > LinkTextMax) {
            problem = std::string(f.name) + " longer than " + std::to_string(LinkTextMax) + " characters";
            return false;
        }
    // A "::" inside the first part would be read as the separator.
    if (r.EngineExtra.find("::") != std::string::npos || r.VexPath.find("::") != std::string::npos) {
        problem = "extra and vexpath cannot hold \"::\"";
        return false;
    }
    // The manager would read "D:" + "::" + "x" as "D" and ":x".
    const struct {
        const char* name;
        const std::string& text;
    } firsts[] = {{"extra", r.EngineExtra}, {"vexpath", r.VexPath}};
    for (const auto& f : firsts)
        if (!FirstPartJoinable(f.text)) {
            problem = std::string(f.name) + " cannot end in ':' (the manager would read it cut short)";
            return false;
        }
    return true;
}

// Overrides the base link's connect, disconnect, send and message hooks. The Connected, Ended and
// Failed flags are what main's pumps wait on.
class TLinkClient : public TManagerBase {
public:
    std::vector<TDownloadRequest> Pending;  // oldest first; written when slot 1 is free
    TSharedMemory Memory;
    // This is the process id of a manager this program launched. It stays 0 when a running manager
    // was found instead.
    DWORD StartedManagerProcess = 0;
    HWND ExpectedManager = nullptr;
    bool Connected = false;
    bool Ended = false;
    bool Failed = false;

    // Returns null until ClientConnected has given the record its memory.
    uint8_t* Slot(int slot) { return Memory.Memory() ? Memory.Memory() + SlotOffset(slot) : nullptr; }

    // Only the manager we found or started may connect us.
    bool TrustedManager(HWND window) const {
        // With a running manager found, only that exact window is accepted. With one started here,
        // any window of its process is accepted.
        if (!window || !IsWindow(window)) return false;
        if (window == ExpectedManager) return true;
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        return StartedManagerProcess != 0 && pid == StartedManagerProcess;
    }

    // A second connect is ignored. A mapping error sets Failed, which ends the connect pump, and
    // main then exits with 4.
    void ClientConnected(HWND window, int32_t number) override {
        if (Connected || !TrustedManager(window)) {
            Say("ignored connect from %llu", HandleValue(window));
            return;
        }
        try {
            Memory.SetSize(static_cast<int>(LinkRecordSize));
            Memory.SetHandle(SharedMemoryName(number));
        } catch (const ELinkError& e) {
            Say("error %s", e.what());
            Failed = true;
            return;
        }
        ManagerWindow = window;
        Connected = true;
        // The record's slot 0 carries the proxy settings, which are reported on connect.
        TProxySettings proxy = ReadProxySlot(Slot(0));
        Say("connected number=%ld proxy_host=%s proxy_port=%ld", static_cast<long>(number), proxy.Host.c_str(),
            static_cast<long>(proxy.Port));
        TManagerBase::ClientConnected(window, number);
    }

    // Only the connected manager can end the session. Ended stops the listen pump.
    void ClientDisconnected(HWND window) override {
        if (!Connected || window != ManagerWindow) return;
        Say("disconnected");
        Connected = false;
        Ended = true;
        TManagerBase::ClientDisconnected(window);
    }

    LRESULT SendLinkMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int32_t slot) override {
        // Only a start-download on a free slot is handled here. Anything else goes to the base.
        if (message != LinkMessages().CM_StartDownload || !SlotFree(slot)) {
            return TManagerBase::SendLinkMessage(window, message, wParam, lParam, slot);
        }
        // Returns 0 without sending when nothing is pending or the record has no memory.
        if (Pending.empty() || !Slot(1)) return 0;
        TDownloadRequest r = Pending.front();
        Pending.erase(Pending.begin());
        // The oldest request goes into slot 1, which is marked busy before the synchronous send.
        WriteRequestSlot(Slot(1), r);
        SlotBusy[1] = true;
        Say("sending request tag=%ld", static_cast<long>(r.RequestTag));
        return SendMessageA(window, message, wParam, lParam);
    }

    LRESULT HandleLinkMessage(const TLinkMessage& m) override {
        const TLinkMessages& lm = LinkMessages();
        // A message counts as the manager's only while connected and only when its wParam names
        // the manager window.
        const bool fromManager = Connected && reinterpret_cast<HWND>(m.WParam) == ManagerWindow;
        if (m.Msg == lm.MC_SetProxy) {
            if (!fromManager) return 0;
            TProxySettings proxy = ReadProxySlot(Slot(0));
            Say("proxy proxy_host=%s proxy_port=%ld", proxy.Host.c_str(), static_cast<long>(proxy.Port));
            // Slot 0 is handed back to the manager once its proxy settings have been read.
            ReleaseSlot(ManagerWindow, 0);
            return 0;
        }
        if (m.Msg == lm.MC_DownloadFinished) {
            // Finished and close-for-update are only reported. They never reach the base.
            if (fromManager) Say("download finished");
            return 0;
        }
        if (m.Msg == lm.MC_CloseForUpdate) {
            if (Connected) Say("close for update");
            return 0;
        }
        // A release from anyone else is dropped. The manager's release is reported and then passed
        // on to the base.
        if (m.Msg == lm.UM_DataReleased) {
            if (!fromManager) return 0;
            Say("released slot=%ld", static_cast<long>(m.LParam));
        }
        return TManagerBase::HandleLinkMessage(m);
    }
};

// The window procedure reaches the client through this pointer. It is null before setup and after
// teardown, so link messages then go to DefWindowProcA.
TLinkClient* Client = nullptr;

LRESULT CALLBACK ClientWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Client && LinkMessages().IsLinkMessage(msg)) return Client->HandleLinkMessage({msg, wParam, lParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Pumps messages until the deadline or until done() holds.
template <typename F>
void Pump(DWORD ms, F done) {
    // Drains the queue, tests done(), then sleeps until new input arrives or the time runs out.
    // The unsigned subtraction also handles tick-count wrap.
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (done()) return;
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
}

std::string DefaultManager() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A failed or truncated path gives an empty string, so the bare file name is returned.
    std::string p(path, n < MAX_PATH ? n : 0);
    size_t cut = p.find_last_of("\\/");
    return (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) + "VexDownloadManager.exe";
}

bool StartManager(const std::string& program, const std::string& extra, HWND own, DWORD& pid) {
    // The command line is the quoted program, -HANDLE with this window's number, then the extra
    // text verbatim.
    std::string cmd = "\"" + program + "\" -HANDLE " + std::to_string(HandleValue(own));
    if (!extra.empty()) cmd += " " + extra;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA needs a writable command line.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    pid = pi.dwProcessId;
    // Both handles are closed at once. Only the pid is kept, for TrustedManager.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

}  // namespace

// Exit codes: 2 for bad options or requests, 1 or 0 for a probe, 3 when the window, launch or
// connection fails, 4 for a mapping error, and 0 otherwise.
int main(int argc, char** argv) {
    TOptions o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }
    for (size_t i = 0; i < o.Requests.size(); ++i) {
        std::string problem;
        if (!RequestFits(o.Requests[i], problem)) {
            std::fprintf(stderr, "request %lu: %s\n%s\n", static_cast<unsigned long>(i + 1), problem.c_str(), Usage);
            return 2;
        }
    }
    int32_t lastTime;
    HWND running;
    const bool found = ManagerRunning(lastTime, running, o.HeartbeatKey);
    if (o.Probe) {
        if (found)
            Say("manager running handle=%llu", HandleValue(running));
        else
            Say("no manager");
        return found ? 0 : 1;
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = ClientWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VexDownloadClientWindow";
    RegisterClassA(&wc);
    // HWND_MESSAGE makes a message-only window: it can receive link messages but is never shown.
    HWND own = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!own) {
        std::fprintf(stderr, "cannot create a window (error %lu)\n", GetLastError());
        return 3;
    }
    TLinkClient client;
    Client = &client;
    client.OwnWindow = own;
    client.Pending = o.Requests;

    if (found) {
        client.ExpectedManager = running;
        // The connect is sent here, and the manager's answer is handled while the pump below runs.
        SendMessageA(running, LinkMessages().CM_Connect, reinterpret_cast<WPARAM>(own), 0);
    } else {
        std::string program = o.Manager.empty() ? DefaultManager() : o.Manager;
        Say("starting manager %s", program.c_str());
        if (!StartManager(program, o.ManagerArgs, own, client.StartedManagerProcess)) {
            Say("error cannot start the manager (error %lu)", GetLastError());
            return 3;
        }
    }
    // The wait ends on a connection, a mapping error or a disconnect, or when the connect timeout
    // expires.
    Pump(o.ConnectTimeoutMs, [&] { return client.Connected || client.Failed || client.Ended; });
    if (!client.Connected) {
        if (!client.Failed) Say("error no connection");
        Client = nullptr;
        DestroyWindow(own);
        return client.Failed ? 4 : 3;
    }

    // The count is taken first, because each send removes one pending request. A request that is
    // not sent, for example because its slot is busy, is reported as unsent later.
    const size_t count = client.Pending.size();
    for (size_t i = 0; i < count && client.Connected; ++i) {
        LRESULT r = client.SendLinkMessage(client.ManagerWindow, LinkMessages().CM_StartDownload,
                                           reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(own), 1);
        (void)r;
    }
    // Replies are reported until the manager disconnects or the listen time runs out.
    Pump(o.ListenMs, [&] { return client.Ended; });
    if (client.Connected) {
        if (!client.Pending.empty()) Say("unsent requests=%lu", static_cast<unsigned long>(client.Pending.size()));
        // The disconnect is sent only while still connected.
        SendMessageA(client.ManagerWindow, LinkMessages().CM_Disconnect, reinterpret_cast<WPARAM>(own), 0);
    }
    // The client is detached before the window and the client go away.
    Client = nullptr;
    DestroyWindow(own);
    return 0;
}
