/*
 * Runs one HTTP download into a file on two threads that share state under FLock. Create opens the
 * file and records its size, and Start pins the library, then launches the reporter thread and the
 * transfer thread. Transfer repeats Attempt with backoff. Each attempt sends a Range request from
 * the bytes already on disk and passes what arrives through WriteLocked and FlushLocked. The
 * reporter wakes on FWake or every 50 ms, flushes the batch, and is the only code here that emits
 * events; the last one is DE_End, sent once Finish or Stop has set the outcome.
 */
#include "companions/download_engine/transfer.h"

#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <random>
#include <vector>

#include "companions/download_engine/http_rules.h"

namespace {

using namespace std::chrono_literals;

// Upper bound for one WinHttpReadData call, and the size of the read buffer in Attempt.
constexpr DWORD ReadChunk = 256 * 1024;
// WinHTTP hands over a few kilobytes per read; one write per read costs more than the copy.
constexpr size_t WriteBatch = 256 * 1024;
// Caps the stored body of an unsuccessful reply at 64 KiB; anything longer is cut off.
constexpr size_t MaxErrorBody = 64 * 1024;
// Serves as the reporter's wait timeout and as the minimum gap between progress events, so
// progress goes out at most about twenty times a second.
constexpr auto ProgressInterval = 50ms;

// Owns one WinHTTP handle and closes it on scope exit, so every early return in Attempt releases
// the session, connection and request.
class THttpHandle {
public:
    explicit THttpHandle(HINTERNET h = nullptr) : FHandle(h) {}
    ~THttpHandle() {
        if (FHandle) WinHttpCloseHandle(FHandle);
    }
    THttpHandle(const THttpHandle&) = delete;
    THttpHandle& operator=(const THttpHandle&) = delete;
    HINTERNET Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }

private:
    HINTERNET FHandle;
};

// Converts with the system ANSI code page: the first call measures and the second fills. An empty
// input returns at once because a zero length makes MultiByteToWideChar fail.
std::wstring Widen(const std::string& s) {
    if (s.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

struct TUrlParts {
    std::wstring Host;
    std::wstring Path;
    INTERNET_PORT Port = 0;
    bool Secure = false;
};

bool CrackUrl(const std::wstring& url, TUrlParts& parts) {
    URL_COMPONENTS uc{};
    uc.dwStructSize = sizeof uc;
    uc.dwSchemeLength = static_cast<DWORD>(-1);
    uc.dwHostNameLength = static_cast<DWORD>(-1);
    uc.dwUrlPathLength = static_cast<DWORD>(-1);
    uc.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &uc)) return false;
    if (uc.nScheme != INTERNET_SCHEME_HTTP && uc.nScheme != INTERNET_SCHEME_HTTPS) return false;
    if (!uc.lpszHostName || uc.dwHostNameLength == 0) return false;
    parts.Host.assign(uc.lpszHostName, uc.dwHostNameLength);
    parts.Path.assign(uc.lpszUrlPath ? uc.lpszUrlPath : L"", uc.dwUrlPathLength);
    if (uc.lpszExtraInfo) parts.Path.append(uc.lpszExtraInfo, uc.dwExtraInfoLength);
    if (parts.Path.empty()) parts.Path = L"/";
    parts.Port = uc.nPort;
    parts.Secure = uc.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

// The first call has no buffer and only learns the size. It must fail with
// ERROR_INSUFFICIENT_BUFFER, so a missing header, an empty one or one over 64 KiB returns false.
// The extra wchar_t leaves room for the terminator, and the resize drops it again.
bool QueryText(HINTERNET request, DWORD what, std::string& out) {
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0 || bytes > 64 * 1024) return false;
    std::wstring w(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, w.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
        return false;
    w.resize(bytes / sizeof(wchar_t));
    out = Narrow(w);
    return true;
}

// Failures of the connection itself that a later attempt may not meet.
bool IsTransientError(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_CONNECTION_ERROR:
        case ERROR_WINHTTP_TIMEOUT:
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        case ERROR_WINHTTP_RESEND_REQUEST:
            return true;
        default:
            return false;
    }
}

