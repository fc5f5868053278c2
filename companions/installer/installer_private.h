#pragma once
// The installer's steps on the system; its program runs them in order and its tests run the
// program.
#include <windows.h>

#include <string>

#include "companions/installer/installer_command.h"

// Exit codes.
constexpr int kExitInstalled = 0;
constexpr int kExitRefused = 1;       // nothing installed; the old program was started again
constexpr int kExitMalformed = 2;     // the command line was refused; nothing touched
constexpr int kExitStillRunning = 3;  // the program did not end; nothing touched
constexpr int kExitNotRestarted = 4;  // installed, but the program could not be started

// After the -wait time the program gets this much longer to end before the installer gives up.
constexpr DWORD kWaitGraceMs = 5000;

// For tests only: when set, the registry key (under HKEY_CURRENT_USER) that holds the
// "Update public key" value in place of the manager's settings key. The value is the user's
// own either way, so this trusts nothing the user could not already set.
constexpr const char* kSettingsKeyVariable = "VEX_INSTALLER_SETTINGS_KEY";

// Appends "yyyy-mm-dd hh:mm:ss text" and a line break to vexinstaller.log beside the program.
void LogLine(const std::string& text);

// Waits until no process runs the image path (other than this one), for at most waitMs plus
// kWaitGraceMs; false when one still runs then. Logs what it waited for.
bool WaitForProgramToEnd(const std::string& imagePath, DWORD waitMs);

// Checks the package against "<package>.versions": the signature over the versions file with
// the update key, then the package's size and SHA-256 against the signed ones. On success
// the package stays open in package, shared for reading only, so that what was checked is
// what is unpacked. Empty on success, else why not.
std::string CheckPackage(const std::string& packagePath, HANDLE& package);

// Unpacks the checked package over the program folder, all or nothing. Takes the handle.
// Empty on success, else why not (the folder is then as it was).
std::string InstallPackage(HANDLE package, const std::string& programFolder);

// The engine library's name after the manager moved it aside for the update.
void SettleEngineLibrary(const std::string& programFolder, bool installed);

// Starts programFolder + startFile in programFolder without parameters; logs either way.
bool StartProgram(const std::string& programFolder, const std::string& startFile);
