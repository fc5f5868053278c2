/*
 * Links one download manager to its client windows through registered window messages, with a
 * page-file mapping per client that holds record slots 0 and 1. A connecting client gets a record,
 * a number and an MC_Connected reply. Its download request arrives as CM_StartDownload, is read
 * from slot 1, and slot 1 is then released back to it. A message tied to a busy slot waits in a
 * queue until UM_DataReleased frees that slot. A registry heartbeat stores the manager window and
 * the tick count, which a starting process reads to forward its client to a running manager.
 */
#include "download_manager/client_link.h"

#include "platform/registry.h"

#include <algorithm>

const char* const HeartbeatKey = "Software\\Quorvane\\Shared\\Downloader manager";

bool TLinkMessages::IsLinkMessage(UINT msg) const {
    // RegisterWindowMessageA returns 0 on failure, so zero is rejected first; otherwise message 0
    // would match every name whose registration failed.
    return msg != 0 && (msg == CM_Connect || msg == CM_Disconnect || msg == CM_StartDownload || msg == MC_Connected ||
                        msg == MC_Disconnect || msg == MC_SetProxy || msg == MC_DownloadFinished ||
                        msg == MC_CloseForUpdate || msg == UM_DataReleased);
}

const TLinkMessages& LinkMessages() {
    // A function-local static is built once, on the first call. Each process that registers the
    // same names gets the same numbers, which lets the manager and its clients read each other's
    // messages.
    static const TLinkMessages messages = {
        RegisterWindowMessageA("VexD_CM_Connect"),          RegisterWindowMessageA("VexD_CM_Disconnect"),
        RegisterWindowMessageA("VexD_CM_StartDownload"),    RegisterWindowMessageA("VexD_MC_Connected"),
        RegisterWindowMessageA("VexD_MC_Disconnect"),       RegisterWindowMessageA("VexD_MC_SetProxy"),
        RegisterWindowMessageA("VexD_MC_DownloadFinished"), RegisterWindowMessageA("VexD_MC_CloseForUpdate"),
        RegisterWindowMessageA("VexD_UM_DataReleased"),
    };
    return messages;
}

// Number 3 gives "VexDownloadSharedMemoryFile3.mem"; ClientConnected sends that same number in
// MC_Connected's lParam.
std::string SharedMemoryName(int32_t number) { return "VexDownloadSharedMemoryFile" + std::to_string(number) + ".mem"; }

// ---- TSharedMemory ----

TSharedMemory::~TSharedMemory() { Close(); }

void TSharedMemory::Close() {
    // The view is unmapped before its mapping handle is closed. Both pointers are cleared, so a
    // later Close, such as the one in the destructor, does nothing.
    if (FMemory) UnmapViewOfFile(FMemory);
    if (FMapping) CloseHandle(FMapping);
    FMemory = nullptr;
    FMapping = nullptr;
}

void TSharedMemory::SetHandle(const std::string& name) {
    // The same name keeps the current mapping. For a new name, the old mapping is closed and FName
    // cleared first, so a failure below leaves no name recorded and a retry with that name is not
    // skipped.
    if (name == FName) return;
    Close();
    FName.clear();
    // A mapping of that name that already exists is opened first; otherwise a new one is created
    // with FSize bytes.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (!mapping)
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0,
                                     static_cast<DWORD>(FSize), name.c_str());
    if (!mapping) throw ELinkError("CreateFileMapping failed with error code " + std::to_string(GetLastError()));
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(FSize));
    if (!view) {
        // The error code is taken before CloseHandle, which could overwrite it.
        DWORD error = GetLastError();
        CloseHandle(mapping);
        throw ELinkError("MapViewOfFile failed with error code " + std::to_string(error));
    }
    FMapping = mapping;
    FMemory = static_cast<uint8_t*>(view);
    FName = name;
}

// ---- TManagerBase ----

void TManagerBase::ClientDisconnected(HWND window) {
    if (OnDisconnected) OnDisconnected(this, window);
}

void TManagerBase::ClientConnected(HWND window, int32_t) {
    if (OnConnected) OnConnected(this, window);
}

LRESULT TManagerBase::SendLinkMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int32_t slot) {
    // A negative slot, an invalid slot or a slot that is not busy means the message goes at once;
    // SendMessageA waits until the target's window procedure returns. A busy slot's message is
    // queued instead, and 0 is returned.
    if (slot < 0 || SlotFree(slot)) return SendMessageA(window, message, wParam, lParam);
    QueueMessage(slot, window, message, wParam, lParam);
    return 0;
}

// A number other than 0 or 1 counts as free, so SendLinkMessage sends it at once rather than
// queueing it.
bool TManagerBase::SlotFree(int32_t slot) { return !ValidSlot(slot) || !SlotBusy[slot]; }

void TManagerBase::QueueMessage(int32_t slot, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Appending at the back lets SendWaiting, which takes the first match, send the messages of
    // one slot in their queued order.
    Waiting.push_back({slot, window, message, wParam, lParam});
}

