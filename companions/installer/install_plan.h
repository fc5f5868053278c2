#pragma once
// Moving an unpacked package over the program folder, all or nothing, without the system:
// the file operations come through TInstallFileSystem, so that every failure can be tried.
//
// Every file was first unpacked and checked into a staging folder. Then, entry by entry, an
// existing file of the same name is moved aside into a backup folder (same relative path) and
// the staged one moved in. When any step fails, every step done so far is undone in reverse:
// placed files deleted, the old ones moved back, folders that were made removed.
#include <string>
#include <vector>

// Paths handed over are whole paths; nothing here creates or removes more than one level.
class TInstallFileSystem {
public:
    virtual ~TInstallFileSystem() = default;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    // One folder whose parent exists.
    virtual bool MakeFolder(const std::string& path) = 0;
    // Moves a file; never replaces an existing one.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    // An empty folder.
    virtual bool RemoveFolder(const std::string& path) = 0;
};

struct TPackageEntry {
    std::string Path;  // relative, components joined by '\', as checked when unpacking
    bool Folder = false;
};

struct TPlaceResult {
    bool Ok = false;
    std::string Failure;                    // the step that failed
    std::vector<std::string> UndoFailures;  // steps of the undo that failed too (old files may be in the backup)
    size_t Added = 0, Replaced = 0;
};

// Roots end in a backslash. On failure the target is as it was (but for UndoFailures); the
// caller removes the staging and backup folders either way.
TPlaceResult PlaceStagedFiles(TInstallFileSystem& files, const std::vector<TPackageEntry>& entries,
                              const std::string& stageRoot, const std::string& backupRoot,
                              const std::string& targetRoot);

// Makes every missing folder of relative (components joined by '\') under root; the ones it
// made are appended to made, outermost first.
bool MakeFolders(TInstallFileSystem& files, const std::string& root, const std::string& relative,
                 std::vector<std::string>* made);