// Event values are 32-bit, so a size of 3,000,000,000 is reported as 2,147,483,647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Returns nullptr for a URL that CrackUrl refuses, an empty path or a file that cannot be opened
// or sized. With resume, an existing file is kept and appended to; without it, the file is
// emptied. FBase and FWritten both start at the current size, so progress counts only this start's
// bytes.
std::shared_ptr<TDownloadJob> TDownloadJob::Create(int32_t id, const std::string& url, const std::string& path,
                                                   bool resume, TEmit emit) {
    // Built with new because the constructor is private and make_shared cannot reach it.
    std::shared_ptr<TDownloadJob> job(new TDownloadJob());
    job->FId = id;
    job->FUrl = Widen(url);
    job->FPath = path;
    job->FEmit = std::move(emit);
    TUrlParts parts;
    if (!CrackUrl(job->FUrl, parts) || path.empty()) return nullptr;
    // Shared for deleting too: once the download has ended, the caller may remove or rename it.
    job->FFile = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             resume ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (job->FFile == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size{}, zero{};
    if (!GetFileSizeEx(job->FFile, &size) || !SetFilePointerEx(job->FFile, zero, nullptr, FILE_END)) {
        CloseHandle(job->FFile);
        job->FFile = INVALID_HANDLE_VALUE;
        return nullptr;
    }
    job->FBase = job->FWritten = size.QuadPart;
    return job;
}

// If the last reference is released on the reporter thread itself, joining would throw
// std::system_error, so the reporter is detached in that case.
TDownloadJob::~TDownloadJob() {
    if (FReporter.joinable()) {
        if (FReporter.get_id() == std::this_thread::get_id())
            FReporter.detach();
        else
            FReporter.join();
    }
    if (FFile != INVALID_HANDLE_VALUE) CloseHandle(FFile);
}

// The reporter starts first, so when the transfer thread cannot be created, Finish still has a
// listener that reports the end.
bool TDownloadJob::Start() {
    // The transfer thread keeps the library loaded until it has returned from a hung call.
    HMODULE module = nullptr;
    // FROM_ADDRESS adds a reference to the module that holds TransferThread. It is released by
    // FreeLibraryAndExitThread when the thread ends, or by FreeLibrary on the failure paths below.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&TDownloadJob::TransferThread)), &module))
        return false;
    // The args carry a shared_ptr, so the job outlives a caller that drops it while the transfer
    // runs. TransferThread takes ownership of them.
    auto* args = new TTransferArgs{shared_from_this(), module};
    try {
        // The reporter captures a raw this, which is safe only because the destructor joins or
        // detaches it. std::thread throws when the system refuses a thread.
        FReporter = std::thread([this] { Report(); });
    } catch (...) {
        delete args;
        FreeLibrary(module);
        return false;
    }
    HANDLE t = CreateThread(nullptr, 0, &TDownloadJob::TransferThread, args, 0, nullptr);
    if (!t) {
        delete args;
        FreeLibrary(module);
        Finish(0);  // the reporter ends it as failed
        // Returns true because the running reporter will emit DE_End 0 for this start.
        return true;
    }
    CloseHandle(t);
    return true;
}

// Only the first of Finish and Stop decides the outcome, and a Stop that came first keeps its
// code. Finish wakes the reporter to emit the end.
void TDownloadJob::Finish(int32_t result) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FStopCode >= 0 || FDone) return;
    // Closed before the end is reported: the caller renames or deletes the file at once.
    if (FFile != INVALID_HANDLE_VALUE) CloseHandle(FFile);
    FFile = INVALID_HANDLE_VALUE;
    FDone = true;
    FResult = result;
    FWake.notify_all();
}

// A stop after Finish is ignored, and a second stop does not replace the first code. The notify
// wakes both the reporter and a retry wait in WaitStoppable.
void TDownloadJob::Stop(int32_t endCode) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FDone || FStopCode >= 0) return;
        FStopCode = endCode;
    }
    FWake.notify_all();
}

// Becomes true only after DE_End has been emitted.
bool TDownloadJob::Reported() {
    std::lock_guard<std::mutex> lock(FLock);
    return FReported;
}

// Skips the join when called on the reporter thread, which cannot join itself.
void TDownloadJob::Join() {
    if (FReporter.joinable() && FReporter.get_id() != std::this_thread::get_id()) FReporter.join();
}

