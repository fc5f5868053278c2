// Cost of one engine progress event and its hand-over to the window, with a long list.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "download_manager/main_window_model.h"

namespace {

// Every global operator new call adds one here; the benchmark reads it before and after the timed
// loop, so the difference covers only the progress events and ApplyProgress.
std::atomic<long long> gAllocations{0};

// DoNotOptimize keeps the progress text and bar values, so their formatting is not dropped as dead
// work.
class TNullView : public TMainWindowView {
public:
    void SetNameText(const std::string&) override {}
    void SetProgressText(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void SetApplicationTitle(const std::string&) override {}
    void SetProgressBar(int32_t position, int32_t maximum) override {
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(maximum);
    }
    void SetCancelButton(int32_t, const std::string&) override {}
    void SetButtons(const TButtonStates&) override {}
    void SetRows(const std::vector<TListRow>&) override {}
    void SelectRow(int) override {}
    void SetErrorPanel(const std::string&) override {}
    void SetClipboardText(const std::string&) override {}
    TMessageAnswer Message(const std::string&, TMessageKind) override { return TMessageAnswer::Ok; }
    void PostEnded(int32_t) override {}
    void PostInstall() override {}
    void PostStartNext() override {}
    // Counts each time the model asks for a progress message.
    void PostProgress() override { ++Posts; }
    void PostQuit() override {}
    void BroadcastDownloadFinished() override {}
    void Heartbeat() override {}
    bool AddCompletedSetting() override { return true; }
    bool AutoCloseChecked() override { return false; }
    std::optional<std::string> CheckUpdatePackage(const TDownload&) override { return std::nullopt; }
    void SelfUpdateHandOff(const TDownload&) override {}
    double DaysSinceUpdateCheck() override { return 0; }
    void UpdateCheckDue() override {}
    long long Posts = 0;
};

class TNullEngine : public TMainWindowEngine {
public:
    bool Present() override { return true; }
    // Every start is accepted with id 1, so a start is never refused.
    int32_t Start(const std::string&, const std::string&, int64_t, const std::string&) override { return 1; }
    void Cancel(int32_t) override {}
    void Pause(int32_t) override {}
    int32_t Install(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return 0;
    }
    std::string ProxyHost() override { return {}; }
};

class TNullFiles : public TMainWindowFiles {
public:
    // Reports every file as unopenable.
    int64_t Size(const std::string&) override { return -1; }
    bool Exists(const std::string&) override { return false; }
    bool Rename(const std::string&, const std::string&) override { return false; }
    bool Delete(const std::string&) override { return true; }
    std::optional<std::string> FirstLine(const std::string&) override { return std::nullopt; }
};

// One millisecond per call, so the texts refresh every 600 events as they would at 1000 events/s.
class TStepClock : public TTickSource {
public:
    // Returns 1, 2, 3 and so on; unsigned, so it wraps to 0 after 2^32 calls.
    uint32_t Now() override { return FTick += 1; }

private:
    uint32_t FTick = 0;
};

// Progress event plus the window's ApplyProgress, with state.range(0) items in the list.
void BM_ProgressEvent(benchmark::State& state) {
    TNullView view;
    TNullEngine engine;
    TNullFiles files;
    TStepClock clock;
    TMainWindowModel model(view, engine, files, clock);
    // Only the first request asks to start at once; the others only make the list state.range(0)
    // items long.
    for (int i = 0; i < state.range(0); ++i) {
        TDownloadRequest request;
        request.URL = "http://svc/get?file=" + std::to_string(i);
        request.Info = "Drums|Kits|Package " + std::to_string(i) + "|0|65536|0";
        request.Destination = "C:\\dl\\p" + std::to_string(i) + ".zip";
        model.AddDownload(request, i == 0);
    }
    // Sets a 64 MiB total (67108864 bytes) before any progress, so each progress value has a
    // maximum to be measured against.
    model.EngineEvent(DE_TotalSize, 64 << 20);
    int32_t bytes = 0;
    const long long allocationsBefore = gAllocations;
    for (auto _ : state) {
        // Steps by 4096 and wraps through the mask, since 64 << 20 is a power of two: 67104768 +
        // 4096 gives 67108864, masked to 0, so progress stays below the total.
        bytes = (bytes + 4096) & ((64 << 20) - 1);
        model.EngineEvent(DE_Progress, bytes);
        // The window thread would run this on the posted message; here it runs once after every
        // event.
        model.ApplyProgress();
    }
    // kAvgIterations divides the allocation count by the iterations, giving allocations per event.
    state.counters["allocs/event"] =
        benchmark::Counter(static_cast<double>(gAllocations - allocationsBefore), benchmark::Counter::kAvgIterations);
    // kIsRate divides the iteration count by the elapsed time.
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// A 1-item and a 1000-item list show whether an event's cost grows with list length.
BENCHMARK(BM_ProgressEvent)->Arg(1)->Arg(1000);

}  // namespace

// Counts heap calls so that the hot path's "no allocation" shows as a figure. The replaced
// new and delete pair over malloc and free, which GCC cannot see across the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++gAllocations;
    // A zero-size request still takes one byte, so a distinct non-null pointer comes back.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form ignores the size and frees like the unsized one.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Defines main, which runs the registered benchmarks.
BENCHMARK_MAIN();
