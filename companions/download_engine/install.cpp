/*
 * Installs a zip package into a folder on a background thread. StartInstall resolves the folder
 * against the engine object's host text, opens the package and hands both to a TInstaller. That
 * thread unpacks every entry into a stage folder beside the target, then moves the files in,
 * setting aside replaced files so a failure can be undone. Running threads are kept in the
 * engine's list under FLock, and each new start joins and drops the ones that finished.
 */
#include "companions/download_engine/install.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "companions/download_engine/engine.h"
#include "companions/download_engine/package_files.h"
#include "companions/download_engine/zip_reader.h"

namespace {

using namespace std::chrono_literals;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Native(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and its missing parents; the ones it made are appended to made.
bool MakeFolders(const std::string& path, std::vector<std::string>* made = nullptr) {
    if (path.empty() || IsFolder(path)) return true;
    const size_t cut = path.find_last_of('\\');
    // Recursion stops at a drive root such as "C:", which cannot be created, and at a leading
    // separator.
    if (cut != std::string::npos && cut > 0 && path[cut - 1] != ':' && !MakeFolders(path.substr(0, cut), made))
        return false;
    // A failed create still counts as success when the folder exists by then.
    if (!CreateDirectoryA(path.c_str(), nullptr)) return IsFolder(path);
    if (made) made->push_back(path);
    return true;
}

// The install folder, made absolute against the host folder when it is relative.
std::string ResolveTarget(const std::string& folder, const std::string& host) {
    // Examples: "mods\x" with host "C:\Games\" gives "C:\Games\mods\x", and "D:/a/" stays absolute
    // and becomes "D:\a". A relative folder with an empty host gives "", which StartInstall
    // refuses. "C:x" counts as relative.
    std::string target = folder;
    const bool drive = target.size() >= 3 && target[1] == ':' && IsSeparator(target[2]);
    const bool unc = target.size() >= 2 && IsSeparator(target[0]) && IsSeparator(target[1]);
    if (!drive && !unc) {
        if (host.empty()) return std::string();
        size_t skip = 0;
        while (skip < target.size() && IsSeparator(target[skip])) ++skip;
        std::string base = host;
        while (!base.empty() && IsSeparator(base.back())) base.pop_back();
        target = base + "\\" + target.substr(skip);
    }
    target = Native(target);
    while (target.size() > 3 && target.back() == '\\') target.pop_back();
    return target;
}

class TInstaller {
public:
    TInstaller(TEngineObject* engine, HANDLE package, std::string target)
        : FEngine(engine), FSource(package), FTarget(std::move(target)) {}

    void Run() {
        FEngine->Emit(DE_InstallStart, 0);
        const bool ok = Install();
        FEngine->Emit(DE_InstallEnd, ok ? 1 : 0);
    }

private:
    bool Install() {
        TZipArchive archive(FSource);
        if (archive.Open() != TZipError::None) return false;
        FTotal = archive.TotalSize();
        // Sizes beyond INT32_MAX are reported as INT32_MAX.
        FEngine->Emit(DE_InstallTotal, static_cast<int32_t>(std::min<uint64_t>(FTotal, INT32_MAX)));

        const size_t cut = FTarget.find_last_of('\\');
        if (cut == std::string::npos) return false;
        // The process id, tick count and this object's address make the stage and backup names
        // unlikely to clash between installs into one target.
        const std::string unique = ".vexinstall-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(GetTickCount()) + "-" +
                                   std::to_string(reinterpret_cast<uintptr_t>(this));
        // Stage and backup are siblings of the target, in the same parent folder.
        FStage = FTarget + unique;
        FBackup = FTarget + unique + "-old";
        std::vector<std::string> madeParents;
        if (!MakeFolders(FTarget.substr(0, cut), &madeParents) || !CreateDirectoryA(FStage.c_str(), nullptr)) {
            // Parents are removed newest first, so the deepest go before their own parents.
            for (auto it = madeParents.rbegin(); it != madeParents.rend(); ++it) RemoveDirectoryA(it->c_str());
            return false;
        }

        bool ok = Unpack(archive) && Place(archive);
        // Both helper folders are removed whatever the outcome; after success the backup holds
        // only the replaced old files.
        RemoveTree(FStage);
        RemoveTree(FBackup);
        if (!ok)
            for (auto it = madeParents.rbegin(); it != madeParents.rend(); ++it) RemoveDirectoryA(it->c_str());
        // A final report is sent even inside the 50 ms throttle.
        Progress(true);
        return ok;
    }

    // Everything is read and checked into the stage folder before the target is touched.
    bool Unpack(TZipArchive& archive) {
        for (const auto& entry : archive.Entries()) {
            // FStopInstalls is checked before each entry and before each written chunk, so a stop
            // ends the install within one chunk.
            if (FEngine->FStopInstalls) return false;
            const std::string path = FStage + "\\" + Native(entry.Path);
            if (entry.Directory) {
                if (!MakeFolders(path)) return false;
                continue;
            }
            if (!MakeFolders(path.substr(0, path.find_last_of('\\')))) return false;
            // CREATE_NEW makes a second entry with the same path fail the install rather than
            // overwrite the first.
            HANDLE out =
                CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (out == INVALID_HANDLE_VALUE) return false;
            const TZipError e = archive.Extract(entry, [&](const uint8_t* p, size_t n) {
                if (FEngine->FStopInstalls) return false;
                DWORD written = 0;
                if (!WriteFile(out, p, static_cast<DWORD>(n), &written, nullptr) || written != n) return false;
                FDone += n;
                Progress(false);
                return true;
            });
            CloseHandle(out);
            if (e != TZipError::None) return false;
        }
        return true;
    }

    // Moves the staged files into the target; on any failure every step is undone.
    bool Place(TZipArchive& archive) {
        // With no target yet, the whole stage folder becomes the target in one move, and nothing
        // is left to undo.
        if (!Exists(FTarget)) return MoveFileA(FStage.c_str(), FTarget.c_str()) != 0;
        if (!IsFolder(FTarget)) return false;
        std::vector<std::string> madeFolders, placed, replaced;
        bool ok = true;
        for (const auto& entry : archive.Entries()) {
            const std::string relative = Native(entry.Path);
            const std::string to = FTarget + "\\" + relative;
            if (entry.Directory) {
                if (!(ok = MakeFolders(to, &madeFolders))) break;
                continue;
            }
            if (!(ok = MakeFolders(to.substr(0, to.find_last_of('\\')), &madeFolders))) break;
            if (Exists(to)) {
                const std::string old = FBackup + "\\" + relative;
                // A folder standing where a file goes fails the install. An existing file is moved
                // to the same relative place under the backup folder.
                if (!(ok = IsFolder(to) == false && MakeFolders(old.substr(0, old.find_last_of('\\'))) &&
                           MoveFileA(to.c_str(), old.c_str())))
                    break;
                replaced.push_back(relative);
            }
            if (!(ok = MoveFileA((FStage + "\\" + relative).c_str(), to.c_str()) != 0)) break;
            placed.push_back(relative);
        }
        if (ok) return true;
        // Undo runs in reverse: new files are deleted, old ones moved back, and then the folders
        // made by this pass are removed, deepest first.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) DeleteFileA((FTarget + "\\" + *it).c_str());
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
            MoveFileA((FBackup + "\\" + *it).c_str(), (FTarget + "\\" + *it).c_str());
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) RemoveDirectoryA(it->c_str());
        return false;
    }

    void Progress(bool last) {
        const auto now = std::chrono::steady_clock::now();
        // Reports only when FDone has changed and, except for the last report, at least 50 ms
        // after the previous one.
        if (FDone == FReported || (!last && now - FLastReport < 50ms)) return;
        FReported = FDone;
        FLastReport = now;
        FEngine->Emit(DE_InstallProgress, static_cast<int32_t>(std::min<uint64_t>(FDone, INT32_MAX)));
    }

    TEngineObject* FEngine;
    TFileZipSource FSource;
    std::string FTarget, FStage, FBackup;
    uint64_t FTotal = 0, FDone = 0, FReported = 0;
    std::chrono::steady_clock::time_point FLastReport{};
};

}  // namespace