// Emits DE_Start first, DE_TotalSize at most once, throttled DE_Progress, and DE_End last. FEmit
// is always called with FLock released, so a callback that calls Stop or Reported does not block
// on the non-recursive mutex.
void TDownloadJob::Report() {
    FEmit(DE_Start, 0);
    int64_t lastProgress = 0;
    bool totalSent = false;
    // Setting lastEmit one interval back lets the first progress value go out without waiting.
    auto lastEmit = std::chrono::steady_clock::now() - ProgressInterval;
    for (;;) {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait_for(lock, ProgressInterval, [&] { return FDone || FStopCode >= 0 || (FFull >= 0 && !totalSent); });
        // A stop counts only while the download is not already done, so an earlier Finish keeps
        // its result.
        const bool stopped = FStopCode >= 0 && !FDone;
        // What arrived before a pause or a stalled connection is on disk and counted within one wake-up.
        if (!FBatch.empty() && FFile != INVALID_HANDLE_VALUE) FlushLocked();
        if (stopped && FFile != INVALID_HANDLE_VALUE) {
            // From here the transfer thread writes nothing; the file is the caller's again.
            CloseHandle(FFile);
            FFile = INVALID_HANDLE_VALUE;
        }
        const bool done = FDone || stopped;
        const int32_t end = stopped ? FStopCode : FResult;
        // Values are taken relative to FBase: resuming with 4,000 bytes on disk of a 10,000-byte
        // resource reports a total of 6,000, and 1,500 bytes on disk reports progress 500.
        const int64_t full = FFull, progress = FWritten - FBase;
        lock.unlock();

        if (full >= 0 && !totalSent) {
            totalSent = true;
            FEmit(DE_TotalSize, Clamp32(full - FBase));
        }
        const auto now = std::chrono::steady_clock::now();
        // When the download ends, a changed value is sent regardless of the interval, so the final
        // progress always comes before DE_End.
        if (progress != lastProgress && (done || now - lastEmit >= ProgressInterval)) {
            FEmit(DE_Progress, Clamp32(progress));
            lastProgress = progress;
            lastEmit = now;
        }
        if (done) {
            FEmit(DE_End, end);
            std::lock_guard<std::mutex> relock(FLock);
            FReported = true;
            return;
        }
    }
}

// Module is read before args is destroyed, since that scope frees it. The job's reference is
// dropped before FreeLibraryAndExitThread, which never returns, so the library is not unloaded
// under code that is still running. An exception ends the download as failed.
DWORD WINAPI TDownloadJob::TransferThread(void* p) {
    const HMODULE module = static_cast<TTransferArgs*>(p)->Module;
    {
        std::unique_ptr<TTransferArgs> args(static_cast<TTransferArgs*>(p));
        try {
            args->Job->Transfer();
        } catch (...) {
            args->Job->Finish(0);
        }
    }
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

void TDownloadJob::Transfer() {
    // Mixing the id into the seed keeps downloads started at the same tick from drawing the same
    // jitter.
    std::mt19937 random(static_cast<unsigned>(GetTickCount() ^ (FId * 2654435761u)));
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    int32_t result = 0;
    for (int retry = 0;; ++retry) {
        double retryAfter = -1;
        const TOutcome outcome = Attempt(retryAfter);
        // Stopped returns without Finish because Stop has already set the end code.
        if (outcome == TOutcome::Stopped) return;
        if (outcome == TOutcome::Complete) {
            result = 1;
            break;
        }
        // A Retry-After longer than MaxRetryWait gives up at once instead of waiting. On giving
        // up, the last error reply replaces the file's contents.
        if (outcome == TOutcome::Fatal || retry >= MaxRetries || retryAfter > MaxRetryWait) {
            if (FHaveErrorBody) WriteErrorBody();
            break;
        }
        // retryAfter stays -1 when the server sent no usable header, so std::max falls back to the
        // jittered backoff.
        const double wait = std::max(RetryWaitSeconds(retry + 1, jitter(random)), retryAfter);
        if (!WaitStoppable(wait)) return;
    }
    Finish(result);
}

// Returns true when the whole wait passed; a stop during it wakes the wait and gives false.
bool TDownloadJob::WaitStoppable(double seconds) {
    std::unique_lock<std::mutex> lock(FLock);
    return !FWake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return FStopCode >= 0; });
}

