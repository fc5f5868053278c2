// main_window_bench.exe [EVENTS]: how many engine progress events per second the real main window
// absorbs with 1,000 items listed. An engine-like thread fires DE_Progress as fast as it can while
// the window's thread runs its message loop; the window must keep up with its queue (one progress
// message waiting at a time) and show the last value.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "download_manager/main_window.h"
#include "platform/module.h"

int main(int argc, char** argv) {
    // The event count comes from the first argument, with 2,000,000 as the default.
    const long events = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000000;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // A folder per process id keeps concurrent runs apart.
    const std::string folder = std::string(temp) + "main_window_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    // The test engine library is copied into the folder that becomes setup.Folder.
    CopyFileA((ProgramFolder() + "test_engine\\VexDownload.dll").c_str(), (folder + "VexDownload.dll").c_str(), FALSE);

    TMainFormSetup setup;
    setup.Folder = folder;
    // Private registry keys, removed with RegDeleteTreeA at the end.
    setup.SettingsKey = "Software\\QuorvaneBench\\MainWindow";
    setup.HeartbeatKey = "Software\\QuorvaneBench\\Heartbeat";
    int rc = 1;
    {
        // Scoped, so the form's destructor has run before the folder and keys are removed.
        TVexDownloadManagerMainForm form(setup);
        form.Show();
        TDownloadRequest current;
        current.URL = "http://h/hold?size=2000000000";
        current.Destination = folder + "current.zip";
        current.Info = "||Current|0|1953125";
        // Auto-started, so this becomes the current item. The 1,000 below only queue, and the list
        // then holds them.
        form.AddDownload(current, true);
        for (int i = 0; i < 1000; ++i) {
            TDownloadRequest r;
            r.URL = "http://h/later" + std::to_string(i);
            r.Destination = folder + "later" + std::to_string(i) + ".zip";
            r.Info = "||Later " + std::to_string(i) + "|0|1000";
            form.AddDownload(r, false);
        }
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);

        std::atomic<bool> done{false};
        const auto start = std::chrono::steady_clock::now();
        std::thread engine([&] {
            // Calls the model directly, as an engine thread would; it posts only when no progress
            // message is waiting.
            for (long i = 1; i <= events; ++i) form.Model().EngineEvent(DE_Progress, static_cast<int32_t>(i));
            done = true;
        });
        long messages = 0;
        // Runs until the thread is done and the queue is empty; the PM_NOREMOVE peek checks for
        // what is left.
        while (!done || PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                // Counting these shows how many events each message covered.
                if (m.message == WM_DM_PROGRESS) ++messages;
                DispatchMessageA(&m);
            } else {
                // Waits up to 1 ms for input instead of spinning.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            }
        }
        engine.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int32_t position = form.Model().ProgressPosition();
        std::printf(
            "%ld events in %.3f s: %.2f million events/s absorbed, %.0f ns each; %ld progress messages "
            "handled (%.1f events each); list of %d items; bar at %ld\n",
            events, seconds, events / seconds / 1e6, seconds * 1e9 / events, messages,
            messages ? double(events) / messages : 0.0, form.Model().List().Count(), long(position));
        // Succeeds only if the model recorded progress, which requires the current item to have
        // started.
        rc = position > 0 ? 0 : 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QuorvaneBench");
    return rc;
}
