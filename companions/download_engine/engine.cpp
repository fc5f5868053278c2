// VexDownload.dll: the operation table, the instance, and the process-wide settings.
#include "companions/download_engine/engine.h"

#include <string>

#include <algorithm>
#include <cstring>

#include "companions/download_engine/install.h"
#include "companions/download_engine/transfer.h"
#include "platform/data_protection.h"

// Opened under HKEY_CURRENT_USER, so each user has their own account values; the tests read the
// same path.
const char* const EngineRegistryKey = "Software\\Quorvane\\Vex Download Manager";

namespace {

// ProxyLock guards both Proxy and Instances, so a proxy change and an instance being added or
// released never interleave.
std::mutex ProxyLock;
TProxySetting Proxy;
std::vector<TEngineObject*> Instances;  // under ProxyLock: every live instance shows the proxy
std::atomic<int32_t> LastId{0};

// Relies on FPublic being the first member of TEngineObject, so the pointer handed out by
// addinstance is the object's own address.
TEngineObject* Self(TEngineInstance* e) { return reinterpret_cast<TEngineObject*>(e); }

// Stops at the first NUL or after max bytes, whichever comes first; null gives an empty string.
// With max 4, "abcdef" gives "abcd".
std::string Bounded(const char* text, size_t max) {
    if (!text) return std::string();
    const void* nul = std::memchr(text, 0, max);
    return std::string(text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : max);
}

// Ids count up over the whole process and are never handed out twice.
int32_t NewId() {
    // compare_exchange_weak reloads id on failure, so the loop retries until one caller wins each
    // value. At INT32_MAX it returns 0, the value callers treat as failure.
    int32_t id = LastId.load();
    do {
        if (id == INT32_MAX) return 0;
    } while (!LastId.compare_exchange_weak(id, id + 1));
    return id + 1;
}

// The caller holds ProxyLock. FProxyHost has EngineProxyHostMax + 1 bytes, so the NUL always fits
// after the longest host.
void ShowProxy(TEngineObject* self) {
    const size_t n = std::min(Proxy.Host.size(), EngineProxyHostMax);
    std::memcpy(self->FProxyHost, Proxy.Host.data(), n);
    self->FProxyHost[n] = '\0';
    self->FPublic.ProxyPort = Proxy.Port;
}

// Any code other than EC_FirstAccount names the second value.
const char* AccountValue(int32_t code) { return code == EC_FirstAccount ? "Account 1" : "Account 2"; }

// Kept only as the user's data-protection blob, never as text.
void StoreAccount(int32_t code, const std::string& text) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, EngineRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (text.empty()) {
        RegDeleteValueA(key, AccountValue(code));
    } else {
        std::string blob;
        if (ProtectForUser(text, blob, L"VexDownload account"))
            RegSetValueExA(key, AccountValue(code), 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                           static_cast<DWORD>(blob.size()));
    }
    RegCloseKey(key);
}