// Data is held in FBatch and written once it reaches 256 KiB, so reads of 4 KiB cause one write
// per 64 reads.
bool TDownloadJob::WriteLocked(const void* data, DWORD n) {
    if (FStopCode >= 0 || FFile == INVALID_HANDLE_VALUE || FWriteFailed) return false;
    FBatch.append(static_cast<const char*>(data), n);
    return FBatch.size() < WriteBatch || FlushLocked();
}

// Loops over partial writes, and FWritten counts only bytes that reached disk, so the next Range
// offset matches the file. On failure the unwritten tail stays in FBatch and FWriteFailed stays
// set for the rest of the download.
bool TDownloadJob::FlushLocked() {
    if (FFile == INVALID_HANDLE_VALUE || FWriteFailed) return false;
    const char* p = FBatch.data();
    size_t n = FBatch.size();
    while (n) {
        DWORD written = 0;
        if (!WriteFile(FFile, p, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
            FWriteFailed = true;
            break;
        }
        p += written;
        n -= written;
        FWritten += written;
    }
    FBatch.erase(0, FBatch.size() - n);
    return !FWriteFailed;
}

// Empties the file and the pending batch, so the next request starts at offset 0.
void TDownloadJob::TruncateLocked() {
    LARGE_INTEGER zero{};
    SetFilePointerEx(FFile, zero, nullptr, FILE_BEGIN);
    SetEndOfFile(FFile);
    FWritten = 0;
    FBatch.clear();
}

// Does nothing after a stop or once Finish or the reporter has closed the file, because the file
// then belongs to the caller.
void TDownloadJob::WriteErrorBody() {
    std::lock_guard<std::mutex> lock(FLock);
    if (FStopCode >= 0 || FFile == INVALID_HANDLE_VALUE) return;
    // The reply's text replaces whatever part had arrived: the caller reads the reason from it.
    LARGE_INTEGER zero{};
    SetFilePointerEx(FFile, zero, nullptr, FILE_BEGIN);
    SetEndOfFile(FFile);
    DWORD written = 0;
    if (!FErrorBody.empty())
        WriteFile(FFile, FErrorBody.data(), static_cast<DWORD>(FErrorBody.size()), &written, nullptr);
}

// Each attempt builds a new session, so a proxy change takes effect on the next retry. The offset
// is read under the lock and becomes the Range start.
TDownloadJob::TOutcome TDownloadJob::Attempt(double& retryAfter) {
    int64_t offset;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopCode >= 0) return TOutcome::Stopped;
        offset = FWritten;
    }
    TUrlParts url;
    if (!CrackUrl(FUrl, url)) return TOutcome::Fatal;
    const TProxySetting proxy = CurrentProxy();
    std::wstring proxyName;
    if (!proxy.Host.empty()) {
        proxyName = Widen(proxy.Host);
        if (proxy.Port > 0) proxyName += L":" + std::to_wstring(proxy.Port);
    }
    THttpHandle session(WinHttpOpen(
        L"VexDownload/1.0", proxyName.empty() ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
        proxyName.empty() ? WINHTTP_NO_PROXY_NAME : proxyName.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return TOutcome::Fatal;
    // Name resolution has no limit; connect waits up to 15 s, and send and receive up to 30 s
    // each.
    WinHttpSetTimeouts(session.Get(), 0, 15000, 30000, 30000);
    THttpHandle connection(WinHttpConnect(session.Get(), url.Host.c_str(), url.Port, 0));
    if (!connection) return TOutcome::Fatal;
    THttpHandle request(WinHttpOpenRequest(connection.Get(), L"GET", url.Path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           WINHTTP_FLAG_REFRESH | (url.Secure ? WINHTTP_FLAG_SECURE : 0)));
    if (!request) return TOutcome::Fatal;
    std::wstring headers;
    // Open-ended range: 1000 bytes on disk gives "Range: bytes=1000-".
    if (offset > 0) headers = L"Range: bytes=" + std::to_wstring(offset) + L"-\r\n";
    if (!WinHttpSendRequest(request.Get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.Get(), nullptr))
        return IsTransientError(GetLastError()) ? TOutcome::Transient : TOutcome::Fatal;

    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return TOutcome::Fatal;
    std::string text;
    const bool hasLength = QueryText(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH, text);
    const int64_t length = hasLength ? ParseDecimal(text).value_or(-1) : -1;  // -1 = not said
    std::optional<TContentRange> range;
    if (QueryText(request.Get(), WINHTTP_QUERY_CONTENT_RANGE, text)) range = ParseContentRange(text);

    // A 416 reply whose total equals the bytes on disk means the file is already whole. Any other
    // 416 means the file is longer than the resource, so it is emptied and the attempt counts as
    // transient, so the retry starts at 0.
    if (status == 416 && offset > 0 && range && !range->Satisfied) {
        if (range->Total == offset) {  // the partial file is already whole
            std::lock_guard<std::mutex> lock(FLock);
            if (FFull < 0) FFull = offset;
            return TOutcome::Complete;
        }
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopCode >= 0) return TOutcome::Stopped;
        TruncateLocked();  // longer than the resource: it cannot be a part of it
        return TOutcome::Transient;
    }
    // For a non-2xx reply, Retry-After is read relative to the current time and up to 64 KiB of
    // the body is kept, for Transfer to write into the file if it gives up.
    if (status < 200 || status > 299) {
        if (QueryText(request.Get(), WINHTTP_QUERY_RETRY_AFTER, text)) {
            if (auto seconds = ParseRetryAfter(text, std::time(nullptr))) retryAfter = *seconds;
        }
        FErrorBody.clear();
        std::vector<char> buffer(16 * 1024);
        DWORD n = 0;
        while (FErrorBody.size() < MaxErrorBody &&
               WinHttpReadData(request.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n) && n)
            FErrorBody.append(buffer.data(), std::min<size_t>(n, MaxErrorBody - FErrorBody.size()));
        FHaveErrorBody = true;
        return IsTransientStatus(static_cast<int>(status)) ? TOutcome::Transient : TOutcome::Fatal;
    }
    // A successful reply clears the flag, so a later connection failure does not write a stale
    // error body.
    FHaveErrorBody = false;

    int64_t full = -1;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopCode >= 0) return TOutcome::Stopped;
        // A 206 reply must resume exactly at the offset, or its bytes would land in the wrong
        // place. Any other 2xx carries the whole resource, so a partial file is discarded.
        if (status == 206) {
            if (!range || !range->Satisfied || range->First != static_cast<uint64_t>(offset)) return TOutcome::Fatal;
            full = range->Total;
        } else {
            if (offset > 0) TruncateLocked();  // the server sends the whole resource: start over
            offset = 0;
            full = length;
        }
        // FFull is set only once, and the notify lets the reporter send DE_TotalSize at once.
        if (full >= 0 && FFull < 0) FFull = full;
        FWake.notify_all();
    }

    std::vector<char> buffer(ReadChunk);
    int64_t received = 0;
    for (;;) {
        // Asking what has arrived first keeps a read from waiting for a whole buffer.
        DWORD available = 0, n = 0;
        if (!WinHttpQueryDataAvailable(request.Get(), &available) ||
            (available && !WinHttpReadData(request.Get(), buffer.data(), std::min(available, ReadChunk), &n))) {
            const DWORD error = GetLastError();
            std::lock_guard<std::mutex> lock(FLock);
            if (FStopCode >= 0) return TOutcome::Stopped;
            if (!FlushLocked()) return TOutcome::Fatal;  // the next attempt continues from the disk
            return IsTransientError(error) ? TOutcome::Transient : TOutcome::Fatal;
        }
        // No data available, or a read of zero bytes, marks the end of the body.
        if (available == 0 || n == 0) break;
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopCode >= 0) return TOutcome::Stopped;
        if (!WriteLocked(buffer.data(), n)) return TOutcome::Fatal;
        received += n;
    }
    std::lock_guard<std::mutex> lock(FLock);
    if (FStopCode >= 0) return TOutcome::Stopped;
    if (!FlushLocked()) return TOutcome::Fatal;
    // A body shorter than its Content-Length, such as 3000 of 5000 bytes, is retried from what is
    // on disk.
    if (length >= 0 && received < length) return TOutcome::Transient;  // the connection ended early
    // Fewer bytes on disk than the full size is retried; more than the full size cannot be
    // repaired and is fatal.
    if (FFull >= 0 && FWritten != FFull) return FWritten < FFull ? TOutcome::Transient : TOutcome::Fatal;
    return TOutcome::Complete;
}
