/*
 * Records each engine callback with its thread id and time, waking waiters on every append. Tests
 * pass a TEventLog as the instance's user data so the static OnEvent finds it. The readers take
 * the lock or work on a copied snapshot. TTempFolder makes scratch directories named by tag,
 * process id and tick count under the temp path and removes them recursively, ignoring errors.
 */
#pragma once
// Test helpers: an event recorder for the engine callback, and scratch folders.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "download_manager/download_engine.h"

struct TEventLog {
    struct TEvent {
        int32_t Event, Value;
        DWORD Thread;
        std::chrono::steady_clock::time_point At;
    };
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TEvent> Events;

    // userData must point to a TEventLog.
    static void __stdcall OnEvent(TEngineInstance*, void* userData, int32_t event, int32_t value) {
        auto* log = static_cast<TEventLog*>(userData);
        std::lock_guard<std::mutex> lock(log->Lock);
        log->Events.push_back({event, value, GetCurrentThreadId(), std::chrono::steady_clock::now()});
        log->Changed.notify_all();
    }
    // True if the event was ever recorded since the last Clear, including before this call; false
    // on timeout.
    bool WaitFor(int32_t event, double seconds) {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
            for (auto& e : Events)
                if (e.Event == event) return true;
            return false;
        });
    }
    std::vector<TEvent> Snapshot() {
        std::lock_guard<std::mutex> lock(Lock);
        return Events;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(Lock);
        Events.clear();
    }
    // "event:value" separated by spaces; a run of progress events shows as its last one.
    std::string Text() {
        std::string out;
        auto events = Snapshot();
        for (size_t i = 0; i < events.size(); ++i) {
            const int32_t ev = events[i].Event;
            if ((ev == DE_Progress || ev == DE_InstallProgress) && i + 1 < events.size() && events[i + 1].Event == ev)
                continue;
            if (!out.empty()) out += ' ';
            out += std::to_string(events[i].Event) + ":" + std::to_string(events[i].Value);
        }
        return out;
    }
    // Requires strictly increasing progress values; a repeated value fails, and no progress events
    // pass.
    bool ProgressRises() {
        int64_t last = INT64_MIN;
        for (auto& e : Snapshot())
            if (e.Event == DE_Progress) {
                if (e.Value <= last) return false;
                last = e.Value;
            }
        return true;
    }
    // Used to check that callbacks never arrive on a given thread, such as the test's own.
    bool AnyFrom(DWORD thread) {
        for (auto& e : Snapshot())
            if (e.Thread == thread) return true;
        return false;
    }
};

struct TTempFolder {
    static std::string Make(const std::string& tag) {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        std::string path = std::string(base) + "vexdl-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount());
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }
    static void Remove(const std::string& path) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
