/*
 * Installs a zip package into the program folder in stages. InstallPackage first checks the whole
 * archive and refuses any entry under Update. It then clears Update\staging and Update\backup and
 * unpacks every entry into staging. PlaceStagedFiles moves the staged files into place and keeps
 * old files in backup so they can be put back. TSystemFiles gives PlaceStagedFiles and MakeFolders
 * the Windows file system. The result is empty on success, starts with "refused:" when the
 * program's files outside Update were not reached, and with "failed:" when placing failed.
 */
#include <algorithm>
#include <vector>

#include "companions/download_engine/package_files.h"
#include "companions/download_engine/zip_reader.h"
#include "companions/installer/install_plan.h"
#include "companions/installer/installer_private.h"

namespace {

class TSystemFiles : public TInstallFileSystem {
public:
    // Any readable attributes count as existing, for a folder as well as a file.
    bool Exists(const std::string& path) override {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool IsFolder(const std::string& path) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }
    bool MakeFolder(const std::string& path) override { return CreateDirectoryA(path.c_str(), nullptr) != 0; }
    bool Rename(const std::string& from, const std::string& to) override {
        // With flags 0 the move fails when the target already exists, instead of replacing it.
        return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
    }
    bool RemoveFile(const std::string& path) override { return DeleteFileA(path.c_str()) != 0; }
    bool RemoveFolder(const std::string& path) override { return RemoveDirectoryA(path.c_str()) != 0; }
};

std::string Native(std::string path) {
    // Zip paths use '/'; the Windows calls here are given '\'.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string WithoutBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

bool IsUpdateFolderEntry(const std::string& path) {
    // Only the first path component is compared, ignoring case: "update/x" and a bare "Update"
    // match, "Updates/x" does not.
    const std::string first = path.substr(0, path.find('/'));
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, first.c_str(), -1, "Update", -1) == CSTR_EQUAL;
}

// Every entry into the staging folder, sizes and CRCs checked.
std::string Unpack(TZipArchive& archive, TSystemFiles& files, const std::string& stage) {
    for (const TZipEntry& entry : archive.Entries()) {
        const std::string relative = Native(entry.Path);
        if (entry.Directory) {
            if (!MakeFolders(files, stage, relative, nullptr)) return "cannot stage the folder " + entry.Path;
            continue;
        }
        const size_t cut = relative.find_last_of('\\');
        if (cut != std::string::npos && !MakeFolders(files, stage, relative.substr(0, cut), nullptr))
            return "cannot stage the folder of " + entry.Path;
        const std::string path = stage + relative;
        // CREATE_NEW fails when the file is already there, so an archive naming the same file
        // twice is refused rather than overwritten.
        HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return "cannot stage " + entry.Path;
        // The callback answers false on a failed or short write.
        const TZipError e = archive.Extract(entry, [&](const uint8_t* p, size_t n) {
            DWORD written = 0;
            return WriteFile(out, p, static_cast<DWORD>(n), &written, nullptr) && written == n;
        });
        // The handle is closed before the result is checked, so a failed entry does not leave it
        // open.
        CloseHandle(out);
        if (e != TZipError::None) return "cannot unpack " + entry.Path + ": " + ZipErrorText(e);
    }
    // An empty string means every entry was unpacked.
    return {};
}

}  // namespace

std::string InstallPackage(HANDLE package, const std::string& programFolder) {
    TFileZipSource source(package);
    TZipArchive archive(source);
    if (const TZipError e = archive.Open(); e != TZipError::None)
        return std::string("refused: the package is not an archive we can unpack: ") + ZipErrorText(e);
    std::vector<TPackageEntry> entries;
    // The whole archive is checked before anything on disk is touched.
    for (const TZipEntry& entry : archive.Entries()) {
        // The manager's package folder, where staging and backup live too.
        if (IsUpdateFolderEntry(entry.Path)) return "refused: the package writes into the Update folder: " + entry.Path;
        entries.push_back({Native(entry.Path), entry.Directory});
    }

    TSystemFiles files;
    // programFolder must end in a backslash, since these paths are built by appending to it.
    const std::string update = programFolder + "Update\\";
    const std::string stage = update + "staging\\", backup = update + "backup\\";
    // Left by an earlier run, for instance one that replaced this program while it ran.
    RemoveTree(WithoutBackslash(stage));
    RemoveTree(WithoutBackslash(backup));
    // A backup that survives removal would mix with this install's old files, so the install stops
    // here.
    if (files.Exists(WithoutBackslash(backup)))
        return "refused: " + backup + " is left from an earlier install and cannot be removed";
    if (!MakeFolders(files, programFolder, "Update\\staging", nullptr) || !files.MakeFolder(WithoutBackslash(backup))) {
        RemoveTree(WithoutBackslash(stage));
        return "refused: cannot make " + stage + " and " + backup;
    }

    // On a failed unpack both folders are removed; no program file has been touched yet.
    if (std::string error = Unpack(archive, files, stage); !error.empty()) {
        RemoveTree(WithoutBackslash(stage));
        RemoveTree(WithoutBackslash(backup));
        return "refused: " + error;
    }
    const TPlaceResult placed = PlaceStagedFiles(files, entries, stage, backup, programFolder);
    // Staging is removed whether placing succeeded or not.
    RemoveTree(WithoutBackslash(stage));
    if (!placed.Ok) {
        for (const std::string& undo : placed.UndoFailures) LogLine("undo failed: " + undo);
        // The backup then holds old files that could not go back.
        if (placed.UndoFailures.empty()) RemoveTree(WithoutBackslash(backup));
        return "failed: " + placed.Failure + "; every file put back as it was" +
               (placed.UndoFailures.empty() ? "" : " but for the ones above (old files in " + backup + ")");
    }
    LogLine("installed " + std::to_string(placed.Added) + " new and " + std::to_string(placed.Replaced) +
            " replaced files into " + programFolder);
    // A replaced vexinstaller.exe is this program, which cannot go while it runs.
    RemoveTree(WithoutBackslash(backup));
    if (files.Exists(WithoutBackslash(backup)))
        LogLine("kept " + backup +
                " (a file there is in use); the manager removes the Update folder at its next start");
    return {};
}
