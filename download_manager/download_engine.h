#pragma once
// Binding to the download engine library, loaded at run time from the program folder.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "download_manager/engine_events.h"
#include "platform/module.h"

struct TEngineInstance;

using TEngineCallback = void(__stdcall*)(TEngineInstance* instance, void* userData, int32_t event, int32_t value);

// The engine's table of operations, by slot; slots 2 and 4 are not used by the manager.
struct TEngineOps {
    void(__stdcall* ReleaseInstance)(TEngineInstance* self);
    int32_t(__stdcall* Command)(TEngineInstance* self, int32_t code, int32_t zero, int32_t p2, void* p3);
    void* Slot2;
    int32_t(__stdcall* DownloadFile)(TEngineInstance* self, const char* url, const char* file);
    void* Slot4;
    int32_t(__stdcall* Install)(TEngineInstance* self, const char* folder, const char* package);
    int32_t(__stdcall* BeginDownload)(TEngineInstance* self, const char* url, const char* file, int32_t one,
                                      int64_t knownTotal);
};

// The instance as the engine lays it out: pointer-sized words (4 bytes in a 32-bit engine, 8 in a
// 64-bit one), of which the manager uses 0, 2-4, 6, 8 and 9. The port is an int32 at the start of word 3.
struct TEngineInstance {
    const TEngineOps* Ops;
    uintptr_t Word1;
    const char* ProxyHost;
    alignas(void*) int32_t ProxyPort;
    void* UserData;
    uintptr_t Word5;
    TEngineCallback Callback;
    uintptr_t Word7;
    char* Text1;
    char* Text2;
};

constexpr size_t EngineWord = sizeof(void*);
static_assert(sizeof(TEngineOps) == 7 * EngineWord && offsetof(TEngineOps, Install) == 5 * EngineWord &&
              offsetof(TEngineOps, BeginDownload) == 6 * EngineWord);
static_assert(sizeof(TEngineInstance) == 10 * EngineWord);
static_assert(offsetof(TEngineInstance, ProxyHost) == 2 * EngineWord &&
              offsetof(TEngineInstance, ProxyPort) == 3 * EngineWord);
static_assert(offsetof(TEngineInstance, UserData) == 4 * EngineWord &&
              offsetof(TEngineInstance, Callback) == 6 * EngineWord);
static_assert(offsetof(TEngineInstance, Text1) == 8 * EngineWord && offsetof(TEngineInstance, Text2) == 9 * EngineWord);
#if defined(_WIN32) && !defined(_WIN64)
// The 32-bit numbers that engines loaded by today's hosts are built against.
static_assert(sizeof(TEngineInstance) == 40 && offsetof(TEngineInstance, ProxyPort) == 12 &&
              offsetof(TEngineInstance, Text2) == 36 && offsetof(TEngineOps, BeginDownload) == 24);
#elif defined(_WIN64)
static_assert(sizeof(TEngineInstance) == 80 && offsetof(TEngineInstance, ProxyPort) == 24 &&
              offsetof(TEngineInstance, Text2) == 72 && offsetof(TEngineOps, BeginDownload) == 48);
#endif

using TAddInstance = TEngineInstance*(__stdcall*)(void* owner);

constexpr size_t EngineTextMax = 4095;      // characters copied into an engine text buffer
constexpr size_t EngineAccountSize = 4097;  // buffer handed to the account commands
constexpr size_t EngineProxyHostMax = 4096;

extern const char* const EngineLibraryName;

class TDownloadEngine {
public:
    TDownloadEngine() = default;
    ~TDownloadEngine() { Unload(); }
    TDownloadEngine(const TDownloadEngine&) = delete;
    TDownloadEngine& operator=(const TDownloadEngine&) = delete;

    // Loads folder + "VexDownload.dll" with file-error boxes suppressed; false when the
    // folder is not a full path (ProgramFolder() is empty when the system cannot say), or the
    // library or its "addinstance" export is missing.
    bool Load(const std::string& folder = ProgramFolder());
    bool Loaded() const { return FAddInstance != nullptr; }
    HMODULE Module() const { return FModule; }

    // nullptr when no library is loaded or the engine refuses. An instance without an
    // operation table is refused too but counted among the held ones until Unload.
    TEngineInstance* CreateInstance(void* owner, void* userData, TEngineCallback callback);
    void ReleaseInstance(TEngineInstance* instance);
    // Releases every instance still held, then unloads the library.
    void Unload();
    size_t InstanceCount() const { return FInstances.size(); }

    static void Command(TEngineInstance* e, int32_t code, int32_t p2, void* p3);
    static void Cancel(TEngineInstance* e, int32_t id) { Command(e, EC_Cancel, id, nullptr); }
    static void Pause(TEngineInstance* e, int32_t id) { Command(e, EC_Pause, id, nullptr); }
    static void SetProxy(TEngineInstance* e, const std::string& host, int32_t port);
    static std::string ReadAccount(TEngineInstance* e, int32_t code);
    static std::string ProxyHost(const TEngineInstance* e);
    static int32_t ProxyPort(const TEngineInstance* e) { return e ? e->ProxyPort : 0; }
    // At most 4095 characters and a NUL go into the engine's buffer.
    static void SetText(char* buffer, const std::string& text);

    static int32_t BeginDownload(TEngineInstance* e, const std::string& url, const std::string& file,
                                 int64_t knownTotal, const std::string& extra);
    static int32_t DownloadFile(TEngineInstance* e, const std::string& url, const std::string& file);
    static int32_t Install(TEngineInstance* e, const std::string& folder, const std::string& package,
                           const std::string& hostFolder, const std::string& extra);

private:
    HMODULE FModule = nullptr;
    TAddInstance FAddInstance = nullptr;
    std::vector<TEngineInstance*> FInstances;
};
