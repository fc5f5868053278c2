#pragma once
// The message link between the download manager and its clients: registered
// messages, one shared record per client, and the registry heartbeat.
#include "download_manager/link_record.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct TLinkMessages {
    UINT CM_Connect, CM_Disconnect, CM_StartDownload;
    UINT MC_Connected, MC_Disconnect, MC_SetProxy, MC_DownloadFinished, MC_CloseForUpdate;
    UINT UM_DataReleased;
    bool IsLinkMessage(UINT msg) const;
};

// Registered once per process; the numbers hold for the whole run.
const TLinkMessages& LinkMessages();

extern const char* const HeartbeatKey;
std::string SharedMemoryName(int32_t number);

class ELinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A named, page-file backed mapping. Set Size first, then Handle (the name).
class TSharedMemory {
public:
    TSharedMemory() = default;
    ~TSharedMemory();
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;

    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    const std::string& Handle() const { return FName; }
    // Opens or creates the mapping; throws ELinkError with the system error number.
    void SetHandle(const std::string& name);
    uint8_t* Memory() const { return FMemory; }

private:
    void Close();
    std::string FName;
    int FSize = 255;
    HANDLE FMapping = nullptr;
    uint8_t* FMemory = nullptr;
};

struct TWaitingMessage {
    int32_t Slot;
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

struct TLinkMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

class TManagerBase {
public:
    using TPeerEvent = std::function<void(TManagerBase* sender, HWND window)>;

    TManagerBase() = default;
    virtual ~TManagerBase() = default;
    TManagerBase(const TManagerBase&) = delete;
    TManagerBase& operator=(const TManagerBase&) = delete;

    TPeerEvent OnDisconnected;
    TPeerEvent OnConnected;
    bool SlotBusy[2] = {false, false};
    std::deque<TWaitingMessage> Waiting;
    HWND OwnWindow = nullptr;
    HWND ManagerWindow = nullptr;

    virtual void ClientDisconnected(HWND window);
    virtual void ClientConnected(HWND window, int32_t number);
    virtual LRESULT SendLinkMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int32_t slot);
    virtual bool SlotFree(int32_t slot);
    virtual void QueueMessage(int32_t slot, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void ReleaseSlot(HWND window, int32_t slot);
    // May throw ELinkError (a record that cannot be opened); WindowMessage reports it.
    virtual LRESULT HandleLinkMessage(const TLinkMessage& message);

    void SendWaiting(int32_t slot);

    static bool ValidSlot(int32_t slot) { return slot == 0 || slot == 1; }
};

struct TClient {
    HWND Window = nullptr;
    std::unique_ptr<TSharedMemory> Memory;
};

class TDownloadManager : public TManagerBase {
public:
    explicit TDownloadManager(HWND managerWindow, std::string heartbeatKey = HeartbeatKey);
    ~TDownloadManager() override;

    std::vector<std::unique_ptr<TClient>> Clients;
    int32_t NextNumber = 1;
    std::string HeartbeatKeyPath;

    void ClientDisconnected(HWND window) override;
    void ClientConnected(HWND window, int32_t number) override;
    LRESULT HandleLinkMessage(const TLinkMessage& message) override;

    void ConnectClient(HWND window);
    uint8_t* RequestAddress(HWND window, int32_t slot) const;
    // The request a known client left in slot 1; false for an unknown window.
    bool ReadRequest(HWND window, TDownloadRequest& request) const;
    void BroadcastProxy(const std::string& host, int32_t port);
    void BroadcastDownloadFinished();
    void BroadcastCloseForUpdate();
    void Heartbeat(bool stop);

    // Hears the text of a link error met while handling a message; the window sets it to the
    // application's error report.
    std::function<void(const std::string&)> OnLinkError = [](const std::string&) {};

    // The manager window's link handling before its own: a request of a known client is
    // handed to addDownload, then the link rules run. False for messages it leaves alone.
    // A link error goes to OnLinkError: nothing may unwind into the system's dispatcher,
    // which may be serving a send from another process.
    bool WindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                       const std::function<void(const TDownloadRequest&)>& addDownload);

private:
    TClient* FindClient(HWND window) const;
    std::vector<HWND> ClientWindows() const;
};

bool ManagerRunning(int32_t& lastTime, HWND& handle, const std::string& heartbeatKey = HeartbeatKey);

// The heartbeat's "Handle" value, a 32-bit registry integer.
int32_t HandleToRegistry(HWND window);
HWND HandleFromRegistry(int32_t value);

// Start-up of a manager process before its window exists: when another manager runs,
// forward the client window (if any) to it and tell the caller to end.
enum class TManagerStartup { RunNew, EndAlreadyRunning };
TManagerStartup ManagerStartup(HWND clientWindow, const std::string& heartbeatKey = HeartbeatKey);
