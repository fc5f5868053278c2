#pragma once
// Inside VexDownload.dll: the instance the manager sees, and the state behind it.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download_manager/download_engine.h"

class TDownloadJob;

// Commands beyond the manager's: store an account string (p3, NUL-terminated; empty removes it).
constexpr int32_t EC_StoreFirstAccount = 13;
constexpr int32_t EC_StoreSecondAccount = 14;

// The key under which the account strings are kept, per user.
extern const char* const EngineRegistryKey;

struct TEngineObject {
    TEngineInstance FPublic;  // what the manager reads and writes, word by word
    char FProxyHost[EngineProxyHostMax + 1];
    char FText1[EngineTextMax + 1];
    char FText2[EngineTextMax + 1];

    std::mutex FLock;
    bool FReleasing = false;
    std::vector<std::shared_ptr<TDownloadJob>> FJobs;
    struct TInstallThread {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };
    std::vector<TInstallThread> FInstalls;
    std::atomic<bool> FStopInstalls{false};

    // From a worker thread only; nothing is reported once release has begun.
    void Emit(int32_t event, int32_t value);
};

// The proxy in force for every request of the process ("" = the system's setting).
struct TProxySetting {
    std::string Host;
    int32_t Port = 0;
};
TProxySetting CurrentProxy();
