/*
 * Reads the installer's parameter text into a command, or into a reason for refusing it.
 * CommandLineTokens splits the text into quoted or bare tokens with no escapes.
 * ParseInstallerCommand walks those tokens: an unquoted token starting with '-' is an option that
 * may take the next token as its value, and any other token is the package. Once the walk is done
 * it checks what is required, using IsAbsoluteWindowsPath and IsBareFileName. ParametersOf cuts
 * the program's own name off a whole command line, so that what is left can go to the parser.
 */
#include "companions/installer/installer_command.h"

#include <charconv>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Folds only ASCII letters, so "-STARTFILE" and "-StartFile" both match "-startfile".
bool SameOption(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<uint32_t> Milliseconds(std::string_view text) {
    // Checking for digits first keeps out an empty value, a sign such as "+5" or "-1", and blanks
    // before from_chars sees the text.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports a value above 4294967295, such as 4294967296, as out of range, and the
    // value is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

TInstallerCommandResult Fail(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

std::optional<std::vector<TCommandToken>> CommandLineTokens(std::string_view text) {
    std::vector<TCommandToken> tokens;
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        // Blanks at the end, or an empty text, end the walk with the tokens found so far, which
        // may be none.
        if (i == text.size()) return tokens;
        TCommandToken token;
        if (text[i] == '"') {
            // The next quote closes the token whatever comes before it, so "C:\V\" keeps its
            // trailing backslash.
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            token.Text = std::string(text.substr(i + 1, close - i - 1));
            token.Quoted = true;
            i = close + 1;
        } else {
            const size_t start = i;
            while (i < text.size() && !IsBlank(text[i]) && text[i] != '"') ++i;
            token.Text = std::string(text.substr(start, i - start));
        }
        // A token must be followed by a blank or the end: "C:\p"-startfile and C:\p"x" both end
        // here.
        if (i < text.size() && !IsBlank(text[i])) return std::nullopt;
        tokens.push_back(std::move(token));
    }
}

std::string_view ParametersOf(std::string_view commandLine) {
    size_t i = 0;
    // An unclosed quote around the name leaves no parameters at all. The returned view keeps the
    // blank that followed the name.
    if (!commandLine.empty() && commandLine[0] == '"') {
        const size_t close = commandLine.find('"', 1);
        i = close == std::string_view::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && !IsBlank(commandLine[i])) ++i;
    }
    return commandLine.substr(i);
}

bool IsAbsoluteWindowsPath(std::string_view path) {
    // OR-ing with 0x20 lower-cases an ASCII letter. A drive letter, a colon and a separator are
    // all required, so "C:p" is not absolute.
    const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                       IsSeparator(path[2]);
    // Exactly two separators and then a name: "\p" is too short a lead, and three separators in a
    // row are refused.
    const bool network = path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
    return drive || network;
}

bool IsBareFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (IsSeparator(c) || c == ':' || static_cast<unsigned char>(c) < ' ') return false;
    return true;
}

TInstallerCommandResult ParseInstallerCommand(std::string_view parameters) {
    const auto tokens = CommandLineTokens(parameters);
    if (!tokens) return Fail("malformed parameters: a quote left open or not followed by a blank");

    std::optional<std::string> package, startFile, folder;
    std::optional<uint32_t> wait;
    bool invisible = false;
    for (size_t i = 0; i < tokens->size(); ++i) {
        const TCommandToken& token = (*tokens)[i];
        // A quoted token is never an option, so a quoted "-m.exe" can be a value or a package.
        const bool option = !token.Quoted && !token.Text.empty() && token.Text[0] == '-';
        if (!option) {
            if (package) return Fail("malformed parameters: more than one package (" + token.Text + ")");
            package = token.Text;
            continue;
        }
        if (SameOption(token.Text, "-invisible")) {
            if (invisible) return Fail("malformed parameters: -invisible given twice");
            invisible = true;
            continue;
        }
        // slot picks the string option to fill; -wait has no slot because its value is turned into
        // a number.
        std::optional<std::string>* slot = nullptr;
        const bool isWait = SameOption(token.Text, "-wait");
        if (SameOption(token.Text, "-startfile"))
            slot = &startFile;
        else if (SameOption(token.Text, "-vexpath"))
            slot = &folder;
        else if (!isWait)
            return Fail("malformed parameters: unknown option " + token.Text);
        // Checked before the value is read, so a repeated option is refused even when it has no
        // value, as in a trailing second "-wait".
        if ((slot && *slot) || (isWait && wait)) return Fail("malformed parameters: " + token.Text + " given twice");
        if (i + 1 == tokens->size()) return Fail("malformed parameters: " + token.Text + " without a value");
        const TCommandToken& value = (*tokens)[++i];
        // An unquoted value starting with '-' is taken as the next option, so "-wait -1" is
        // reported as a missing value and not as a bad number.
        if (!value.Quoted && !value.Text.empty() && value.Text[0] == '-')
            return Fail("malformed parameters: " + token.Text + " without a value");
        if (isWait) {
            wait = Milliseconds(value.Text);
            if (!wait) return Fail("malformed parameters: -wait " + value.Text + " is not a number of milliseconds");
        } else {
            *slot = value.Text;
        }
    }

    if (!package) return Fail("malformed parameters: no package");
    if (!startFile) return Fail("malformed parameters: no -startfile");
    if (!folder) return Fail("malformed parameters: no -vexpath");
    if (!IsAbsoluteWindowsPath(*package))
        return Fail("malformed parameters: package path is not absolute: " + *package);
    if (!IsAbsoluteWindowsPath(*folder)) return Fail("malformed parameters: -vexpath is not absolute: " + *folder);
    if (!IsBareFileName(*startFile))
        return Fail("malformed parameters: -startfile is not a bare file name: " + *startFile);

    TInstallerCommand command;
    command.PackagePath = *package;
    command.StartFile = *startFile;
    command.WaitMs = wait.value_or(0);
    command.ProgramFolder = *folder;
    // The folder cannot be empty here, because an absolute path has at least three characters. A
    // folder ending in '/' keeps it, so "C:/V/" stays as given.
    if (!IsSeparator(command.ProgramFolder.back())) command.ProgramFolder += '\\';
    command.Invisible = invisible;
    return {std::move(command), {}};
}
