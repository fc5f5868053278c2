#pragma once
// One download: a transfer thread that talks HTTP and writes the file, and a reporter thread
// that owns the events, so that cancel and pause answer at once even while the connection hangs.
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "companions/download_engine/engine.h"

class TDownloadJob : public std::enable_shared_from_this<TDownloadJob> {
public:
    using TEmit = std::function<void(int32_t event, int32_t value)>;

    // False when the address or the file cannot be used; nothing is started then.
    static std::shared_ptr<TDownloadJob> Create(int32_t id, const std::string& url, const std::string& path,
                                                bool resume, TEmit emit);
    ~TDownloadJob();

    int32_t Id() const { return FId; }
    // Starts both threads; false when the system refuses a thread.
    bool Start();
    // endCode 0 = cancelled, 2 = paused; the reporter ends the download within one wake-up.
    void Stop(int32_t endCode);
    bool Reported();
    void Join();

private:
    TDownloadJob() = default;
    enum class TOutcome { Complete, Transient, Fatal, Stopped };

    struct TTransferArgs {
        std::shared_ptr<TDownloadJob> Job;
        HMODULE Module;
    };
    void Report();
    static DWORD WINAPI TransferThread(void* args);
    void Finish(int32_t result);
    void Transfer();
    TOutcome Attempt(double& retryAfter);
    // Under FLock: false once the download was stopped or a write failed. Writes go out in
    // batches; FlushLocked puts what is held on disk.
    bool WriteLocked(const void* data, DWORD n);
    bool FlushLocked();
    void TruncateLocked();
    void WriteErrorBody();
    bool WaitStoppable(double seconds);

    int32_t FId = 0;
    std::wstring FUrl;
    std::string FPath;
    TEmit FEmit;
    std::thread FReporter;

    std::mutex FLock;
    std::condition_variable FWake;
    HANDLE FFile = INVALID_HANDLE_VALUE;
    int32_t FStopCode = -1;
    bool FDone = false;
    bool FReported = false;
    int32_t FResult = 0;
    int64_t FBase = 0;     // file size when this start began
    int64_t FWritten = 0;  // current size of the downloaded data on disk
    std::string FBatch;    // received data not yet written
    bool FWriteFailed = false;
    int64_t FFull = -1;      // full size of the resource, when the server said it
    std::string FErrorBody;  // body of the last unsuccessful reply
    bool FHaveErrorBody = false;
};