// buffer must hold EngineAccountSize bytes. It is zeroed first, so every early return leaves an
// empty string. The size is queried before reading, and values that are not binary or exceed 64
// KiB are ignored. The text is cut to leave room for the NUL, and the decrypted copy is wiped
// afterwards.
void ReadAccount(int32_t code, char* buffer) {
    std::memset(buffer, 0, EngineAccountSize);
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, EngineRegistryKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    DWORD type = 0, size = 0;
    std::vector<BYTE> blob;
    if (RegQueryValueExA(key, AccountValue(code), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size > 0 && size <= 64 * 1024) {
        blob.resize(size);
        if (RegQueryValueExA(key, AccountValue(code), nullptr, &type, blob.data(), &size) != ERROR_SUCCESS)
            blob.clear();
    }
    RegCloseKey(key);
    if (blob.empty()) return;
    std::string plain;
    if (!UnprotectForUser(std::string(blob.begin(), blob.end()), plain)) return;
    const size_t n = std::min<size_t>(plain.size(), EngineAccountSize - 1);
    if (n) std::memcpy(buffer, plain.data(), n);
    buffer[n] = '\0';
    SecureZeroMemory(plain.data(), plain.size());
}

// An id is taken before the lock and is used up even if the start fails. The callback holds a raw
// self, which stays valid because ReleaseInstance joins every job before deleting the object.
int32_t StartJob(TEngineObject* self, const char* url, const char* file, bool resume) {
    if (!url || !file) return 0;
    const int32_t id = NewId();
    if (!id) return 0;
    auto job = TDownloadJob::Create(id, Bounded(url, 64 * 1024), Bounded(file, 32 * 1024), resume,
                                    [self](int32_t event, int32_t value) { self->Emit(event, value); });
    if (!job) return 0;
    std::lock_guard<std::mutex> lock(self->FLock);
    if (self->FReleasing) return 0;
    // Finished downloads leave the list here, so it stays as short as the running ones.
    auto finished = std::partition(self->FJobs.begin(), self->FJobs.end(),
                                   [](const std::shared_ptr<TDownloadJob>& j) { return !j->Reported(); });
    for (auto it = finished; it != self->FJobs.end(); ++it) (*it)->Join();
    self->FJobs.erase(finished, self->FJobs.end());
    if (!job->Start()) return 0;
    self->FJobs.push_back(job);
    return id;
}

// endCode 0 cancels and 2 pauses. Only this instance's list is searched, so another instance's id
// matches nothing.
void StopJob(TEngineObject* self, int32_t id, int32_t endCode) {
    std::lock_guard<std::mutex> lock(self->FLock);
    for (auto& job : self->FJobs)
        if (job->Id() == id) job->Stop(endCode);
}

// Leaving Instances first stops SetProxy from writing into this object. FReleasing then silences
// Emit and refuses new starts. The lists are swapped out so the joins run without FLock, which
// Emit also takes. Every job is stopped before any is joined, so they end in parallel. self is
// deleted even if something throws.
void __stdcall ReleaseInstance(TEngineInstance* e) {
    TEngineObject* self = Self(e);
    try {
        {
            std::lock_guard<std::mutex> lock(ProxyLock);
            Instances.erase(std::remove(Instances.begin(), Instances.end(), self), Instances.end());
        }
        std::vector<std::shared_ptr<TDownloadJob>> jobs;
        std::vector<TEngineObject::TInstallThread> installs;
        {
            std::lock_guard<std::mutex> lock(self->FLock);
            self->FReleasing = true;
            jobs.swap(self->FJobs);
            installs.swap(self->FInstalls);
        }
        self->FStopInstalls = true;
        for (auto& job : jobs) job->Stop(0);
        for (auto& job : jobs) job->Join();
        for (auto& t : installs)
            if (t.Thread.joinable()) t.Thread.join();
    } catch (...) {}
    delete self;
}

// Returns 1 when handled, 0 for unknown codes, a null read buffer or an exception. The second
// argument is unused.
int32_t __stdcall Command(TEngineInstance* e, int32_t code, int32_t, int32_t p2, void* p3) {
    TEngineObject* self = Self(e);
    try {
        switch (code) {
            case EC_Cancel:
                StopJob(self, p2, 0);
                return 1;
            case EC_Pause:
                StopJob(self, p2, 2);
                return 1;
            case EC_FirstAccount:
            case EC_SecondAccount:
                if (!p3) return 0;
                ReadAccount(code, static_cast<char*>(p3));
                return 1;
            case EC_StoreFirstAccount:
            case EC_StoreSecondAccount:
                StoreAccount(code == EC_StoreFirstAccount ? EC_FirstAccount : EC_SecondAccount,
                             Bounded(static_cast<const char*>(p3), EngineAccountSize - 1));
                return 1;
            // Every live instance's ProxyHost and ProxyPort are rewritten together under
            // ProxyLock.
            case EC_SetProxy: {
                std::lock_guard<std::mutex> lock(ProxyLock);
                Proxy.Host = Bounded(static_cast<const char*>(p3), EngineProxyHostMax);
                Proxy.Port = p2;
                for (TEngineObject* instance : Instances) ShowProxy(instance);
                return 1;
            }
            default:
                return 0;
        }
    } catch (...) {
        return 0;
    }
}

// Exceptions become 0 here, so none leave through the __stdcall entry points.
int32_t __stdcall DownloadFile(TEngineInstance* e, const char* url, const char* file) {
    try {
        return StartJob(Self(e), url, file, false);
    } catch (...) {
        return 0;
    }
}

int32_t __stdcall Install(TEngineInstance* e, const char* folder, const char* package) {
    try {
        return StartInstall(Self(e), Bounded(folder, 32 * 1024), Bounded(package, 32 * 1024));
    } catch (...) {
        return -2;
    }
}

// Same as DownloadFile but with resume set; the last two arguments are ignored.
int32_t __stdcall BeginDownload(TEngineInstance* e, const char* url, const char* file, int32_t, int64_t) {
    try {
        return StartJob(Self(e), url, file, true);
    } catch (...) {
        return 0;
    }
}

// Positional: the order must match TEngineOps, and the nullptr slots are entries the engine does
// not provide.
const TEngineOps OpsTable = {&ReleaseInstance, &Command, nullptr, &DownloadFile, nullptr, &Install, &BeginDownload};

}  // namespace

TProxySetting CurrentProxy() {
    std::lock_guard<std::mutex> lock(ProxyLock);
    return Proxy;
}

// FReleasing is checked under FLock, but the callback runs outside it, so a callback may call back
// into the engine without deadlocking on FLock.
void TEngineObject::Emit(int32_t event, int32_t value) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FReleasing) return;
    }
    if (FPublic.Callback) FPublic.Callback(&FPublic, FPublic.UserData, event, value);
}

// Registering under ProxyLock makes a new instance show the proxy already in force. It returns
// nullptr if construction throws.
extern "C" TEngineInstance* __stdcall addinstance(void* owner) {
    try {
        auto* self = new TEngineObject();
        self->FPublic.Ops = &OpsTable;
        self->FPublic.UserData = owner;
        self->FPublic.ProxyHost = self->FProxyHost;
        self->FPublic.Text1 = self->FText1;
        self->FPublic.Text2 = self->FText2;
        std::lock_guard<std::mutex> lock(ProxyLock);
        ShowProxy(self);
        Instances.push_back(self);
        return &self->FPublic;
    } catch (...) {
        return nullptr;
    }
}
