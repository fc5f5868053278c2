// download_bench <url> <file>: one download through the engine library beside this program;
// prints wall seconds, this process's CPU seconds and the bytes on disk.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "download_manager/download_engine.h"

namespace {

std::mutex Lock;
std::condition_variable Ended;
int32_t EndValue = -1;

void __stdcall OnEvent(TEngineInstance*, void*, int32_t event, int32_t value) {
    if (event != DE_End) return;
    std::lock_guard<std::mutex> lock(Lock);
    EndValue = value;
    Ended.notify_all();
}

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_bench <url> <file>\n");
        return 2;
    }
    TDownloadEngine engine;
    if (!engine.Load()) return 3;
    TEngineInstance* e = engine.CreateInstance(nullptr, nullptr, &OnEvent);
    DeleteFileA(argv[2]);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (!TDownloadEngine::BeginDownload(e, argv[1], argv[2], 0, "")) return 4;
    {
        std::unique_lock<std::mutex> lock(Lock);
        Ended.wait_for(lock, std::chrono::minutes(5), [] { return EndValue >= 0; });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    WIN32_FILE_ATTRIBUTE_DATA a{};
    GetFileAttributesExA(argv[2], GetFileExInfoStandard, &a);
    const double bytes = double(a.nFileSizeHigh) * 4294967296.0 + a.nFileSizeLow;
    std::printf("%.3f %.3f %.0f %d\n", wall, cpu, bytes, EndValue);
    return EndValue == 1 ? 0 : 1;
}
