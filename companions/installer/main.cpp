// vexinstaller.exe: applies the manager's update package and starts the manager again.
//   "<P>Update\downloader.vexinstaller" -invisible -startfile "<program>" -wait <ms> -vexpath "<P>"
// It has no window; what it did and why goes to vexinstaller.log beside it, one line each.
#include "companions/installer/installer_private.h"

namespace {

// The command line in the system's code page, as the manager's paths are; nullopt when a
// character has no equivalent there (a best-fit stand-in could change what a path names).
std::optional<std::string> CommandLineText() {
    const wchar_t* line = GetCommandLineW();
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, line, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::nullopt;
    std::string text(static_cast<size_t>(n), '\0');
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, line, -1, text.data(), n, nullptr, &lossy);
    if (lossy) return std::nullopt;
    text.resize(static_cast<size_t>(n - 1));
    return text;
}

int Run() {
    const std::optional<std::string> line = CommandLineText();
    if (!line) {
        LogLine("refused: malformed parameters: the command line has characters outside the system's code page");
        return kExitMalformed;
    }
    const TInstallerCommandResult parsed = ParseInstallerCommand(ParametersOf(*line));
    if (!parsed.Command) {
        LogLine("refused: " + parsed.Error);
        return kExitMalformed;
    }
    const TInstallerCommand& command = *parsed.Command;
    LogLine("installing " + command.PackagePath + " into " + command.ProgramFolder + " for " + command.StartFile);

    if (!WaitForProgramToEnd(command.ProgramFolder + command.StartFile, command.WaitMs)) return kExitStillRunning;

    HANDLE package = INVALID_HANDLE_VALUE;
    std::string error = CheckPackage(command.PackagePath, package);
    if (error.empty()) error = InstallPackage(package, command.ProgramFolder);
    const bool installed = error.empty();
    if (!installed) LogLine(error);
    SettleEngineLibrary(command.ProgramFolder, installed);
    // Refused or not, the user closed the program for this; it comes back either way.
    const bool started = StartProgram(command.ProgramFolder, command.StartFile);
    if (!installed) return kExitRefused;
    return started ? kExitInstalled : kExitNotRestarted;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return Run(); }
