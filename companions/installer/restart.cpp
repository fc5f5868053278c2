/*
 * Runs after the install attempt, in the order Run calls them: first the engine library is
 * settled, then the manager is started. If a renamed old engine library exists and none stands at
 * the normal path, it is moved back. If both exist and the install succeeded, the old copy is
 * deleted. Both functions only log their failures, and StartProgram reports whether the process
 * started.
 */
#include "companions/installer/installer_private.h"
#include "download_manager/update_rules.h"

void SettleEngineLibrary(const std::string& programFolder, bool installed) {
    const std::string engine = EngineLibraryPath(programFolder);
    const std::string renamed = RenamedEngineLibraryPath(programFolder);
    // Nothing was renamed, so there is nothing to settle.
    if (GetFileAttributesA(renamed.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    if (GetFileAttributesA(engine.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // No new library came, or the install was refused: the old one is the program's engine.
        if (MoveFileExA(renamed.c_str(), engine.c_str(), 0))
            LogLine("put the engine library back: " + engine);
        else
            LogLine("cannot put the engine library back from " + renamed + " (error " + std::to_string(GetLastError()) +
                    ")");
        return;
    }
    // After a refused install that still left a library at the normal path, the renamed copy is
    // kept.
    if (!installed) return;
    // Deletion can fail while a process still has the old library loaded; the file is then left in
    // place.
    if (DeleteFileA(renamed.c_str()))
        LogLine("removed " + renamed);
    else
        LogLine("cannot remove " + renamed + " (error " + std::to_string(GetLastError()) + "; still loaded?)");
}

bool StartProgram(const std::string& programFolder, const std::string& startFile) {
    const std::string path = programFolder + startFile;
    // The quoted path serves as the new process's first argument, and programFolder becomes its
    // working folder.
    std::string commandLine = "\"" + path + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, programFolder.c_str(),
                        &si, &pi)) {
        LogLine("cannot start " + path + " (error " + std::to_string(GetLastError()) + ")");
        return false;
    }
    // Both handles are closed at once; the installer does not wait for the started program.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    LogLine("started " + path);
    return true;
}