void TManagerBase::ReleaseSlot(HWND window, int32_t slot) {
    // The peer names the target; a broadcast handle would send to every window of the desktop.
    if (!IsWindow(window)) return;
    // wParam names this side's window and lParam the released slot, the layout HandleLinkMessage
    // reads for UM_DataReleased.
    SendMessageA(window, LinkMessages().UM_DataReleased, reinterpret_cast<WPARAM>(OwnWindow), slot);
}

void TManagerBase::SendWaiting(int32_t slot) {
    auto it = std::find_if(Waiting.begin(), Waiting.end(), [&](const TWaitingMessage& m) { return m.Slot == slot; });
    if (it == Waiting.end()) return;
    // The entry is copied and erased before sending, because the send can run handlers that change
    // Waiting. If the slot is busy again, the message is queued once more at the back.
    TWaitingMessage m = *it;
    Waiting.erase(it);
    SendLinkMessage(m.Window, m.Message, m.WParam, m.LParam, m.Slot);
}

LRESULT TManagerBase::HandleLinkMessage(const TLinkMessage& message) {
    const TLinkMessages& lm = LinkMessages();
    const UINT msg = message.Msg;
    if (msg == lm.CM_StartDownload) return 0;
    if (msg == lm.CM_Connect || msg == lm.MC_Connected) {
        // wParam carries the peer's window and lParam its number.
        ClientConnected(reinterpret_cast<HWND>(message.WParam), static_cast<int32_t>(message.LParam));
    } else if (msg == lm.CM_Disconnect || msg == lm.MC_Disconnect) {
        ClientDisconnected(reinterpret_cast<HWND>(message.WParam));
    } else if (msg == lm.UM_DataReleased) {
        const auto slot = static_cast<int32_t>(message.LParam);
        if (ValidSlot(slot)) {  // the slot number comes from another process
            SlotBusy[slot] = false;
            SendWaiting(slot);
        }
    }
    return 0;
}

// ---- TDownloadManager ----

TDownloadManager::TDownloadManager(HWND managerWindow, std::string heartbeatKey)
    : HeartbeatKeyPath(std::move(heartbeatKey)) {
    OwnWindow = managerWindow;
    ManagerWindow = managerWindow;
}

TDownloadManager::~TDownloadManager() {
    const UINT disconnect = LinkMessages().MC_Disconnect;
    while (!Clients.empty()) {
        // Each client is taken out of Clients before its MC_Disconnect is sent, so handlers that
        // run during the send no longer find it. Its mapping closes after the send, when the
        // pointer leaves scope.
        std::unique_ptr<TClient> client = std::move(Clients.front());
        Clients.erase(Clients.begin());
        SendMessageA(client->Window, disconnect, reinterpret_cast<WPARAM>(ManagerWindow), 0);
    }
    Waiting.clear();
}

TClient* TDownloadManager::FindClient(HWND window) const {
    for (auto& c : Clients)
        if (c->Window == window) return c.get();
    return nullptr;
}

void TDownloadManager::ClientDisconnected(HWND window) {
    auto it = std::find_if(Clients.begin(), Clients.end(), [&](const auto& c) { return c->Window == window; });
    // Erasing the record destroys its TSharedMemory and so unmaps the view. The base event is
    // raised even for a window that had no record.
    if (it != Clients.end()) Clients.erase(it);
    TManagerBase::ClientDisconnected(window);
}

void TDownloadManager::ClientConnected(HWND window, int32_t number) {
    // A handle that names no window would hold a record for nobody until shutdown.
    if (!FindClient(window) && IsWindow(window)) {
        auto client = std::make_unique<TClient>();
        client->Window = window;
        client->Memory = std::make_unique<TSharedMemory>();
        // The size must be set before SetHandle, which creates and views the mapping with the size
        // stored at that moment.
        client->Memory->SetSize(static_cast<int>(LinkRecordSize));
        client->Memory->SetHandle(SharedMemoryName(NextNumber));  // throws: nothing added
        Clients.push_back(std::move(client));
        // NextNumber advances only after the record is stored, so a throw leaves the number
        // unused; the first client gets 1 and the next gets 2.
        const int32_t assigned = NextNumber++;
        // The record is already in Clients, so messages the client sends during this call can find
        // it.
        SendMessageA(window, LinkMessages().MC_Connected, reinterpret_cast<WPARAM>(ManagerWindow), assigned);
    }
    // OnConnected is raised for repeated connects as well.
    TManagerBase::ClientConnected(window, number);
}

LRESULT TDownloadManager::HandleLinkMessage(const TLinkMessage& message) {
    // Slot 1 is released to the window in lParam; WindowMessage has already read the request out
    // of it.
    if (message.Msg == LinkMessages().CM_StartDownload) ReleaseSlot(reinterpret_cast<HWND>(message.LParam), 1);
    return TManagerBase::HandleLinkMessage(message);
}

void TDownloadManager::ConnectClient(HWND window) {
    HandleLinkMessage({LinkMessages().CM_Connect, reinterpret_cast<WPARAM>(window), 0});
}

