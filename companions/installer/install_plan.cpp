/*
 * Places the files of an unpacked, staged package into the target folder so that a failure part
 * way can be rolled back. PlaceStagedFiles takes the entries in order. It uses MakeFolders for any
 * missing folders, moves an existing file of the same name into the backup tree, then renames the
 * staged file into place. Each change to the target is pushed onto a step list. On failure that
 * list is replayed backwards, and undo steps that fail are collected in the result rather than
 * ending the rollback.
 */
#include "companions/installer/install_plan.h"

namespace {

// Each kind names one undo action: remove the folder, rename the file back from the backup, or
// delete the placed file.
enum class TStepKind { MadeFolder, MovedAside, Placed };

// One recorded change to the target; keeping the path relative lets the undo rebuild both the
// target path and the backup path from it.
struct TStep {
    TStepKind Kind;
    std::string Path;  // relative
};

// Everything before the last backslash: "Sub\Deep\y.txt" gives "Sub\Deep", and "old.txt" gives "",
// for which MakeFolders makes nothing.
std::string ParentOf(const std::string& relative) {
    const size_t cut = relative.find_last_of('\\');
    return cut == std::string::npos ? std::string() : relative.substr(0, cut);
}

}  // namespace

// Checks each prefix of relative in turn, one component at a time: for "Sub\Deep" it checks
// root+"Sub" and then root+"Sub\Deep". An empty relative makes nothing and returns true. Folders
// that already exist are not recorded.
bool MakeFolders(TInstallFileSystem& files, const std::string& root, const std::string& relative,
                 std::vector<std::string>* made) {
    size_t at = 0;
    while (at < relative.size()) {
        size_t cut = relative.find('\\', at);
        if (cut == std::string::npos) cut = relative.size();
        const std::string path = relative.substr(0, cut);
        const std::string full = root + path;
        if (!files.IsFolder(full)) {
            // A file standing where a folder should be fails at once, and so does a MakeFolder
            // that fails; folders made before that point stay listed in made.
            if (files.Exists(full) || !files.MakeFolder(full)) return false;
            // Pushed in walking order, outermost first, so an undo run in reverse removes the
            // innermost folder first while it is still empty.
            if (made) made->push_back(path);
        }
        // At the last component cut equals relative.size(), so at becomes size + 1 and the loop
        // ends.
        at = cut + 1;
    }
    return true;
}

TPlaceResult PlaceStagedFiles(TInstallFileSystem& files, const std::vector<TPackageEntry>& entries,
                              const std::string& stageRoot, const std::string& backupRoot,
                              const std::string& targetRoot) {
    TPlaceResult result;
    std::vector<TStep> done;
    // Folders made in the target become undo steps even when MakeFolders fails part way, so the
    // ones it did make are removed again.
    auto madeFolders = [&](const std::string& relative) {
        std::vector<std::string> made;
        const bool ok = MakeFolders(files, targetRoot, relative, &made);
        for (auto& m : made) done.push_back({TStepKind::MadeFolder, std::move(m)});
        return ok;
    };

    for (const TPackageEntry& entry : entries) {
        const std::string target = targetRoot + entry.Path;
        if (entry.Folder) {
            if (!madeFolders(entry.Path)) {
                result.Failure = "cannot make the folder " + target;
                break;
            }
            continue;
        }
        // A file's parent folders are made even when the package has no folder entry for them.
        if (!madeFolders(ParentOf(entry.Path))) {
            result.Failure = "cannot make the folder of " + target;
            break;
        }
        // Taken before anything moves, so that at the end it picks the counter: Replaced when a
        // file was there, Added otherwise.
        const bool replacing = files.Exists(target);
        if (replacing) {
            if (files.IsFolder(target)) {
                result.Failure = "a folder stands where the file goes: " + target;
                break;
            }
            // Folders made in the backup tree are not recorded, so the undo leaves them; the
            // caller removes the backup folder.
            if (!MakeFolders(files, backupRoot, ParentOf(entry.Path), nullptr) ||
                !files.Rename(target, backupRoot + entry.Path)) {
                result.Failure = "cannot move aside " + target;
                break;
            }
            // Recorded only after the rename succeeds, so the undo puts back only files that
            // really went to the backup.
            done.push_back({TStepKind::MovedAside, entry.Path});
        }
        if (!files.Rename(stageRoot + entry.Path, target)) {
            result.Failure = "cannot move in " + target;
            break;
        }
        done.push_back({TStepKind::Placed, entry.Path});
        ++(replacing ? result.Replaced : result.Added);
    }
    if (result.Failure.empty()) {
        result.Ok = true;
        return result;
    }

    // On failure nothing counts as added or replaced, even for the entries whose undo failed.
    result.Added = result.Replaced = 0;
    // Reverse order matters: a file's Placed step is undone before its MovedAside step, so the
    // target name is free again when the old file is renamed back (Rename never replaces). Files
    // are also removed before the folders that hold them.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const std::string target = targetRoot + it->Path;
        switch (it->Kind) {
            case TStepKind::Placed:
                if (!files.RemoveFile(target)) result.UndoFailures.push_back("cannot remove " + target);
                break;
            case TStepKind::MovedAside:
                if (!files.Rename(backupRoot + it->Path, target))
                    result.UndoFailures.push_back("cannot put back " + target + " from " + backupRoot + it->Path);
                break;
            case TStepKind::MadeFolder:
                if (!files.RemoveFolder(target)) result.UndoFailures.push_back("cannot remove the folder " + target);
                break;
        }
    }
    return result;
}
