#pragma once
// The installer's command line, as the manager writes it:
//   "<P>Update\downloader.vexinstaller" -invisible -startfile "<program>" -wait 700 -vexpath "<P>"
// P ends in a backslash, so the last value is "C:\...\": the usual argument rule would read
// its \" as a quote. The line is therefore split here by a simpler rule: a token is a
// double-quoted run (no escapes; the next quote ends it) or a run of non-blanks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TCommandToken {
    std::string Text;
    bool Quoted = false;
    friend bool operator==(const TCommandToken&, const TCommandToken&) = default;
};

// nullopt for a quote left open, or a token that runs into the next without a blank.
std::optional<std::vector<TCommandToken>> CommandLineTokens(std::string_view text);

// What follows the program's name on a whole command line (as the system hands it over):
// the name is a quoted run or a run of non-blanks, as the system itself reads it.
std::string_view ParametersOf(std::string_view commandLine);

struct TInstallerCommand {
    std::string PackagePath;    // absolute
    std::string StartFile;      // a bare file name
    uint32_t WaitMs = 0;        // -wait; 0 when not given
    std::string ProgramFolder;  // -vexpath, absolute, ending in a backslash
    bool Invisible = false;     // no window at all; the installer shows none anyway
};

struct TInstallerCommandResult {
    std::optional<TInstallerCommand> Command;
    std::string Error;  // why not, when Command is empty
};

// Options are recognised in any order and without regard to case; the package is the first
// token that is not an option. The package and -startfile and -vexpath are required; paths
// must be absolute (drive or UNC); an option given twice, an unknown option, a missing value,
// a -wait that is not a plain decimal number, or a second package is an error.
TInstallerCommandResult ParseInstallerCommand(std::string_view parameters);

// A drive ("C:\...") or network ("\\server\...") path.
bool IsAbsoluteWindowsPath(std::string_view path);
// A file name without folder: not empty, no separator, no drive or stream colon, not "." or "..".
bool IsBareFileName(std::string_view name);