uint8_t* TDownloadManager::RequestAddress(HWND window, int32_t slot) const {
    TClient* client = FindClient(window);
    // Returns null for an unknown window, a slot other than 0 or 1, or a record that was never
    // mapped.
    if (!client || !ValidSlot(slot) || !client->Memory->Memory()) return nullptr;
    return client->Memory->Memory() + SlotOffset(slot);
}

bool TDownloadManager::ReadRequest(HWND window, TDownloadRequest& request) const {
    const uint8_t* slot = RequestAddress(window, 1);
    if (!slot) return false;
    request = ReadRequestSlot(slot);
    return true;
}

std::vector<HWND> TDownloadManager::ClientWindows() const {
    std::vector<HWND> windows;
    windows.reserve(Clients.size());
    for (auto& c : Clients) windows.push_back(c->Window);
    return windows;
}

// A client may disconnect (or others connect) from inside its handler of a broadcast,
// so each goes to the clients of the start that are still connected when their turn comes.
void TDownloadManager::BroadcastProxy(const std::string& host, int32_t port) {
    const UINT msg = LinkMessages().MC_SetProxy;
    for (HWND window : ClientWindows()) {
        TClient* c = FindClient(window);
        if (!c || !c->Memory->Memory()) continue;
        WriteProxySlot(c->Memory->Memory() + SlotOffset(0), host, port);
        // The proxy goes through slot 0, so this send is queued while slot 0 is busy.
        SendLinkMessage(window, msg, reinterpret_cast<WPARAM>(ManagerWindow), 0, 0);
    }
}

void TDownloadManager::BroadcastDownloadFinished() {
    const UINT msg = LinkMessages().MC_DownloadFinished;
    for (HWND window : ClientWindows())
        if (FindClient(window)) SendLinkMessage(window, msg, reinterpret_cast<WPARAM>(ManagerWindow), 0, -1);
}

void TDownloadManager::BroadcastCloseForUpdate() {
    const UINT msg = LinkMessages().MC_CloseForUpdate;
    for (HWND window : ClientWindows())
        if (FindClient(window)) SendLinkMessage(window, msg, 0, 0, -1);
}

// Window handles have 32 significant bits in 32- and 64-bit processes alike (the system
// sign-extends them), so a manager and a client of either kind read the same number.
int32_t HandleToRegistry(HWND window) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(window)); }
HWND HandleFromRegistry(int32_t value) { return reinterpret_cast<HWND>(static_cast<intptr_t>(value)); }

void TDownloadManager::Heartbeat(bool stop) {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(HeartbeatKeyPath, true)) return;
    // Stopping writes -1 and handle 0; ManagerRunning treats a zero handle as no manager, whatever
    // the time.
    reg.WriteInteger("Last time", stop ? -1 : static_cast<int32_t>(GetTickCount()));
    reg.WriteInteger("Handle", stop ? 0 : HandleToRegistry(ManagerWindow));
}

bool TDownloadManager::WindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                     const std::function<void(const TDownloadRequest&)>& addDownload) {
    const TLinkMessages& lm = LinkMessages();
    if (msg == lm.CM_StartDownload) {
        TDownloadRequest request;
        // The request is read here, before HandleLinkMessage releases slot 1, so its contents are
        // taken before the client may reuse the slot.
        if (ReadRequest(reinterpret_cast<HWND>(wParam), request) && addDownload) addDownload(request);
    } else if (msg != lm.CM_Connect && msg != lm.CM_Disconnect) {
        return false;
    }
    try {
        HandleLinkMessage({msg, wParam, lParam});
    } catch (const ELinkError& e) {
        if (OnLinkError) OnLinkError(e.what());
    }
    return true;
}

bool ManagerRunning(int32_t& lastTime, HWND& handle, const std::string& heartbeatKey) {
    // The outputs are reset first, so they hold -1 and null on every false return.
    lastTime = -1;
    handle = nullptr;
    TRegistry reg(HKEY_CURRENT_USER);
    int32_t last = 0, window = 0;
    if (!reg.OpenKeyReadOnly(heartbeatKey) || !reg.ReadInteger("Last time", last) || !reg.ReadInteger("Handle", window))
        return false;
    // Both values must have been read. A zero handle marks a stopped manager, and a stale tick
    // count marks one that stopped beating.
    if (window == 0 || !HeartbeatIsFresh(last, GetTickCount())) return false;
    lastTime = last;
    handle = HandleFromRegistry(window);
    return true;
}

TManagerStartup ManagerStartup(HWND clientWindow, const std::string& heartbeatKey) {
    int32_t last;
    HWND running;
    if (!ManagerRunning(last, running, heartbeatKey)) return TManagerStartup::RunNew;
    // PostMessageA does not wait for the running manager to handle the connect. When there is no
    // client window, the caller is still told to end.
    if (clientWindow) PostMessageA(running, LinkMessages().CM_Connect, reinterpret_cast<WPARAM>(clientWindow), 0);
    return TManagerStartup::EndAlreadyRunning;
}