// Returns 0 once the thread runs. It returns -2 when the engine is being released, the target
// cannot be resolved, or the package path is empty or cannot be opened, and -3 when the thread
// cannot be started.
int32_t StartInstall(TEngineObject* self, const std::string& folder, const std::string& package) {
    std::string host;
    {
        std::lock_guard<std::mutex> lock(self->FLock);
        if (self->FReleasing) return -2;
        // The host text is copied under the lock, reading at most EngineTextMax bytes.
        host.assign(self->FText1, strnlen(self->FText1, EngineTextMax));
    }
    const std::string target = ResolveTarget(folder, host);
    if (target.empty() || package.empty()) return -2;
    HANDLE file = CreateFileA(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -2;
    // The thread holds its own shared references, so the installer and the flag outlive this call.
    auto installer = std::make_shared<TInstaller>(self, file, target);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(self->FLock);
    // Finished installs leave the list here, so it holds only running ones.
    auto finished = std::partition(self->FInstalls.begin(), self->FInstalls.end(),
                                   [](const TEngineObject::TInstallThread& t) { return !*t.Done; });
    // These threads have already set Done, so each join waits only for the thread to return.
    for (auto it = finished; it != self->FInstalls.end(); ++it) it->Thread.join();
    self->FInstalls.erase(finished, self->FInstalls.end());
    try {
        self->FInstalls.push_back({std::thread([installer, done] {
                                       installer->Run();
                                       *done = true;
                                   }),
                                   done});
    } catch (...) {
        return -3;
    }
    return 0;
}
