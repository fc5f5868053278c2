// download_bench <url> <file>: one download through the engine library beside this program;
// prints wall seconds, this process's CPU seconds and the bytes on disk.
// download_bench --winhttp <url>: the same fields for a bare WinHTTP read loop that keeps
// nothing, the most that the engine's transport can give on this system.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "download_manager/download_engine.h"

namespace {

// EndValue stays -1 until a DE_End arrives. Lock and Ended hand the value from the engine's
// callback thread to main, which waits for it to become non-negative.
std::mutex Lock;
std::condition_variable Ended;
int32_t EndValue = -1;

// Only DE_End is kept. The value is stored and waiters are woken under Lock, so main's predicate
// reads it consistently.
void __stdcall OnEvent(TEngineInstance*, void*, int32_t event, int32_t value) {
    if (event != DE_End) return;
    std::lock_guard<std::mutex> lock(Lock);
    EndValue = value;
    Ended.notify_all();
}

// Adds the kernel and user time of the whole process, so the engine's worker threads count too.
// FILETIME counts 100-ns ticks in two 32-bit halves: a high part of 0 and a low part of 15,000,000
// give 1.5 s.
double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

// Each byte becomes the wide character of the same value, so only ASCII addresses come through as
// written.
std::wstring Widen(const char* s) {
    std::wstring w;
    while (*s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s++));
    return w;
}

int BareWinHttp(const char* address) {
    const std::wstring url = Widen(address);
    URL_COMPONENTS uc{};
    uc.dwStructSize = sizeof uc;
    // Lengths of -1 make WinHttpCrackUrl point host and path into url itself, which is why they
    // are copied into strings next.
    uc.dwHostNameLength = uc.dwUrlPathLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &uc)) return 4;
    const std::wstring host(uc.lpszHostName, uc.dwHostNameLength), path(uc.lpszUrlPath, uc.dwUrlPathLength);
    // Timing starts after parsing, so only opening, connecting and the transfer are measured.
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    HINTERNET session = WinHttpOpen(L"download_bench", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    HINTERNET connection = session ? WinHttpConnect(session, host.c_str(), uc.nPort, 0) : nullptr;
    HINTERNET request = connection ? WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, nullptr, nullptr,
                                                        uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
                                   : nullptr;
    double bytes = 0;
    bool ok = request && WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) &&
              WinHttpReceiveResponse(request, nullptr);
    static char buffer[256 * 1024];
    // bytes += n runs only after a read that returned data. A zero available count marks the end
    // of the body and leaves through the break before n is added.
    for (DWORD available = 0, n = 0; ok; bytes += n) {
        ok = WinHttpQueryDataAvailable(request, &available) &&
             (!available || WinHttpReadData(request, buffer, std::min<DWORD>(available, sizeof buffer), &n));
        if (!available || !n) break;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (HINTERNET h : {request, connection, session})
        if (h) WinHttpCloseHandle(h);
    std::printf("%.3f %.3f %.0f %d\n", wall, CpuSeconds() - cpu0, bytes, ok ? 1 : 0);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes are 2 for usage, 3 when the library does not load and 4 when the start is refused
    // or the URL does not parse. Otherwise the code is 0 when the end value is 1, else 1.
    if (argc == 3 && std::string(argv[1]) == "--winhttp") return BareWinHttp(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_bench <url> <file> | --winhttp <url>\n");
        return 2;
    }
    TDownloadEngine engine;
    if (!engine.Load()) return 3;
    TEngineInstance* e = engine.CreateInstance(nullptr, nullptr, &OnEvent);
    // Removed first so the size read afterward comes only from this download.
    DeleteFileA(argv[2]);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (!TDownloadEngine::BeginDownload(e, argv[1], argv[2], 0, "")) return 4;
    {
        std::unique_lock<std::mutex> lock(Lock);
        // If no end arrives within five minutes, the wait just returns, EndValue stays -1, and the
        // run prints -1 and exits with 1.
        Ended.wait_for(lock, std::chrono::minutes(5), [] { return EndValue >= 0; });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    WIN32_FILE_ATTRIBUTE_DATA a{};
    // If the file is missing, the call fails and the zeroed struct reports 0 bytes.
    GetFileAttributesExA(argv[2], GetFileExInfoStandard, &a);
    const double bytes = double(a.nFileSizeHigh) * 4294967296.0 + a.nFileSizeLow;
    std::printf("%.3f %.3f %.0f %d\n", wall, cpu, bytes, EndValue);
    return EndValue == 1 ? 0 : 1;
}
